// Owners of a shared resource freed inside a handler, on each 3D server: a
// free under a call-out keeps the memory until the step ends, but the
// owners are gone for the game at once, so a change to the resource made
// in the same call tells none of them (and reports none).

#include "scene/3d/physics_nodes_3d_test_util.h"

#include "modules/bullet/bullet_physics_server.h"
#include "modules/gridmap/grid_map.h"
#include "scene/3d/collision_shape.h"
#include "scene/3d/physics_body.h"
#include "scene/resources/mesh_library.h"
#include "scene/resources/primitive_meshes.h"
#include "scene/resources/sphere_shape.h"
#include "support/test_os.h"

#include <string>
#include <vector>

using namespace tandu_test;

namespace shared_owners_freed_in_handler_test {

enum ServerKind {
	BUILT_IN,
	BULLET,
};

const int OWNERS = 100;

class SharedOwnersFreedInHandler : public PhysicsTree3DTest, public ::testing::WithParamInterface<ServerKind> {
protected:
	PhysicsServer *make_physics_server() override {
		if (GetParam() == BULLET) {
			return memnew(BulletPhysicsServer);
		}
		return memnew(PhysicsServerSW);
	}
};

std::string kind_name(const ::testing::TestParamInfo<ServerKind> &p_info) {
	return p_info.param == BULLET ? "Bullet" : "BuiltIn";
}

TEST_P(SharedOwnersFreedInHandler, ChangingTheResourceTellsNoFreedOwner) {
	Ref<SphereShape> sphere;
	sphere.instance();
	Ref<MeshLibrary> library;
	library.instance();
	library->create_item(0);
	Ref<CubeMesh> cube;
	cube.instance();
	library->set_item_mesh(0, cube);

	StaticBody *body = memnew(StaticBody);
	root()->add_child(body);
	std::vector<Node *> owners;
	for (int i = 0; i < OWNERS; i++) {
		CollisionShape *shape = memnew(CollisionShape);
		shape->set_shape(sphere);
		body->add_child(shape);
		owners.push_back(shape);
		GridMap *map = memnew(GridMap);
		map->set_mesh_library(library);
		root()->add_child(map);
		owners.push_back(map);
	}
	step();
	{
		// As in a handler: the frees wait for the scope, the game does not.
		const Object::CallOutScope handler(root());
		for (Node *owner : owners) {
			owner->call("free");
		}
		EXPECT_NO_REPORT(sphere->set_radius(2));
		EXPECT_NO_REPORT(library->set_item_mesh(0, cube));
	}
	step();
	EXPECT_NO_REPORT(sphere->set_radius(3));
}

INSTANTIATE_TEST_SUITE_P(Servers, SharedOwnersFreedInHandler, ::testing::Values(BUILT_IN, BULLET), kind_name);

} // namespace shared_owners_freed_in_handler_test
