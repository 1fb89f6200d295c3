// Meshes made at run time over the GLES2 storage, as a game runs them:
// everything that reads a mesh back (saving in both formats, duplicating,
// rebuilding tangents, soft bodies and both light bakers) finds the arrays
// the mesh was given.

#include "scene/3d/visual_3d_test_util.h"

#include "../../drivers/gles2/gles2_test_fixture.h"
#include "core/io/resource_loader.h"
#include "core/io/resource_saver.h"
#include "core/os/file_access.h"
#include "scene/3d/baked_lightmap.h"
#include "scene/3d/gi_probe.h"
#include "scene/3d/light.h"
#include "scene/3d/mesh_instance.h"
#include "scene/3d/soft_body.h"
#include "scene/resources/primitive_meshes.h"
#include "support/project_dir_scope.h"
#include "support/recording_physics_server.h"
#include "support/storage_mesh_server.h"
#include "support/test_support.h"

#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace mesh_read_back_test {

using namespace tandu_test;

// Checks what reads a mesh's arrays back from the rendering server, first where the server keeps
// them and then where it gives back empty ones. The first fixture puts a mesh server over the
// GLES2 storage and a scene in a temporary project, so files and bakes have somewhere to go. The
// second uses a server with empty read-backs and expects a report, an unchanged mesh and no soft
// body updates. Both build their input with the same cube helper and need the servers to exist
// before the tree and to outlive it.
typedef StorageMeshServerOn<Scene3DRecordingServer> MeshStorageServer;

// A soft-body server whose "simulation" moves vertex 0 each frame.
class MovingSoftServer : public LoggingPhysicsServer {
	// Stands in for the simulation: whichever body asks, an update writes the same position to
	// vertex 0 through the handler. The update count tells a test how often a soft body got as far
	// as asking, so 0 means that it stopped before reaching the physics server.
	TDCLASS(MovingSoftServer, LoggingPhysicsServer);

public:
	int updates = 0;

	void init() override {}
	void step(float p_step) override {}
	void sync() override {}
	void flush_queries() override {}
	void finish() override {}
	int get_process_info(ProcessInfo p_info) override { return 0; }
	RID body_create(BodyMode p_mode, bool p_init_sleeping) override { return _make_rid(); }
	RID soft_body_create(bool p_init_sleeping) override { return _make_rid(); }
	void soft_body_update_visual_server(RID p_body, SoftBodyDodazoRuzuduHandler *p_handler) override {
		updates++;
		const float where[3] = { 9, 8, 7 };
		p_handler->set_vertex(0, where);
	}
};

// The arrays of a 2 x 2 x 2 cube with a second UV set, as a game builds
// a mesh of its own.
Array cube_arrays() {
	// The cube has 24 vertices (6 faces of 4 corners) and 36 indices (6 faces of 2 triangles), the
	// numbers the tests below compare with. Tangents are cleared so that the surface format starts
	// without them, which the normal map test relies on.
	Ref<CubeMesh> cube;
	cube.instance();
	Array arrays = cube->surface_get_arrays(0);
	arrays[Mesh::ARRAY_TEX_UV2] = arrays[Mesh::ARRAY_TEX_UV];
	arrays[Mesh::ARRAY_TANGENT] = Variant();
	return arrays;
}

Ref<ArrayMesh> run_time_cube() {
	Ref<ArrayMesh> mesh;
	mesh.instance();
	mesh->add_surface_from_arrays(Mesh::PRIMITIVE_TRIANGLES, cube_arrays());
	mesh->set_lightmap_size_hint(Vector2(16, 16));
	return mesh;
}

