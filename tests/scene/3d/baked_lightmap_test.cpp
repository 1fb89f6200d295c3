// Baked lightmaps: the data resource (its capture object, its users and the
// trip of both through text and binary resource files) and the node that
// shows it (defaults, and the lightmaps it applies to and removes from the
// scene as the data changes and the node enters and leaves the tree).

#include "scene/3d/visual_3d_test_util.h"

#include "core/io/resource_loader.h"
#include "core/method_bind.h"
#include "core/io/resource_saver.h"
#include "scene/3d/baked_lightmap.h"
#include "scene/3d/light.h"
#include "scene/3d/mesh_instance.h"
#include "core/os/dir_access.h"
#include "core/os/file_access.h"
#include "drivers/png/resource_saver_png.h"
#include "scene/3d/multimesh_instance.h"
#include "scene/3d/voxel_light_baker.h"
#include "scene/resources/spatial_material.h"
#include "support/file_size_limit_scope.h"
#include "support/pool_records_scope.h"
#include "support/project_dir_scope.h"
#include "support/test_support.h"
#include "support/uv2_mesh.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

#include <unistd.h>

namespace baked_lightmap_test {

using namespace tandu_test;

// The 3D recording server with lightmap-capture objects that keep what they
// are given (the octree too, refused when empty as the GLES2 storage does)
// and a log of the lightmaps instances are told to use.
class LightmapRecordingServer : public Scene3DRecordingServer {
public:
	// The initial values are what a new BakedLightmapData reads back through the getters below:
	// subdivision 1, energy 1, identity transform, no octree. Change one and the test of the new
	// data's defaults changes with it.
	struct Capture {
		AABB bounds;
		PoolVector<uint8_t> octree;
		Transform cell_xform;
		int cell_subdiv = 1;
		float energy = 1.0f;
	};
	std::map<RID, Capture> captures;
	// "instance capture-instance texture" with the names the test gave the
	// RIDs ("none" for an empty one).
	std::vector<std::string> use_lightmap;
	std::map<RID, std::string> names;

	// An empty RID gives "none", while a valid one that no test named gives "?". The difference
	// keeps a forgotten name in a log line from passing for a lightmap that was taken away.
	std::string name_of(RID p_rid) const {
		if (!p_rid.is_valid()) {
			return "none";
		}
		auto E = names.find(p_rid);
		return E == names.end() ? "?" : E->second;
	}

	// The entry is made together with the RID because the getters look it up with at(), which
	// throws for a key that is not there.
	RID lightmap_capture_create() override {
		RID rid = Scene3DRecordingServer::lightmap_capture_create();
		captures[rid] = Capture();
		return rid;
	}
	// This runs for RIDs of other kinds too, for which the erase finds nothing and does nothing.
	// Tests read captures.count() to see whether a capture object still lives.
	void free(RID p_rid) override {
		captures.erase(p_rid);
		Scene3DRecordingServer::free(p_rid);
	}
	void lightmap_capture_set_bounds(RID p_capture, const AABB &p_bounds) override { captures[p_capture].bounds = p_bounds; }
	AABB lightmap_capture_get_bounds(RID p_capture) const override { return captures.at(p_capture).bounds; }
	// An empty octree leaves the previous one in place, so no caller can empty a capture through
	// this setter. A test that wants it empty writes to captures directly.
	void lightmap_capture_set_octree(RID p_capture, const PoolVector<uint8_t> &p_octree) override {
		if (p_octree.size() > 0) {
			captures[p_capture].octree = p_octree;
		}
	}
	PoolVector<uint8_t> lightmap_capture_get_octree(RID p_capture) const override { return captures.at(p_capture).octree; }
	void lightmap_capture_set_octree_cell_transform(RID p_capture, const Transform &p_xform) override { captures[p_capture].cell_xform = p_xform; }
	Transform lightmap_capture_get_octree_cell_transform(RID p_capture) const override { return captures.at(p_capture).cell_xform; }
	void lightmap_capture_set_octree_cell_subdiv(RID p_capture, int p_subdiv) override { captures[p_capture].cell_subdiv = p_subdiv; }
	int lightmap_capture_get_octree_cell_subdiv(RID p_capture) const override { return captures.at(p_capture).cell_subdiv; }
	void lightmap_capture_set_energy(RID p_capture, float p_energy) override { captures[p_capture].energy = p_energy; }
	float lightmap_capture_get_energy(RID p_capture) const override { return captures.at(p_capture).energy; }

	// Nothing but the order and the names is recorded. Putting a lightmap on gives "Floor Lightmap
	// FloorTex" and taking it off gives "Floor Lightmap none", so both directions share one log
	// and their order can be compared.
	void instance_set_use_lightmap(RID p_instance, RID p_capture_instance, RID p_texture) override {
		use_lightmap.push_back(name_of(p_instance) + " " + name_of(p_capture_instance) + " " + name_of(p_texture));
	}
};

// A node that provides bake meshes of its own, each drawn by an instance
// it names by index; the test sets the answers.
class BakeMeshProvider : public Spatial {
	TDCLASS(BakeMeshProvider, Spatial);

protected:
	// Neither method overrides anything in Spatial. Binding them makes them callable by name on a
	// node whose class the caller does not know.
	static void _bind_methods() {
		ClassDB::bind_method("get_bake_mesh_instance", &BakeMeshProvider::get_bake_mesh_instance);
		ClassDB::bind_method("get_bake_meshes", &BakeMeshProvider::get_bake_meshes);
	}

public:
	// Indices may have gaps. An index without an entry answers an empty RID, which stands for a
	// cell that nothing draws.
	std::map<int, RID> instances;
	// A flat list of mesh, transform, mesh, transform and so on. Tests also fill it with broken
	// lists to see what the bake makes of them.
	Array bake_meshes;
	// Every index asked for, in order, also those without an instance, so a test can tell an index
	// that was asked and skipped from one never asked.
	std::vector<int> asked;

	RID get_bake_mesh_instance(int p_index) {
		asked.push_back(p_index);
		auto E = instances.find(p_index);
		return E == instances.end() ? RID() : E->second;
	}
	Array get_bake_meshes() { return bake_meshes; }
};

// Base fixture: each test gets its own recording server and scene tree. Nodes a test puts under
// the root go with the tree; nodes it keeps outside or takes out again it must delete itself.
class BakedLightmapTest : public SceneTest {
protected:
	ScopedOS<TestOS> os;
	LightmapRecordingServer *server = nullptr;
	SceneTree *tree = nullptr;

	Viewport *root() { return tree->get_root(); }

	void SetUp() override {
		SceneTest::SetUp();
		ensure_canvas_test_types();
		// SetUp runs once per test but class registration lasts for the whole process, so a static
		// flag lets only the first test register the class.
		static bool registered = false;
		if (!registered) {
			ClassDB::register_class<BakeMeshProvider>();
			registered = true;
		}
		// The server comes before the tree and goes after it, since nodes and resources create and
		// free their RIDs through it for as long as they live.
		server = memnew(LightmapRecordingServer);
		tree = memnew(SceneTree);
		tree->init();
		MessageQueue::get_singleton()->flush();
	}
	void TearDown() override {
		// Deferred calls still queued may point at nodes of the tree, so they run before it is
		// finished. The second flush takes what the deletion itself queued, while the server is
		// still there.
		MessageQueue::get_singleton()->flush();
		tree->finish();
		memdelete(tree);
		MessageQueue::get_singleton()->flush();
		memdelete(server);
		SceneTest::TearDown();
	}

