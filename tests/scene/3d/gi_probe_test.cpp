// The GI probe node and its data: settings and what reaches the data, which
// meshes a bake collects, the baked words against a baker run by hand over
// the same meshes, the progress hooks, debug bakes, and a baked scene that
// survives load and save (the data answers from its own copy, as the
// rendering server may keep nothing).

#include "scene/3d/visual_3d_test_util.h"

#include "core/io/resource_format_binary.h"
#include "core/io/resource_loader.h"
#include "core/io/resource_saver.h"
#include "scene/3d/gi_probe.h"
#include "scene/3d/mesh_instance.h"
#include "scene/3d/multimesh_instance.h"
#include "scene/3d/voxel_light_baker.h"
#include "scene/resources/multimesh.h"
#include "scene/resources/packed_scene.h"
#include "scene/resources/primitive_meshes.h"
#include "scene/resources/spatial_material.h"
#include "support/project_dir_scope.h"
#include "support/test_support.h"

#include <cmath>
#include <functional>

namespace gi_probe_test {

using namespace tandu_test;

// A spatial node that hands out (transform, mesh) pairs through
// "get_meshes", as grid-like nodes do.
class GIProbeTestMeshList : public Spatial {
	TDCLASS(GIProbeTestMeshList, Spatial);

public:
	// A flat list that alternates transform and mesh: entry 0 places entry 1, entry 2 places entry
	// 3, and so on. Tests push to it directly, so it can also hold broken pairs.
	Array pairs;
	Array get_meshes() const { return pairs; }

protected:
	static void _bind_methods() { ClassDB::bind_method("get_meshes", &GIProbeTestMeshList::get_meshes); }
};

// What the hooks heard during one bake, as text.
std::vector<std::string> &hook_log() {
	// Static because the hooks are plain functions with no object to write to. Every HookScope
	// shares this one log, so whatever a test needs from it must be read before the next scope
	// opens.
	static std::vector<std::string> log;
	return log;
}

void hook_begin(int p_steps) {
	hook_log().push_back("begin " + std::to_string(p_steps));
}
void hook_step(int p_step, const String &p_text) {
	hook_log().push_back("step " + std::to_string(p_step) + " " + utf8(p_text));
}
void hook_end() {
	hook_log().push_back("end");
}

// Sets the three hooks for one scope.
struct HookScope {
	// The log is cleared on entry only. A test that bakes twice inside one scope has to clear it
	// by hand between the bakes.
	HookScope() {
		hook_log().clear();
		GIProbe::bake_begin_function = hook_begin;
		GIProbe::bake_step_function = hook_step;
		GIProbe::bake_end_function = hook_end;
	}
	// The hooks are static members of GIProbe and would outlive the test, so they go back to null
	// even when an assertion leaves the scope early. They are not restored to earlier values, so
	// scopes must not be nested: the inner one would leave the outer one deaf.
	~HookScope() {
		GIProbe::bake_begin_function = nullptr;
		GIProbe::bake_step_function = nullptr;
		GIProbe::bake_end_function = nullptr;
	}
};

// Copies the pool's contents into a std::vector, which compares by value and which the test
// framework can print on a mismatch. The read access lasts for the whole loop and ends with the
// function.
std::vector<int> words_of(const PoolVector<int> &p_data) {
	std::vector<int> out;
	PoolVector<int>::Read r = p_data.read();
	for (int i = 0; i < p_data.size(); i++) {
		out.push_back(r[i]);
	}
	return out;
}

// Each test gets a fresh scene with one probe in it. The probe and whatever goes through add_owned
// are owned by the scene root, which matters both for what a bake collects and for what a packed
// scene stores.
class GIProbeTest : public Scene3DTreeTest {
protected:
	// The scene: an owner root under the tree's root, the probe in it.
	Spatial *scene = nullptr;
	GIProbe *probe = nullptr;

	void SetUp() override {
		Scene3DTreeTest::SetUp();
		// SetUp runs once per test, but a class may be registered only once per process, hence the
		// static flag.
		static bool registered = false;
		if (!registered) {
			ClassDB::register_class<GIProbeTestMeshList>();
			registered = true;
		}
		scene = memnew(Spatial);
		scene->set_name("Scene");
		root()->add_child(scene);
		probe = memnew(GIProbe);
		probe->set_name("Probe");
		add_owned(scene, probe);
	}
	void TearDown() override {
		// The scene goes before the base class tears down the tree and the server it lives in.
		// Deleting it also deletes its children, so tests don't free nodes that are still below
		// it.
		if (scene) {
			memdelete(scene);
		}
		Scene3DTreeTest::TearDown();
	}

	template <class T>
	T *add_owned(Node *p_parent, T *p_node) {
		// The order matters: a node accepts as owner only one of its ancestors, so it has to be in
		// the tree below the scene before set_owner runs.
		p_parent->add_child(p_node);
		p_node->set_owner(scene);
		return p_node;
	}

	// A baked-light cube of side 2 at p_origin under p_parent.
	MeshInstance *add_cube(Node *p_parent, const Vector3 &p_origin, bool p_baked = true) {
		// The mesh keeps its default size, so the cube reaches 1 from p_origin along each axis.
		// The cases at the edge of the box count on that.
		MeshInstance *mi = memnew(MeshInstance);
		Ref<CubeMesh> cube;
		cube.instance();
		mi->set_mesh(cube);
		mi->set_flag(GeometryInstance::FLAG_USE_BAKED_LIGHT, p_baked);
		mi->set_transform(Transform(Basis(), p_origin));
		return add_owned(p_parent, mi);
	}

