// The 3D collision object's shape owners and flat shape indices, what it
// tells the server on entering and leaving a world, and the collision shape
// and polygon nodes that feed it, against a server that writes down what it
// is told.

#include "scene/2d/canvas_test_util.h"

#include "core/math/geometry.h"
#include "scene/3d/area.h"
#include "scene/3d/collision_polygon.h"
#include "scene/3d/collision_shape.h"
#include "scene/3d/mesh_instance.h"
#include "scene/3d/physics_body.h"
#include "scene/resources/box_shape.h"
#include "scene/resources/convex_polygon_shape.h"
#include "scene/resources/primitive_meshes.h"
#include "support/recording_physics_server.h"
#include "support/outline_test_util.h"
#include "support/test_os.h"

#include <string>
#include <vector>

using namespace tandu_test;

namespace collision_object_3d_test {

// Writes the shape, space, transform and pickable calls of bodies and areas
// as text lines.
class ShapeCallServer : public LoggingPhysicsServer {
	// Stands in for a real physics server: each override appends one short text line in the order
	// the calls arrive, so a test can compare whole sequences. The overrides that log do not call
	// the base class, so nothing here keeps shapes or moves bodies.
	TDCLASS(ShapeCallServer, LoggingPhysicsServer);

public:
	std::vector<std::string> log;
	// The space handed out last. body_set_space compares against it to write "world" or "none", so
	// a second space_create would make the first space read as "none".
	RID space_rid;

	void init() override {}
	void step(float p_step) override {}
	void sync() override {}
	void flush_queries() override {}
	void finish() override {}
	int get_process_info(ProcessInfo p_info) override { return 0; }

	RID space_create() override {
		space_rid = LoggingPhysicsServer::space_create();
		return space_rid;
	}
	// Writes the x of the origin, cut to a whole number, and neither the body nor the shape. Tests
	// therefore place things at whole x values and watch one body at a time: an origin of (2, 0,
	// 0) gives "add:2".
	void body_add_shape(RID p_body, RID p_shape, const Transform &p_transform) override {
		log.push_back("add:" + std::to_string(int(p_transform.origin.x)));
	}
	void body_remove_shape(RID p_body, int p_shape_idx) override { log.push_back("remove:" + std::to_string(p_shape_idx)); }
	void body_set_shape_disabled(RID p_body, int p_shape_idx, bool p_disabled) override {
		log.push_back("disabled:" + std::to_string(p_shape_idx) + ":" + (p_disabled ? "on" : "off"));
	}
	void body_set_shape_transform(RID p_body, int p_shape_idx, const Transform &p_transform) override {
		log.push_back("xform:" + std::to_string(p_shape_idx) + ":" + std::to_string(int(p_transform.origin.x)));
	}
	// The validity check matters before any space exists: space_rid is then an empty RID, and an
	// empty p_space would equal it and be logged as "world".
	void body_set_space(RID p_body, RID p_space) override { log.push_back(std::string("space:") + (p_space == space_rid && p_space.is_valid() ? "world" : "none")); }
	void body_set_state(RID p_body, BodyState p_state, const Variant &p_value) override {
		// Other body states are dropped, so they cannot break the exact sequences the tests
		// expect.
		if (p_state == BODY_STATE_TRANSFORM) {
			log.push_back("transform:" + std::to_string(int(Transform(p_value).origin.x)));
		}
	}
	void body_set_ray_pickable(RID p_body, bool p_enable) override { log.push_back(std::string("pickable:") + (p_enable ? "on" : "off")); }
	// Has its own prefix, so a call for an area cannot pass for one on a body.
	void area_set_ray_pickable(RID p_area, bool p_enable) override { log.push_back(std::string("area_pickable:") + (p_enable ? "on" : "off")); }

	// Returns the lines since the last call and empties the log. Tests also call it for that
	// effect alone, to drop the lines of their setup before the step they check.
	std::vector<std::string> take() {
		std::vector<std::string> t = log;
		log.clear();
		return t;
	}
};

// Owns the servers and the tree. The servers are made before the tree and deleted after it, since
// nodes talk to them while they are built and freed.
class CollisionObject3DTest : public SceneTest {
protected:
	CanvasRecordingServer *server = nullptr;
	ShapeCallServer *physics = nullptr;
	SceneTree *tree = nullptr;

	Node *root() { return (Node *)tree->get_root(); }