	// A 2x2 texture the server knows by the given name.
	Ref<ImageTexture> named_texture(const char *p_name) {
		// The 2x2 size matters to the file round trip test, which recognises a reloaded texture by
		// its width of 2.
		Ref<Image> image;
		image.instance();
		image->create(2, 2, false, Image::FORMAT_RGB8);
		Ref<ImageTexture> texture;
		texture.instance();
		texture->create_from_image(image, Texture::FLAGS_DEFAULT);
		server->names[texture->get_rid()] = p_name;
		return texture;
	}
	template <class T>
	T *named_node(const char *p_name) {
		// The node comes back without a parent, so it belongs to the caller until it is added
		// somewhere.
		T *node = memnew(T);
		node->set_name(p_name);
		return node;
	}
	void name_instance(VisualInstance *p_node) {
		// The name is copied at the time of the call: name the node first, and call again if it is
		// renamed. Log lines show "?" for instances that were never passed here.
		server->names[p_node->get_instance()] = utf8(String(p_node->get_name()));
	}
};

// The users of a data as "path texture-name index" lines.
std::vector<std::string> users_of(const Ref<BakedLightmapData> &p_data, const LightmapRecordingServer *p_server) {
	// A line reads "Floor A -1" or "Grid B 3". Index -1 marks a user drawn by its own instance; 0
	// and up is the index that a provider such as BakeMeshProvider is asked about.
	std::vector<std::string> out;
	for (int i = 0; i < p_data->get_user_count(); i++) {
		out.push_back(utf8(String(p_data->get_user_path(i))) + " " + p_server->name_of(p_data->get_user_lightmap(i)->get_rid()) + " " + std::to_string(p_data->get_user_instance(i)));
	}
	return out;
}

TEST_F(BakedLightmapTest, NewDataHoldsTheCaptureDefaultsAndOwnsItsCaptureObject) {
	RID capture;
	{
		// This reference is the only one, so the closing brace destroys the resource. The RID is
		// copied out beforehand to look for its capture afterwards.
		Ref<BakedLightmapData> data;
		data.instance();
		capture = data->get_rid();
		ASSERT_EQ(server->captures.count(capture), 1u);
		EXPECT_EQ(data->get_bounds(), AABB());
		EXPECT_EQ(data->get_cell_space_transform(), Transform());
		EXPECT_EQ(data->get_cell_subdiv(), 1);
		EXPECT_EQ(data->get_energy(), 1.0f);
		EXPECT_EQ(data->get_user_count(), 0);
		EXPECT_EQ(data->get_octree().size(), 0);
	}
	EXPECT_EQ(server->captures.count(capture), 0u) << "freed with the resource";
}

TEST_F(BakedLightmapTest, CaptureSettingsAreKeptAndSentAndTheOctreeLivesInTheServer) {
	Ref<BakedLightmapData> data;
	data.instance();
	const AABB box(Vector3(-1, -2, -3), Vector3(2, 4, 6));
	const Transform xform(Basis().scaled(Vector3(4, 4, 4)), Vector3(40, 40, 40));
	PoolVector<uint8_t> octree;
	ASSERT_EQ(octree.resize(72), OK);
	for (int i = 0; i < 72; i++) {
		// The largest value is 71 x 3 = 213, which still fits a byte. Each element differs from
		// the others, and the last one is read back at the end.
		octree.set(i, uint8_t(i * 3));
	}
	data->set_bounds(box);
	data->set_cell_space_transform(xform);
	data->set_cell_subdiv(8);
	data->set_energy(2.5f);
	data->set_octree(octree);
	// References into a std::map stay valid when other entries come or go, so this one can be read
	// for as long as the data lives.
	const LightmapRecordingServer::Capture &c = server->captures[data->get_rid()];
	EXPECT_EQ(c.bounds, box);
	EXPECT_EQ(c.cell_xform, xform);
	EXPECT_EQ(c.cell_subdiv, 8);
	EXPECT_EQ(c.energy, 2.5f);
	EXPECT_EQ(data->get_bounds(), box);
	EXPECT_EQ(data->get_cell_space_transform(), xform);
	EXPECT_EQ(data->get_cell_subdiv(), 8);
	EXPECT_EQ(data->get_energy(), 2.5f);
	// Whatever the server keeps is what the data answers.
	server->captures[data->get_rid()].octree = PoolVector<uint8_t>();
	EXPECT_EQ(data->get_octree().size(), 0);
	// Setting the octree again after the server lost it brings it back, so the data neither skips
	// the call as unchanged nor answers from a copy of its own.
	data->set_octree(octree);
	ASSERT_EQ(data->get_octree().size(), 72);
	EXPECT_EQ(data->get_octree()[71], uint8_t(213));
}

TEST_F(BakedLightmapTest, UserDataArraysAppendTriplesAndRefuseBrokenOnes) {
	Ref<ImageTexture> a = named_texture("A");
	Ref<ImageTexture> b = named_texture("B");
	// A valid object of the wrong class. It must be treated as a null texture, not cast blindly.
	Ref<Resource> not_texture;
	not_texture.instance();
	struct Case {
		const char *name;
		Array array;
		int times;
		std::vector<std::string> users;
		std::vector<std::string> reports;
	};
	auto arr = [](std::initializer_list<Variant> p_items) {
		Array out;
		for (const Variant &v : p_items) {
			out.push_back(v);
		}
		return out;
	};
	// Two different answers to bad input: a length that is not a multiple of 3 (here 4) refuses
	// the whole array, while a null texture drops just its own triple and the ones around it stay
	// in order.
	const Case cases[] = {
		{ "two triples", arr({ NodePath("Floor"), a, -1, NodePath("Grid"), b, 3 }), 1, { "Floor A -1", "Grid B 3" }, {} },
		{ "four elements are refused whole", arr({ NodePath("Floor"), a, -1, NodePath("Box") }), 1, {}, { "Condition ' (p_data.size() % 3) != 0 ' is true." } },
		{ "a null texture in the middle is skipped", arr({ NodePath("One"), a, -1, NodePath("Two"), Variant(), -1, NodePath("Three"), b, 0 }), 1, { "One A -1", "Three B 0" }, { "Condition ' p_lightmap.is_null() ' is true." } },
		{ "an object that is no texture reads as null", arr({ NodePath("One"), not_texture, -1 }), 1, {}, { "Condition ' p_lightmap.is_null() ' is true." } },
		{ "twice doubles the list", arr({ NodePath("Floor"), a, -1 }), 2, { "Floor A -1", "Floor A -1" }, {} },
		{ "empty", Array(), 1, {}, {} },
	};
	for (const Case &c : cases) {
		// Each case needs new data because setting user_data appends to the list and does not
		// replace it.
		Ref<BakedLightmapData> data;
		data.instance();
		ReportCapture capture;
		for (int i = 0; i < c.times; i++) {
			// Set by property name, the route a resource loader takes, not through add_user().
			data->set("user_data", c.array);
		}
		EXPECT_EQ(capture.messages(), c.reports) << c.name;
		EXPECT_EQ(users_of(data, server), c.users) << c.name;
		// Reading back equals the input only when nothing was refused and the array was set once.
		// Set twice, three elements go in each time and six come out.
		if (c.times == 1 && c.reports.empty()) {
			EXPECT_EQ(utf8(String(data->get("user_data"))), utf8(String(Variant(c.array)))) << c.name;
		}
	}
}

TEST_F(BakedLightmapTest, UserLookupsCheckTheIndex) {
	Ref<BakedLightmapData> data;
	data.instance();
	data->add_user(NodePath("Floor"), named_texture("A"), -1);
	data->add_user(NodePath("Grid"), named_texture("B"), 2);
	EXPECT_EQ(data->get_user_instance(1), 2);
	// The two indices just outside the valid range of 0 ... 1, one on each side.
	for (int index : { -1, 2 }) {
		const std::string report = "Index p_user=" + std::to_string(index) + " out of size (users.size()=2)";
		// All three lookups print the same report but differ in what they answer: -1, an empty
		// path and a null texture. Note that -1 is also a valid instance index, so the report is
		// what tells the two apart.
		EXPECT_REPORT(EXPECT_EQ(data->get_user_instance(index), -1), report);
		EXPECT_REPORT(EXPECT_TRUE(data->get_user_path(index).is_empty()), report);
		EXPECT_REPORT(EXPECT_TRUE(data->get_user_lightmap(index).is_null()), report);
	}
	data->clear_users();
	EXPECT_EQ(data->get_user_count(), 0);
	EXPECT_REPORT(data->add_user(NodePath("X"), Ref<Texture>(), -1), "Condition ' p_lightmap.is_null() ' is true.");
	EXPECT_EQ(data->get_user_count(), 0);
}

TEST_F(BakedLightmapTest, DataPropertiesAreListedInLoadOrderWithTheirUsage) {
	Ref<BakedLightmapData> data;
	data.instance();
	std::vector<std::string> names;
	for (const PropertyInfo &p : properties_of(data.ptr())) {
		// The script property belongs to every object and says nothing about this class. Only
		// stored properties count, since those are what a file holds.
		if ((p.usage & PROPERTY_USAGE_STORAGE) && p.name != "script") {
			names.push_back(utf8(p.name));
		}
		if (p.name == "user_data") {
			// Out of the inspector but still stored: the name also has to appear in the list of
			// stored properties below.
			EXPECT_EQ(p.usage, uint32_t(PROPERTY_USAGE_NOEDITOR | PROPERTY_USAGE_INTERNAL));
		} else if (p.name == "energy") {
			EXPECT_EQ(p.usage, uint32_t(PROPERTY_USAGE_DEFAULT));
			EXPECT_EQ(p.hint_string, String("0,16,0.01"));
		} else if (p.name == "octree" || p.name == "bounds") {
			EXPECT_EQ(p.usage, uint32_t(PROPERTY_USAGE_NOEDITOR));
		}
	}
	const std::vector<std::string> expected = { "bounds", "cell_space_transform", "cell_subdiv", "energy", "octree", "user_data" };
	// Guards the iterator arithmetic of the next check, which would start before the beginning of
	// a shorter list.
	ASSERT_GE(names.size(), expected.size());
	// Only the tail is compared, because properties inherited from the base classes are listed
	// ahead of these.
	EXPECT_EQ(std::vector<std::string>(names.end() - expected.size(), names.end()), expected);
}

TEST_F(BakedLightmapTest, DataSurvivesTextAndBinaryResourceFiles) {
	TempDir dir;
	ProjectDirScope project(dir.path());
	Ref<BakedLightmapData> data;
	data.instance();
	PoolVector<uint8_t> octree;
	ASSERT_EQ(octree.resize(144), OK);
	for (int i = 0; i < 144; i++) {
		// The values run from 255 down to 112, all different and none zero, so a shifted,
		// shortened or zero-filled octree cannot compare equal.
		octree.set(i, uint8_t(255 - i));
	}
	const AABB box(Vector3(-10, -10, -10), Vector3(20, 20, 20));
	const Transform xform(Basis().scaled(Vector3(4, 4, 4)), Vector3(40, 40, 40));
	data->set_bounds(box);
	data->set_cell_space_transform(xform);
	data->set_cell_subdiv(8);
	// 0.75 has an exact binary form, which lets the checks after loading use equality even for the
	// text file.
	data->set_energy(0.75f);
	data->set_octree(octree);
	data->add_user(NodePath("../Floor"), named_texture("A"), -1);
	data->add_user(NodePath("../Grid"), named_texture("B"), 1);

	for (const char *file : { "res://lightmap.tres", "res://lightmap.res" }) {
		ASSERT_EQ(ResourceSaver::save(file, data), OK) << file;
		// The last argument bypasses the resource cache. With it the loader has to build a second
		// object from the file; the check of unequal RIDs confirms that it did.
		Ref<BakedLightmapData> loaded = ResourceLoader::load(file, "", true);
		ASSERT_TRUE(loaded.is_valid()) << file;
		EXPECT_NE(loaded->get_rid(), data->get_rid()) << file;
		EXPECT_EQ(loaded->get_bounds(), box) << file;
		EXPECT_EQ(loaded->get_cell_space_transform(), xform) << file;
		EXPECT_EQ(loaded->get_cell_subdiv(), 8) << file;
		EXPECT_EQ(loaded->get_energy(), 0.75f) << file;
		// Loading has to go through the setters, so the values must also have reached the new
		// capture object, not just the members of the loaded data.
		EXPECT_EQ(server->captures[loaded->get_rid()].energy, 0.75f) << file;
		EXPECT_EQ(server->captures[loaded->get_rid()].cell_subdiv, 8) << file;
		PoolVector<uint8_t> back = loaded->get_octree();
		ASSERT_EQ(back.size(), 144) << file;
		// Gathered into one flag so that a broken octree gives one failure per file and not up to
		// 144.
		bool same = true;
		for (int i = 0; i < 144; i++) {
			same = same && back[i] == octree[i];
		}
		EXPECT_TRUE(same) << file;
		ASSERT_EQ(loaded->get_user_count(), 2) << file;
		EXPECT_EQ(loaded->get_user_path(0), NodePath("../Floor")) << file;
		EXPECT_EQ(loaded->get_user_instance(0), -1) << file;
		EXPECT_EQ(loaded->get_user_path(1), NodePath("../Grid")) << file;
		EXPECT_EQ(loaded->get_user_instance(1), 1) << file;
		ASSERT_TRUE(loaded->get_user_lightmap(1).is_valid()) << file;
		EXPECT_EQ(loaded->get_user_lightmap(1)->get_width(), 2) << file;
	}
}

TEST_F(BakedLightmapTest, ANewNodeHasTheDefaultSettingsAndAnUnscaledBox) {
	BakedLightmap *node = memnew(BakedLightmap);
	// The box follows from the default extents of 10: it starts at -10 and is 2 x 10 long on each
	// axis.
	EXPECT_EQ(node->get_aabb(), AABB(Vector3(-10, -10, -10), Vector3(20, 20, 20)));
	EXPECT_EQ(node->get_faces(7).size(), 0);
	EXPECT_TRUE(node->is_scale_disabled());
	struct Default {
		const char *property;
		Variant value;
		const char *hint_string;
	};
	// For the two enumerations the value is a position in the hint list: quality 1 is Medium in
	// "Low,Medium,High", mode 0 is ConeTrace. The rows are also in the order in which the
	// properties must be listed.
	const Default defaults[] = {
		{ "bake_cell_size", 0.25, "0.01,64,0.01" },
		{ "bake_quality", 1, "Low,Medium,High" },
		{ "bake_mode", 0, "ConeTrace,RayTrace" },
		{ "bake_propagation", 1.0, "0,1,0.01" },
		{ "bake_energy", 1.0, "0,32,0.01" },
		{ "bake_hdr", false, "" },
		{ "bake_extents", Vector3(10, 10, 10), "" },
		{ "capture_cell_size", 0.5, "0.01,64,0.01" },
		{ "image_path", ".", "" },
		{ "light_data", Variant(), "BakedLightmapData" },
	};
	std::vector<std::string> listed;
	for (const PropertyInfo &p : properties_of(node)) {
		listed.push_back(utf8(p.name));
	}
	std::vector<std::string> own;
	for (const Default &d : defaults) {
		// A null resource may come back as a Variant of object type, which is not the same as NIL.
		// The pointer inside is compared instead.
		if (d.value.get_type() == Variant::NIL) {
			EXPECT_EQ((Object *)node->get(d.property), nullptr) << d.property;
		} else {
			EXPECT_EQ(node->get(d.property), d.value) << d.property;
		}
		own.push_back(d.property);
		// A property missing from the list slips through this loop unnoticed. The comparison of
		// tail with own further down catches it.
		for (const PropertyInfo &p : properties_of(node)) {
			if (p.name == d.property) {
				EXPECT_EQ(p.hint_string, String(d.hint_string)) << d.property;
				EXPECT_EQ(p.usage, uint32_t(PROPERTY_USAGE_DEFAULT)) << d.property;
			}
		}
	}
	// Each setter only stores: no clamp to the editor's range.
	node->set("bake_cell_size", -3.0);
	EXPECT_EQ(node->get_bake_cell_size(), -3.0f);
	// The list is cut at the first property of the class itself, and the group headings and the
	// script entry are taken out, so what is left can be compared with the table above in order.
	auto first = std::find(listed.begin(), listed.end(), "bake_cell_size");
	ASSERT_NE(first, listed.end());
	std::vector<std::string> tail(first, listed.end());
	tail.erase(std::remove_if(tail.begin(), tail.end(), [](const std::string &p_name) { return p_name == "Capture" || p_name == "Data" || p_name == "script"; }), tail.end());
	EXPECT_EQ(tail, own);
	EXPECT_EQ(ClassDB::get_integer_constant("BakedLightmap", "BAKE_ERROR_USER_ABORTED"), 4);
	// bake(from_node = null, create_visual_debug = false); debug_bake is an
	// editor method too.
	MethodBind *bake = ClassDB::get_method("BakedLightmap", "bake");
	ASSERT_TRUE(bake);
	EXPECT_EQ(bake->get_argument_count(), 2);
	EXPECT_EQ(bake->get_default_argument_count(), 2);
	MethodBind *debug_bake = ClassDB::get_method("BakedLightmap", "debug_bake");
	ASSERT_TRUE(debug_bake);
	EXPECT_EQ(debug_bake->get_hint_flags(), uint32_t(METHOD_FLAG_NORMAL | METHOD_FLAG_EDITOR));
	// The node never entered a tree, so nothing else deletes it.
	memdelete(node);
}

TEST_F(BakedLightmapTest, LightmapsAreAppliedOnEachReadyAndRemovedOnExit) {
	BakedLightmap *lightmap = named_node<BakedLightmap>("Lightmap");
	MeshInstance *floor = named_node<MeshInstance>("Floor");
	MeshInstance *box = named_node<MeshInstance>("Box");
	// The meshes enter the tree before the lightmap node, so the paths "../Floor" and "../Box"
	// already resolve when it becomes ready.
	root()->add_child(floor);
	root()->add_child(box);
	name_instance(lightmap);
	name_instance(floor);
	name_instance(box);

	Ref<BakedLightmapData> data;
	data.instance();
	data->add_user(NodePath("../Floor"), named_texture("FloorTex"), -1);
	data->add_user(NodePath("../Box"), named_texture("BoxTex"), -1);
	lightmap->set_light_data(data);
	EXPECT_EQ(server->instance_base[lightmap->get_instance()], data->get_rid());
	EXPECT_TRUE(server->use_lightmap.empty()) << "outside the tree only the base is set";

	const std::vector<std::string> applied = { "Floor Lightmap FloorTex", "Box Lightmap BoxTex" };
	const std::vector<std::string> cleared = { "Floor Lightmap none", "Box Lightmap none" };
	// The second round shows that leaving the tree does not use the data up: entering again
	// applies the same lightmaps once more.
	for (int round = 0; round < 2; round++) {
		server->use_lightmap.clear();
		root()->add_child(lightmap);
		EXPECT_EQ(server->use_lightmap, applied) << "round " << round;
		// Emptied between adding and removing, so each comparison sees the calls of one step
		// alone.
		server->use_lightmap.clear();
		root()->remove_child(lightmap);
		EXPECT_EQ(server->use_lightmap, cleared) << "round " << round;
	}
	// The last round left the node outside the tree, so the test has to delete it. Floor and Box
	// still hang below the root and go with it.
	memdelete(lightmap);
}

TEST_F(BakedLightmapTest, UsersThatCannotTakeALightmapAreSkipped) {
	BakedLightmap *lightmap = named_node<BakedLightmap>("Lightmap");
	BakeMeshProvider *grid = named_node<BakeMeshProvider>("Grid");
	Spatial *plain = named_node<Spatial>("Plain");
	MeshInstance *floor = named_node<MeshInstance>("Floor");
	for (Node *n : std::initializer_list<Node *>{ grid, plain, floor, lightmap }) {
		root()->add_child(n);
	}
	name_instance(lightmap);
	name_instance(floor);
	// The recording looks up nothing but a name, so any valid RID can serve as the instance of a
	// grid cell. The node does not own it, hence the free() at the end.
	const RID cell0 = server->lightmap_capture_create();
	server->names[cell0] = "Cell0";
	grid->instances[0] = cell0;

	Ref<BakedLightmapData> data;
	data.instance();
	// Expected path of each user: Missing is not found; Plain is found but is no visual instance;
	// Grid index 2 answers no instance; Grid index 0 gets its map; Gone is not found; Floor gets
	// its map.
	data->add_user(NodePath("../Missing"), named_texture("T0"), -1);
	data->add_user(NodePath("../Plain"), named_texture("T1"), -1);
	data->add_user(NodePath("../Grid"), named_texture("T2"), 2);
	data->add_user(NodePath("../Grid"), named_texture("T3"), 0);
	data->add_user(NodePath("../Gone"), named_texture("T4"), 1);
	data->add_user(NodePath("../Floor"), named_texture("T5"), -1);

	const std::string missing = "Condition ' !node ' is true. returned: __null Node not found: \"../Missing\" (relative to \"/root/Lightmap\").";
	const std::string gone = "Condition ' !node ' is true. returned: __null Node not found: \"../Gone\" (relative to \"/root/Lightmap\").";
	const std::string not_visual = "Condition ' !vi ' is true. Continuing..:";
	// Four reports come from three users. Missing has index -1, so it reports the failed lookup
	// and then the failed cast; Plain reports the cast alone; Gone has index 1 and reports the
	// lookup alone. Both Grid entries stay silent.
	EXPECT_REPORTS(lightmap->set_light_data(data), missing, not_visual, not_visual, gone);
	EXPECT_EQ(server->use_lightmap, (std::vector<std::string>{ "Cell0 Lightmap T3", "Floor Lightmap T5" }));
	EXPECT_EQ(grid->asked, (std::vector<int>{ 2, 0 })) << "index 2 answers no instance: skipped silently";

	server->use_lightmap.clear();
	grid->asked.clear();
	// Removing walks the same list of users in the same way, so the same reports come again and
	// the same two instances are touched, now with an empty texture.
	EXPECT_REPORTS(lightmap->set_light_data(Ref<BakedLightmapData>()), missing, not_visual, not_visual, gone);
	EXPECT_EQ(server->use_lightmap, (std::vector<std::string>{ "Cell0 Lightmap none", "Floor Lightmap none" }));
	// Without data the node's instance has no base either.
	EXPECT_FALSE(server->instance_base[lightmap->get_instance()].is_valid());
	server->free(cell0);
}

TEST_F(BakedLightmapTest, ReplacingTheDataClearsTheOldUsersBeforeApplyingTheNew) {
	BakedLightmap *lightmap = named_node<BakedLightmap>("Lightmap");
	MeshInstance *floor = named_node<MeshInstance>("Floor");
	MeshInstance *box = named_node<MeshInstance>("Box");
	for (Node *n : std::initializer_list<Node *>{ floor, box, lightmap }) {
		root()->add_child(n);
	}
	name_instance(lightmap);
	name_instance(floor);
	name_instance(box);
	Ref<BakedLightmapData> first;
	first.instance();
	// Floor is a user of both data, which makes the order visible: clearing the old users last
	// would leave Floor with no lightmap.
	first->add_user(NodePath("../Floor"), named_texture("Old"), -1);
	Ref<BakedLightmapData> second;
	second.instance();
	second->add_user(NodePath("../Box"), named_texture("New"), -1);
	second->add_user(NodePath("../Floor"), named_texture("New2"), -1);
	lightmap->set_light_data(first);
	server->use_lightmap.clear();
	lightmap->set_light_data(second);
	// The old user is cleared first, then the new ones are applied in list order. Floor appears
	// twice and ends with New2.
	EXPECT_EQ(server->use_lightmap, (std::vector<std::string>{ "Floor Lightmap none", "Box Lightmap New", "Floor Lightmap New2" }));
	EXPECT_EQ(server->instance_base[lightmap->get_instance()], second->get_rid());
	// The property takes the same path.
	server->use_lightmap.clear();
	lightmap->set("light_data", first);
	// The way back: both users of the second data are cleared in list order, then the first data's
	// only user gets its map.
	EXPECT_EQ(server->use_lightmap, (std::vector<std::string>{ "Box Lightmap none", "Floor Lightmap none", "Floor Lightmap Old" }));
}

// A horizontal quad at height p_y spanning -p_half ... p_half on x and z,
// normal up, its UV2 covering the whole lightmap of p_hint texels.
Ref<ArrayMesh> lightmap_floor(float p_y, float p_half, Vector2 p_hint = Vector2(8, 8), bool p_normals = true, bool p_uv2 = true) {
	// Corners are given as 0 or 1 and serve twice: as UV2 directly, and as positions through (c x
	// 2 - 1) x half. With a half size of 5, corner 0 lies at -5 and corner 1 at 5.
	PoolVector<Vector3> v, n;
	PoolVector<Vector2> uv2;
	const float corners[4][2] = { { 0, 0 }, { 1, 0 }, { 1, 1 }, { 0, 1 } };
	for (const auto &c : corners) {
		v.push_back(Vector3((c[0] * 2 - 1) * p_half, p_y, (c[1] * 2 - 1) * p_half));
		n.push_back(Vector3(0, 1, 0));
		uv2.push_back(Vector2(c[0], c[1]));
	}
	PoolVector<int> idx;
	// With 0, 2, 1 the cross product of the edges 0-2 and 0-1 points along +y, the same way as the
	// stored normals. Swapping two indices would turn the triangle over.
	for (int i : { 0, 2, 1, 0, 3, 2 }) {
		idx.push_back(i);
	}
	// An array that is switched off is passed empty, so the mesh is built without that channel.
	// Tests use this for meshes that must not be collected or whose lightmap cannot be made.
	return uv2_triangle_mesh(v, p_normals ? n : PoolVector<Vector3>(), p_uv2 ? uv2 : PoolVector<Vector2>(), idx, p_hint);
}

// A mesh with UV2 and a size hint whose surface gives no arrays back, as a
// rendering back end that keeps none answers.
class ArraylessMesh : public Mesh {
public:
	// The counts and the format describe an ordinary indexed quad with normals and UV2, so a check
	// on those alone would accept the mesh. The empty arrays are the one thing wrong with it.
	int get_surface_count() const override { return 1; }
	int surface_get_array_len(int) const override { return 4; }
	int surface_get_array_index_len(int) const override { return 6; }
	Array surface_get_arrays(int) const override { return Array(); }
	Array surface_get_blend_shape_arrays(int) const override { return Array(); }
	uint32_t surface_get_format(int) const override { return ARRAY_FORMAT_VERTEX | ARRAY_FORMAT_NORMAL | ARRAY_FORMAT_TEX_UV2 | ARRAY_FORMAT_INDEX; }
	PrimitiveType surface_get_primitive_type(int) const override { return PRIMITIVE_TRIANGLES; }
	Ref<Material> surface_get_material(int) const override { return Ref<Material>(); }
	int get_blend_shape_count() const override { return 0; }
	StringName get_blend_shape_name(int) const override { return StringName(); }
	AABB get_aabb() const override { return AABB(Vector3(-1, 0, -1), Vector3(2, 0.1f, 2)); }