	// How many meshes a bake collects: the begin hook hears that count + 1.
	int collected(Node *p_from = nullptr) {
		// The begin hook gets one step per mesh plus one for finishing. With two meshes the log
		// starts with "begin 3"; the text after the six characters of "begin " is 3, less one
		// gives 2. An empty log gives -1, which keeps a bake that never began apart from one that
		// found no meshes.
		HookScope hooks;
		probe->bake(p_from);
		return hook_log().empty() ? -1 : std::stoi(hook_log().front().substr(6)) - 1;
	}
};

TEST_F(GIProbeTest, StartsAtItsDefaultsWithTheBoxAroundTheNode) {
	EXPECT_EQ(probe->get_subdiv(), GIProbe::SUBDIV_128);
	EXPECT_EQ(probe->get_extents(), Vector3(10, 10, 10));
	EXPECT_EQ(probe->get_dynamic_range(), 4);
	EXPECT_FLOAT_EQ(probe->get_energy(), 1.0f);
	EXPECT_FLOAT_EQ(probe->get_bias(), 1.5f);
	EXPECT_FLOAT_EQ(probe->get_normal_bias(), 0.0f);
	EXPECT_FLOAT_EQ(probe->get_propagation(), 0.7f);
	EXPECT_FALSE(probe->is_interior());
	EXPECT_FALSE(probe->is_compressed());
	EXPECT_TRUE(probe->get_probe_data().is_null());
	EXPECT_FALSE(server->instance_base[probe->get_instance()].is_valid()) << "no data, nothing drawn";
	// The box starts at minus the extents and is twice as large as they are: extents of 10 give a
	// corner at -10 and a size of 20.
	EXPECT_EQ(probe->get_aabb(), AABB(Vector3(-10, -10, -10), Vector3(20, 20, 20)));
	EXPECT_EQ(probe->get_faces(0xFFFFFFFF).size(), 0);
	EXPECT_EQ(probe->get_configuration_warning(), String());

	// The box follows position and rotation, not scale.
	probe->set_transform(Transform(Basis(Vector3(0, 1, 0), 0.5).scaled(Vector3(3, 3, 3)), Vector3(1, 2, 3)));
	const Transform global = probe->get_global_transform();
	EXPECT_TRUE(approx(global.basis, Basis(Vector3(0, 1, 0), 0.5)));
	EXPECT_TRUE(approx(global.origin, Vector3(1, 2, 3)));
}

TEST_F(GIProbeTest, PublishesItsPropertiesInOrderWithTheirHints) {
	struct Row {
		const char *name;
		Variant::Type type;
		PropertyHint hint;
		const char *hint_string;
		uint32_t usage;
	};
	const Row rows[] = {
		{ "subdiv", Variant::INT, PROPERTY_HINT_ENUM, "64,128,256,512", PROPERTY_USAGE_DEFAULT },
		{ "extents", Variant::VECTOR3, PROPERTY_HINT_NONE, "", PROPERTY_USAGE_DEFAULT },
		{ "dynamic_range", Variant::INT, PROPERTY_HINT_RANGE, "1,16,1", PROPERTY_USAGE_DEFAULT },
		{ "energy", Variant::REAL, PROPERTY_HINT_RANGE, "0,16,0.01", PROPERTY_USAGE_DEFAULT },
		{ "propagation", Variant::REAL, PROPERTY_HINT_RANGE, "0,1,0.01", PROPERTY_USAGE_DEFAULT },
		{ "bias", Variant::REAL, PROPERTY_HINT_RANGE, "0,4,0.001", PROPERTY_USAGE_DEFAULT },
		{ "normal_bias", Variant::REAL, PROPERTY_HINT_RANGE, "0,4,0.001", PROPERTY_USAGE_DEFAULT },
		{ "interior", Variant::BOOL, PROPERTY_HINT_NONE, "", PROPERTY_USAGE_DEFAULT },
		{ "compress", Variant::BOOL, PROPERTY_HINT_NONE, "", PROPERTY_USAGE_DEFAULT },
		{ "data", Variant::OBJECT, PROPERTY_HINT_RESOURCE_TYPE, "GIProbeData", PROPERTY_USAGE_DEFAULT | 2097152 },
	};
	const std::vector<PropertyInfo> props = properties_of(probe);
	size_t at = 0;
	// Skips the inherited properties. If "subdiv" is missing, the index stops at the end of the
	// list and the assertion below fails before anything is read out of range.
	while (at < props.size() && props[at].name != "subdiv") {
		at++;
	}
	ASSERT_LE(at + std::size(rows), props.size());
	for (const Row &row : rows) {
		// The index moves one property per row, so a property slipped in between two expected ones
		// fails the test just as a missing one does.
		const PropertyInfo &p = props[at++];
		EXPECT_EQ(utf8(p.name), row.name);
		EXPECT_EQ(p.type, row.type) << row.name;
		EXPECT_EQ(p.hint, row.hint) << row.name;
		EXPECT_EQ(utf8(p.hint_string), row.hint_string) << row.name;
		EXPECT_EQ(p.usage, row.usage) << row.name;
	}

	Ref<GIProbeData> data;
	data.instance();
	const char *data_names[] = { "bounds", "cell_size", "to_cell_xform", "dynamic_data", "dynamic_range", "energy", "bias", "normal_bias", "propagation", "interior", "compress" };
	std::vector<std::string> seen;
	for (const PropertyInfo &p : properties_of(data.ptr())) {
		// The exact usage value picks out the data's stored properties and leaves out those with
		// any other usage, such as the inherited ones.
		if (p.usage == PROPERTY_USAGE_NOEDITOR) {
			seen.push_back(utf8(p.name));
			EXPECT_EQ(p.hint, PROPERTY_HINT_NONE) << utf8(p.name);
		}
	}
	// Whole lists are compared, so a missing name, an extra one or a changed order each fail.
	EXPECT_EQ(seen, std::vector<std::string>(std::begin(data_names), std::end(data_names)));

	EXPECT_EQ(ClassDB::get_integer_constant("GIProbe", "SUBDIV_64"), 0);
	EXPECT_EQ(ClassDB::get_integer_constant("GIProbe", "SUBDIV_512"), 3);
	EXPECT_EQ(ClassDB::get_integer_constant("GIProbe", "SUBDIV_MAX"), 4);
}

TEST_F(GIProbeTest, RefusesAnUnknownSubdivisionAndNonFiniteExtents) {
	// A value other than the default of 128, so that a refusal that keeps the old value can be
	// told from one that falls back to the default.
	probe->set_subdiv(GIProbe::SUBDIV_256);
	EXPECT_REPORT(probe->set_subdiv(GIProbe::Subdiv(4)), "Index p_subdiv=4 out of size (SUBDIV_MAX=4)");
	EXPECT_REPORT(probe->set_subdiv(GIProbe::Subdiv(-1)), "Index p_subdiv=-1 out of size (SUBDIV_MAX=4)");
	EXPECT_EQ(probe->get_subdiv(), GIProbe::SUBDIV_256);
	// Through the property, as a scene file sets it.
	EXPECT_REPORT(probe->set("subdiv", 1000), "Index p_subdiv=1000 out of size (SUBDIV_MAX=4)");
	EXPECT_EQ(probe->get_subdiv(), GIProbe::SUBDIV_256);

	probe->set_extents(Vector3(4, 5, 6));
	// Each vector spoils a different axis, so a check that looks at one component only would let
	// some of them through.
	for (const Vector3 &bad : { Vector3(NAN, 1, 1), Vector3(1, INFINITY, 1), Vector3(1, 1, -INFINITY) }) {
		EXPECT_REPORT(probe->set_extents(bad), "GI probe extents must be finite.");
		EXPECT_EQ(probe->get_extents(), Vector3(4, 5, 6));
	}
	// Extents whose leaves round to nothing give no cell space: refused,
	// and no data is made.
	// (The box's own inverse may report its vanishing determinant first.)
	probe->set_extents(Vector3(5e-38f, 5e-38f, 5e-38f));
	{
		ReportCapture capture;
		probe->bake();
		ASSERT_FALSE(capture.messages().empty());
		EXPECT_EQ(capture.messages().back(), "GI probe extents are too small to bake.");
	}
	EXPECT_TRUE(probe->get_probe_data().is_null());
	// No extent at all: the baker refuses the box.
	probe->set_extents(Vector3(0, 0, 0));
	{
		ReportCapture capture;
		probe->bake();
		// Exactly one report: the bake stops at the refusal and does not run on into further
		// errors.
		EXPECT_EQ(capture.reports.size(), 1u);
	}
	EXPECT_TRUE(probe->get_probe_data().is_null());

	// Outside the tree there is no global transform to bake in.
	GIProbe *loose = memnew(GIProbe);
	EXPECT_REPORT(loose->bake(), "A GI probe bakes only inside the scene tree.");
	EXPECT_TRUE(loose->get_probe_data().is_null());
	// This probe never had a parent, so nothing else would free it.
	memdelete(loose);
}

TEST_F(GIProbeTest, DataIsTheBaseOfTheInstanceAndTakesForwardedSettings) {
	const RID instance = probe->get_instance();
	Ref<GIProbeData> data;
	data.instance();
	ASSERT_TRUE(data->get_rid().is_valid());
	probe->set_probe_data(data);
	EXPECT_EQ(server->instance_base[instance], data->get_rid());
	EXPECT_EQ(probe->get_probe_data(), data);

	// Forwarded at once: the data changes with the node.
	struct Forward {
		const char *name;
		Variant value;
	};
	// Each value differs from the default, so equality can come only from forwarding. The numbers
	// are exact in single precision, so they compare equal after passing through float setters.
	const Forward forwards[] = {
		{ "energy", 2.0 },
		{ "bias", 0.25 },
		{ "normal_bias", 3.0 },
		{ "propagation", 0.5 },
		{ "interior", true },
		{ "compress", true },
	};
	for (const Forward &f : forwards) {
		probe->set(f.name, f.value);
		EXPECT_EQ(data->get(f.name), f.value) << f.name;
	}
	// Stored only, until the next bake.
	probe->set_dynamic_range(8);
	// 4 is the data's own starting value; the node already holds 8 at this point.
	EXPECT_EQ(data->get_dynamic_range(), 4);
	// There are no meshes in the scene, yet the bake still writes its settings to the data.
	probe->bake();
	EXPECT_EQ(data->get_dynamic_range(), 8);
	EXPECT_EQ(probe->get_probe_data(), data) << "a bake fills the data in place";

	probe->set_probe_data(Ref<GIProbeData>());
	// Taking the data away must also detach it from the server's instance, or the instance would
	// go on pointing at a probe that may be freed.
	EXPECT_FALSE(server->instance_base[instance].is_valid());
}

// A light setting that is no number is refused by the node and by the data,
// with the old value kept: it went to the server's probe (and from there to
// every lit surface) as it came. The node refuses before forwarding, so one
// refusal gives one report.
TEST_F(GIProbeTest, LightSettingsThatAreNoNumberAreRefusedAndTheOldValueKept) {
	Ref<GIProbeData> data;
	data.instance();
	probe->set_probe_data(data);
	struct Row {
		const char *name;
		const char *report;
	};
	// The report quotes the condition as written in the setter, parameter name included. The
	// normal bias setters also call their parameter p_bias, so renaming a parameter there changes
	// the expected text here.
	const Row rows[] = {
		{ "energy", "Condition ' !is_finite(p_energy) ' is true." },
		{ "bias", "Condition ' !is_finite(p_bias) ' is true." },
		{ "normal_bias", "Condition ' !is_finite(p_bias) ' is true." },
		{ "propagation", "Condition ' !is_finite(p_propagation) ' is true." },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.name);
		// Sets a known value on the node and, by forwarding, on the data, since both are read back
		// below. 0.5 is exact in single precision and is not the default of any of the four.
		probe->set(row.name, 0.5);
		const std::string call = std::string("gi_probe_set_") + row.name;
		for (double bad : { double(NAN), double(INFINITY), -double(INFINITY) }) {
			server->clear_calls();
			EXPECT_REPORT(probe->set(row.name, bad), row.report);
			EXPECT_REPORT(data->set(row.name, bad), row.report);
			// Counted after both refusals, so neither the node's setter nor the data's got through
			// to the server.
			EXPECT_EQ(server->count_calls(call.c_str()), 0u);
			EXPECT_EQ(probe->get(row.name), Variant(0.5));
			EXPECT_EQ(data->get(row.name), Variant(0.5));
		}
	}

