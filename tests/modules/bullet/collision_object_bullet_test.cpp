// The work a Bullet body's shape list costs as a scene fills, empties or
// disables it one shape at a time: counted as the children placed in its
// compound, the children's bounds taken and the scene's owner entries
// walked, at two sizes.

#include "scene/3d/physics_nodes_3d_test_util.h"

#include "modules/bullet/bullet_physics_server.h"
#include "modules/bullet/collision_object_bullet.h"
#include "modules/bullet/rigid_body_bullet.h"
#include "modules/bullet/tandu_compound_shape.h"
#include "scene/3d/area.h"
#include "scene/3d/collision_polygon.h"
#include "scene/3d/collision_shape.h"
#include "scene/3d/kinematic_body.h"
#include "scene/3d/kinematic_body.h"
#include "scene/3d/physics_body.h"
#include "scene/main/collision_shape_owners.h"
#include "scene/resources/box_shape.h"
#include "support/outline_test_util.h"

#include <BulletCollision/CollisionShapes/btCompoundShape.h>

#include <functional>
#include <vector>

using namespace tandu_test;

namespace collision_object_bullet_test {

class BulletShapeListTest : public PhysicsTree3DTest {
protected:
	PhysicsServer *make_physics_server() override { return memnew(BulletPhysicsServer); }

	RigidCollisionObjectBullet *bullet_object(RID p_rid) {
		return static_cast<BulletPhysicsServer *>(physics)->get_rigid_collisin_object(p_rid);
	}

	// The object's compound is what a whole rebuild makes of its entries:
	// the same number of children and the same bounds.
	void expect_compound_as_rebuilt(RigidCollisionObjectBullet *p_object) {
		ASSERT_NE(p_object, nullptr);
		ASSERT_TRUE(p_object->get_main_shape()->isCompound());
		btVector3 kept_min, kept_max, rebuilt_min, rebuilt_max;
		p_object->get_main_shape()->getAabb(btTransform::getIdentity(), kept_min, kept_max);
		p_object->reload_shapes();
		p_object->get_main_shape()->getAabb(btTransform::getIdentity(), rebuilt_min, rebuilt_max);
		EXPECT_EQ(static_cast<btCompoundShape *>(p_object->get_main_shape())->getNumChildShapes(), p_object->get_shape_count());
		EXPECT_TRUE(kept_min == rebuilt_min && kept_max == rebuilt_max);
	}
};

// What a change costs, read from the counters before and after.
struct ShapeListWork {
	uint64_t placed = RigidCollisionObjectBullet::compound_children_placed;
	uint64_t bounds = TanduCompoundShape::child_bounds_taken;
	uint64_t walked = CollisionShapeOwnersWork::gap_entries_visited;
	uint64_t copied = RigidBodyBullet::kinematic_shapes_copied;

	// Linear: at most p_per_shape of each for each of p_shapes shapes, where
	// a rebuild or a walk per shape cost about half the square of them.
	void expect_at_most(uint64_t p_shapes, uint64_t p_per_shape) const {
		EXPECT_LE(RigidCollisionObjectBullet::compound_children_placed - placed, p_shapes * p_per_shape);
		EXPECT_LE(TanduCompoundShape::child_bounds_taken - bounds, p_shapes * p_per_shape);
		EXPECT_LE(CollisionShapeOwnersWork::gap_entries_visited - walked, p_shapes * p_per_shape);
		EXPECT_LE(RigidBodyBullet::kinematic_shapes_copied - copied, p_shapes * p_per_shape);
	}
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
			expect_compound_as_rebuilt(bullet_object(body->get_rid()));
			root()->remove_child(body);
			memdelete(body);
		}
	}
}

// A body or an Area with p_size CollisionShape children in the tree, each a
// box at its own place.
template <class T>
static T *add_filled(Node *p_root, const Ref<BoxShape> &p_box, int p_size) {
	T *object = memnew(T);
	for (int i = 0; i < p_size; i++) {
		CollisionShape *shape = memnew(CollisionShape);
		shape->set_shape(p_box);
		shape->set_translation(Vector3(i % 60, i % 7, i / 60));
		object->add_child(shape);
	}
	p_root->add_child(object);
	return object;
}