	// A hint that is not zero, so that the mesh is not turned away for a missing size before its
	// arrays are asked for.
	ArraylessMesh() { set_lightmap_size_hint(Vector2(8, 8)); }
};

// What the progress hooks heard during one bake.
struct BakeHookLog {
	std::vector<int> begins;
	std::vector<std::string> steps;
	int ends = 0;
	// Answer of the step hook once lightmaps are computed.
	bool abort_lightmaps = false;
};
// The hooks are plain functions and carry no object of their own, so the log is reached through
// this pointer. It is valid from SetUp to TearDown of the bake fixture; the hooks read it without
// a check.
BakeHookLog *bake_hook_log = nullptr;

void bake_hook_begin(int p_steps) {
	bake_hook_log->begins.push_back(p_steps);
}
bool bake_hook_step(int p_step, const String &p_text) {
	bake_hook_log->steps.push_back(std::to_string(p_step) + " " + utf8(p_text));
	// Returning true asks the bake to stop. Only texts of the lighting phase are answered so; the
	// plotting steps before it always go on.
	return bake_hook_log->abort_lightmaps && p_text.begins_with("Lighting");
}
void bake_hook_end() {
	bake_hook_log->ends++;
}

// A saved scene "res://main.tscn" in a temporary project: its root Main in
// the tree, with a BakedLightmap child and whatever the test adds, every
// node owned by Main.
class BakedLightmapBakeTest : public BakedLightmapTest {
protected:
	TempDir dir;
	// Held by pointer because the scope has to begin after the base SetUp and end before the base
	// TearDown, which the lifetime of a plain member would not give.
	std::unique_ptr<ProjectDirScope> project;
	Spatial *scene = nullptr;
	BakedLightmap *lightmap = nullptr;
	BakeHookLog hooks;