	const Transform to_cell(Basis(Vector3(0, 1, 0), 0.5), Vector3(1, 2, 3));
	data->set_to_cell_xform(to_cell);
	// The first transform is bad in its origin and the second in its basis, so both parts have to
	// be checked.
	for (const Transform &bad : { Transform(Basis(), Vector3(NAN, 0, 0)), Transform(Basis(Vector3(INFINITY, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, 1)), Vector3()) }) {
		server->clear_calls();
		EXPECT_REPORT(data->set_to_cell_xform(bad), "Condition ' !is_finite(p_xform) ' is true.");
		EXPECT_EQ(server->count_calls("gi_probe_set_to_cell_xform"), 0u);
		EXPECT_EQ(data->get_to_cell_xform(), to_cell);
	}
}

TEST_F(GIProbeTest, DataAnswersFromItsOwnCopyAndRefusesUnusableValues) {
	Ref<GIProbeData> data;
	data.instance();
	PoolVector<int> words;
	// Two arbitrary words, far fewer than the 16 of a baked header: the setter stores them without
	// reading them as an octree. The negative one shows that the sign is kept.
	words.push_back(7);
	words.push_back(-3);
	struct Row {
		const char *name;
		Variant value;
	};
	const Row rows[] = {
		{ "bounds", AABB(Vector3(-1, -2, -3), Vector3(2, 4, 6)) },
		{ "cell_size", 0.25 },
		{ "to_cell_xform", Transform(Basis(Vector3(1, 0, 0), 0.3), Vector3(4, 5, 6)) },
		{ "dynamic_data", words },
		{ "dynamic_range", 9 },
		{ "energy", 3.5 },
		{ "bias", 0.125 },
		{ "normal_bias", 2.0 },
		{ "propagation", 0.375 },
		{ "interior", true },
		{ "compress", true },
	};
	// Drops the calls made while the data was created, so that the counts below belong to the loop
	// alone.
	server->clear_calls();
	for (const Row &row : rows) {
		data->set(row.name, row.value);
	}
	// Each setter told the server, whose getters answer nothing here.
	EXPECT_EQ(server->count_calls("gi_probe_set_bounds"), 1u);
	EXPECT_EQ(server->count_calls("gi_probe_set_dynamic_data"), 1u);
	EXPECT_EQ(server->count_calls("gi_probe_set_compress"), 1u);
	// Read back only after every value is set, so a setter that overwrote another property would
	// show up.
	for (const Row &row : rows) {
		EXPECT_EQ(data->get(row.name), row.value) << row.name;
	}
	EXPECT_EQ(server->count_calls("gi_probe_get_bounds"), 0u);
	EXPECT_EQ(server->count_calls("gi_probe_get_dynamic_data"), 0u);

	struct Bad {
		const char *name;
		Variant value;
		const char *report;
	};
	// The first two rows spoil the position and the size of the box in turn. A cell size of zero
	// is not among the bad values: it is what data that was never baked reports.
	const Bad bads[] = {
		{ "bounds", AABB(Vector3(NAN, 0, 0), Vector3(1, 1, 1)), "GI probe bounds must be finite." },
		{ "bounds", AABB(Vector3(0, 0, 0), Vector3(1, INFINITY, 1)), "GI probe bounds must be finite." },
		{ "cell_size", -1.0, "GI probe cell size must be finite and not negative." },
		{ "cell_size", NAN, "GI probe cell size must be finite and not negative." },
		{ "cell_size", INFINITY, "GI probe cell size must be finite and not negative." },
	};
	for (const Bad &bad : bads) {
		EXPECT_REPORT(data->set(bad.name, bad.value), bad.report);
	}
	EXPECT_EQ(data->get_bounds(), AABB(Vector3(-1, -2, -3), Vector3(2, 4, 6)));
	EXPECT_FLOAT_EQ(data->get_cell_size(), 0.25f);

	const RID rid = data->get_rid();
	server->clear_calls();
	// This was the last reference, so the data is destroyed here and not at the end of the test,
	// and the one call counted is its own.
	data.unref();
	EXPECT_EQ(server->count_calls("free"), 1u) << "the probe goes with the data";
	(void)rid;
}