// Returns the vertex positions of surface 0, or an empty list if the mesh gives back anything but
// a full set of arrays. Two failed reads would therefore compare equal, so a test should also pin
// the expected count.
std::vector<Vector3> positions_of(const Ref<Mesh> &p_mesh) {
	const Array arrays = p_mesh->surface_get_arrays(0);
	const PoolVector<Vector3> positions = arrays.size() == Mesh::ARRAY_MAX ? PoolVector<Vector3>(arrays[Mesh::ARRAY_VERTEX]) : PoolVector<Vector3>();
	std::vector<Vector3> out;
	for (int i = 0; i < positions.size(); i++) {
		out.push_back(positions[i]);
	}
	return out;
}

// Owns the servers and the tree as raw pointers. They are made in the order server, physics, tree,
// scene and freed in reverse, because nodes and meshes still use the servers while they are torn
// down.
class MeshReadBackTest : public GLES2Test {
protected:
	MeshStorageServer *server = nullptr;
	MovingSoftServer *physics = nullptr;
	SceneTree *tree = nullptr;
	TempDir dir;
	std::unique_ptr<ProjectDirScope> project;
	Spatial *scene = nullptr;

	void SetUp() override {
		GLES2Test::SetUp();
		// Without a storage nothing here is built. The server pointer then stays null, and
		// TearDown takes that as the sign that there is nothing to free.
		if (!storage) {
			return;
		}
		ensure_scene_types();
		ensure_canvas_test_types();
		MessageQueue::get_singleton()->flush();
		server = memnew(MeshStorageServer(storage));
		physics = memnew(MovingSoftServer);
		tree = memnew(SceneTree);
		tree->init();
		MessageQueue::get_singleton()->flush();
		project.reset(new ProjectDirScope(dir.path()));
		scene = memnew(Spatial);
		scene->set_name("Main");
		scene->set_filename("res://main.tscn");
		tree->get_root()->add_child(scene);
	}
	void TearDown() override {
		if (server) {
			// Deleting the scene first also frees the nodes the tests added under it, while tree,
			// project and both servers are still there.
			memdelete(scene);
			project.reset();
			MessageQueue::get_singleton()->flush();
			tree->finish();
			memdelete(tree);
			MessageQueue::get_singleton()->flush();
			memdelete(physics);
			memdelete(server);
		}
		GLES2Test::TearDown();
	}

	// Adds a named node of type T under the scene, which then owns the node. The owner is set
	// after add_child, when the scene is already the node's parent.
	template <class T>
	T *add(const char *p_name) {
		T *node = memnew(T);
		node->set_name(p_name);
		scene->add_child(node);
		node->set_owner(scene);
		return node;
	}
	MeshInstance *add_mesh(const char *p_name, const Ref<Mesh> &p_mesh) {
		MeshInstance *mi = add<MeshInstance>(p_name);
		mi->set_mesh(p_mesh);
		mi->set_flag(GeometryInstance::FLAG_USE_BAKED_LIGHT, true);
		return mi;
	}
};

TEST_F(MeshReadBackTest, SavedInBothFormatsTheLoadedCopyHasTheSurfaces) {
	Ref<ArrayMesh> mesh = run_time_cube();
	const std::vector<Vector3> positions = positions_of(mesh);
	// Pinning 24 here keeps an empty read of the source from matching an empty read of the loaded
	// copy.
	ASSERT_EQ(positions.size(), 24);
	for (const char *file : { "res://cube.tres", "res://cube.res" }) {
		SCOPED_TRACE(file);
		ASSERT_EQ(ResourceSaver::save(file, mesh), OK);
		Ref<ArrayMesh> loaded = ResourceLoader::load(file, "", true);
		ASSERT_TRUE(loaded.is_valid());
		ASSERT_EQ(loaded->get_surface_count(), 1);
		EXPECT_EQ(loaded->surface_get_format(0), mesh->surface_get_format(0));
		EXPECT_EQ(loaded->surface_get_array_index_len(0), 36);
		EXPECT_EQ(positions_of(loaded), positions);
	}
}