	void SetUp() override {
		BakedLightmapTest::SetUp();
		project.reset(new ProjectDirScope(dir.path()));
		scene = named_node<Spatial>("Main");
		// The file name is what makes the scene count as saved: a bake derives its save directory
		// from it when the image path is relative.
		scene->set_filename("res://main.tscn");
		root()->add_child(scene);
		// The lightmap node is a child of Main like most meshes the tests add, so user paths have
		// the form "../Floor".
		lightmap = add<BakedLightmap>("Lightmap");
		name_instance(lightmap);
		bake_hook_log = &hooks;
	}
	void TearDown() override {
		// The hooks are static members that outlive the test. Left set, a bake in a later test
		// would call them with a log that is gone.
		BakedLightmap::bake_begin_function = nullptr;
		BakedLightmap::bake_step_function = nullptr;
		BakedLightmap::bake_end_function = nullptr;
		bake_hook_log = nullptr;
		// The scene is deleted here, while the tree and the server of the base fixture still
		// exist.
		root()->remove_child(scene);
		memdelete(scene);
		project.reset();
		BakedLightmapTest::TearDown();
	}
	void watch_with_hooks() {
		BakedLightmap::bake_begin_function = bake_hook_begin;
		BakedLightmap::bake_step_function = bake_hook_step;
		BakedLightmap::bake_end_function = bake_hook_end;
	}
	template <class T>
	T *add(const char *p_name, Node *p_parent = nullptr) {
		// An owner has to be an ancestor, so the node is added to its parent before the owner is
		// set. The owner matters to the bake, which does not look below a node that has none.
		T *node = named_node<T>(p_name);
		(p_parent ? p_parent : scene)->add_child(node);
		node->set_owner(scene);
		return node;
	}
	MeshInstance *add_mesh(const char *p_name, const Ref<Mesh> &p_mesh, const Transform &p_xform = Transform()) {
		MeshInstance *mi = add<MeshInstance>(p_name);
		mi->set_mesh(p_mesh);
		mi->set_transform(p_xform);
		// A mesh takes part in a bake only with this flag on; the case "baked light off" clears it
		// again.
		mi->set_flag(GeometryInstance::FLAG_USE_BAKED_LIGHT, true);
		name_instance(mi);
		return mi;
	}
	// The step texts of the plotting phase, which comes before any lightmap.
	std::vector<std::string> plotting_steps() const {
		std::vector<std::string> out;
		for (const std::string &s : hooks.steps) {
			// The step number comes first, as in "0 Plotting Meshes:", so the text is searched for
			// and not compared from the start. Lighting steps are left out because whether they
			// appear depends on elapsed time.
			if (s.find(" Plotting") != std::string::npos) {
				out.push_back(s);
			}
		}
		return out;
	}
};

TEST_F(BakedLightmapBakeTest, CellSizesThatAreNotPositiveAreRefused) {
	add_mesh("Floor", lightmap_floor(0, 5));
	Ref<BakedLightmapData> old;
	old.instance();
	// Data set beforehand shows that a refused bake leaves the node as it was.
	lightmap->set_light_data(old);
	struct Case {
		float bake;
		float capture;
		const char *report;
	};
	// The condition is written as !(size > 0) so that NaN, which compares false with everything,
	// is refused along with zero and negative sizes. A test for size <= 0 would let NaN through.
	const Case cases[] = {
		{ 0, 0.5f, "Condition ' !(bake_cell_size > 0) ' is true. returned: BAKE_ERROR_CANT_CREATE_IMAGE" },
		{ -0.25f, 0.5f, "Condition ' !(bake_cell_size > 0) ' is true. returned: BAKE_ERROR_CANT_CREATE_IMAGE" },
		{ NAN, 0.5f, "Condition ' !(bake_cell_size > 0) ' is true. returned: BAKE_ERROR_CANT_CREATE_IMAGE" },
		{ 0.25f, 0, "Condition ' !(capture_cell_size > 0) ' is true. returned: BAKE_ERROR_CANT_CREATE_IMAGE" },
		{ 0.25f, -1, "Condition ' !(capture_cell_size > 0) ' is true. returned: BAKE_ERROR_CANT_CREATE_IMAGE" },
	};
	for (const Case &c : cases) {
		lightmap->set_bake_cell_size(c.bake);
		lightmap->set_capture_cell_size(c.capture);
		EXPECT_REPORT(EXPECT_EQ(lightmap->bake(), BakedLightmap::BAKE_ERROR_CANT_CREATE_IMAGE), c.report);
		EXPECT_EQ(lightmap->get_light_data(), old);
	}
}

TEST_F(BakedLightmapBakeTest, OctreesTooDeepOrFlatForTheBakerFailTheBake) {
	add_mesh("Floor", lightmap_floor(0, 5));
	struct Case {
		float cell_size;
		Vector3 extents;
		const char *report_part;
	};
	const Case cases[] = {
		// 20 / 0.01 = 2000 cells, 2048 a side: 13 levels.
		{ 0.01f, Vector3(10, 10, 10), "got 13." },
		// Extents that are not finite ask for the deepest tree there is.
		{ 0.25f, Vector3(NAN, 1, 1), "got 32." },
		{ 0.25f, Vector3(INFINITY, 1, 1), "got 32." },
		// A box turned inside out has no extent.
		{ 0.25f, Vector3(-4, -4, -4), "positive extent" },
	};
	for (const Case &c : cases) {
		lightmap->set_bake_cell_size(c.cell_size);
		lightmap->set_extents(c.extents);
		ReportCapture capture;
		EXPECT_EQ(lightmap->bake(), BakedLightmap::BAKE_ERROR_CANT_CREATE_IMAGE) << c.report_part;
		// Exactly one report, and an assertion, because the next line reads the first element.
		// Only a part of the text is compared: the level count or the phrase that tells the cases
		// apart.
		ASSERT_EQ(capture.messages().size(), 1u) << c.report_part;
		EXPECT_NE(capture.messages()[0].find(c.report_part), std::string::npos) << capture.messages()[0];
	}
}

TEST_F(BakedLightmapBakeTest, TheSaveDirectoryIsTheScenesOrTheImagePath) {
	DirAccess *da = DirAccess::open("res://");
	ASSERT_TRUE(da);
	// Only "baked" and "sub" exist; "lm" and "missing" in the cases below do not, and the bake is
	// expected to refuse them and not create them.
	da->make_dir("baked");
	da->make_dir("sub");
	memdelete(da);
	struct Case {
		const char *image_path;
		bool saved_scene;
		BakedLightmap::BakeError result;
		std::vector<std::string> reports;
	};
	// No mesh qualifies, so a directory that is found ends at NO_MESHES.
	const Case cases[] = {
		{ ".", true, BakedLightmap::BAKE_ERROR_NO_MESHES, {} },
		{ "", true, BakedLightmap::BAKE_ERROR_NO_MESHES, {} },
		{ "sub", true, BakedLightmap::BAKE_ERROR_NO_MESHES, {} },
		{ "lm", true, BakedLightmap::BAKE_ERROR_NO_SAVE_PATH, { "Invalid Save Path: res://lm" } },
		{ "res://baked", false, BakedLightmap::BAKE_ERROR_NO_MESHES, {} },
		{ "res://missing", true, BakedLightmap::BAKE_ERROR_NO_SAVE_PATH, { "Invalid Save Path: res://missing" } },
		// Paths from scene files stay inside the project.
		{ "../../sub", true, BakedLightmap::BAKE_ERROR_NO_MESHES, {} },
		{ "res://../../baked", true, BakedLightmap::BAKE_ERROR_NO_MESHES, {} },
		{ "../../lm", true, BakedLightmap::BAKE_ERROR_NO_SAVE_PATH, { "Invalid Save Path: res://lm" } },
		{ ".", false, BakedLightmap::BAKE_ERROR_NO_SAVE_PATH, {} },
		{ "sub", false, BakedLightmap::BAKE_ERROR_NO_SAVE_PATH, {} },
	};
	for (const Case &c : cases) {
		scene->set_filename(c.saved_scene ? "res://main.tscn" : "");
		lightmap->set_image_path(c.image_path);
		ReportCapture capture;
		EXPECT_EQ(lightmap->bake(), c.result) << c.image_path;
		EXPECT_EQ(capture.messages(), c.reports) << c.image_path;
	}
}

TEST_F(BakedLightmapBakeTest, OnlyVisibleBakedMeshesWithUV2AndAHintInsideTheBoxAreCollected) {
	watch_with_hooks();
	lightmap->set_extents(Vector3(4, 4, 4));
	// Two surfaces, the second without UV2.
	Ref<ArrayMesh> half_uv2 = lightmap_floor(0, 1);
	{
		// The arrays are borrowed from a floor built without UV2 and added as a second surface, so
		// the first surface qualifies and the second does not. One such surface excludes the whole
		// mesh.
		Array a = lightmap_floor(0, 1, Vector2(8, 8), true, false)->surface_get_arrays(0);
		half_uv2->add_surface_from_arrays(Mesh::PRIMITIVE_TRIANGLES, a);
	}
	struct Case {
		const char *name;
		std::function<void()> build;
		int meshes;
	};
	// The box covers -4 ... 4 and the floor is 2 wide. Moved by 4.5 it covers 3.5 ... 5.5 and
	// reaches into the box; moved by 5 it covers 4 ... 6 and shares just the face, which does not
	// count.
	const Case cases[] = {
		{ "a floor inside", [&] { add_mesh("M", lightmap_floor(0, 1)); }, 1 },
		{ "crossing the box's face", [&] { add_mesh("M", lightmap_floor(0, 1), Transform(Basis(), Vector3(4.5f, 0, 0))); }, 1 },
		{ "touching the box's face", [&] { add_mesh("M", lightmap_floor(0, 1), Transform(Basis(), Vector3(5, 0, 0))); }, 0 },
		{ "outside the box", [&] { add_mesh("M", lightmap_floor(0, 1), Transform(Basis(), Vector3(0, 9, 0))); }, 0 },
		{ "no UV2", [&] { add_mesh("M", lightmap_floor(0, 1, Vector2(8, 8), true, false)); }, 0 },
		{ "one surface without UV2", [&] { add_mesh("M", half_uv2); }, 0 },
		{ "a zero size hint", [&] { add_mesh("M", lightmap_floor(0, 1, Vector2())); }, 0 },
		{ "baked light off", [&] { add_mesh("M", lightmap_floor(0, 1))->set_flag(GeometryInstance::FLAG_USE_BAKED_LIGHT, false); }, 0 },
		{ "hidden", [&] { add_mesh("M", lightmap_floor(0, 1))->hide(); }, 0 },
		{ "no mesh", [&] { add_mesh("M", Ref<Mesh>()); }, 0 },
		{ "arrays that cannot be read back", [&] { add_mesh("M", Ref<Mesh>(memnew(ArraylessMesh))); }, 0 },
		{ "below an unowned node", [&] {
			// The group node has no owner while the mesh below it does, so this case shows that
			// the search stops at the unowned parent.
			Spatial *loose = named_node<Spatial>("Loose");
			scene->add_child(loose);
			MeshInstance *mi = add_mesh("M", lightmap_floor(0, 1));
			scene->remove_child(mi);
			loose->add_child(mi);
			mi->set_owner(scene);
		}, 0 },
		{ "two below an owned node", [&] {
			Spatial *group = add<Spatial>("Group");
			for (const char *name : { "A", "B" }) {
				// These two hang one level deeper than the other meshes, so both are found only if
				// the search goes down into child nodes.
				MeshInstance *mi = add<MeshInstance>(name, group);
				mi->set_mesh(lightmap_floor(0, 1));
				mi->set_flag(GeometryInstance::FLAG_USE_BAKED_LIGHT, true);
			}
		}, 2 },
	};
	for (const Case &c : cases) {
		// A fresh scene per case: only the lightmap node stays.
		for (int i = scene->get_child_count() - 1; i >= 0; i--) {
			// Walking backwards keeps the remaining indices right while children are removed.
			Node *child = scene->get_child(i);
			if (child != lightmap) {
				scene->remove_child(child);
				memdelete(child);
			}
		}
		c.build();
		hooks = BakeHookLog();
		ReportCapture capture;
		const BakedLightmap::BakeError result = lightmap->bake();
		// With nothing to bake, the bake returns before the begin hook, so no end call may follow
		// either.
		if (c.meshes == 0) {
			EXPECT_EQ(result, BakedLightmap::BAKE_ERROR_NO_MESHES) << c.name;
			EXPECT_TRUE(hooks.begins.empty()) << c.name;
			EXPECT_EQ(hooks.ends, 0) << c.name;
		} else {
			// The announced total is one step per mesh to plot, one more, and 100 per mesh for its
			// lighting: 1 + 1 + 100 = 102 for one mesh and 2 + 1 + 200 = 203 for two.
			EXPECT_EQ(hooks.begins, std::vector<int>{ c.meshes + 1 + 100 * c.meshes }) << c.name;
			std::vector<std::string> expected;
			for (int i = 0; i < c.meshes; i++) {
				expected.push_back(std::to_string(i) + " Plotting Meshes:  (" + std::to_string(i + 1) + "/" + std::to_string(c.meshes) + ")");
			}
			EXPECT_EQ(plotting_steps(), expected) << c.name;
		}
	}
}

TEST_F(BakedLightmapBakeTest, ProvidersContributeOneMeshPerPairAndLightsAreCountedByBakeMode) {
	watch_with_hooks();
	BakeMeshProvider *grid = add<BakeMeshProvider>("Grid");
	DirectionalLight *sun = add<DirectionalLight>("Sun");
	sun->set_bake_mode(Light::BAKE_ALL);
	OmniLight *lamp = add<OmniLight>("Lamp");
	lamp->set_bake_mode(Light::BAKE_INDIRECT);
	SpotLight *off = add<SpotLight>("Off");
	off->set_bake_mode(Light::BAKE_DISABLED);
	struct Case {
		const char *name;
		std::vector<Variant> meshes;
		int collected;
	};
	// Pairs are mesh and transform. An odd length refuses the whole list, so three elements give
	// no mesh at all; a pair whose first element is no mesh is dropped alone and the next one
	// still counts.
	const Case cases[] = {
		{ "two pairs", { lightmap_floor(0, 1), Transform(), lightmap_floor(1, 1), Transform(Basis(), Vector3(0, 1, 0)) }, 2 },
		{ "three elements", { lightmap_floor(0, 1), Transform(), lightmap_floor(1, 1) }, 0 },
		{ "a pair whose mesh is no mesh", { Variant(7), Transform(), lightmap_floor(1, 1), Transform() }, 1 },
		{ "nothing", {}, 0 },
	};
	for (const Case &c : cases) {
		grid->bake_meshes = Array();
		for (const Variant &v : c.meshes) {
			grid->bake_meshes.push_back(v);
		}
		hooks = BakeHookLog();
		ReportCapture capture;
		// The total includes the lights: two meshes and two lights announce 2 + 2 + 1 + 200 = 205
		// steps, one mesh and two lights 1 + 2 + 1 + 100 = 104.
		const BakedLightmap::BakeError result = lightmap->bake();
		if (c.collected == 0) {
			EXPECT_EQ(result, BakedLightmap::BAKE_ERROR_NO_MESHES) << c.name;
			continue;
		}
		// Two lights bake (the disabled one does not).
		EXPECT_EQ(hooks.begins, std::vector<int>{ c.collected + 2 + 1 + 100 * c.collected }) << c.name;
		std::vector<std::string> expected;
		for (int i = 0; i < c.collected; i++) {
			expected.push_back(std::to_string(i) + " Plotting Meshes:  (" + std::to_string(i + 1) + "/" + std::to_string(c.collected) + ")");
		}
		// Lights continue the numbering of the meshes. With two meshes they are steps 2 and 3,
		// while the count in brackets starts again at 1.
		expected.push_back(std::to_string(c.collected) + " Plotting Lights: (1/2)");
		expected.push_back(std::to_string(c.collected + 1) + " Plotting Lights: (2/2)");
		EXPECT_EQ(plotting_steps(), expected) << c.name;
	}
}

TEST_F(BakedLightmapBakeTest, AMeshWhoseLightmapFailsFailsTheBakeWithOrWithoutHooks) {
	// UV2 but no normals: the lightmap of this mesh cannot be made.
	add_mesh("Floor", lightmap_floor(0, 5, Vector2(8, 8), false, true));
	add<DirectionalLight>("Sun")->set_bake_mode(Light::BAKE_ALL);
	Ref<BakedLightmapData> old;
	old.instance();
	lightmap->set_light_data(old);
	// The failure must look the same to the caller whether or not anybody listens to the progress.
	for (bool with_hooks : { false, true }) {
		if (with_hooks) {
			watch_with_hooks();
		}
		hooks = BakeHookLog();
		ReportCapture capture;
		EXPECT_EQ(lightmap->bake(), BakedLightmap::BAKE_ERROR_CANT_CREATE_IMAGE) << with_hooks;
		EXPECT_FALSE(capture.messages().empty()) << "the baker says why";
		EXPECT_EQ(lightmap->get_light_data(), old) << "the old data stays";
		// Once the begin hook was called the end hook must follow exactly once, also when the bake
		// fails, or a progress display would stay open.
		EXPECT_EQ(hooks.ends, with_hooks ? 1 : 0);
		EXPECT_FALSE(FileAccess::exists("res://Floor.tex")) << with_hooks;
	}
}

TEST_F(BakedLightmapBakeTest, LightmapImagesAreHalfFloatsOrSRGBBytes) {
	struct Case {
		float value;
		uint16_t half;
		uint8_t srgb;
	};
	// Both encodings truncate. 0.5 in sRGB is about 0.735, times 255 is 187.5, stored as 187.
	// 0.002 is on the linear part: x 12.92 x 255 = 6.59, stored as 6. In half floats 70000 exceeds
	// 65504 and becomes infinity, and 1e-5, below the smallest normal value of about 6.1e-5,
	// becomes zero. Bytes clamp negatives and NaN to 0.
	const Case cases[] = {
		// The encoding in single precision gives 1.0 as 0.99999994.
		{ 1.0f, 0x3C00, 254 },
		{ 1.5f, 0x3E00, 255 },
		{ 0.5f, 0x3800, 187 },
		{ 70000.0f, 0x7C00, 255 },
		{ 65504.0f, 0x7BFF, 255 },
		{ 1e-5f, 0x0000, 0 },
		{ -2.0f, 0xC000, 0 },
		{ 0.002f, 0x1818, 6 },
		{ 1.0009765f, 0x3C00, 255 }, // truncated, not rounded up
		{ NAN, 0x7FFF, 0 },
		{ 0.0f, 0x0000, 0 },
	};
	const int count = sizeof(cases) / sizeof(cases[0]);
	PoolVector<float> light;
	// Every value fills the three channels of one texel, so the image is a single row with one
	// texel per case.
	for (const Case &c : cases) {
		for (int k = 0; k < 3; k++) {
			light.push_back(c.value);
		}
	}
	Ref<Image> hdr = BakedLightmap::make_lightmap_image(count, 1, light, true);
	Ref<Image> ldr = BakedLightmap::make_lightmap_image(count, 1, light, false);
	ASSERT_EQ(hdr->get_format(), Image::FORMAT_RGBH);
	ASSERT_EQ(ldr->get_format(), Image::FORMAT_RGB8);
	ASSERT_EQ(hdr->get_width(), count);
	EXPECT_FALSE(hdr->has_mipmaps());
	PoolVector<uint8_t> hdr_bytes = hdr->get_data();
	PoolVector<uint8_t> ldr_bytes = ldr->get_data();
	// Three channels of two bytes each for half floats, three of one byte otherwise. The exact
	// sizes also show that no mipmaps were appended.
	ASSERT_EQ(hdr_bytes.size(), count * 6);
	ASSERT_EQ(ldr_bytes.size(), count * 3);
	for (int i = 0; i < count; i++) {
		for (int k = 0; k < 3; k++) {
			const int h = i * 3 + k;
			// The low byte comes first: 0x3C00 is stored as 0x00, 0x3C.
			EXPECT_EQ(hdr_bytes[h * 2] | (hdr_bytes[h * 2 + 1] << 8), cases[i].half) << cases[i].value;
			EXPECT_EQ(ldr_bytes[h], cases[i].srgb) << cases[i].value;
		}
	}
	// The light array holds 11 texels x 3 = 33 floats, but 2 x 2 texels need 12. A wrong length in
	// either direction gives an empty image, so nothing reads past the array.
	EXPECT_REPORT(EXPECT_TRUE(BakedLightmap::make_lightmap_image(2, 2, light, true)->empty()), "Condition ' p_light.size() != texels * 3 ' is true. returned: image");
}

// Sides past what the baker takes from a size hint are refused before any
// count is made of them: their products would pass an int.
TEST_F(BakedLightmapBakeTest, LightmapImageSizesPastWhatTheBakerTakesAreRefused) {
	const int side = VoxelLightBaker::MAX_LIGHTMAP_SIDE;
	// 46341 x 46341 is 2147488281, just past the largest int of 2147483647. 536870912 x 3 still
	// fits an int but the 6 bytes per half float texel do not. The last two mark the limits: side
	// x side has allowed sides but too many texels, and side + 1 is one too long.
	const int sizes[][2] = { { 2147483647, 1 }, { 536870912, 1 }, { 100000, 1 }, { 46341, 46341 }, { -1, 1 }, { 1, -1 }, { side, side }, { side + 1, 1 } };
	// Three floats match none of the sizes, yet the report expected is the one about size. The
	// sides therefore have to be checked before the length of the array.
	PoolVector<float> light;
	for (int k = 0; k < 3; k++) {
		light.push_back(1.0f);
	}
	for (const auto &size : sizes) {
		SCOPED_TRACE(std::to_string(size[0]) + "x" + std::to_string(size[1]));
		for (bool hdr : { false, true }) {
			const std::string refused = "A lightmap image of " + std::to_string(size[0]) + "x" + std::to_string(size[1]) + " texels is refused; it takes sides of 1 to " + std::to_string(side) + " and at most " + std::to_string(VoxelLightBaker::MAX_LIGHTMAP_TEXELS) + " texels.";
			EXPECT_REPORT(EXPECT_TRUE(BakedLightmap::make_lightmap_image(size[0], size[1], light, hdr)->empty()), refused);
		}
	}
}

// Bytes that cannot be had give an empty image, nothing written.
TEST_F(BakedLightmapBakeTest, ALightmapImageWithoutMemoryIsEmpty) {
	// Six floats are the right amount for 2 x 1 texels, so the length check passes and the
	// allocation is the step that fails. They are filled before the scope below begins, as they
	// need pool memory themselves.
	PoolVector<float> light;
	for (int k = 0; k < 6; k++) {
		light.push_back(0.5f);
	}
	for (bool hdr : { false, true }) {
		SCOPED_TRACE(hdr);
		PoolRecordsScope no_records;
		ReportCapture capture;
		EXPECT_TRUE(BakedLightmap::make_lightmap_image(2, 1, light, hdr)->empty());
		ASSERT_FALSE(capture.messages().empty());
		// rfind() with position 0 tests for a prefix, since the rest of the condition differs
		// between the two formats. The last message is taken because the pool may report first.
		EXPECT_EQ(capture.messages().back().rfind("Condition ' bytes.resize(", 0), 0u) << capture.messages().back();
	}
}

// A closed box of half size p_half around p_centre, normals out; each face
// has its own cell of a 3 x 2 atlas in UV2.
Ref<ArrayMesh> lightmap_box(const Vector3 &p_centre, float p_half) {
	PoolVector<Vector3> v, n;
	PoolVector<Vector2> uv2;
	PoolVector<int> idx;
	for (int f = 0; f < 6; f++) {
		// Faces 0 to 2 look along +x, +y and +z, faces 3 to 5 along the negative axes. Face 4, for
		// example, has axis 1 and side -1, so it is the bottom.
		const int axis = f % 3;
		const float side = f < 3 ? 1.0f : -1.0f;
		Vector3 normal;
		normal[axis] = side;
		Vector3 u, w;
		u[(axis + 1) % 3] = 1;
		w[(axis + 2) % 3] = 1;
		const float corners[4][2] = { { -1, -1 }, { 1, -1 }, { 1, 1 }, { -1, 1 } };
		// Taken before the four corners are added, so it is the index of the face's first vertex.
		const int base = v.size();
		// The remainder picks the column and the quotient the row of the atlas: face 4 gets the
		// cell that starts at (1/3, 1/2).
		const Vector2 cell((f % 3) / 3.0f, (f / 3) / 2.0f);
		for (const auto &c : corners) {
			v.push_back(p_centre + (normal + u * c[0] + w * c[1]) * p_half);
			n.push_back(normal);
			// Within its cell a face covers 0.01 ... 0.31 of a width of 0.333 and 0.02 ... 0.46 of
			// a height of 0.5. The gap keeps neighbouring faces from sharing a border.
			uv2.push_back(cell + Vector2((c[0] + 1) * 0.15f + 0.01f, (c[1] + 1) * 0.22f + 0.02f));
		}
		for (int i : { 0, 1, 2, 0, 2, 3 }) {
			idx.push_back(base + i);
		}
	}
	// The hint of 24 x 16 texels gives each of the 3 x 2 cells a square of 8 x 8.
	return uv2_triangle_mesh(v, n, uv2, idx, Vector2(24, 16));
}

// The progress callback reports only once a second has passed since the
// last report, the first time counted from zero: wait that long.
void wait_for_first_progress_report() {
	// The limit of 1.1 seconds leaves a margin over the one second. When the clock is already past
	// it, the loop ends at once.
	while (OS::get_singleton()->get_ticks_usec() <= 1100000) {
		usleep(10000);
	}
}

// Global because the import hook is a plain function pointer; the test that uses it empties the
// list first.
std::vector<std::string> import_hook_paths;
void bake_import_hook(const String &p_path) {
	import_hook_paths.push_back(utf8(p_path));
}

// The texel (column, row) of a baked RGBH image as linear floats.
Vector3 half_texel(const Ref<Image> &p_image, int p_x, int p_y) {
	// The image has to be RGBH: each texel takes 6 bytes, row after row. In a 16 wide image texel
	// (1, 1) starts at byte (16 + 1) x 6 = 102.
	PoolVector<uint8_t> bytes = p_image->get_data();
	const int at = (p_y * p_image->get_width() + p_x) * 6;
	Vector3 out;
	for (int c = 0; c < 3; c++) {
		out[c] = Math::half_to_float(uint16_t(bytes[at + c * 2] | (bytes[at + c * 2 + 1] << 8)));
	}
	return out;
}

class BakedLightmapSceneTest : public BakedLightmapBakeTest {
protected:
	DirectionalLight *sun = nullptr;