// A server body or area of p_size boxes, each at its own place.
static RID server_object(PhysicsServer *p_physics, bool p_area, const Ref<BoxShape> &p_box, int p_size) {
	const RID object = p_area ? p_physics->area_create() : p_physics->body_create(PhysicsServer::BODY_MODE_STATIC);
	for (int i = 0; i < p_size; i++) {
		const Transform place(Basis(), Vector3(i % 60, i % 7, i / 60));
		if (p_area) {
			p_physics->area_add_shape(object, p_box->get_rid(), place);
		} else {
			p_physics->body_add_shape(object, p_box->get_rid(), place);
		}
	}
	return object;
}

// Takes out and frees the last p_count children, as freeing the object does.
static void free_last_children(Node *p_object, int p_count) {
	for (int i = 0; i < p_count; i++) {
		Node *child = p_object->get_child(p_object->get_child_count() - 1);
		p_object->remove_child(child);
		memdelete(child);
	}
}

TEST_F(BulletShapeListTest, ABodyOrAreaEmptiedOfItsShapesTakesAFewStepsForEachShape) {
	const uint64_t WORK_PER_SHAPE = 4;
	const int GONE = -1;
	Ref<BoxShape> box = memnew(BoxShape);
	// Each row makes an Area or a StaticBody of p_size boxes, as a node with
	// CollisionShape children in the tree or as a bare server object, empties
	// it and says how many shapes it keeps (GONE once freed).
	const struct {
		const char *name;
		bool area;
		bool as_nodes;
		std::function<int(Node *, RID, int)> empty;
	} cases[] = {
		{ "a StaticBody freed with its CollisionShape children", false, true, [&](Node *p_node, RID, int) {
			 root()->remove_child(p_node);
			 memdelete(p_node);
			 return GONE;
		 } },
		{ "an Area freed with its CollisionShape children", true, true, [&](Node *p_node, RID, int) {
			 root()->remove_child(p_node);
			 memdelete(p_node);
			 return GONE;
		 } },
		{ "half the CollisionShape children of a StaticBody freed", false, true, [&](Node *p_node, RID, int p_size) {
			 free_last_children(p_node, p_size / 2);
			 return p_size - p_size / 2;
		 } },
		{ "body_clear_shapes", false, false, [&](Node *, RID p_rid, int) {
			 physics->body_clear_shapes(p_rid);
			 return 0;
		 } },
		{ "area_clear_shapes", true, false, [&](Node *, RID p_rid, int) {
			 physics->area_clear_shapes(p_rid);
			 return 0;
		 } },
		{ "the server freeing a body", false, false, [&](Node *, RID p_rid, int) {
			 physics->free(p_rid);
			 return GONE;
		 } },
		{ "the server freeing an area", true, false, [&](Node *, RID p_rid, int) {
			 physics->free(p_rid);
			 return GONE;
		 } },
	};
	for (const auto &c : cases) {
		for (int size : { 60, 600 }) {
			SCOPED_TRACE(std::string(c.name) + " of " + std::to_string(size));
			CollisionObject *node = nullptr;
			RID rid;
			if (c.as_nodes) {
				node = c.area ? (CollisionObject *)add_filled<Area>(root(), box, size) : (CollisionObject *)add_filled<StaticBody>(root(), box, size);
				step();
				rid = node->get_rid();
			} else {
				rid = server_object(physics, c.area, box, size);
			}
			const ShapeListWork work;
			const int kept = c.empty(node, rid, size);
			work.expect_at_most(size, WORK_PER_SHAPE);
			if (kept == GONE) {
				continue;
			}
			EXPECT_EQ(c.area ? physics->area_get_shape_count(rid) : physics->body_get_shape_count(rid), kept);
			// What is left is what a whole rebuild makes: emptied, an empty
			// compound.
			expect_compound_as_rebuilt(bullet_object(rid));
			if (node) {
				root()->remove_child(node);
				memdelete(node);
			} else {
				physics->free(rid);
			}
		}
	}
}