TEST_F(GIProbeTest, BakeWithDefaultsMatchesTheOctreeOfItsMeshes) {
	// A rotated, scaled probe away from the origin: the scale is ignored
	// and the meshes are carried into the probe's own space.
	probe->set_transform(Transform(Basis(Vector3(0, 1, 0), 0.4).scaled(Vector3(2, 2, 2)), Vector3(3, 0, 0)));
	// The two cubes get their materials in different ways, one through a surface slot and one
	// through the override, so that the comparison covers both routes into the baker.
	MeshInstance *a = add_cube(scene, Vector3(4, 1, 0));
	Ref<SpatialMaterial> red;
	red.instance();
	red->set_albedo(Color(1, 0, 0));
	a->set_surface_material(0, red);
	MeshInstance *b = add_cube(scene, Vector3(0, -2, 1));
	Ref<SpatialMaterial> green;
	green.instance();
	green->set_albedo(Color(0, 1, 0));
	b->set_material_override(green);

	// A second probe sharing the data sees the bake.
	GIProbe *other = add_owned(scene, memnew(GIProbe));
	Ref<GIProbeData> shared;
	shared.instance();
	// Shared before the energy and interior flag are set, so those two reach the data by
	// forwarding, ahead of the bake.
	probe->set_probe_data(shared);
	other->set_probe_data(shared);

	probe->set_energy(1.25);
	probe->set_interior(true);
	probe->bake();
	ASSERT_EQ(probe->get_probe_data(), shared);
	EXPECT_EQ(other->get_probe_data(), shared);

	// The same bake by hand.
	VoxelLightBaker baker;
	// Eight levels are a root and seven halvings, and 2 to the power 7 gives the 128 cells of the
	// default subdivision. The box is given in the probe's own space, so it is the same wherever
	// the probe stands.
	ASSERT_EQ(baker.begin_bake(8, AABB(Vector3(-10, -10, -10), Vector3(20, 20, 20))), OK);
	// The probe's global transform carries no scale, so its inverse takes the meshes into probe
	// space at their true size. Using the scaled node transform here would give a different
	// octree.
	const Transform to_probe = probe->get_global_transform().affine_inverse();
	Vector<Ref<Material>> a_materials;
	a_materials.push_back(red);
	// Plotted in the order the cubes were added to the scene. The results are compared word for
	// word, so keep the two orders the same.
	baker.plot_mesh(to_probe * a->get_global_transform(), a->get_mesh(), a_materials, Ref<Material>());
	Vector<Ref<Material>> b_materials;
	// An empty entry for the one surface, as this cube has only the override.
	b_materials.push_back(Ref<Material>());
	baker.plot_mesh(to_probe * b->get_global_transform(), b->get_mesh(), b_materials, green);
	baker.end_bake();
	const std::vector<int> expected = words_of(baker.create_gi_probe_data());

	const std::vector<int> words = words_of(shared->get_dynamic_data());
	EXPECT_EQ(words, expected);
	// The header and children words against the octree itself.
	ASSERT_GE(words.size(), 16u);
	EXPECT_EQ(words[1], 8);
	EXPECT_EQ(words[2], 128);
	EXPECT_EQ(words[3], 128);
	EXPECT_EQ(words[4], 128);
	EXPECT_EQ(words[5], baker.get_cells().size());
	EXPECT_EQ(words[6], baker.get_leaf_count());
	EXPECT_GT(baker.get_leaf_count(), 0);
	// The header takes 16 words and each cell 12, the first eight of which are its children.
	ASSERT_EQ(words.size(), 16u + 12u * baker.get_cells().size());
	for (int i = 0; i < baker.get_cells().size(); i++) {
		for (int k = 0; k < 8; k++) {
			// The words are signed and the child entries unsigned, so the cast makes large values
			// compare by their bits. Child 3 of cell 2, for example, is word 16 + 24 + 3 = 43.
			ASSERT_EQ(uint32_t(words[16 + 12 * i + k]), baker.get_cells()[i].children[k]) << "cell " << i << " child " << k;
		}
	}

	// The longest side over the cells along it: 20 / 128 = 0.15625.
	EXPECT_FLOAT_EQ(shared->get_cell_size(), 0.15625f);
	EXPECT_EQ(shared->get_bounds(), AABB(Vector3(-10, -10, -10), Vector3(20, 20, 20)));
	EXPECT_EQ(shared->get_to_cell_xform(), baker.get_to_cell_space_xform());
	EXPECT_EQ(shared->get_dynamic_range(), 4);
	EXPECT_FLOAT_EQ(shared->get_energy(), 1.25f);
	EXPECT_FLOAT_EQ(shared->get_bias(), 1.5f);
	EXPECT_FLOAT_EQ(shared->get_normal_bias(), 0.0f);
	EXPECT_FLOAT_EQ(shared->get_propagation(), 0.7f);
	EXPECT_TRUE(shared->is_interior());
	EXPECT_FALSE(shared->is_compressed());
	EXPECT_EQ(server->instance_base[probe->get_instance()], shared->get_rid());
}