	// A black floor of 7 x 7 at height 0.05 and a black 2 x 2 x 2 box
	// standing on its middle, in a box of extents 4, under a sun shining
	// straight down: with no albedo nothing bounces, so every floor texel
	// holds the direct light alone, the sun's colour x energy x indirect
	// energy where it reaches and zero under the box.
	void build_floor_and_box() {
		lightmap->set_extents(Vector3(4, 4, 4));
		// Half floats keep the linear light, so half_texel() can read the values back without
		// undoing an sRGB curve.
		lightmap->set_hdr(true);
		lightmap->set_bake_quality(BakedLightmap::BAKE_QUALITY_LOW);
		Ref<SpatialMaterial> black;
		black.instance();
		black->set_albedo(Color(0, 0, 0, 1));
		Ref<ArrayMesh> floor_mesh = lightmap_floor(0.05f, 3.5f, Vector2(16, 16));
		// The mesh name, not the node name, decides the file name, here "Floor.tex". The floor is
		// also added before the box, which is why tests find it as user 0.
		floor_mesh->set_name("Floor");
		add_mesh("Floor", floor_mesh)->set_material_override(black);
		// With the centre at 1.05 and a half size of 1 the bottom lies at 0.05, exactly at the
		// height of the floor, so no light gets in beneath it.
		Ref<ArrayMesh> box_mesh = lightmap_box(Vector3(0, 1.05f, 0), 1.0f);
		box_mesh->set_name("Box");
		add_mesh("Box", box_mesh)->set_material_override(black);
		sun = add<DirectionalLight>("Sun");
		// A light shines along its local -z. Turning it by -90 degrees about x points that axis to
		// -y, straight down.
		sun->set_transform(Transform(Basis(Vector3(1, 0, 0), -Math_PI / 2), Vector3(0, 5, 0)));
		// The channels differ, so a swapped one shows. Times the energy of 0.8 the floor should
		// hold 0.8, 0.4 and 0.2.
		sun->set_color(Color(1, 0.5f, 0.25f));
		sun->set_param(Light::PARAM_ENERGY, 0.8f);
		sun->set_param(Light::PARAM_INDIRECT_ENERGY, 1.0f);
		sun->set_bake_mode(Light::BAKE_ALL);
	}
};

TEST_F(BakedLightmapSceneTest, AFloorUnderTheSunHoldsItsDirectLightAndTheBoxsShadow) {
	build_floor_and_box();
	// A scaled sun's direction is as long as its scale: the bake must not
	// care (a tiny one once made the light's march endless).
	for (float scale : { 1.0f, 0.001f, 40.0f }) {
		sun->set_transform(Transform(Basis(Vector3(1, 0, 0), -Math_PI / 2).scaled(Vector3(scale, scale, scale)), Vector3(0, 5, 0)));
		ASSERT_EQ(lightmap->bake(), BakedLightmap::BAKE_ERROR_OK) << scale;
		// Reloaded from the file, not the texture the bake made.
		Ref<ImageTexture> floor_tex = ResourceLoader::load("res://Floor.tex", "", true);
		ASSERT_TRUE(floor_tex.is_valid());
		EXPECT_NE(floor_tex, lightmap->get_light_data()->get_user_lightmap(0));
		// The image is taken from what the server received for the reloaded texture, so both the
		// saved file and the way back from it are checked.
		Ref<Image> image = server->textures[floor_tex->get_rid()].image;
		ASSERT_TRUE(image.is_valid());
		ASSERT_EQ(image->get_format(), Image::FORMAT_RGBH);
		ASSERT_EQ(image->get_width(), 16);
		ASSERT_EQ(image->get_height(), 16);
		// An HDR map is linear already, so it must not carry the flag that asks for a conversion
		// to linear.
		EXPECT_EQ(floor_tex->get_flags(), uint32_t(Texture::FLAGS_DEFAULT));
		const Vector3 sunlight(0.8f, 0.4f, 0.2f);
		// Texel i lies at -3.5 + i x 7/16 on its axis; the box covers -1 ... 1.
		struct Texel {
			int x, y;
			bool lit;
		};
		// Texel 8 lies at 0 and texels 7 and 9 at -0.44 and 0.44, well under the box. Texels 1, 2,
		// 12, 13 and 14 lie at -3.06, -2.63, 1.75, 2.19 and 2.63. Texels near the edge at 1 are
		// left out, as the cells make the shadow's border coarse.
		const Texel texels[] = {
			{ 1, 1, true }, { 14, 2, true }, { 2, 13, true }, { 12, 12, true }, { 8, 2, true }, { 2, 8, true },
			{ 8, 8, false }, { 7, 7, false }, { 9, 8, false },
		};
		for (const Texel &t : texels) {
			const Vector3 expected = t.lit ? sunlight : Vector3();
			const Vector3 got = half_texel(image, t.x, t.y);
			for (int c = 0; c < 3; c++) {
				// The tolerance is 2 percent of the sunlight in that channel for shadowed texels
				// too, whose own expected value of zero would leave no room.
				EXPECT_NEAR(got[c], expected[c], 0.02f * sunlight[c]) << t.x << "," << t.y << " channel " << c << " scale " << scale;
			}
		}
	}
	// The box's top faces the sun.
	EXPECT_TRUE(FileAccess::exists("res://Box.tex"));
}

// An energy or propagation that is no number is refused and the old value
// kept, on the node and on the data a saved file fills: a NaN energy baked
// NaN into every texel of the lightmaps, and the data's reached the
// renderer's lightmap uniform.
TEST_F(BakedLightmapSceneTest, AnEnergyOrPropagationThatIsNoNumberIsRefused) {
	build_floor_and_box();
	const struct {
		std::function<void()> set;
		const char *report;
	} cases[] = {
		{ [&] { lightmap->set_energy(NAN); }, "Condition ' !is_finite(p_energy) ' is true." },
		{ [&] { lightmap->set_energy(INFINITY); }, "Condition ' !is_finite(p_energy) ' is true." },
		{ [&] { lightmap->set_propagation(NAN); }, "Condition ' !is_finite(p_propagation) ' is true." },
		{ [&] { lightmap->set_propagation(-INFINITY); }, "Condition ' !is_finite(p_propagation) ' is true." },
	};
	for (const auto &c : cases) {
		EXPECT_REPORT(c.set(), c.report);
	}
	// Both values are still the defaults, which shows that a refused value is dropped and not
	// clamped to something near it.
	EXPECT_EQ(lightmap->get_energy(), 1);
	EXPECT_EQ(lightmap->get_propagation(), 1);
	ASSERT_EQ(lightmap->bake(), BakedLightmap::BAKE_ERROR_OK);
	const Ref<Image> image = server->textures[lightmap->get_light_data()->get_user_lightmap(0)->get_rid()].image;
	ASSERT_TRUE(image.is_valid());
	EXPECT_NEAR(half_texel(image, 1, 1).x, 0.8f, 0.02f) << "the sun's light, as without the refused values";

	Ref<BakedLightmapData> data = lightmap->get_light_data();
	EXPECT_REPORT(data->set_energy(NAN), "Condition ' !is_finite(p_energy) ' is true.");
	EXPECT_EQ(data->get_energy(), 1);
	// The refusal has to come before the value is sent on, so the capture object keeps its 1 as
	// well.
	EXPECT_EQ(server->captures[data->get_rid()].energy, 1);
	// Through the property, as a loaded file sets it.
	EXPECT_REPORT(data->set("energy", INFINITY), "Condition ' !is_finite(p_energy) ' is true.");
	EXPECT_EQ(data->get_energy(), 1);
}

TEST_F(BakedLightmapSceneTest, OmniAndSpotLightsLightTheFloorOnlyWithinTheirReach) {
	build_floor_and_box();
	// The box away: only the floor, lit by one light at a time.
	Node *box = scene->get_node(NodePath("Box"));
	scene->remove_child(box);
	memdelete(box);
	// The sun stays in the scene but is left out of the bake, so whatever light the floor shows
	// comes from the lamp of the current case.
	sun->set_bake_mode(Light::BAKE_DISABLED);
	OmniLight *omni = add<OmniLight>("Omni");
	omni->set_transform(Transform(Basis(), Vector3(-2, 1, -2)));
	omni->set_param(Light::PARAM_RANGE, 1.5f);
	omni->set_bake_mode(Light::BAKE_ALL);
	SpotLight *spot = add<SpotLight>("Spot");
	// Shining straight down from above (2, 0, 2), a 20 degree cone.
	spot->set_transform(Transform(Basis(Vector3(1, 0, 0), -Math_PI / 2), Vector3(2, 2, 2)));
	spot->set_param(Light::PARAM_RANGE, 5);
	spot->set_param(Light::PARAM_SPOT_ANGLE, 20);
	spot->set_bake_mode(Light::BAKE_DISABLED);
	struct Case {
		const char *name;
		Light *light;
		// Texels (i lies at -3.5 + i x 7/16) under the light and far from it.
		int under, far;
	};
	// Texel 3 lies at -2.19 and texel 13 at 2.19 on both axes. The first is almost below the omni
	// at -2, with the floor 0.95 under it and a range of 1.5; the second is close to the spot's
	// axis at 2. Each is far out of reach of the other lamp.
	const Case cases[] = { { "omni", omni, 3, 13 }, { "spot", spot, 13, 3 } };
	for (const Case &c : cases) {
		omni->set_bake_mode(c.light == omni ? Light::BAKE_ALL : Light::BAKE_DISABLED);
		spot->set_bake_mode(c.light == spot ? Light::BAKE_ALL : Light::BAKE_DISABLED);
		ASSERT_EQ(lightmap->bake(), BakedLightmap::BAKE_ERROR_OK) << c.name;
		Ref<Image> image = server->textures[lightmap->get_light_data()->get_user_lightmap(0)->get_rid()].image;
		ASSERT_TRUE(image.is_valid()) << c.name;
		EXPECT_GT(half_texel(image, c.under, c.under).x, 0.1f) << c.name;
		// Exactly zero: the black floor scatters nothing, so a texel out of reach must not receive
		// even a trace.
		EXPECT_EQ(half_texel(image, c.far, c.far), Vector3()) << c.name;
	}
}

TEST_F(BakedLightmapSceneTest, EachMeshGetsAFileNamedAfterItAndBecomesAUser) {
	lightmap->set_extents(Vector3(10, 10, 10));
	struct Named {
		const char *node;
		const char *mesh;
	};
	const Named named[] = { { "A", "Floor" }, { "B", "Floor" }, { "C", "" }, { "D", "a/b" }, { "E", "res://x" } };
	for (const Named &m : named) {
		Ref<ArrayMesh> mesh = lightmap_floor(0.05f, 1, Vector2(4, 4));
		mesh->set_name(m.mesh);
		add_mesh(m.node, mesh);
	}
	add<DirectionalLight>("Sun")->set_bake_mode(Light::BAKE_ALL);
	Ref<BakedLightmapData> old;
	old.instance();
	lightmap->set_light_data(old);

	ASSERT_EQ(lightmap->bake(), BakedLightmap::BAKE_ERROR_OK);
	Ref<BakedLightmapData> data = lightmap->get_light_data();
	ASSERT_TRUE(data.is_valid());
	EXPECT_NE(data, old);
	const char *files[] = { "Floor", "Floor2", "LightMap", "LightMap2", "LightMap3" };
	ASSERT_EQ(data->get_user_count(), 5);
	for (int i = 0; i < 5; i++) {
		const String path = String("res://") + files[i] + ".tex";
		EXPECT_TRUE(FileAccess::exists(path)) << files[i];
		// Users keep the order in which the meshes were collected, so index i matches both tables.
		// The path is relative to the lightmap node and names the node, not the mesh.
		EXPECT_EQ(utf8(String(data->get_user_path(i))), std::string("../") + named[i].node) << files[i];
		EXPECT_EQ(data->get_user_instance(i), -1);
		EXPECT_EQ(utf8(data->get_user_lightmap(i)->get_path()), utf8(path));
		EXPECT_EQ(data->get_user_lightmap(i)->get_width(), 4);
		// LDR maps are sRGB bytes, read back as linear.
		EXPECT_EQ(data->get_user_lightmap(i)->get_flags(), uint32_t(Texture::FLAGS_DEFAULT | Texture::FLAG_CONVERT_TO_LINEAR));
	}
	// Extents 10, cell 0.25 and capture cell 0.5: 128 cells over a side
	// of 32, capture depth 8, so the cell space is the box corner moved to
	// the origin and scaled by 128 / 32.
	EXPECT_EQ(data->get_cell_subdiv(), 8);
	EXPECT_EQ(data->get_bounds(), AABB(Vector3(-10, -10, -10), Vector3(20, 20, 20)));
	EXPECT_EQ(data->get_energy(), 1.0f);
	EXPECT_TRUE(approx(data->get_cell_space_transform().xform(Vector3(-10, -10, -10)), Vector3()));
	// The scale is 128 / 32 = 4 after moving the corner to the origin: (0 + 10) x 4 = 40, (1 + 10)
	// x 4 = 44 and (2 + 10) x 4 = 48.
	EXPECT_TRUE(approx(data->get_cell_space_transform().xform(Vector3(0, 1, 2)), Vector3(40, 44, 48)));
	EXPECT_GT(data->get_octree().size(), 0);
	// The new data is shown: the lightmaps reach the meshes.
	EXPECT_EQ(server->instance_base[lightmap->get_instance()], data->get_rid());
	// The log was never emptied, and the old data had no users to clear, so the five entries are
	// the five new lightmaps.
	EXPECT_EQ(server->use_lightmap.size(), 5u);
}

TEST_F(BakedLightmapSceneTest, ASecondBakeOverwritesTheFilesAndReusesLoadedTextures) {
	build_floor_and_box();
	ASSERT_EQ(lightmap->bake(), BakedLightmap::BAKE_ERROR_OK);
	// Loaded through the cache this time and held until the end, so the second bake meets a
	// texture that is in use under this path.
	Ref<ImageTexture> loaded = ResourceLoader::load("res://Floor.tex");
	ASSERT_TRUE(loaded.is_valid());
	// Now dimmer: the loaded texture takes the new image.
	sun->set_param(Light::PARAM_ENERGY, 0.4f);
	ASSERT_EQ(lightmap->bake(), BakedLightmap::BAKE_ERROR_OK);
	// The same object, not an equal one: whoever already shows the texture sees the new light
	// without loading anything again.
	EXPECT_EQ(lightmap->get_light_data()->get_user_lightmap(0), loaded);
	EXPECT_NEAR(half_texel(server->textures[loaded->get_rid()].image, 1, 1).x, 0.4f, 0.008f);
	// Past the cache, to show that the file was rewritten as well and not just the texture in
	// memory.
	Ref<ImageTexture> again = ResourceLoader::load("res://Floor.tex", "", true);
	EXPECT_NEAR(half_texel(server->textures[again->get_rid()].image, 1, 1).x, 0.4f, 0.008f);
}

TEST_F(BakedLightmapSceneTest, ADebugBakeAddsOneLightViewPerBake) {
	build_floor_and_box();
	for (int round = 1; round <= 2; round++) {
		lightmap->debug_bake();
		int views = 0;
		for (int i = 0; i < lightmap->get_child_count(); i++) {
			MultiMeshInstance *mmi = Object::cast_to<MultiMeshInstance>(lightmap->get_child(i));
			if (mmi) {
				views++;
				// The view belongs to the scene, as the other nodes do, so it is saved along with
				// it.
				EXPECT_EQ(mmi->get_owner(), scene);
				EXPECT_TRUE(mmi->get_multimesh().is_valid());
			}
		}
		// A further bake adds its own view and leaves the earlier ones alone, so the count equals
		// the number of bakes.
		EXPECT_EQ(views, round);
	}
}

TEST_F(BakedLightmapSceneTest, HooksSeeEveryStepAndAnAbortKeepsTheOldData) {
	build_floor_and_box();
	watch_with_hooks();
	Ref<BakedLightmapData> old;
	old.instance();
	lightmap->set_light_data(old);
	// Without the wait the lighting phase might not report at all, the hook would never be asked
	// and the bake would run to its end.
	wait_for_first_progress_report();
	hooks.abort_lightmaps = true;
	EXPECT_EQ(lightmap->bake(), BakedLightmap::BAKE_ERROR_USER_ABORTED);
	EXPECT_EQ(lightmap->get_light_data(), old);
	// Two meshes and one light to plot, one more step, and 100 for each mesh: 204.
	EXPECT_EQ(hooks.begins, std::vector<int>{ 2 + 1 + 1 + 200 });
	EXPECT_EQ(hooks.ends, 1);
	// The first row's report: nothing done yet, no time left known.
	EXPECT_EQ(hooks.steps, (std::vector<std::string>{ "0 Plotting Meshes:  (1/2)", "1 Plotting Meshes:  (2/2)", "2 Plotting Lights: (1/1)", "3 Lighting Meshes:  (1/2) 0% (Time Left: 0:00 s)" }));

	// A new log also resets abort_lightmaps to false, so the same bake now runs through and
	// replaces the data.
	hooks = BakeHookLog();
	EXPECT_EQ(lightmap->bake(), BakedLightmap::BAKE_ERROR_OK);
	EXPECT_EQ(hooks.ends, 1);
	EXPECT_NE(lightmap->get_light_data(), old);
}

TEST_F(BakedLightmapSceneTest, AFailedSaveFailsTheBakeAndLeavesNoHalfFile) {
	build_floor_and_box();
	watch_with_hooks();
	Ref<BakedLightmapData> old;
	old.instance();
	lightmap->set_light_data(old);
	BakedLightmap::BakeError result;
	{
		// The limit holds only within these braces, so the checks after them and the clean-up run
		// under normal conditions. 64 bytes are too few for a 16 x 16 map, whose half floats alone
		// take 1536.
		FileSizeLimitScope limit(64);
		ReportCapture capture;
		result = lightmap->bake();
		EXPECT_EQ(capture.messages().back(), "Condition ' err != OK ' is true. returned: BAKE_ERROR_CANT_CREATE_IMAGE");
	}
	EXPECT_EQ(result, BakedLightmap::BAKE_ERROR_CANT_CREATE_IMAGE);
	// What was written before the limit struck must be removed, or a later load would find a
	// truncated lightmap.
	EXPECT_FALSE(FileAccess::exists("res://Floor.tex"));
	EXPECT_EQ(lightmap->get_light_data(), old);
	EXPECT_EQ(hooks.ends, 1);
}

TEST_F(BakedLightmapSceneTest, AnImportHookGetsPNGFilesWithTheirImportSettings) {
	build_floor_and_box();
	lightmap->set_hdr(false);
	import_hook_paths.clear();
	// With an import hook set, the bake writes PNG files and hands their paths over instead of
	// saving .tex files. The PNG writer has to be installed too, as saving goes through that
	// function pointer.
	ResourceLoader::import = bake_import_hook;
	Image::save_png_func = &ResourceSaverPNG::save_image;
	// An existing settings file is the user's: it stays.
	FileAccess *f = FileAccess::open("res://Box.png.import", FileAccess::WRITE);
	ASSERT_TRUE(f);
	f->store_string("[remap]\n\nimporter=\"mine\"\n");
	// Deleting the access closes the file, so its content is on disk before the bake looks for it.
	memdelete(f);
	ReportCapture capture;
	const BakedLightmap::BakeError result = lightmap->bake();
	// Both pointers are global, so they are put back right after the bake and before the checks.
	ResourceLoader::import = nullptr;
	Image::save_png_func = nullptr;
	EXPECT_EQ(result, BakedLightmap::BAKE_ERROR_OK);
	// The hook runs for both files, also for the box, whose settings file existed already: keeping
	// the settings does not mean skipping the import.
	EXPECT_EQ(import_hook_paths, (std::vector<std::string>{ "res://Floor.png", "res://Box.png" }));
	EXPECT_NE(capture.printed.find("image path saving png: res://Floor.png\n"), std::string::npos) << capture.printed;
	EXPECT_TRUE(FileAccess::exists("res://Floor.png"));
	EXPECT_FALSE(FileAccess::exists("res://Floor.tex"));
	// Compared character by character, so a changed key, order or line break in the generated
	// settings fails here.
	EXPECT_EQ(read_file(dir.file("Floor.png.import")), "[remap]\n\nimporter=\"texture\"\ntype=\"StreamTexture\"\n\n[params]\n\ncompress/mode=2\ndetect_3d=false\nflags/repeat=false\nflags/filter=true\nflags/mipmaps=false\nflags/srgb=true\n");
	EXPECT_EQ(read_file(dir.file("Box.png.import")), "[remap]\n\nimporter=\"mine\"\n");
}

} // namespace baked_lightmap_test
