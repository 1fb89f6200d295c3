// Collision objects and their shape owners, the shape and polygon nodes that
// make owners, and the server object they keep in step with the tree.

#include "scene/2d/physics_nodes_2d_test_util.h"

#include "core/math/geometry.h"
#include "scene/2d/area_2d.h"
#include "scene/2d/collision_polygon_2d.h"
#include "scene/2d/kinematic_body_2d.h"
#include "scene/2d/physics_body_2d.h"
#include "scene/resources/concave_polygon_shape_2d.h"
#include "scene/resources/convex_polygon_shape_2d.h"
#include "scene/resources/world_2d.h"
#include "support/outline_test_util.h"
#include "support/pool_records_scope.h"

using namespace tandu_test;

namespace collision_object_2d_test {

// The tests set three numberings against each other: the owner ids, a shape's place within its
// owner, and the flat index that runs through all of a body's shapes and must equal the server's
// order. Reading the server back shows a slip that the node alone would hide.
class CollisionObject2DTest : public PhysicsTreeTest {
protected:
	// Makes a new resource on each call, so two circles never share a server RID and a list of
	// RIDs can tell them apart.
	Ref<CircleShape2D> circle() {
		Ref<CircleShape2D> c = memnew(CircleShape2D);
		return c;
	}
	// The server's shapes of a body, by their server RIDs, in server order.
	std::vector<RID> server_shapes(CollisionObject2D *p_object) {
		std::vector<RID> shapes;
		for (int i = 0; i < physics->body_get_shape_count(p_object->get_rid()); i++) {
			shapes.push_back(physics->body_get_shape(p_object->get_rid(), i));
		}
		return shapes;
	}
};

// All rows work on one body, so a row starts from what the row before left and the order of the
// table matters. With ids 1 and 2 left, the next is 2 + 1 = 3, although 0 is free; once the body
// has no owners, the count starts at 0 again.
TEST_F(CollisionObject2DTest, OwnerIdsAreTheTopPlusOne) {
	StaticBody2D *body = memnew(StaticBody2D);
	// Each row: an operation ("+" creates, "-N" removes N) and the ids after it.
	struct Row {
		const char *op;
		std::vector<int> ids;
	};
	const Row rows[] = {
		{ "+", { 0 } },
		{ "+", { 0, 1 } },
		{ "+", { 0, 1, 2 } },
		{ "-2", { 0, 1 } },
		{ "+", { 0, 1, 2 } }, // the freed top id comes back
		{ "-0", { 1, 2 } },
		{ "+", { 1, 2, 3 } }, // an id below the top does not
		{ "-1", { 2, 3 } },
		{ "-2", { 3 } },
		{ "-3", {} },
		{ "+", { 0 } },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.op);
		if (r.op[0] == '+') {
			body->create_shape_owner(body);
		} else {
			// Skips the minus sign, so "-2" removes id 2 and not id -2.
			body->remove_shape_owner(atoi(r.op + 1));
		}
		// Goes through the bound method that scripts use, which returns an Array; the comparison
		// below also fixes the ascending order of the ids.
		Array owners = body->call("get_shape_owners");
		std::vector<int> ids;
		for (int i = 0; i < owners.size(); i++) {
			ids.push_back(owners[i]);
		}
		EXPECT_EQ(ids, r.ids);
	}
	// Only owner 0 is left by now, so 7 names nothing: the call reports it and returns.
	EXPECT_REPORT(body->remove_shape_owner(7), "Condition ' !shapes.has(owner) ' is true.");
	// The body never entered the tree, so no parent frees it.
	memdelete(body);
}