TEST_F(BulletShapeListTest, APolygonDisabledOrEnabledSetsEachPieceInItsPlace) {
	const uint64_t WORK_PER_SHAPE = 8;
	// Each row gives the polygon's flag as it enters, then the flags set on
	// it in the tree, one after the other.
	const struct {
		const char *name;
		bool entering_disabled;
		std::vector<bool> then;
	} cases[] = {
		{ "loaded disabled", true, {} },
		{ "disabled in the tree", false, { true } },
		{ "disabled and enabled again", false, { true, false } },
		{ "loaded disabled and enabled", true, { false } },
	};
	for (const auto &c : cases) {
		for (int size : { 60, 600 }) {
			SCOPED_TRACE(std::string(c.name) + " of " + std::to_string(size));
			const ShapeListWork work;
			StaticBody *body = memnew(StaticBody);
			CollisionPolygon *polygon = memnew(CollisionPolygon);
			// A dent at every second of 2 * size points: about size pieces.
			polygon->set_polygon(round_outline(2 * size, 10, 9));
			polygon->set_disabled(c.entering_disabled);
			body->add_child(polygon);
			root()->add_child(body);
			step();
			bool disabled = c.entering_disabled;
			for (bool flag : c.then) {
				polygon->set_disabled(flag);
				disabled = flag;
			}
			step();
			const int pieces = physics->body_get_shape_count(body->get_rid());
			EXPECT_GE(pieces, size / 2);
			// A few whole rebuilds (entering the space among them), then one
			// child set in its place for each piece and flag, where a rebuild
			// per piece placed about the square of them.
			work.expect_at_most(pieces, WORK_PER_SHAPE);
			RigidCollisionObjectBullet *object = bullet_object(body->get_rid());
			ASSERT_NE(object, nullptr);
			ASSERT_TRUE(object->get_main_shape()->isCompound());
			const btCompoundShape *compound = static_cast<btCompoundShape *>(object->get_main_shape());
			for (int i = 0; i < pieces; i++) {
				EXPECT_EQ(object->is_shape_disabled(i), disabled);
				EXPECT_EQ(compound->getChildShape(i)->getShapeType() == EMPTY_SHAPE_PROXYTYPE, disabled);
			}
			// What the pieces set in place made is what a whole rebuild makes.
			expect_compound_as_rebuilt(object);
			root()->remove_child(body);
			memdelete(body);
		}
	}
}

// A kinematic body's motion tests use copies of its shapes: made once for
// the tests after the shapes changed, not for every shape loaded or freed.
TEST_F(BulletShapeListTest, AKinematicBodyCopiesItsShapesOnceForItsMotionTests) {
	Ref<BoxShape> box = memnew(BoxShape);
	Ref<BoxShape> slab = memnew(BoxShape);
	slab->set_extents(Vector3(1, 20, 20));
	StaticBody *wall = memnew(StaticBody);
	CollisionShape *wall_shape = memnew(CollisionShape);
	wall_shape->set_shape(slab);
	wall_shape->set_translation(Vector3(70, 0, 0));
	wall->add_child(wall_shape);
	root()->add_child(wall);
	for (int size : { 60, 600 }) {
		SCOPED_TRACE(size);
		const ShapeListWork loading;
		KinematicBody *body = add_filled<KinematicBody>(root(), box, size);
		step();
		loading.expect_at_most(size, 8);
		EXPECT_EQ(RigidBodyBullet::kinematic_shapes_copied, loading.copied);

		// The boxes reach x = 60: 12 more meet the wall from 69 on.
		const uint64_t before = RigidBodyBullet::kinematic_shapes_copied;
		EXPECT_TRUE(body->test_move(body->get_global_transform(), Vector3(12, 0, 0)));
		EXPECT_TRUE(body->test_move(body->get_global_transform(), Vector3(12, 0, 0)));
		EXPECT_EQ(RigidBodyBullet::kinematic_shapes_copied - before, uint64_t(size));

		// Freed down to the box at the origin, which 12 do not take there.
		const ShapeListWork freeing;
		free_last_children(body, size - 1);
		freeing.expect_at_most(size, 4);
		EXPECT_FALSE(body->test_move(body->get_global_transform(), Vector3(12, 0, 0)));
		EXPECT_EQ(RigidBodyBullet::kinematic_shapes_copied - before, uint64_t(size + 1));
		root()->remove_child(body);
		memdelete(body);
	}
}

