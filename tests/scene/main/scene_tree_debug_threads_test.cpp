// The scene tree's debug resources, made at their first request, asked for
// from a thread (one building collision shapes, whose debug meshes take the
// collision material) while the main thread asks too. Each row holds the
// thread inside the rendering server's material_create, as it makes its
// own, until the main thread has asked and been answered: every caller then
// gets the one the main thread kept, and the main thread's answer never
// waits for the thread's making.

#include "scene/scene_test_util.h"

#include "core/os/thread.h"
#include "core/thread_owned_objects.h"
#include "scene/resources/concave_polygon_shape.h"
#include "scene/resources/convex_polygon_shape.h"
#include "scene/resources/material.h"
#include "scene/resources/mesh.h"
#include "scene/resources/shape.h"
#include "scene/resources/spatial_material.h"
#include "servers/physics/physics_server_sw.h"
#include "support/recording_visual_server.h"
#include "support/test_os.h"
#include "support/turns.h"
#include "support/wait_deadline.h"

#include <atomic>
#include <functional>
#include <map>
#include <string>
#include <thread>

namespace scene_tree_debug_threads_test {

// Holds the first material_create of another thread than the test's at
// step 1 until the test reaches step 2.
class GatedServer : public tandu_test::RecordingVisualServer {
public:
	const Thread::ID test_thread = Thread::get_caller_id();
	tandu_test::Turns *gate = nullptr;
	std::atomic<bool> armed{ false };

	RID material_create() override {
		if (Thread::get_caller_id() != test_thread && armed.exchange(false)) {
			gate->reach(1);
			gate->wait_for(2);
		}
		return RecordingVisualServer::material_create();
	}
};

class TreeOS : public tandu_test::TestOS {
public:
	MainLoop *loop = nullptr;
	MainLoop *get_main_loop() const override { return loop; }
};

class SceneTreeDebugThreadsTest : public tandu_test::SceneTest {
protected:
	tandu_test::ScopedOS<TreeOS> os;
	GatedServer *server = nullptr;
	// The polygon shapes keep their data in their server shapes.
	PhysicsServerSW *physics = nullptr;
	SceneTree *tree = nullptr;

	void SetUp() override {
		SceneTest::SetUp();
		server = memnew(GatedServer);
		physics = memnew(PhysicsServerSW);
		physics->init();
	}
	void TearDown() override {
		drop_tree();
		physics->finish();
		memdelete(physics);
		memdelete(server);
		SceneTest::TearDown();
	}

	// A fresh tree, none of its debug resources made yet.
	void make_tree() {
		drop_tree();
		tree = memnew(SceneTree);
		tree->init();
		os.os.loop = tree;
	}
	void drop_tree() {
		if (!tree) {
			return;
		}
		os.os.loop = nullptr;
		tree->finish();
		memdelete(tree);
		tree = nullptr;
	}