TEST_F(MeshReadBackTest, ADuplicateHasTheSurfaces) {
	Ref<ArrayMesh> mesh = run_time_cube();
	Ref<ArrayMesh> copy = mesh->duplicate();
	ASSERT_TRUE(copy.is_valid());
	ASSERT_EQ(copy->get_surface_count(), 1);
	// The copy must have a mesh of its own on the server, not share the original's.
	EXPECT_NE(copy->get_rid(), mesh->get_rid());
	EXPECT_EQ(positions_of(copy), positions_of(mesh));
	EXPECT_EQ(copy->surface_get_array_index_len(0), 36);
}

TEST_F(MeshReadBackTest, RegeneratedNormalMapsKeepTheSurfacesAndAddTangents) {
	Ref<ArrayMesh> mesh = run_time_cube();
	ASSERT_EQ(mesh->surface_get_format(0) & Mesh::ARRAY_FORMAT_TANGENT, 0u);
	const std::vector<Vector3> positions = positions_of(mesh);
	mesh->regen_normalmaps();
	ASSERT_EQ(mesh->get_surface_count(), 1);
	EXPECT_NE(mesh->surface_get_format(0) & Mesh::ARRAY_FORMAT_TANGENT, 0u);
	EXPECT_EQ(positions_of(mesh), positions);
	const Array arrays = mesh->surface_get_arrays(0);
	ASSERT_EQ(arrays.size(), Mesh::ARRAY_MAX);
	// A tangent takes four numbers per vertex, so 24 vertices give 96.
	EXPECT_EQ(PoolVector<real_t>(arrays[Mesh::ARRAY_TANGENT]).size(), 24 * 4);
}

TEST_F(MeshReadBackTest, ASoftBodyDrawsItsCopyWithoutAReportPerFrame) {
	SoftBody *soft = memnew(SoftBody);
	{
		// The capture starts before set_mesh, so reports from making the copy count as well as
		// those from the three frames.
		ReportCapture capture;
		soft->set_mesh(run_time_cube());
		scene->add_child(soft);
		for (int frame = 0; frame < 3; frame++) {
			DodazoRuzudu::get_singleton()->emit_signal("frame_pre_draw");
		}
		EXPECT_EQ(capture.messages(), std::vector<std::string>());
	}
	EXPECT_EQ(physics->updates, 3);
	// After drawing, get_mesh returns the soft body's own copy, so the moved vertex is looked for
	// there.
	Ref<Mesh> copy = soft->get_mesh();
	ASSERT_EQ(copy->get_surface_count(), 1);
	const PoolVector<uint8_t> bytes = DodazoRuzudu::get_singleton()->mesh_surface_get_array(copy->get_rid(), 0);
	uint32_t offsets[DodazoRuzudu::ARRAY_MAX] = {};
	// The stride is the byte size of one vertex in this format. The buffer must hold exactly 24 of
	// them, and the first 12 bytes are the three position floats of vertex 0.
	const uint32_t stride = DodazoRuzudu::get_singleton()->mesh_surface_make_offsets_from_format(copy->surface_get_format(0), 24, 36, offsets);
	ASSERT_EQ(bytes.size(), 24 * int(stride));
	float xyz[3];
	memcpy(xyz, bytes.read().ptr(), sizeof(xyz));
	EXPECT_EQ(Vector3(xyz[0], xyz[1], xyz[2]), Vector3(9, 8, 7));
}

TEST_F(MeshReadBackTest, ALightmapBakeTakesTheMesh) {
	BakedLightmap *lightmap = add<BakedLightmap>("Lightmap");
	lightmap->set_extents(Vector3(4, 4, 4));
	lightmap->set_hdr(true);
	lightmap->set_bake_quality(BakedLightmap::BAKE_QUALITY_LOW);
	Ref<ArrayMesh> mesh = run_time_cube();
	mesh->set_name("Cube");
	add_mesh("Cube", mesh);
	DirectionalLight *sun = add<DirectionalLight>("Sun");
	// Turning by -90 degrees about X takes the light's local -Z axis to -Y, so it points straight
	// down at the cube.
	sun->set_transform(Transform(Basis(Vector3(1, 0, 0), -Math_PI / 2), Vector3(0, 5, 0)));
	ASSERT_EQ(lightmap->bake(), BakedLightmap::BAKE_ERROR_OK);
	ASSERT_TRUE(lightmap->get_light_data().is_valid());
	EXPECT_EQ(lightmap->get_light_data()->get_user_count(), 1);
	EXPECT_TRUE(FileAccess::exists("res://Cube.tex"));
}