TEST_F(CollisionObject2DTest, RemovingAShapeRenumbersTheRest) {
	StaticBody2D *body = memnew(StaticBody2D);
	const uint32_t a = body->create_shape_owner(nullptr);
	const uint32_t b = body->create_shape_owner(nullptr);
	Ref<CircleShape2D> s0 = circle(), s1 = circle(), s2 = circle();
	body->shape_owner_add_shape(a, s0);
	body->shape_owner_add_shape(a, s1);
	body->shape_owner_add_shape(b, s2);
	// The flat indexes run on across owners: s0 is 0 and s1 is 1 under a, s2 is 2 under b.
	EXPECT_EQ(server_shapes(body), std::vector<RID>({ s0->get_rid(), s1->get_rid(), s2->get_rid() }));
	EXPECT_EQ(body->shape_find_owner(2), b);

	// Flat index 0 goes away, so s1 drops from 1 to 0 and s2 from 2 to 1. The shift must reach b
	// as well, although the call names only a; otherwise b would go on pointing at an index the
	// server no longer has.
	body->shape_owner_remove_shape(a, 0);
	EXPECT_EQ(server_shapes(body), std::vector<RID>({ s1->get_rid(), s2->get_rid() }));
	// The second argument counts within the owner, the result counts over the whole body. For b,
	// local shape 0 is now flat index 1.
	EXPECT_EQ(body->shape_owner_get_shape_index(a, 0), 0);
	EXPECT_EQ(body->shape_owner_get_shape_index(b, 0), 1);
	EXPECT_EQ(body->shape_find_owner(1), b);
	EXPECT_EQ(body->shape_owner_get_shape(a, 0), Ref<Shape2D>(s1));

	// Lookups out of range, and owners that do not exist.
	EXPECT_REPORT(EXPECT_EQ(body->shape_find_owner(2), 0u), "Index p_shape_index=2 out of size (total_subshapes=2)");
	// The lookup's failure value is -1, since 0 is a real index. The owner search above falls back
	// to 0 instead, which is also a valid id, so there only the report tells the two apart.
	EXPECT_REPORT(EXPECT_EQ(body->shape_owner_get_shape_index(a, 1), -1), "Index p_shape=1 out of size (shapes[p_owner].shapes.size()=1)");
	EXPECT_REPORT(body->shape_owner_remove_shape(a, 5), "Index p_shape=5 out of size (shapes[p_owner].shapes.size()=1)");
	EXPECT_REPORT(EXPECT_EQ(body->shape_owner_get_shape_count(9), 0), "Condition ' !shapes.has(p_owner) ' is true. returned: 0");
	EXPECT_REPORT(EXPECT_FALSE(body->is_shape_owner_disabled(9)), "Condition ' !shapes.has(p_owner) ' is true. returned: false");
	EXPECT_REPORT(EXPECT_EQ(body->shape_owner_get_owner(9), nullptr), "Condition ' !shapes.has(p_owner) ' is true. returned: __null");
	// A null shape is turned away before the server hears of it, which the unchanged count of two
	// confirms.
	EXPECT_REPORT(body->shape_owner_add_shape(a, Ref<Shape2D>()), "Condition ' p_shape.is_null() ' is true.");
	EXPECT_EQ(server_shapes(body).size(), 2u);

	// Removing an owner takes its remaining shapes along. s1 leaves the server and s2 moves from 1
	// to 0 under an owner that was not touched.
	body->remove_shape_owner(a);
	EXPECT_EQ(server_shapes(body), std::vector<RID>({ s2->get_rid() }));
	EXPECT_EQ(body->shape_owner_get_shape_index(b, 0), 0);
	memdelete(body);
}