TEST_F(GIProbeTest, SubdivisionSetsTheCellsAlongEachAxis) {
	struct Row {
		GIProbe::Subdiv subdiv;
		int levels;
		int long_side;
		int short_side;
	};
	// The long side is 2 to the power of levels - 1: 7 levels give 64. The short side is the next
	// power of two that covers it with cells of the same size: at 128, a cell is 20 / 128 =
	// 0.15625, the side of 4 needs 25.6 of them, and that becomes 32.
	const Row rows[] = {
		{ GIProbe::SUBDIV_64, 7, 64, 16 },
		{ GIProbe::SUBDIV_128, 8, 128, 32 },
		{ GIProbe::SUBDIV_256, 9, 256, 64 },
		{ GIProbe::SUBDIV_512, 10, 512, 128 },
	};
	probe->set_extents(Vector3(10, 2, 2));
	for (const Row &row : rows) {
		// The same probe is baked again for each row, so every bake also has to replace the words
		// and the cell size left by the one before.
		probe->set_subdiv(row.subdiv);
		probe->bake();
		ASSERT_TRUE(probe->get_probe_data().is_valid());
		const std::vector<int> words = words_of(probe->get_probe_data()->get_dynamic_data());
		// No meshes: the root alone, 16 header words and 12 for the cell.
		ASSERT_EQ(words.size(), 28u) << row.levels;
		EXPECT_EQ(words[1], row.levels);
		EXPECT_EQ(words[2], row.long_side);
		EXPECT_EQ(words[3], row.short_side);
		EXPECT_EQ(words[4], row.short_side);
		EXPECT_EQ(words[5], 1);
		EXPECT_EQ(words[6], 0);
		EXPECT_FLOAT_EQ(probe->get_probe_data()->get_cell_size(), 20.0f / row.long_side);
	}
}