// A scene of cubes made at run time bakes the same octree as one of the
// primitive cubes they were made from.
TEST_F(MeshReadBackTest, AGIProbeBakeOfRunTimeMeshesMatchesOneOfPrimitiveCubes) {
	GIProbe *probe = add<GIProbe>("Probe");
	// Bakes two instances of the given mesh and returns the size of the probe's data, or 0 if the
	// bake left none. Old probe data is cleared first so that it can't be counted again, and both
	// instances are deleted afterwards so that the next call bakes only its own pair.
	const auto bake_size = [&](const Ref<Mesh> &p_mesh) {
		MeshInstance *a = add_mesh("A", p_mesh);
		a->set_transform(Transform(Basis(), Vector3(2, 0, 0)));
		MeshInstance *b = add_mesh("B", p_mesh);
		b->set_transform(Transform(Basis(), Vector3(-3, 1, 1)));
		probe->set_probe_data(Ref<GIProbeData>());
		probe->bake();
		const int size = probe->get_probe_data().is_valid() ? probe->get_probe_data()->get_dynamic_data().size() : 0;
		memdelete(a);
		memdelete(b);
		return size;
	};
	const int primitive = bake_size(memnew(CubeMesh));
	const int run_time = bake_size(run_time_cube());
	// The lower bound keeps two failed bakes, 0 and 0, from passing as a match.
	EXPECT_GT(primitive, 10000);
	EXPECT_EQ(run_time, primitive);
}

// A rendering server that keeps no arrays: what needs them refuses, says
// why, and leaves the mesh as it was; a soft body draws nothing and reports
// nothing more frame after frame.
class ForgetfulServer : public Scene3DRecordingServer {
public:
	// Only the array reads come back empty. Format, surface count and vertex count are still
	// answered, and the tests below use them to show that the mesh was left alone.
	PoolVector<uint8_t> mesh_surface_get_array(RID p_mesh, int p_surface) const override { return PoolVector<uint8_t>(); }
	PoolVector<uint8_t> mesh_surface_get_index_array(RID p_mesh, int p_surface) const override { return PoolVector<uint8_t>(); }
	Vector<PoolVector<uint8_t>> mesh_surface_get_blend_shapes(RID p_mesh, int p_surface) const override { return Vector<PoolVector<uint8_t>>(); }
};

// True if at least one message contains the text; the rest of the message doesn't matter.
bool names(const std::vector<std::string> &p_messages, const std::string &p_text) {
	for (const std::string &m : p_messages) {
		if (m.find(p_text) != std::string::npos) {
			return true;
		}
	}
	return false;
}

class MeshNotKeptTest : public SceneTest {
protected:
	ScopedOS<TestOS> os;
	ForgetfulServer *server = nullptr;
	MovingSoftServer *physics = nullptr;
	SceneTree *tree = nullptr;

	void SetUp() override {
		SceneTest::SetUp();
		ensure_canvas_test_types();
		server = memnew(ForgetfulServer);
		physics = memnew(MovingSoftServer);
		tree = memnew(SceneTree);
		tree->init();
		MessageQueue::get_singleton()->flush();
	}
	void TearDown() override {
		// Queued calls are flushed while the tree still exists, and again after its deletion,
		// before the servers go.
		MessageQueue::get_singleton()->flush();
		tree->finish();
		memdelete(tree);
		MessageQueue::get_singleton()->flush();
		memdelete(physics);
		memdelete(server);
		SceneTest::TearDown();
	}
};