// The setters write to the shapes present at the time of the call; adding a shape does not replay
// the owner's stored settings.
TEST_F(CollisionObject2DTest, OwnerSettingsReachOnlyShapesThatWereThere) {
	StaticBody2D *body = memnew(StaticBody2D);
	const uint32_t id = body->create_shape_owner(nullptr);
	body->shape_owner_add_shape(id, circle());
	body->shape_owner_set_disabled(id, true);
	body->shape_owner_set_one_way_collision(id, true);
	// Added after: enabled and two-way in the server until the next setter.
	body->shape_owner_add_shape(id, circle());
	EXPECT_TRUE(body->is_shape_owner_disabled(id));
	EXPECT_TRUE(physics->get_body(body->get_rid())->is_shape_disabled(0));
	EXPECT_FALSE(physics->get_body(body->get_rid())->is_shape_disabled(1));
	// The value is the one already stored, yet the call must still go through all the owner's
	// shapes. An early return on an unchanged value would leave shape 1 enabled for good.
	body->shape_owner_set_disabled(id, true);
	EXPECT_TRUE(physics->get_body(body->get_rid())->is_shape_disabled(1));

	Transform2D xform(0.5, Vector2(3, 4));
	body->shape_owner_set_transform(id, xform);
	// Read from the second shape, since the transform has to reach more than the first one.
	EXPECT_EQ(physics->body_get_shape_transform(body->get_rid(), 1), xform);
	EXPECT_EQ(body->shape_owner_get_transform(id), xform);

	// Areas take no one-way settings, silently.
	Area2D *area = memnew(Area2D);
	const uint32_t aid = area->create_shape_owner(nullptr);
	EXPECT_NO_REPORT(area->shape_owner_set_one_way_collision(aid, true));
	// Owner 77 does not exist, and still nothing is reported: for an area the setter leaves before
	// it looks at the id.
	EXPECT_NO_REPORT(area->shape_owner_set_one_way_collision(77, true));
	EXPECT_FALSE(area->is_shape_owner_one_way_collision_enabled(aid));
	memdelete(area);
	memdelete(body);
}

TEST_F(CollisionObject2DTest, TheServerObjectFollowsTheTree) {
	Node2D *parent = add<Node2D>(root(), Vector2(10, 0));
	StaticBody2D *body = memnew(StaticBody2D);
	body->set_position(Vector2(5, 6));
	// Outside the tree the body has no space, but the server already knows its instance id, so
	// that link does not wait for the tree.
	EXPECT_EQ(physics->body_get_space(body->get_rid()), RID());
	EXPECT_EQ(physics->body_get_object_instance_id(body->get_rid()), uint32_t(body->get_instance_id()));
	parent->add_child(body);
	EXPECT_EQ(physics->body_get_space(body->get_rid()), tree->get_root()->get_world_2d()->get_space());
	// The server gets the global position, parent plus own offset: 10 + 5 = 15 and 0 + 6 = 6.
	EXPECT_EQ(Transform2D(physics->body_get_state(body->get_rid(), Physics2DServer::BODY_STATE_TRANSFORM)).get_origin(), Vector2(15, 6));

	// The global transform follows the parent's moves.
	parent->set_position(Vector2(20, 0));
	// Global transform changes are queued and delivered in a batch. Without the flush the server
	// would still hold (15, 6).
	tree->flush_transform_notifications();
	EXPECT_EQ(Transform2D(physics->body_get_state(body->get_rid(), Physics2DServer::BODY_STATE_TRANSFORM)).get_origin(), Vector2(25, 6));

	// Leaving the tree takes the body out of the space but does not free the node, so the test
	// deletes it.
	parent->remove_child(body);
	EXPECT_EQ(physics->body_get_space(body->get_rid()), RID());
	memdelete(body);
}

TEST_F(CollisionObject2DTest, PickableIsOnOnlyInTheTreeAndVisible) {
	Area2D *area = memnew(Area2D);
	area->set_pickable(false);
	root()->add_child(area);
	EXPECT_FALSE(physics->get_area(area->get_rid())->is_pickable());
	area->hide();
	// Set while hidden, the flag is kept by the node and not passed on as true; show() then brings
	// it to the server without another setter call.
	area->set_pickable(true);
	EXPECT_FALSE(physics->get_area(area->get_rid())->is_pickable());
	area->show();
	EXPECT_TRUE(physics->get_area(area->get_rid())->is_pickable());
	// Bodies start unpickable.
	StaticBody2D *body = add<StaticBody2D>(root());
	EXPECT_FALSE(body->is_pickable());
}