TEST_F(GIProbeTest, HooksHearEveryStepOfABake) {
	add_cube(scene, Vector3(1, 0, 0));
	add_cube(scene, Vector3(-1, 0, 0));
	add_cube(scene, Vector3(50, 0, 0)); // outside the box
	HookScope hooks;
	probe->bake();
	// The cube at 50 is counted neither in the steps nor in the totals. Two meshes and the
	// finishing step make 3; the step numbers start at 0, so the last is 2.
	EXPECT_EQ(hook_log(), (std::vector<std::string>{ "begin 3", "step 0 Plotting Meshes 0/2", "step 1 Plotting Meshes 1/2", "step 2 Finishing Plot", "end" }));

	// Without meshes: one step, still data of the root alone.
	hook_log().clear();
	GIProbe *lone = memnew(GIProbe);
	root()->add_child(lone);
	lone->bake();
	// The cubes above are still in the tree and two of them lie inside this probe's default box,
	// but they hang below the scene root, which has no owner, and none is counted.
	EXPECT_EQ(hook_log(), (std::vector<std::string>{ "begin 1", "step 0 Finishing Plot", "end" }));
	ASSERT_TRUE(lone->get_probe_data().is_valid());
	EXPECT_EQ(lone->get_probe_data()->get_dynamic_data().size(), 28);
	memdelete(lone);
}

TEST_F(GIProbeTest, CollectsOnlyOwnedVisibleBakedMeshesThatOverlapTheBox) {
	struct Case {
		const char *name;
		std::function<void()> build;
		int meshes;
	};
	std::vector<Node *> made;
	// Notes the node to delete after the case. Only the topmost node of each case goes in here,
	// since deleting it takes its children along and listing a child as well would free it twice.
	auto keep = [&](Node *n) { made.push_back(n); return n; };
	const Case cases[] = {
		{ "baked cube inside", [&] { keep(add_cube(scene, Vector3(0, 0, 0))); }, 1 },
		{ "flag off, its baked child still searched", [&] {
		     MeshInstance *off = add_cube(scene, Vector3(0, 0, 0), false);
		     keep(off);
		     // The flag rules out a mesh but not what is below it. A hidden node, in the next
		     // case, cuts off its whole subtree.
		     add_cube(off, Vector3(1, 0, 0));
		 },
		  1 },
		{ "hidden, and so its child", [&] {
		     MeshInstance *hidden = add_cube(scene, Vector3(0, 0, 0));
		     hidden->set_visible(false);
		     keep(hidden);
		     add_cube(hidden, Vector3(1, 0, 0));
		 },
		  0 },
		{ "below a node without an owner", [&] {
		     Spatial *loose = memnew(Spatial);
		     scene->add_child(loose);
		     keep(loose);
		     // The cube itself does have an owner, so it is the ownerless parent that keeps the
		     // search from reaching it.
		     add_cube(loose, Vector3(0, 0, 0));
		 },
		  0 },
		{ "touching the box from outside", [&] { keep(add_cube(scene, Vector3(11, 0, 0))); }, 0 },
		{ "reaching just inside", [&] { keep(add_cube(scene, Vector3(10.99, 0, 0))); }, 1 },
		{ "a mesh instance without a mesh", [&] {
		     MeshInstance *empty = add_cube(scene, Vector3(0, 0, 0));
		     empty->set_mesh(Ref<Mesh>());
		     keep(empty);
		 },
		  0 },
		{ "pairs from get_meshes", [&] {
		     GIProbeTestMeshList *list = add_owned(scene, memnew(GIProbeTestMeshList));
		     keep(list);
		     Ref<CubeMesh> cube;
		     cube.instance();
		     list->pairs.push_back(Transform());
		     list->pairs.push_back(cube);
		     list->pairs.push_back(Transform(Basis(), Vector3(30, 0, 0))); // outside
		     list->pairs.push_back(cube);
		     list->pairs.push_back(Transform());
		     list->pairs.push_back(Variant());   // not a mesh
		     // Leaves the array with seven entries. Reading a mesh for this last transform would
		     // mean index 7, past the end.
		     list->pairs.push_back(Transform()); // no mesh after it
		 },
		  1 },
		{ "get_meshes of a hidden node", [&] {
		     GIProbeTestMeshList *list = add_owned(scene, memnew(GIProbeTestMeshList));
		     keep(list);
		     Ref<CubeMesh> cube;
		     cube.instance();
		     list->pairs.push_back(Transform());
		     list->pairs.push_back(cube);
		     list->set_visible(false);
		 },
		  0 },
	};
	for (const Case &c : cases) {
		// Each case is built, counted and removed before the next, so the expected numbers stand
		// on their own and don't add up.
		c.build();
		EXPECT_EQ(collected(), c.meshes) << c.name;
		for (Node *n : made) {
			memdelete(n);
		}
		// The pointers are stale once the nodes are deleted; left in the list, they would be
		// deleted again after the next case.
		made.clear();
	}

	// From a given node only its subtree is searched.
	Spatial *group = add_owned(scene, memnew(Spatial));
	add_cube(group, Vector3(0, 0, 0));
	add_cube(scene, Vector3(0, 1, 0));
	// The second cube is inside the box too, so only the starting node can keep it out of the
	// count.
	EXPECT_EQ(collected(group), 1);
	EXPECT_EQ(collected(), 2);
}

