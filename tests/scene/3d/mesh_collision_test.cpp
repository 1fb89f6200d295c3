// The collision tools of mesh instances on the built-in 3D server: the
// bodies hold the mesh's own trimesh and convex shapes, are named after the
// node and stored with its scene.

#include "scene/3d/physics_nodes_3d_test_util.h"

#include "scene/3d/mesh_instance.h"
#include "scene/3d/physics_body.h"
#include "scene/resources/concave_polygon_shape.h"
#include "scene/resources/convex_polygon_shape.h"
#include "scene/resources/primitive_meshes.h"

using namespace tandu_test;

namespace mesh_collision_test {

using MeshCollisionTest = PhysicsTree3DTest;

TEST_F(MeshCollisionTest, BodiesTakeTheMeshsOwnShapesAndTheSceneOwner) {
	Node *scene = memnew(Node);
	root()->add_child(scene);
	MeshInstance *mi = memnew(MeshInstance);
	mi->set_name("Rock");
	scene->add_child(mi);
	mi->set_owner(scene);
	Ref<CubeMesh> cube = memnew(CubeMesh);
	mi->set_mesh(cube);

	mi->create_trimesh_collision();
	mi->create_convex_collision();
	ASSERT_EQ(mi->get_child_count(), 2);
	for (int i = 0; i < 2; i++) {
		SCOPED_TRACE(i);
		StaticBody *body = Object::cast_to<StaticBody>(mi->get_child(i));
		ASSERT_TRUE(body);
		EXPECT_EQ(body->get_owner(), scene);
		ASSERT_EQ(body->get_child_count(), 1);
		CollisionShape *cs = Object::cast_to<CollisionShape>(body->get_child(0));
		ASSERT_TRUE(cs);
		EXPECT_EQ(cs->get_owner(), scene);
	}
	EXPECT_EQ(utf8(mi->get_child(0)->get_name()), "Rock_col");
	// Trimesh: every face's three corners; convex: the surface's vertices.
	Ref<ConcavePolygonShape> trimesh = Object::cast_to<CollisionShape>(mi->get_child(0)->get_child(0))->get_shape();
	ASSERT_TRUE(trimesh.is_valid());
	EXPECT_EQ(trimesh->get_faces().size(), cube->get_faces().size() * 3);
	EXPECT_EQ(trimesh->get_faces().size(), 12 * 3);
	Ref<ConvexPolygonShape> convex = Object::cast_to<CollisionShape>(mi->get_child(1)->get_child(0))->get_shape();
	ASSERT_TRUE(convex.is_valid());
	const PoolVector<Vector3> vertices = cube->surface_get_arrays(0)[Mesh::ARRAY_VERTEX];
	EXPECT_EQ(convex->get_points().size(), vertices.size());

	// The body alone is not in the tree and has no owner.
	Node *loose = mi->create_convex_collision_node();
	ASSERT_TRUE(loose);
	EXPECT_FALSE(loose->is_inside_tree());
	EXPECT_EQ(loose->get_owner(), nullptr);
	memdelete(loose);
	scene->queue_delete();
}

} // namespace mesh_collision_test