// A static body whose only-changes flag the test sets.
class OnlyChangesBody : public StaticBody2D {
public:
	// Makes the protected setter callable from the tests.
	void only_changes(bool p_enable) { set_only_update_transform_changes(p_enable); }
};

// With the flag on, the node compares its transform with the last one it sent and stays quiet if
// they are equal. A position planted in the server makes a send visible: (50, 50) survives a
// skipped one and is overwritten by a real one.
TEST_F(CollisionObject2DTest, OnlyChangesFlagSkipsUnchangedTransforms) {
	OnlyChangesBody *body = add<OnlyChangesBody>(root(), Vector2(1, 1));
	auto server_origin = [&]() { return Transform2D(physics->body_get_state(body->get_rid(), Physics2DServer::BODY_STATE_TRANSFORM)).get_origin(); };
	// Moved in the server behind the node's back.
	physics->body_set_state(body->get_rid(), Physics2DServer::BODY_STATE_TRANSFORM, Transform2D(0, Vector2(50, 50)));
	body->only_changes(true);
	// Sent by hand because the node has not moved; a real move would change the transform and hide
	// the comparison.
	body->notification(Node2D::NOTIFICATION_TRANSFORM_CHANGED);
	EXPECT_EQ(server_origin(), Vector2(50, 50));
	body->only_changes(false);
	body->notification(Node2D::NOTIFICATION_TRANSFORM_CHANGED);
	EXPECT_EQ(server_origin(), Vector2(1, 1));
	body->only_changes(true);
	// A true change still passes with the flag on, so the flag filters repeats only.
	body->set_position(Vector2(2, 2));
	tree->flush_transform_notifications();
	EXPECT_EQ(server_origin(), Vector2(2, 2));
}

TEST_F(CollisionObject2DTest, ShapeNodesMakeOwnersUnderCollisionObjectsOnly) {
	Node2D *plain = add<Node2D>(root());
	StaticBody2D *body = add<StaticBody2D>(root());
	CollisionShape2D *cs = add_circle(plain, 5, Vector2(2, 3));
	List<uint32_t> owners;
	body->get_shape_owners(&owners);
	EXPECT_EQ(owners.size(), 0);

	plain->remove_child(cs);
	// The same node moves from a plain parent to a body; the owner is made on entering under a
	// collision object, and the shape set earlier comes with it.
	body->add_child(cs);
	body->get_shape_owners(&owners);
	ASSERT_EQ(owners.size(), 1);
	EXPECT_EQ(body->shape_owner_get_owner(owners.front()->get()), cs);
	EXPECT_EQ(physics->body_get_shape_transform(body->get_rid(), 0).get_origin(), Vector2(2, 3));

	// Its own moves reach the owner; disabled and one-way go along.
	cs->set_position(Vector2(7, 7));
	// No flush is needed here, unlike for the body's own global transform: the owner is updated
	// within set_position().
	EXPECT_EQ(physics->body_get_shape_transform(body->get_rid(), 0).get_origin(), Vector2(7, 7));
	cs->set_disabled(true);
	EXPECT_TRUE(physics->get_body(body->get_rid())->is_shape_disabled(0));
	// A new shape starts enabled until the next setter.
	cs->set_shape(cs->get_shape());
	EXPECT_FALSE(physics->get_body(body->get_rid())->is_shape_disabled(0));
	EXPECT_TRUE(cs->is_disabled());

	// A null shape keeps the owner, without a shape.
	cs->set_shape(Ref<Shape2D>());
	EXPECT_EQ(physics->body_get_shape_count(body->get_rid()), 0);
	// Emptied first, so that ids from the earlier call cannot be counted again.
	owners.clear();
	body->get_shape_owners(&owners);
	EXPECT_EQ(owners.size(), 1);

	body->remove_child(cs);
	owners.clear();
	body->get_shape_owners(&owners);
	EXPECT_EQ(owners.size(), 0);
	// Out of the tree again, the shape node belongs to the test.
	memdelete(cs);
}