TEST_F(GIProbeTest, DebugBakeAddsOneLeafViewPerCallAndKeepsTheData) {
	add_cube(scene, Vector3(0, 0, 0));
	probe->set_subdiv(GIProbe::SUBDIV_64);
	// The two calls are the same operation under two names, and each must add a view of its own.
	probe->debug_bake();
	probe->bake(nullptr, true);
	EXPECT_TRUE(probe->get_probe_data().is_null()) << "a debug bake makes no data";
	ASSERT_EQ(probe->get_child_count(), 2);

	VoxelLightBaker baker;
	// Seven levels go with the 64 cells set above.
	ASSERT_EQ(baker.begin_bake(7, probe->get_aabb()), OK);
	// The probe and the cube both stand at the origin, so the cube needs no transform. Materials
	// are left empty because only the number of leaves is compared.
	baker.plot_mesh(Transform(), Ref<CubeMesh>(memnew(CubeMesh)), Vector<Ref<Material>>(), Ref<Material>());
	baker.end_bake();
	for (int i = 0; i < 2; i++) {
		MultiMeshInstance *view = Object::cast_to<MultiMeshInstance>(probe->get_child(i));
		ASSERT_NE(view, nullptr);
		EXPECT_EQ(view->get_owner(), scene) << "saved with the scene";
		ASSERT_TRUE(view->get_multimesh().is_valid());
		// The first view was already a child of the probe during the second call, so equal counts
		// also show that it does not feed into a later bake.
		EXPECT_EQ(view->get_multimesh()->get_instance_count(), baker.get_leaf_count());
	}
	EXPECT_GT(baker.get_leaf_count(), 0);

	// Bound for scripts, with its defaults and the editor flag on debug_bake.
	EXPECT_TRUE(ClassDB::has_method("GIProbe", "bake"));
	MethodBind *debug = ClassDB::get_method("GIProbe", "debug_bake");
	ASSERT_NE(debug, nullptr);
	EXPECT_EQ(debug->get_hint_flags(), uint32_t(METHOD_FLAG_NORMAL | METHOD_FLAG_EDITOR));
	// Called by name with no arguments, so the bound defaults must mean a normal bake: it makes
	// data, unlike the debug bakes above.
	probe->call("bake");
	EXPECT_TRUE(probe->get_probe_data().is_valid());
}

class GIProbeFileTest : public GIProbeTest {
protected:
	// Must stay declared before the project scope, which is built from its path. Members are
	// destroyed in reverse, so the scope also ends while the directory still exists.
	TempDir dir;
	ProjectDirScope project{ dir.path() };
};

