// The work a Bullet body's shape list costs as a scene fills it one shape at
// a time: counted as the children placed in its compound, at two sizes.

#include "scene/3d/physics_nodes_3d_test_util.h"

#include "modules/bullet/bullet_physics_server.h"
#include "modules/bullet/collision_object_bullet.h"
#include "modules/bullet/rigid_body_bullet.h"
#include "scene/3d/collision_polygon.h"
#include "scene/3d/collision_shape.h"
#include "scene/3d/physics_body.h"
#include "scene/resources/box_shape.h"
#include "support/outline_test_util.h"

#include <BulletCollision/CollisionShapes/btCompoundShape.h>

#include <functional>

using namespace tandu_test;

namespace collision_object_bullet_test {

class BulletShapeListTest : public PhysicsTree3DTest {
protected:
	PhysicsServer *make_physics_server() override { return memnew(BulletPhysicsServer); }
};

TEST_F(BulletShapeListTest, ABodyFilledOneShapeAtATimePlacesEachChildAFewTimes) {
	const uint64_t PLACED_PER_SHAPE = 8;
	Ref<BoxShape> box = memnew(BoxShape);
	const struct {
		const char *name;
		std::function<void(StaticBody *, int)> fill;
	} cases[] = {
		{ "a CollisionPolygon", [](StaticBody *p_body, int p_size) {
			 CollisionPolygon *polygon = memnew(CollisionPolygon);
			 // A dent at every second of 2 * p_size points: about p_size pieces.
			 polygon->set_polygon(round_outline(2 * p_size, 10, 9));
			 p_body->add_child(polygon);
		 } },
		{ "CollisionShape children", [&](StaticBody *p_body, int p_size) {
			 for (int i = 0; i < p_size; i++) {
				 CollisionShape *shape = memnew(CollisionShape);
				 shape->set_shape(box);
				 shape->set_translation(Vector3(i % 60, 0, i / 60));
				 p_body->add_child(shape);
			 }
		 } },
	};
	for (const auto &c : cases) {
		for (int size : { 60, 600 }) {
			SCOPED_TRACE(std::string(c.name) + " of " + std::to_string(size));
			// Filled before it enters the tree, as a scene is loaded.
			StaticBody *body = memnew(StaticBody);
			const uint64_t before = RigidCollisionObjectBullet::compound_children_placed;
			c.fill(body, size);
			root()->add_child(body);
			step();
			const int shapes = physics->body_get_shape_count(body->get_rid());
			EXPECT_GE(shapes, size / 2);
			// A few whole rebuilds (entering the space among them), and one
			// child for each shape added: linear, where a rebuild per added
			// shape placed about half the square of them.
			EXPECT_LE(RigidCollisionObjectBullet::compound_children_placed - before, uint64_t(shapes) * PLACED_PER_SHAPE);
			// What the appends made is what a whole rebuild makes.
			RigidBodyBullet *rigid = static_cast<BulletPhysicsServer *>(physics)->get_rigid_body(body->get_rid());
			ASSERT_NE(rigid, nullptr);
			ASSERT_TRUE(rigid->get_main_shape()->isCompound());
			btVector3 appended_min, appended_max, rebuilt_min, rebuilt_max;
			rigid->get_main_shape()->getAabb(btTransform::getIdentity(), appended_min, appended_max);
			rigid->reload_shapes();
			rigid->get_main_shape()->getAabb(btTransform::getIdentity(), rebuilt_min, rebuilt_max);
			EXPECT_EQ(static_cast<btCompoundShape *>(rigid->get_main_shape())->getNumChildShapes(), shapes);
			EXPECT_TRUE(appended_min == rebuilt_min && appended_max == rebuilt_max);
			root()->remove_child(body);
			memdelete(body);
		}
	}
}

} // namespace collision_object_bullet_test