TEST_F(CollisionObject2DTest, ASolidOutlinePastTheDecompositionsLimitIsRefusedWithTheNodesName) {
	StaticBody2D *body = add<StaticBody2D>(root());
	CollisionPolygon2D *poly = add<CollisionPolygon2D>(body);
	poly->set_name("Ground");
	const int limit = Geometry::MAX_DECOMPOSE_POINTS;
	poly->set_polygon(tandu_test::round_outline(64, 100, 90));
	// The body's only owner is the polygon's, hence id 0. More than one piece shows that this
	// outline really goes through the decomposition.
	EXPECT_GT(body->shape_owner_get_shape_count(0), 1);
	EXPECT_REPORT(poly->set_polygon(tandu_test::round_outline(limit + 2, 100, 90)), "CollisionPolygon2D \"Ground\" has " + std::to_string(limit + 2) + " points, more than the " + std::to_string(limit) + " a solid outline may have: it collides with nothing.");
	// The pieces of the 64-point outline are gone too: the old shapes are cleared before the new
	// outline is refused.
	EXPECT_EQ(body->shape_owner_get_shape_count(0), 0);
	// The points are kept despite the refusal, which is what lets the change of mode below rebuild
	// from them.
	EXPECT_EQ(poly->get_polygon().size(), limit + 2);
	// Its outline as segments needs no decomposition.
	EXPECT_NO_REPORT(poly->set_build_mode(CollisionPolygon2D::BUILD_SEGMENTS));
	EXPECT_EQ(body->shape_owner_get_shape_count(0), 1);
}

// Segments that cannot be had leave the outline without shapes, told once
// naming the node, instead of being written through nothing.
TEST_F(CollisionObject2DTest, ASegmentOutlineWithoutMemoryCollidesWithNothing) {
	StaticBody2D *body = add<StaticBody2D>(root());
	CollisionPolygon2D *poly = add<CollisionPolygon2D>(body);
	poly->set_name("Ground");
	poly->set_build_mode(CollisionPolygon2D::BUILD_SEGMENTS);
	poly->set_polygon(tandu_test::round_outline(8, 100, 90));
	EXPECT_EQ(body->shape_owner_get_shape_count(0), 1);
	{
		// While this lives, pool vectors get no new record, so the array for the segments cannot
		// be made. The outline itself is still stored.
		tandu_test::PoolRecordsScope no_records;
		tandu_test::ReportCapture capture;
		poly->set_polygon(tandu_test::round_outline(12, 100, 90));
		ASSERT_FALSE(capture.messages().empty());
		// Lower layers may report first; the node's own line is the last one.
		EXPECT_EQ(capture.messages().back(), "CollisionPolygon2D \"" + utf8(String(poly->get_path())) + "\": there is no memory for the shapes of its outline; it collides with nothing.");
	}
	// The segments of the eight-point outline must not stay behind as a stale collision shape.
	EXPECT_EQ(body->shape_owner_get_shape_count(0), 0);
}