TEST_F(GIProbeFileTest, BakedSceneSurvivesLoadAndSaveInBothFormats) {
	add_cube(scene, Vector3(1, 2, 0));
	add_cube(scene, Vector3(-3, 0, 2));
	probe->set_subdiv(GIProbe::SUBDIV_64);
	probe->set_extents(Vector3(6, 4, 5));
	probe->set_bias(0.75);
	probe->set_compress(true);
	probe->bake();
	Ref<GIProbeData> baked = probe->get_probe_data();
	ASSERT_TRUE(baked.is_valid());
	const std::vector<int> words = words_of(baked->get_dynamic_data());
	// More than the 28 words of a lone root, so the comparisons below are about cells that came
	// from the cubes.
	ASSERT_GT(words.size(), 28u);

	Ref<PackedScene> packed;
	packed.instance();
	// Packing takes in the nodes owned by the root that is packed, which is why the cubes and the
	// probe go through add_owned.
	ASSERT_EQ(packed->pack(scene), OK);
	for (const char *file : { "res://probe.tscn", "res://probe.scn" }) {
		// The dot matters: "probe.tscn" ends in the four characters "tscn", not ".scn", so it
		// counts as text.
		const bool binary_form = String(file).ends_with(".scn");
		ASSERT_EQ(ResourceSaver::save(file, packed), OK) << file;
		const std::string first = read_file(dir.file(String(file).get_file().utf8().get_data()));
		ASSERT_FALSE(first.empty());

		Ref<ResourceFormatLoaderBinary> binary;
		binary.instance();
		Ref<PackedScene> loaded = binary_form ? binary->load(file, file) : ResourceLoader::load(file, "", true);
		ASSERT_TRUE(loaded.is_valid()) << file;
		Node *again = loaded->instance();
		ASSERT_NE(again, nullptr) << file;
		GIProbe *copy = Object::cast_to<GIProbe>(again->get_node(NodePath("Probe")));
		ASSERT_NE(copy, nullptr) << file;
		Ref<GIProbeData> data = copy->get_probe_data();
		ASSERT_TRUE(data.is_valid()) << file;
		// The loaded scene is not in the tree, yet the instance already has its base: setting the
		// data property is enough.
		EXPECT_EQ(server->instance_base[copy->get_instance()], data->get_rid()) << file;
		EXPECT_EQ(words_of(data->get_dynamic_data()), words) << file;
		EXPECT_EQ(data->get_bounds(), AABB(Vector3(-6, -4, -5), Vector3(12, 8, 10))) << file;
		// Both should be the longest side over 64 cells, 12 / 64 = 0.1875.
		EXPECT_FLOAT_EQ(data->get_cell_size(), baked->get_cell_size()) << file;
		// Text keeps reals to the digits it writes; the binary form keeps
		// them whole.
		const Transform xf = data->get_to_cell_xform();
		const Transform baked_xf = baked->get_to_cell_xform();
		if (binary_form) {
			EXPECT_EQ(xf, baked_xf) << file;
		} else {
			EXPECT_TRUE(approx(xf.basis, baked_xf.basis, 1e-4f) && approx(xf.origin, baked_xf.origin, 1e-4f)) << file;
		}
		EXPECT_FLOAT_EQ(data->get_bias(), 0.75f) << file;
		EXPECT_TRUE(data->is_compressed()) << file;
		EXPECT_EQ(copy->get_subdiv(), GIProbe::SUBDIV_64) << file;
		EXPECT_EQ(copy->get_extents(), Vector3(6, 4, 5)) << file;

		// Saved again from what was loaded: the same bytes.
		Ref<PackedScene> repacked;
		repacked.instance();
		ASSERT_EQ(repacked->pack(again), OK) << file;
		// A second name keeps the first file from being overwritten. As the bytes must match,
		// nothing in them may depend on the file's own name.
		const String second_file = binary_form ? "res://again.scn" : "res://again.tscn";
		ASSERT_EQ(ResourceSaver::save(second_file, repacked), OK) << file;
		std::string second = read_file(dir.file(second_file.get_file().utf8().get_data()));
		EXPECT_EQ(second.size(), first.size()) << file;
		// Compared as a plain condition, so a failure does not print two whole files; the sizes
		// above give a first hint instead.
		EXPECT_TRUE(second == first) << file;
		memdelete(again);
	}
}

TEST_F(GIProbeFileTest, HostileSceneValuesAreRefusedAndTheProbeStillBakes) {
	dir.write("hostile.tscn", read_file(data_path("gi_probe_hostile.tscn")));
	Ref<PackedScene> loaded;
	// Declared outside the block because the nodes are used after the capture ends. The capture
	// closes early so that it covers only loading and instancing, not the bakes further down.
	Node *again = nullptr;
	{
		// Each refused value reports; none is taken.
		ReportCapture capture;
		loaded = ResourceLoader::load("res://hostile.tscn", "", true);
		ASSERT_TRUE(loaded.is_valid());
		again = loaded->instance();
		ASSERT_NE(again, nullptr);
		EXPECT_FALSE(capture.reports.empty());
	}
	GIProbe *probe_copy = Object::cast_to<GIProbe>(again->get_node(NodePath("Probe")));
	GIProbe *other = Object::cast_to<GIProbe>(again->get_node(NodePath("Other")));
	ASSERT_NE(probe_copy, nullptr);
	ASSERT_NE(other, nullptr);
	// A refused value leaves the property as the constructor set it, so the defaults are expected
	// here and in the data below.
	EXPECT_EQ(probe_copy->get_subdiv(), GIProbe::SUBDIV_128);
	EXPECT_EQ(probe_copy->get_extents(), Vector3(10, 10, 10));
	EXPECT_EQ(other->get_subdiv(), GIProbe::SUBDIV_128);
	Ref<GIProbeData> data = probe_copy->get_probe_data();
	ASSERT_TRUE(data.is_valid());
	EXPECT_EQ(data->get_bounds(), AABB());
	EXPECT_FLOAT_EQ(data->get_cell_size(), 0.0f);
	EXPECT_EQ(data->get_to_cell_xform(), Transform());
	EXPECT_FLOAT_EQ(data->get_energy(), 1.0f);
	EXPECT_FLOAT_EQ(data->get_propagation(), 0.7f);
	// Words are kept as read: only a bake replaces them.
	EXPECT_EQ(data->get_dynamic_data().size(), 6);
	EXPECT_FLOAT_EQ(other->get_probe_data()->get_cell_size(), 0.0f);

	// Baking needs the node in the tree, so the scene goes in only now, after the loaded values
	// have been checked.
	root()->add_child(again);
	probe_copy->bake();
	EXPECT_EQ(probe_copy->get_probe_data(), data);
	const std::vector<int> words = words_of(data->get_dynamic_data());
	// No mesh is collected, so the six loaded words give way to the root alone: 16 + 12 = 28.
	ASSERT_EQ(words.size(), 28u);
	EXPECT_EQ(words[2], 128);
	EXPECT_FLOAT_EQ(data->get_cell_size(), 0.15625f);
	// A box with no extent on some axis: the baker refuses it, the data
	// is left as it was.
	const PoolVector<int> before = other->get_probe_data()->get_dynamic_data();
	{
		ReportCapture capture;
		other->bake();
		EXPECT_EQ(capture.reports.size(), 1u);
	}
	// The words were copied before the bake, so a bake that cleared or partly filled the data
	// ahead of the refusal would be caught.
	EXPECT_EQ(words_of(other->get_probe_data()->get_dynamic_data()), words_of(before));
	// This scene hangs below the tree's root and not below the fixture's scene, so TearDown's own
	// delete would not reach it.
	memdelete(again);
}

} // namespace gi_probe_test