TEST_F(MeshNotKeptTest, RegeneratingNormalMapsRefusesAndKeepsTheSurfaces) {
	Ref<ArrayMesh> mesh = run_time_cube();
	const uint32_t format = mesh->surface_get_format(0);
	ReportCapture capture;
	mesh->regen_normalmaps();
	EXPECT_TRUE(names(capture.messages(), "gives back no arrays of surface 0, so its tangents can't be rebuilt")) << ::testing::PrintToString(capture.messages());
	ASSERT_EQ(mesh->get_surface_count(), 1);
	EXPECT_EQ(mesh->surface_get_format(0), format);
	EXPECT_EQ(mesh->surface_get_array_len(0), 24);
}

TEST_F(MeshNotKeptTest, ASoftBodyRefusesOnceAndDrawsNothing) {
	const struct {
		const char *name;
		bool with_surface;
		const char *reason;
	} cases[] = {
		{ "unreadable", true, "so the soft body can't make its copy" },
		{ "no surface", false, "Condition ' !mesh->get_surface_count() ' is true." },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		Ref<ArrayMesh> mesh = c.with_surface ? run_time_cube() : Ref<ArrayMesh>(memnew(ArrayMesh));
		SoftBody *soft = memnew(SoftBody);
		// Both cases share one physics server, so the count starts again for each.
		physics->updates = 0;
		ReportCapture capture;
		soft->set_mesh(mesh);
		tree->get_root()->add_child(soft);
		DodazoRuzudu::get_singleton()->emit_signal("frame_pre_draw");
		// Holds everything reported up to and including the first frame. Three more frames must
		// leave the list as it is, which shows that the refusal isn't repeated.
		const std::vector<std::string> first = capture.messages();
		for (int frame = 0; frame < 3; frame++) {
			DodazoRuzudu::get_singleton()->emit_signal("frame_pre_draw");
		}
		EXPECT_TRUE(names(first, c.reason)) << ::testing::PrintToString(first);
		EXPECT_EQ(capture.messages(), first);
		EXPECT_EQ(physics->updates, 0);
		// With no copy made, the soft body still returns the very mesh it was given.
		EXPECT_EQ(soft->get_mesh(), mesh);
		EXPECT_EQ(mesh->get_surface_count(), c.with_surface ? 1 : 0);
		memdelete(soft);
	}
}

// Each bake says which mesh it left out, once per bake.
TEST_F(MeshNotKeptTest, BakesNameTheMeshesTheyLeaveOut) {
	TempDir dir;
	ProjectDirScope project(dir.path());
	Spatial *scene = memnew(Spatial);
	scene->set_filename("res://main.tscn");
	tree->get_root()->add_child(scene);
	MeshInstance *mi = memnew(MeshInstance);
	mi->set_mesh(run_time_cube());
	mi->set_flag(GeometryInstance::FLAG_USE_BAKED_LIGHT, true);
	scene->add_child(mi);
	mi->set_owner(scene);
	GIProbe *probe = memnew(GIProbe);
	scene->add_child(probe);
	probe->set_owner(scene);
	BakedLightmap *lightmap = memnew(BakedLightmap);
	scene->add_child(lightmap);
	lightmap->set_owner(scene);
	const std::function<void()> bakes[] = {
		[&] { probe->bake(); },
		[&] { lightmap->bake(); },
	};
	for (const auto &bake : bakes) {
		// A new capture for each bake makes the count below one bake's own: exactly one message
		// must name the single mesh in the scene.
		ReportCapture capture;
		bake();
		size_t named = 0;
		for (const std::string &m : capture.messages()) {
			named += m.find("Surface 0 of the mesh gives back no arrays, so") != std::string::npos;
		}
		EXPECT_EQ(named, 1u) << ::testing::PrintToString(capture.messages());
	}
	// Freed here, while the project scope and its directory still exist; both end with this
	// function, before TearDown runs.
	memdelete(scene);
}

} // namespace mesh_read_back_test