TEST_F(CollisionObject2DTest, PolygonBuildModes) {
	StaticBody2D *body = add<StaticBody2D>(root());
	CollisionPolygon2D *poly = add<CollisionPolygon2D>(body);
	const uint32_t owner = 0;

	struct Case {
		const char *name;
		std::vector<Vector2> points;
		CollisionPolygon2D::BuildMode mode;
		int shapes;
		std::vector<Vector2> segments; // The concave shape's, in segment mode.
	};
	// E lies inside the square, so A, B, C, E, D has a dent at E and needs two convex pieces. As
	// segments, each point is joined to the next and the last to the first: one point gives A to
	// A, two give the same line in both directions.
	const Vector2 A(0, 0), B(10, 0), C(10, 10), D(0, 10), E(5, 5);
	const Case cases[] = {
		{ "convex solid", { A, B, C, D }, CollisionPolygon2D::BUILD_SOLIDS, 1, {} },
		{ "concave solid", { A, B, C, E, D }, CollisionPolygon2D::BUILD_SOLIDS, 2, {} },
		{ "triangle segments", { A, B, C }, CollisionPolygon2D::BUILD_SEGMENTS, 1, { A, B, B, C, C, A } },
		{ "one point segments", { A }, CollisionPolygon2D::BUILD_SEGMENTS, 1, { A, A } },
		{ "two point segments", { A, B }, CollisionPolygon2D::BUILD_SEGMENTS, 1, { A, B, B, A } },
		{ "empty", {}, CollisionPolygon2D::BUILD_SOLIDS, 0, {} },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		// Emptied before the mode changes; otherwise the change would rebuild the previous case's
		// points in the new mode.
		poly->set_polygon(Vector<Vector2>());
		poly->set_build_mode(c.mode);
		Vector<Vector2> points;
		for (const Vector2 &p : c.points) {
			points.push_back(p);
		}
		poly->set_polygon(points);
		// An assertion, because the code below reads shape 0 and must not go on without it.
		ASSERT_EQ(body->shape_owner_get_shape_count(owner), c.shapes);
		if (c.mode == CollisionPolygon2D::BUILD_SEGMENTS) {
			// Assigning to a Ref of another class casts, and leaves it null if the shape is of a
			// different kind; the next check relies on that.
			Ref<ConcavePolygonShape2D> concave = body->shape_owner_get_shape(owner, 0);
			ASSERT_TRUE(concave.is_valid());
			PoolVector<Vector2> segs = concave->get_segments();
			std::vector<Vector2> got;
			for (int i = 0; i < segs.size(); i++) {
				got.push_back(segs[i]);
			}
			EXPECT_EQ(got, c.segments);
		} else if (c.shapes) {
			EXPECT_TRUE(Ref<ConvexPolygonShape2D>(body->shape_owner_get_shape(owner, 0)).is_valid());
		}
	}
	EXPECT_REPORT(poly->set_build_mode(CollisionPolygon2D::BuildMode(2)), "Index (int)p_mode=2 out of size (COLLISION_POLYGON_BUILD_MODES=2)");
	// The last row left the mode at solids, and the refused value must not have replaced it.
	EXPECT_EQ(poly->get_build_mode(), CollisionPolygon2D::BUILD_SOLIDS);

	// Rebuilt shapes start enabled while the node says disabled.
	Vector<Vector2> square;
	square.push_back(A);
	square.push_back(B);
	square.push_back(C);
	square.push_back(D);
	poly->set_disabled(true);
	poly->set_polygon(square);
	EXPECT_FALSE(physics->get_body(body->get_rid())->is_shape_disabled(0));
	EXPECT_TRUE(poly->is_disabled());
	// The square from 0 to 10 grown by 3 on each side: it starts at -3 and is 10 + 6 = 16 wide.
	EXPECT_EQ(poly->_edit_get_rect(), Rect2(-3, -3, 16, 16));
	EXPECT_TRUE(poly->_edit_is_selected_on_click(Vector2(5, 5), 0));

	Vector<Vector2> at_origin;
	at_origin.push_back(Vector2());
	at_origin.push_back(Vector2());
	// Two points, even at one place, come back as one piece of themselves.
	EXPECT_NO_REPORT(poly->set_polygon(at_origin));
	EXPECT_EQ(body->shape_owner_get_shape_count(owner), 1);
	// An outline without extent gets a fixed box of 20 by 20 about the origin; growing it by 3
	// would have given only 6 by 6.
	EXPECT_EQ(poly->_edit_get_rect(), Rect2(-10, -10, 20, 20));
	// The click test uses the outline's area, not the box, so even the centre of the box misses.
	EXPECT_FALSE(poly->_edit_is_selected_on_click(Vector2(), 0));
}

} // namespace collision_object_2d_test