	// Runs p_on_thread on a thread held in its first material_create until
	// p_on_main has run here.
	void race(const std::function<void()> &p_on_thread, const std::function<void()> &p_on_main) {
		tandu_test::Turns gate;
		server->gate = &gate;
		server->armed.store(true);
		std::thread builder(p_on_thread);
		gate.wait_for(1);
		p_on_main();
		gate.reach(2);
		WITHIN_DEADLINE(builder.join());
		EXPECT_FALSE(server->armed.load());
	}
};

// A material of the tree's making: unshaded, in p_color.
bool is_debug_material(const Ref<Resource> &p_resource, const Color &p_color) {
	const SpatialMaterial *material = Object::cast_to<SpatialMaterial>(p_resource.ptr());
	return material && material->get_flag(SpatialMaterial::FLAG_UNSHADED) && material->get_albedo() == p_color;
}

// Every debug resource the tree makes at the first request, and what it
// is when whole.
struct DebugResourceRow {
	const char *name;
	std::function<Ref<Resource>(SceneTree *)> get;
	std::function<bool(SceneTree *, const Ref<Resource> &)> whole;
};

const DebugResourceRow DEBUG_RESOURCE_ROWS[] = {
	{ "the collision material", [](SceneTree *p_tree) { return Ref<Resource>(p_tree->get_debug_collision_material()); },
			[](SceneTree *p_tree, const Ref<Resource> &p_got) { return is_debug_material(p_got, p_tree->get_debug_collisions_color()); } },
	{ "the navigation material", [](SceneTree *p_tree) { return Ref<Resource>(p_tree->get_debug_navigation_material()); },
			[](SceneTree *p_tree, const Ref<Resource> &p_got) { return is_debug_material(p_got, p_tree->get_debug_navigation_color()); } },
	{ "the disabled navigation material", [](SceneTree *p_tree) { return Ref<Resource>(p_tree->get_debug_navigation_disabled_material()); },
			[](SceneTree *p_tree, const Ref<Resource> &p_got) { return is_debug_material(p_got, p_tree->get_debug_navigation_disabled_color()); } },
	{ "the contact mesh", [](SceneTree *p_tree) { return Ref<Resource>(p_tree->get_debug_contact_mesh()); },
			[](SceneTree *p_tree, const Ref<Resource> &p_got) {
				const ArrayMesh *mesh = Object::cast_to<ArrayMesh>(p_got.ptr());
				return mesh && mesh->get_surface_count() == 1 && is_debug_material(mesh->surface_get_material(0), p_tree->get_debug_collision_contact_color());
			} },
};

// The material a debug resource draws with: itself, or a mesh's surface's.
Ref<Material> material_of(const Ref<Resource> &p_resource) {
	const ArrayMesh *mesh = Object::cast_to<ArrayMesh>(p_resource.ptr());
	if (mesh) {
		return mesh->get_surface_count() > 0 ? mesh->surface_get_material(0) : Ref<Material>();
	}
	// Null for anything but a material.
	return Ref<Material>(p_resource);
}

// Each must be whole when the main thread gets it, and the same for every
// caller.
TEST_F(SceneTreeDebugThreadsTest, EachDebugResourceAskedForOnAThreadAndTheMainThreadAtOnceIsOneWholeResource) {
	for (const DebugResourceRow &row : DEBUG_RESOURCE_ROWS) {
		SCOPED_TRACE(row.name);
		make_tree();
		Ref<Resource> on_thread;
		Ref<Resource> on_main;
		bool whole_on_main = false;
		race([&] { on_thread = row.get(tree); }, [&] {
			on_main = row.get(tree);
			whole_on_main = row.whole(tree, on_main);
		});
		EXPECT_TRUE(whole_on_main);
		EXPECT_EQ(on_thread, on_main);
		EXPECT_EQ(row.get(tree), on_main);
	}
}

// A script thread that asks first makes the one the tree keeps: the tree's
// from then on, it is handed over, so that its shader's update is no longer
// held for the thread (the main thread's next flush makes it) while the
// thread goes on building.
TEST_F(SceneTreeDebugThreadsTest, ADebugResourceAScriptThreadMakesIsHandedOverAsTheTreeKeepsIt) {
	for (const DebugResourceRow &row : DEBUG_RESOURCE_ROWS) {
		SCOPED_TRACE(row.name);
		make_tree();
		Ref<Resource> made;
		bool held_after = true;
		std::thread builder([&] {
			const ThreadOwnedObjects::BuilderScope building;
			made = row.get(tree);
			const Ref<Material> material = material_of(made);
			held_after = material.is_null() || ThreadOwnedObjects::is_held(material->get_instance_id());
		});
		WITHIN_DEADLINE(builder.join());
		EXPECT_TRUE(row.whole(tree, made));
		EXPECT_FALSE(held_after);
		EXPECT_EQ(row.get(tree), made);
	}
}

// Every 3D shape class: a thread builds the shape's debug mesh while the
// main thread asks for the collision material. A class whose defaults draw
// no lines gets some first, so that its mesh asks for the material.
TEST_F(SceneTreeDebugThreadsTest, EveryShapesDebugMeshMadeOnAThreadTakesTheTreesCollisionMaterial) {
	const std::map<std::string, std::function<void(Ref<Shape>)>> with_lines = {
		{ "ConcavePolygonShape", [](Ref<Shape> p_shape) {
			 PoolVector<Vector3> faces;
			 faces.push_back(Vector3(0, 0, 0));
			 faces.push_back(Vector3(1, 0, 0));
			 faces.push_back(Vector3(0, 1, 0));
			 Object::cast_to<ConcavePolygonShape>(p_shape.ptr())->set_faces(faces);
		 } },
		{ "ConvexPolygonShape", [](Ref<Shape> p_shape) {
			 PoolVector<Vector3> points;
			 points.push_back(Vector3(0, 0, 0));
			 points.push_back(Vector3(1, 0, 0));
			 points.push_back(Vector3(0, 1, 0));
			 points.push_back(Vector3(0, 0, 1));
			 Object::cast_to<ConvexPolygonShape>(p_shape.ptr())->set_points(points);
		 } },
	};
	List<StringName> classes;
	ClassDB::get_inheriters_from_class("Shape", &classes);
	int rows = 0;
	for (const List<StringName>::Element *E = classes.front(); E; E = E->next()) {
		if (!ClassDB::can_instance(E->get())) {
			continue;
		}
		const std::string name = tandu_test::utf8(E->get());
		SCOPED_TRACE(name);
		rows++;
		make_tree();
		Ref<Shape> shape;
		{
			// The software server has no cylinder and takes a height map's
			// data only with a cell size: it says so; the lines are the
			// shape's own all the same.
			tandu_test::ReportCapture quiet;
			shape = Ref<Shape>(Object::cast_to<Shape>(ClassDB::instance(E->get())));
			ASSERT_TRUE(shape.is_valid());
			const auto lines = with_lines.find(name);
			if (lines != with_lines.end()) {
				lines->second(shape);
			}
		}
		ASSERT_FALSE(shape->_gen_debug_mesh_lines().empty());

		Ref<ArrayMesh> mesh;
		Ref<Material> on_main;
		race([&] { mesh = shape->get_debug_mesh(); }, [&] { on_main = tree->get_debug_collision_material(); });
		ASSERT_TRUE(mesh.is_valid());
		ASSERT_EQ(mesh->get_surface_count(), 1);
		ASSERT_TRUE(on_main.is_valid());
		EXPECT_EQ(mesh->surface_get_material(0), on_main);
		EXPECT_EQ(tree->get_debug_collision_material(), on_main);
	}
	EXPECT_GE(rows, 9);
}

} // namespace scene_tree_debug_threads_test