	void SetUp() override {
		SceneTest::SetUp();
		server = memnew(CanvasRecordingServer);
		physics = memnew(ShapeCallServer);
		tree = memnew(SceneTree);
		tree->init();
		MessageQueue::get_singleton()->flush();
	}
	void TearDown() override {
		MessageQueue::get_singleton()->flush();
		tree->finish();
		memdelete(tree);
		// Runs what deleting the tree may have queued while both servers still stand.
		MessageQueue::get_singleton()->flush();
		memdelete(physics);
		memdelete(server);
		SceneTest::TearDown();
	}
	static Ref<BoxShape> box() { return Ref<BoxShape>(memnew(BoxShape)); }
	// The shape is set before the node gets its parent, so parenting is what hands it to the body.
	static void add_box_to(Node *p_body) {
		CollisionShape *cs = memnew(CollisionShape);
		cs->set_shape(box());
		p_body->add_child(cs);
	}
};

TEST_F(CollisionObject3DTest, OwnerIdsAreNeverRenumberedAndFlatIndicesCloseTheirGaps) {
	StaticBody *body = memnew(StaticBody);
	Object a, b;
	EXPECT_EQ(body->create_shape_owner(&a), 0u);
	EXPECT_EQ(body->create_shape_owner(&b), 1u);
	body->remove_shape_owner(1);
	EXPECT_EQ(body->create_shape_owner(&b), 1u); // The top id comes back.
	// Owners {0, 5}: the next id is 6, whether 0 or 6 goes.
	const uint32_t five = 5;
	// Owners 0 and 1 stand here, so the loop makes 2, 3, 4 and 5 and ends once 5 has been made.
	// The next loop then takes 1 to 4 away again.
	for (uint32_t id = body->create_shape_owner(&b); id < five; id = body->create_shape_owner(&b)) {
	}
	for (uint32_t id = 1; id < five; id++) {
		body->remove_shape_owner(id);
	}
	// The next id is one past the highest in use, so the free ids 1 to 4 are passed over.
	EXPECT_EQ(body->create_shape_owner(&b), 6u);
	body->remove_shape_owner(6);
	EXPECT_EQ(body->create_shape_owner(&b), 6u);
	body->remove_shape_owner(6);
	body->remove_shape_owner(0);
	EXPECT_EQ(body->create_shape_owner(&b), 6u);
	body->remove_shape_owner(6);
	body->remove_shape_owner(5);

	// A holds flat indices 0 and 2, B 1 and 3.
	const uint32_t oa = body->create_shape_owner(&a);
	const uint32_t ob = body->create_shape_owner(&b);
	body->shape_owner_add_shape(oa, box());
	body->shape_owner_add_shape(ob, box());
	body->shape_owner_add_shape(oa, box());
	body->shape_owner_add_shape(ob, box());
	physics->take();
	// The second argument counts within the owner, not over the body. The first shape of oa had
	// flat index 0, so the other three move down by one: oa keeps 1, ob has 0 and 2.
	body->shape_owner_remove_shape(oa, 0);
	EXPECT_EQ(physics->take(), (std::vector<std::string>{ "remove:0" }));
	EXPECT_EQ(body->shape_owner_get_shape_count(oa), 1);
	EXPECT_EQ(body->shape_owner_get_shape_index(oa, 0), 1);
	EXPECT_EQ(body->shape_owner_get_shape_index(ob, 0), 0);
	EXPECT_EQ(body->shape_owner_get_shape_index(ob, 1), 2);
	EXPECT_EQ(body->shape_find_owner(1), oa);
	EXPECT_EQ(body->shape_find_owner(2), ob);

	// Clearing sends each removal for the index the first shape has then.
	body->shape_owner_add_shape(ob, box());
	physics->take();
	// Here ob holds 0, 2 and 3, and oa holds 1. Removing 0 leaves ob at 1 and 2; removing 1 leaves
	// it at 1; the last removal is 1 again. Sending the old indices 0, 2, 3 would hit the wrong
	// shapes.
	body->shape_owner_clear_shapes(ob);
	EXPECT_EQ(physics->take(), (std::vector<std::string>{ "remove:0", "remove:1", "remove:1" }));
	EXPECT_EQ(body->shape_owner_get_shape_index(oa, 0), 0);
	// The bound method returns an Array, while the C++ one used further down fills a List.
	Array owners = body->call("get_shape_owners");
	EXPECT_EQ(owners.size(), 2); // B stays, without shapes.

	// Refusals change nothing.
	EXPECT_REPORT(body->shape_owner_add_shape(oa, Ref<Shape>()), "Condition ' p_shape.is_null() ' is true.");
	EXPECT_REPORT(body->shape_owner_add_shape(99, box()), "Condition ' !shapes.has(p_owner) ' is true.");
	EXPECT_REPORT(body->remove_shape_owner(99), "Condition ' !shapes.has(owner) ' is true.");
	EXPECT_REPORT(EXPECT_EQ(body->shape_owner_get_shape_index(99, 0), -1), "Condition ' !shapes.has(p_owner) ' is true. returned: -1");
	EXPECT_REPORT(EXPECT_EQ(body->shape_owner_get_owner(99), nullptr), "Condition ' !shapes.has(p_owner) ' is true. returned: __null");
	// One shape is left, so 1 is the first index out of range. The 0 returned is also a real owner
	// id, so the report is what tells failure from an answer.
	EXPECT_REPORT(EXPECT_EQ(body->shape_find_owner(1), 0u), "Index p_shape_index=1 out of size (total_subshapes=1)");
	EXPECT_REPORT(body->shape_owner_remove_shape(oa, 3), "Index p_shape=3 out of size (shapes[p_owner].shapes.size()=1)");
	EXPECT_EQ(body->shape_find_owner(0), oa);
	memdelete(body);
}

// The blocks the object holds for its owners while they stand. This server writes its log with the C++ allocator, so the
// engine's count is the object's alone. A level of crates is bodies of one
// owner holding one shape: those hold none at all.
TEST_F(CollisionObject3DTest, ShapeOwnersHoldABlockOnlyPastTheFirstOwnerAndShape) {
	const struct {
		int owners;
		int shapes_each;
		uint64_t blocks;
	} rows[] = {
		{ 1, 0, 0 },
		{ 1, 1, 0 },
		{ 1, 2, 1 }, // the owner's shapes
		{ 1, 5, 1 },
		{ 2, 1, 1 }, // the owners
		{ 3, 1, 1 },
		{ 2, 2, 3 }, // the owners, and each owner's shapes
	};
	// One shape serves every owner and is made before counting starts, so its own blocks stay out
	// of the count.
	Ref<BoxShape> shape = box();
	for (const auto &row : rows) {
		SCOPED_TRACE(testing::Message() << row.owners << " owners of " << row.shapes_each << " shapes");
		StaticBody *body = memnew(StaticBody);
		// Taken after the body is made, so the blocks of the body itself do not count.
		const uint64_t before = Memory::get_alloc_count();
		for (int i = 0; i < row.owners; i++) {
			const uint32_t id = body->create_shape_owner(body);
			for (int j = 0; j < row.shapes_each; j++) {
				body->shape_owner_add_shape(id, shape);
			}
		}
		EXPECT_EQ(Memory::get_alloc_count() - before, row.blocks);
		// A new body numbers its owners from 0, so the loop index is the id.
		for (int i = row.owners - 1; i >= 0; i--) {
			body->remove_shape_owner(uint32_t(i));
		}
		// The shapes' blocks go with their owners; only the owners' own
		// block may stay for the next ones.
		EXPECT_LE(Memory::get_alloc_count() - before, uint64_t(row.owners > 1 ? 1 : 0));
		memdelete(body);
	}
}

TEST_F(CollisionObject3DTest, EnteringAWorldSendsTransformSpacePickableTransformAndLeavingKeepsShapes) {
	StaticBody *body = memnew(StaticBody);
	body->set_translation(Vector3(3, 0, 0));
	add_box_to(body);
	physics->take();
	root()->add_child(body);
	const std::vector<std::string> entered = physics->take();
	// The shape's owner state comes first (parenting happened earlier).
	std::vector<std::string> world_calls;
	for (const std::string &s : entered) {
		// rfind with position 0 tests for a prefix. It leaves out the "xform:" and "disabled:"
		// lines of the shape, which are not part of this order.
		if (s.rfind("transform:", 0) == 0 || s.rfind("space:", 0) == 0 || s.rfind("pickable:", 0) == 0) {
			world_calls.push_back(s);
		}
	}
	// The transform goes out before the space, so the body is already at x = 3 when it joins the
	// world, and once more at the end.
	EXPECT_EQ(world_calls, (std::vector<std::string>{ "transform:3", "space:world", "pickable:on", "transform:3" }));

	// Hiding switches picking off at the server but keeps the node's own flag, so showing the body
	// again sends "on" without the flag being set anew.
	body->set_visible(false);
	EXPECT_EQ(physics->take(), (std::vector<std::string>{ "pickable:off" }));
	body->set_visible(true);
	body->set_ray_pickable(false);
	EXPECT_EQ(physics->take(), (std::vector<std::string>{ "pickable:on", "pickable:off" }));

	root()->remove_child(body);
	// No "remove:" line: the shape stays with its owner, ready for the next world.
	EXPECT_EQ(physics->take(), (std::vector<std::string>{ "space:none" }));
	EXPECT_EQ(body->shape_owner_get_shape_count(0), 1);
	// Outside the tree the flag is only stored.
	body->set_ray_pickable(true);
	EXPECT_TRUE(physics->take().empty());
	// Out of the tree, the body is not freed by TearDown, so the test deletes it, and its
	// CollisionShape child with it.
	memdelete(body);
}

TEST_F(CollisionObject3DTest, CollisionShapesOwnOneOwnerOnlyUnderACollisionObject) {
	Spatial *plain = memnew(Spatial);
	root()->add_child(plain);
	CollisionShape *cs = memnew(CollisionShape);
	cs->set_shape(box());
	cs->set_translation(Vector3(2, 0, 0));
	cs->set_disabled(true);
	plain->add_child(cs);
	// Under a plain Spatial there is no body to own the shape, so neither the offset nor the
	// disabled flag reaches the server.
	EXPECT_TRUE(physics->take().empty());

	StaticBody *body = memnew(StaticBody);
	root()->add_child(body);
	physics->take();
	plain->remove_child(cs);
	body->add_child(cs);
	// Parented: added where it belongs, then transform and disabled; in the
	// tree: both again.
	EXPECT_EQ(physics->take(), (std::vector<std::string>{ "add:2", "xform:0:2", "disabled:0:on", "xform:0:2", "disabled:0:on" }));

	// A new shape keeps the node's disabled state; null leaves the owner.
	cs->set_shape(box());
	// The owner stays and only its shape is swapped. It already holds the offset, so "add:2"
	// carries it and no "xform:" line follows, while the disabled state is sent again for the new
	// shape.
	EXPECT_EQ(physics->take(), (std::vector<std::string>{ "remove:0", "add:2", "disabled:0:on" }));
	cs->set_shape(Ref<Shape>());
	EXPECT_EQ(physics->take(), (std::vector<std::string>{ "remove:0" }));
	List<uint32_t> owners;
	body->get_shape_owners(&owners);
	EXPECT_EQ(owners.size(), 1);
	cs->set_shape(box());
	physics->take();
	cs->set_translation(Vector3(4, 0, 0));
	cs->set_disabled(false);
	EXPECT_EQ(physics->take(), (std::vector<std::string>{ "xform:0:4", "disabled:0:off" }));
	EXPECT_EQ(cs->get_configuration_warning(), "");

	body->remove_child(cs);
	// Leaving the body removes the owner itself, unlike setting a null shape, which left an empty
	// one behind.
	EXPECT_EQ(physics->take(), (std::vector<std::string>{ "remove:0" }));
	owners.clear();
	body->get_shape_owners(&owners);
	EXPECT_EQ(owners.size(), 0);
	memdelete(cs);
}

TEST_F(CollisionObject3DTest, AnOutlinePastTheDecompositionsLimitIsRefusedWithTheNodesName) {
	StaticBody *body = memnew(StaticBody);
	root()->add_child(body);
	CollisionPolygon *cp = memnew(CollisionPolygon);
	cp->set_name("Wall");
	body->add_child(cp);
	const int limit = Geometry::MAX_DECOMPOSE_POINTS;
	const Vector<Vector2> outline = tandu_test::round_outline(limit + 2, 10, 9);
	EXPECT_REPORT(cp->set_polygon(outline), "CollisionPolygon \"Wall\" has " + std::to_string(limit + 2) + " points, more than the " + std::to_string(limit) + " an outline may have: it collides with nothing.");
	// Owner 0 exists but holds no shape. The node still stores the whole outline, as the next
	// check shows.
	EXPECT_EQ(body->shape_owner_get_shape_count(0), 0);
	EXPECT_EQ(cp->get_polygon().size(), limit + 2);
	body->queue_delete();
}

TEST_F(CollisionObject3DTest, APolygonIsExtrudedIntoConvexPiecesRebuiltOnEachChange) {
	StaticBody *body = memnew(StaticBody);
	root()->add_child(body);
	CollisionPolygon *cp = memnew(CollisionPolygon);
	Vector<Vector2> square;
	square.push_back(Vector2(0, 0));
	square.push_back(Vector2(1, 0));
	square.push_back(Vector2(1, 1));
	square.push_back(Vector2(0, 1));
	// Depth and outline are set before the node has a parent, so the piece is built when it joins
	// the body. A depth of 2 puts the faces at z = 1 and z = -1.
	cp->set_depth(2);
	cp->set_polygon(square);
	body->add_child(cp);
	ASSERT_EQ(body->shape_owner_get_shape_count(0), 1);
	Ref<ConvexPolygonShape> piece = body->shape_owner_get_shape(0, 0);
	ASSERT_TRUE(piece.is_valid());
	const PoolVector<Vector3> points = piece->get_points();
	ASSERT_EQ(points.size(), 8);
	// Each point of the piece twice, the top face first.
	const Vector<Vector2> outline = Geometry::decompose_polygon_in_convex(square)[0];
	ASSERT_EQ(outline.size(), 4);
	for (int i = 0; i < 8; i++) {
		// Even indices are the top face, odd ones the bottom, and i / 2 picks the corner: point 5
		// is corner 2 at z = -1.
		EXPECT_EQ(points[i].z, i % 2 == 0 ? 1.0f : -1.0f) << i;
		EXPECT_EQ(Vector2(points[i].x, points[i].y), outline[i / 2]) << i;
	}
	EXPECT_EQ(cp->get_item_rect(), AABB(Vector3(-1, -1, -1), Vector3(2, 2, 2)));

	// A concave outline gives more than one piece; each rebuild replaces
	// all of them.
	Vector<Vector2> ell;
	// A 2 by 2 square without its upper right quarter; the inner corner at (1, 1) makes it
	// concave.
	ell.push_back(Vector2(0, 0));
	ell.push_back(Vector2(2, 0));
	ell.push_back(Vector2(2, 1));
	ell.push_back(Vector2(1, 1));
	ell.push_back(Vector2(1, 2));
	ell.push_back(Vector2(0, 2));
	// Disabled before the rebuild, so the new pieces have to be given the state too.
	cp->set_disabled(true);
	physics->take();
	cp->set_polygon(ell);
	const int pieces = Geometry::decompose_polygon_in_convex(ell).size();
	ASSERT_GT(pieces, 1);
	EXPECT_EQ(body->shape_owner_get_shape_count(0), pieces);
	std::vector<std::string> calls = physics->take();
	// The first call drops the one piece of the square, and the last disables the last new piece.
	EXPECT_EQ(calls.front(), "remove:0");
	EXPECT_EQ(calls.back(), "disabled:" + std::to_string(pieces - 1) + ":on");
	cp->set_polygon(Vector<Vector2>());
	EXPECT_EQ(body->shape_owner_get_shape_count(0), 0);
	EXPECT_EQ(cp->get_configuration_warning(), "");
}

TEST_F(CollisionObject3DTest, AShapeMadeFromSiblingMeshesTakesTheHullOfTheLastOne) {
	StaticBody *body = memnew(StaticBody);
	root()->add_child(body);
	MeshInstance *small = memnew(MeshInstance);
	Ref<CubeMesh> small_mesh = memnew(CubeMesh);
	small_mesh->set_size(Vector3(1, 1, 1));
	small->set_mesh(small_mesh);
	body->add_child(small);
	// Has no mesh, so the search over the siblings must pass it by.
	MeshInstance *bare = memnew(MeshInstance);
	body->add_child(bare);
	CollisionShape *cs = memnew(CollisionShape);
	body->add_child(cs);
	MeshInstance *big = memnew(MeshInstance);
	Ref<CubeMesh> big_mesh = memnew(CubeMesh);
	big_mesh->set_size(Vector3(4, 4, 4));
	big->set_mesh(big_mesh);
	body->add_child(big);

	cs->make_convex_from_brothers();
	Ref<ConvexPolygonShape> hull = cs->get_shape();
	// Stops here if no convex shape was made, before its points are read.
	ASSERT_TRUE(hull.is_valid());
	// The later sibling's cube: corners at 2.
	real_t reach = 0;
	const PoolVector<Vector3> points = hull->get_points();
	for (int i = 0; i < points.size(); i++) {
		// The small cube would give 0.5 and the big one 2, so the largest x tells whose hull it
		// is.
		reach = MAX(reach, points[i].x);
	}
	EXPECT_FLOAT_EQ(reach, 2);
	// A single shape in the body: no hull of the small cube is left beside it.
	ASSERT_EQ(body->shape_owner_get_shape_count(0), 1);
	EXPECT_EQ(body->shape_owner_get_shape(0, 0), cs->get_shape());
}

} // namespace collision_object_3d_test