// Every shape of a body changed one after the other, as a scene or a script
// does, costs a few steps for each: each change is made to the compound in
// place, and what it holds in the end is what a whole rebuild makes.
TEST_F(BulletShapeListTest, EveryShapeChangedOneAtATimeCostsAFewStepsForEach) {
	const uint64_t WORK_PER_SHAPE = 8;
	Ref<BoxShape> box = memnew(BoxShape);
	Ref<BoxShape> other = memnew(BoxShape);
	other->set_extents(Vector3(0.5, 2, 0.5));
	enum PolygonPlace {
		NO_POLYGON,
		POLYGON_FIRST,
		POLYGON_LAST,
	};
	const struct {
		const char *name;
		PolygonPlace polygon_place;
		std::function<void(StaticBody *, CollisionPolygon *, const std::vector<CollisionShape *> &)> change;
	} cases[] = {
		{ "every CollisionShape placed anew", NO_POLYGON, [](StaticBody *, CollisionPolygon *, const std::vector<CollisionShape *> &p_boxes) {
			 for (CollisionShape *b : p_boxes) {
				 b->set_translation(b->get_translation() + Vector3(0, 0.5, 0));
			 }
		 } },
		{ "every server shape given another box", NO_POLYGON, [&](StaticBody *p_body, CollisionPolygon *, const std::vector<CollisionShape *> &p_boxes) {
			 for (int i = 0; i < int(p_boxes.size()); i++) {
				 physics->body_set_shape(p_body->get_rid(), i, other->get_rid());
			 }
		 } },
		{ "a CollisionPolygon after the boxes freed", POLYGON_LAST, [](StaticBody *p_body, CollisionPolygon *p_polygon, const std::vector<CollisionShape *> &) {
			 p_body->remove_child(p_polygon);
			 memdelete(p_polygon);
		 } },
		{ "a CollisionPolygon before the boxes freed", POLYGON_FIRST, [](StaticBody *p_body, CollisionPolygon *p_polygon, const std::vector<CollisionShape *> &) {
			 p_body->remove_child(p_polygon);
			 memdelete(p_polygon);
		 } },
	};
	for (const auto &c : cases) {
		for (int size : { 60, 600 }) {
			SCOPED_TRACE(std::string(c.name) + " of " + std::to_string(size));
			StaticBody *body = memnew(StaticBody);
			CollisionPolygon *polygon = nullptr;
			if (c.polygon_place != NO_POLYGON) {
				polygon = memnew(CollisionPolygon);
				// A dent at every second of 2 * size points: about size pieces.
				polygon->set_polygon(round_outline(2 * size, 10, 9));
			}
			if (c.polygon_place == POLYGON_FIRST) {
				body->add_child(polygon);
			}
			std::vector<CollisionShape *> boxes;
			for (int i = 0; i < size; i++) {
				CollisionShape *shape = memnew(CollisionShape);
				shape->set_shape(box);
				shape->set_translation(Vector3(i % 60, i % 7, i / 60));
				body->add_child(shape);
				boxes.push_back(shape);
			}
			if (c.polygon_place == POLYGON_LAST) {
				body->add_child(polygon);
			}
			root()->add_child(body);
			step();
			const int shapes = physics->body_get_shape_count(body->get_rid());
			const ShapeListWork work;
			c.change(body, polygon, boxes);
			step();
			work.expect_at_most(shapes, WORK_PER_SHAPE);
			EXPECT_EQ(physics->body_get_shape_count(body->get_rid()), size);
			expect_compound_as_rebuilt(bullet_object(body->get_rid()));
			root()->remove_child(body);
			memdelete(body);
		}
	}
}

} // namespace collision_object_bullet_test

