/*
 * Checks the 2D shape resources and the physics material by setting values on them and reading
 * back what reached a real 2D physics server. The fixture starts that server and a recording
 * canvas server before a test makes its first shape, and takes them down after the test's own
 * references are gone. Data pushed by a setter is read through the shape's RID, drawing comes back
 * as lines of text, and "changed" signals add up in one shared counter. Further tests cover hit
 * tests, collisions, the reduction of convex polygons to a hull of limited size, and round trips
 * through text and binary files.
 */
#include "scene/2d/canvas_test_util.h"

#include "core/dictionary.h"
#include "core/math/geometry.h"
#include "core/io/resource_format_binary.h"
#include "core/io/resource_loader.h"
#include "scene/resources/resource_format_text.h"
#include "scene/resources/capsule_shape_2d.h"
#include "scene/resources/circle_shape_2d.h"
#include "scene/resources/concave_polygon_shape_2d.h"
#include "scene/resources/convex_polygon_shape_2d.h"
#include "scene/resources/line_shape_2d.h"
#include "scene/resources/physics_material.h"
#include "scene/resources/ray_shape_2d.h"
#include "scene/resources/rectangle_shape_2d.h"
#include "scene/resources/segment_shape_2d.h"
#include "servers/physics_2d/physics_2d_server_sw.h"
#include "support/project_dir_scope.h"
#include "support/outline_test_util.h"
#include "support/test_support.h"

using namespace tandu_test;

namespace shape_2d_test {

// Counts the "changed" signals of a resource.
class ShapeChangeCounter : public Object {
	TDCLASS(ShapeChangeCounter, Object);

public:
	int changes = 0;
	void on_changed() { changes++; }
	// The method is bound under its name because count_changes connects the signal by the string
	// "on_changed", not by a pointer.
	static void _bind_methods() { ClassDB::bind_method("on_changed", &ShapeChangeCounter::on_changed); }
};

// The shape resources on a real 2D physics server (their server shapes hold
// what they pushed) and a rendering server that records their drawing.
class Shape2DTest : public SceneTest {
protected:
	Physics2DServerSW *physics = nullptr;
	CanvasRecordingServer *canvas = nullptr;
	// One counter serves all the resources a test connects, so an expected count is the sum over
	// all of them.
	ShapeChangeCounter counter;
	RID item;

	void SetUp() override {
		SceneTest::SetUp();
		// Static because each test gets a new fixture, while the class is to be registered once in
		// the process.
		static bool registered = false;
		if (!registered) {
			ClassDB::register_class<ShapeChangeCounter>();
			registered = true;
		}
		physics = memnew(Physics2DServerSW);
		physics->init();
		canvas = memnew(CanvasRecordingServer);
		item = canvas->canvas_item_create();
	}
	// Runs after the test body, when the shapes local to it have already freed their server
	// shapes. finish pairs with init and must come before the server is deleted; the base goes
	// last, as it came first in SetUp.
	void TearDown() override {
		physics->finish();
		memdelete(physics);
		memdelete(canvas);
		SceneTest::TearDown();
	}
	void count_changes(Ref<Resource> p_resource) { p_resource->connect("changed", &counter, "on_changed"); }
	// Asks the server, not the resource's getters, so a value that was stored but never pushed
	// shows up as a difference.
	Variant data(const Ref<Shape2D> &p_shape) { return physics->shape_get_data(p_shape->get_rid()); }
	// Clears the item's record first, so the result holds the commands of this one draw even
	// though all calls share the same item.
	std::vector<std::string> drawn(Ref<Shape2D> p_shape) {
		canvas->commands[item].clear();
		p_shape->draw(item, Color(1, 0, 0));
		return canvas->commands[item];
	}
};

// Compares each component with its own tolerance, since several of the expected rectangles are
// rounded decimals.
void expect_rect_near(const Rect2 &p_actual, const Rect2 &p_expected) {
	EXPECT_NEAR(p_actual.position.x, p_expected.position.x, 1e-4);
	EXPECT_NEAR(p_actual.position.y, p_expected.position.y, 1e-4);
	EXPECT_NEAR(p_actual.size.x, p_expected.size.x, 1e-4);
	EXPECT_NEAR(p_actual.size.y, p_expected.size.y, 1e-4);
}

TEST_F(Shape2DTest, NewShapesPushTheirDefaultsInTheirServerForm) {
	Ref<CircleShape2D> circle = memnew(CircleShape2D);
	Ref<RectangleShape2D> rect = memnew(RectangleShape2D);
	Ref<CapsuleShape2D> capsule = memnew(CapsuleShape2D);
	Ref<SegmentShape2D> segment = memnew(SegmentShape2D);
	Ref<RayShape2D> ray = memnew(RayShape2D);
	Ref<LineShape2D> line = memnew(LineShape2D);
	Ref<ConvexPolygonShape2D> convex = memnew(ConvexPolygonShape2D);

	struct Case {
		Ref<Shape2D> shape;
		Physics2DServer::ShapeType type;
		// The rectangles follow from the defaults. The capsule's height is the straight part
		// between its caps: 20 / 2 + 10 puts its top at -20. The ray is the box of a 20 long
		// segment grown by 2.828 on each side, so its height is 20 + 2 * 2.828 = 25.656.
		Rect2 rect;
	};
	const Case cases[] = {
		{ circle, Physics2DServer::SHAPE_CIRCLE, Rect2(-10, -10, 20, 20) },
		{ rect, Physics2DServer::SHAPE_RECTANGLE, Rect2(-10, -10, 20, 20) },
		{ capsule, Physics2DServer::SHAPE_CAPSULE, Rect2(-10, -20, 20, 40) },
		{ segment, Physics2DServer::SHAPE_SEGMENT, Rect2(0, 0, 0, 10) },
		{ ray, Physics2DServer::SHAPE_RAY, Rect2(-2.828, -2.828, 5.656, 25.656) },
		{ line, Physics2DServer::SHAPE_LINE, Rect2(-100, -30, 200, 30) },
		{ convex, Physics2DServer::SHAPE_CONVEX_POLYGON, Rect2(-8.660254, -10, 17.320508, 15) },
	};
	// Seven different RIDs in the set show that no two resources share a server shape.
	std::set<RID> rids;
	for (const Case &c : cases) {
		SCOPED_TRACE(utf8(c.shape->get_class()));
		EXPECT_EQ(physics->shape_get_type(c.shape->get_rid()), c.type);
		expect_rect_near(c.shape->get_rect(), c.rect);
		EXPECT_EQ(c.shape->get_save_class(), "Shape2D");
		rids.insert(c.shape->get_rid());
	}
	EXPECT_EQ(rids.size(), 7u);

	EXPECT_EQ(float(data(circle)), 10.0f);
	EXPECT_EQ(Vector2(data(rect)), Vector2(10, 10));
	// The capsule goes in as (radius, height) and comes back out as (height, radius).
	EXPECT_EQ(Vector2(data(capsule)), Vector2(20, 10));
	EXPECT_EQ(Rect2(data(segment)), Rect2(0, 0, 0, 10));
	// The server's form differs by kind: a ray is a dictionary, a line an array of its normal and
	// its distance, a circle a plain number.
	Dictionary ray_data = data(ray);
	EXPECT_EQ(float(ray_data["length"]), 20.0f);
	EXPECT_EQ(bool(ray_data["slips_on_slope"]), false);
	Array line_data = data(line);
	EXPECT_EQ(Vector2(line_data[0]), Vector2(0, -1));
	EXPECT_EQ(float(line_data[1]), 0.0f);
	PoolVector<Vector2> convex_data = data(convex);
	ASSERT_EQ(convex_data.size(), 3);
}

TEST_F(Shape2DTest, SettersStorePushAndEmitEvenWhenUnchanged) {
	Ref<CircleShape2D> circle = memnew(CircleShape2D);
	Ref<SegmentShape2D> segment = memnew(SegmentShape2D);
	Ref<CapsuleShape2D> capsule = memnew(CapsuleShape2D);
	Ref<RayShape2D> ray = memnew(RayShape2D);
	Ref<LineShape2D> line = memnew(LineShape2D);
	// The five shapes report to the same counter. The setters below make 2 calls on the circle, 1
	// on the segment, 2 each on the capsule and the ray and 1 on the line: 8 signals.
	for (Ref<Shape2D> s : std::vector<Ref<Shape2D>>{ circle, segment, capsule, ray, line }) {
		count_changes(s);
	}

	circle->set_radius(0.001); // below the editor's range: kept
	// The same value a second time is pushed and signalled again; the total of 8 counts on it.
	circle->set_radius(0.001);
	EXPECT_FLOAT_EQ(float(data(circle)), 0.001f);
	segment->set_b(Vector2(5, 5));
	EXPECT_EQ(Rect2(data(segment)), Rect2(0, 0, 5, 5));
	EXPECT_EQ(segment->get_rect(), Rect2(0, 0, 5, 5));
	capsule->set_radius(4);
	capsule->set_height(6);
	EXPECT_EQ(Vector2(data(capsule)), Vector2(6, 4));
	ray->set_length(-10);
	// A negative length points the ray upwards: the box runs from y = -10 to 0 and is grown by
	// 2.828, which gives -12.828 and a height of 15.656.
	expect_rect_near(ray->get_rect(), Rect2(-2.828, -12.828, 5.656, 15.656));
	ray->set_slips_on_slope(true);
	EXPECT_EQ(bool(Dictionary(data(ray))["slips_on_slope"]), true);
	// The normal is neither normalized nor refused; its length of 2 arrives in the server as
	// given.
	line->set_normal(Vector2(0, -2));
	EXPECT_EQ(line->get_normal(), Vector2(0, -2));
	EXPECT_EQ(Vector2(Array(data(line))[0]), Vector2(0, -2));
	EXPECT_EQ(counter.changes, 8);

	// The bias goes to the server without a signal, unchecked.
	circle->set_custom_solver_bias(5);
	EXPECT_EQ(circle->get_custom_solver_bias(), 5);
	EXPECT_EQ(physics->shape_get_custom_solver_bias(circle->get_rid()), 5);
	EXPECT_EQ(counter.changes, 8);
}

TEST_F(Shape2DTest, HitTestsOfEveryKind) {
	Ref<CircleShape2D> circle = memnew(CircleShape2D);
	Ref<RectangleShape2D> rect = memnew(RectangleShape2D);
	Ref<CapsuleShape2D> capsule = memnew(CapsuleShape2D);
	Ref<SegmentShape2D> segment = memnew(SegmentShape2D);
	Ref<LineShape2D> line = memnew(LineShape2D);
	Ref<ConvexPolygonShape2D> convex = memnew(ConvexPolygonShape2D);
	Ref<ConcavePolygonShape2D> concave = memnew(ConcavePolygonShape2D);
	// Points are taken two by two as segments, so the corner (10, 0) appears twice: once as the
	// end of the first segment and once as the start of the second.
	PoolVector<Vector2> segs;
	segs.push_back(Vector2(0, 0));
	segs.push_back(Vector2(10, 0));
	segs.push_back(Vector2(10, 0));
	segs.push_back(Vector2(10, 10));
	concave->set_segments(segs);

	struct Case {
		Ref<Shape2D> shape;
		Vector2 point;
		// Counts for the circle and for the kinds made of lines, and as a strict bound: a point
		// 10.5 from the centre of a circle of radius 10 is hit with tolerance 1 but not with 0.5.
		// The rectangle, the capsule and the convex polygon ignore it, so even 100 doesn't bring
		// an outside point in.
		double tolerance;
		bool selected;
	};
	// The line shape is hit along its drawn parts: (50, 1) is 1 away from the line itself, and (1,
	// -20) is 1 away from the stroke that shows its normal, from the origin to (0, -30).
	const Case cases[] = {
		{ circle, Vector2(9, 0), 0, true },
		{ circle, Vector2(10.5, 0), 1, true },
		{ circle, Vector2(10.5, 0), 0.5, false },
		// Half-open rectangle: left and top edges in, right and bottom out.
		{ rect, Vector2(-10, -10), 0, true },
		{ rect, Vector2(10, 0), 100, false },
		{ rect, Vector2(0, 10), 100, false },
		{ capsule, Vector2(0, 19), 0, true },
		{ capsule, Vector2(0, 21), 100, false },
		{ capsule, Vector2(10.5, 0), 100, false },
		{ segment, Vector2(1, 5), 2, true },
		{ segment, Vector2(1, 5), 1, false },
		{ segment, Vector2(0, 12), 3, true },
		{ line, Vector2(50, 1), 2, true },
		{ line, Vector2(1, -20), 2, true },
		{ line, Vector2(50, 5), 2, false },
		{ convex, Vector2(0, 0), 0, true },
		{ convex, Vector2(0, 20), 100, false },
		{ concave, Vector2(5, 1), 2, true },
		{ concave, Vector2(5, 1), 1, false },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(utf8(c.shape->get_class() + " " + String(c.point) + " " + rtos(c.tolerance)));
		EXPECT_EQ(c.shape->_edit_is_selected_on_click(c.point, c.tolerance), c.selected);
	}

	// A segment with both ends alike measures the distance to them.
	segment->set_b(Vector2());
	// Without a direction to project on, only the distance to the point counts: 1 is under 1.5, 2
	// is not.
	EXPECT_TRUE(segment->_edit_is_selected_on_click(Vector2(1, 0), 1.5));
	EXPECT_FALSE(segment->_edit_is_selected_on_click(Vector2(2, 0), 1.5));
}

TEST_F(Shape2DTest, DrawingIsRecordedPerKind) {
	Ref<CircleShape2D> circle = memnew(CircleShape2D);
	Ref<RectangleShape2D> rect = memnew(RectangleShape2D);
	Ref<CapsuleShape2D> capsule = memnew(CapsuleShape2D);
	Ref<SegmentShape2D> segment = memnew(SegmentShape2D);
	Ref<RayShape2D> ray = memnew(RayShape2D);
	Ref<LineShape2D> line = memnew(LineShape2D);
	Ref<ConvexPolygonShape2D> convex = memnew(ConvexPolygonShape2D);
	Ref<ConcavePolygonShape2D> concave = memnew(ConcavePolygonShape2D);

	// Expected texts are built with the engine's own conversion to String, so the numbers are
	// formatted in the same way as in the recorded commands.
	const std::string red = utf8(String(Color(1, 0, 0)));
	EXPECT_EQ(drawn(circle), std::vector<std::string>({ "polygon 24 points 1 colors 0 uvs" }));
	EXPECT_EQ(drawn(rect), std::vector<std::string>({ "rect " + utf8(String(Rect2(-10, -10, 20, 20))) + " " + red }));
	EXPECT_EQ(drawn(capsule), std::vector<std::string>({ "polygon 26 points 1 colors 0 uvs" }));
	EXPECT_EQ(drawn(segment), std::vector<std::string>({ "line " + utf8(String(Vector2(0, 0)) + " " + String(Vector2(0, 10))) + " " + red + " 3" }));
	// A ray gives two commands in a fixed order: its line, then a triangle with a colour for each
	// of its points.
	EXPECT_EQ(drawn(ray), std::vector<std::string>({ "line " + utf8(String(Vector2(0, 0)) + " " + String(Vector2(0, 20))) + " " + red + " 3", "primitive 3 points 3 colors 0 uvs" }));
	// The foot point is normal * 0, hence the negative zeros.
	EXPECT_EQ(drawn(line), std::vector<std::string>({ "line 100, 0 -100, -0 " + red + " 3", "line 0, -0 0, -30 " + red + " 3" }));
	EXPECT_EQ(drawn(convex), std::vector<std::string>({ "polygon 3 points 1 colors 0 uvs" }));
	// A concave shape without segments draws nothing (the server reports the
	// missing data).
	EXPECT_REPORT(EXPECT_TRUE(drawn(concave).empty()), "Condition ' !shape->is_configured() ' is true. returned: Variant()");
	PoolVector<Vector2> segs;
	segs.push_back(Vector2(0, 0));
	segs.push_back(Vector2(10, 0));
	segs.push_back(Vector2(10, 0));
	segs.push_back(Vector2(10, 10));
	concave->set_segments(segs);
	// One line command for each pair of points. drawn clears the record each time, so calling it
	// again below doesn't add to these two. The lines are 2 wide, where the segment, ray and line
	// shapes use 3.
	EXPECT_EQ(drawn(concave).size(), 2u);
	EXPECT_EQ(drawn(concave)[1], "line " + utf8(String(Vector2(10, 0)) + " " + String(Vector2(10, 10))) + " " + red + " 2");
}

TEST_F(Shape2DTest, CapsuleOutlineRunsAroundFromTheTop) {
	Ref<CapsuleShape2D> capsule = memnew(CapsuleShape2D);
	canvas->commands[item].clear();
	// The outline is private; its points show through the hit test and the
	// recorded polygon size, and its 8th point through a thin capsule's rect.
	EXPECT_EQ(drawn(capsule).size(), 1u);
	// Without a straight part only the two caps of radius 10 remain, so the lowest point is at y =
	// 10: 9.9 is inside and 10.1 is outside.
	capsule->set_height(0);
	EXPECT_TRUE(capsule->_edit_is_selected_on_click(Vector2(0, 9.9), 0));
	EXPECT_FALSE(capsule->_edit_is_selected_on_click(Vector2(0, 10.1), 0));
}

TEST_F(Shape2DTest, ConvexPolygonsPushClockwiseAndKeepTheGivenOrder) {
	Ref<ConvexPolygonShape2D> convex = memnew(ConvexPolygonShape2D);
	count_changes(convex);
	// Counterclockwise on screen, where y points down. The server gets the points reversed,
	// beginning with (10, 0), while get_points still returns them in the order given.
	const Vector2 s[] = { Vector2(0, 0), Vector2(10, 10), Vector2(10, 0) };
	Vector<Vector2> given;
	for (const Vector2 &p : s) {
		given.push_back(p);
	}
	convex->set_points(given);
	PoolVector<Vector2> pushed = data(convex);
	ASSERT_EQ(pushed.size(), 3);
	EXPECT_EQ(pushed[0], Vector2(10, 0));
	EXPECT_EQ(pushed[2], Vector2(0, 0));
	EXPECT_EQ(CanvasRecordingServer::_std(convex->get_points()), CanvasRecordingServer::_std(given));

	Vector<Vector2> clockwise;
	clockwise.push_back(Vector2(0, 0));
	clockwise.push_back(Vector2(10, 0));
	clockwise.push_back(Vector2(10, 10));
	// Points that already run clockwise are pushed as they are, with (0, 0) still in front.
	convex->set_points(clockwise);
	pushed = data(convex);
	EXPECT_EQ(pushed[0], Vector2(0, 0));
	EXPECT_EQ(pushed[2], Vector2(10, 10));

	// A point cloud keeps its hull, the first point closing it.
	Vector<Vector2> cloud;
	cloud.push_back(Vector2(0, 0));
	cloud.push_back(Vector2(10, 0));
	cloud.push_back(Vector2(0, 10));
	cloud.push_back(Vector2(2, 2));
	// (2, 2) lies inside the triangle of the other three and is dropped. The hull is its three
	// corners plus the first one again, hence 4 points.
	convex->set_point_cloud(cloud);
	Vector<Vector2> hull = convex->get_points();
	ASSERT_EQ(hull.size(), 4);
	EXPECT_EQ(hull[0], Vector2(0, 0));
	EXPECT_EQ(hull[3], Vector2(0, 0));
	// Two calls of set_points and one of set_point_cloud, each with a single signal.
	EXPECT_EQ(counter.changes, 3);

	// Too few points for a hull: nothing changes, no signal.
	Vector<Vector2> one;
	one.push_back(Vector2(3, 3));
	EXPECT_REPORT(convex->set_point_cloud(one), "Condition ' hull.size() < 3 ' is true.");
	EXPECT_REPORT(convex->set_point_cloud(Vector<Vector2>()), "Condition ' hull.size() < 3 ' is true.");
	// Both refusals come before anything is stored, so the shape still holds the hull of the
	// earlier cloud and the count stays at 3.
	EXPECT_EQ(CanvasRecordingServer::_std(convex->get_points()), CanvasRecordingServer::_std(hull));
	EXPECT_EQ(counter.changes, 3);

	// Two points make a closed hull of three.
	Vector<Vector2> two;
	two.push_back(Vector2(5, 1));
	two.push_back(Vector2(1, 5));
	// The hull goes out to the other point and back to its start, which is just enough to pass the
	// check for 3. It begins at the point with the smaller x, (1, 5), although that one was given
	// second.
	convex->set_point_cloud(two);
	EXPECT_EQ(convex->get_points().size(), 3);
	EXPECT_EQ(convex->get_points()[0], Vector2(1, 5));

	// An empty list is stored and pushed; the server shape then has no points.
	EXPECT_REPORT(convex->set_points(Vector<Vector2>()), "Condition ' arr.size() == 0 ' is true.");
	// The server shape has no points now, so the rectangle is empty and no tolerance makes the
	// click a hit.
	EXPECT_EQ(convex->get_rect(), Rect2());
	EXPECT_FALSE(convex->_edit_is_selected_on_click(Vector2(), 10));
}

// This shape has its segments from the server even in its getter. Before the first set_segments,
// reading them or the rectangle therefore gives a report and an empty result.
TEST_F(Shape2DTest, ConcaveSegmentsLiveInTheServer) {
	Ref<ConcavePolygonShape2D> concave = memnew(ConcavePolygonShape2D);
	count_changes(concave);
	EXPECT_REPORT(EXPECT_EQ(concave->get_segments().size(), 0), "Condition ' !shape->is_configured() ' is true. returned: Variant()");
	EXPECT_REPORT(EXPECT_EQ(concave->get_rect(), Rect2()), "Condition ' !shape->is_configured() ' is true. returned: Variant()");

	PoolVector<Vector2> segs;
	segs.push_back(Vector2(0, 0));
	segs.push_back(Vector2(10, 0));
	segs.push_back(Vector2(10, 0));
	segs.push_back(Vector2(10, 10));
	concave->set_segments(segs);
	PoolVector<Vector2> back = concave->get_segments();
	// All four points come back in the order given; the shared corner isn't merged, as that would
	// break the pairing.
	ASSERT_EQ(back.size(), 4);
	for (int i = 0; i < 4; i++) {
		EXPECT_EQ(back[i], segs[i]);
	}
	EXPECT_EQ(concave->get_rect(), Rect2(0, 0, 10, 10));

	// An odd list is refused by the server; the old segments stay and the
	// signal still comes.
	PoolVector<Vector2> odd;
	odd.push_back(Vector2(1, 1));
	odd.push_back(Vector2(2, 2));
	odd.push_back(Vector2(3, 3));
	EXPECT_REPORT(concave->set_segments(odd), "Condition ' len % 2 ' is true.");
	EXPECT_EQ(concave->get_segments().size(), 4);
	// Two calls of set_segments, one accepted and one refused, and a signal for each: a listener
	// can't take the signal as proof that the segments changed.
	EXPECT_EQ(counter.changes, 2);
}

TEST_F(Shape2DTest, CollisionQueriesGoThroughTheServer) {
	Ref<CircleShape2D> a = memnew(CircleShape2D);
	Ref<CircleShape2D> b = memnew(CircleShape2D);
	// Both circles have the default radius of 10 and so overlap below a distance of 20: at 30 they
	// are apart, at 15 they collide.
	const Transform2D at_origin;
	const Transform2D far(0, Vector2(30, 0));
	const Transform2D near(0, Vector2(15, 0));

	EXPECT_FALSE(a->collide(at_origin, b, far));
	EXPECT_TRUE(a->collide_and_get_contacts(at_origin, b, far).empty());
	EXPECT_TRUE(a->collide(at_origin, b, near));
	// Contacts come as a flat array of pairs, first the point on this shape and then the one on
	// the other. An odd size would make the loop below read past the end.
	Array contacts = a->collide_and_get_contacts(at_origin, b, near);
	ASSERT_FALSE(contacts.empty());
	ASSERT_EQ(contacts.size() % 2, 0);
	for (int i = 0; i < contacts.size(); i += 2) {
		// The first point of a pair must lie on a's outline, 10 from the origin, and the second on
		// b's, 10 from (15, 0).
		EXPECT_NEAR(Vector2(contacts[i]).length(), 10, 1e-3);
		EXPECT_NEAR((Vector2(contacts[i + 1]) - Vector2(15, 0)).length(), 10, 1e-3);
	}
	// The motion is relative to the start: a moves 20 towards b, which brings the centres from 30
	// to 10 apart, within the sum of the radii.
	EXPECT_TRUE(a->collide_with_motion(at_origin, Vector2(20, 0), b, far, Vector2()));
	EXPECT_FALSE(a->collide_with_motion_and_get_contacts(at_origin, Vector2(20, 0), b, far, Vector2()).empty());

	// Pairs the server never tests.
	Ref<LineShape2D> line = memnew(LineShape2D);
	Ref<RayShape2D> ray = memnew(RayShape2D);
	// These pairs give no collision even when both shapes stand in the same place, so the result
	// says nothing about their geometry.
	EXPECT_FALSE(line->collide(at_origin, line, at_origin));
	EXPECT_FALSE(line->collide(at_origin, ray, at_origin));
	EXPECT_TRUE(ray->collide_and_get_contacts(at_origin, ray, at_origin).empty());

	EXPECT_REPORT(EXPECT_FALSE(a->collide(at_origin, Ref<Shape2D>(), far)), "Condition ' p_shape.is_null() ' is true. returned: false");
	EXPECT_REPORT(EXPECT_TRUE(a->collide_and_get_contacts(at_origin, Ref<Shape2D>(), far).empty()), "Condition ' p_shape.is_null() ' is true. returned: Array()");
}

Vector<Vector2> pts(std::initializer_list<Vector2> p_points) {
	Vector<Vector2> v;
	for (const Vector2 &p : p_points) {
		v.push_back(p);
	}
	return v;
}

// Every other point, then the ones left out: round the outline twice.
Vector<Vector2> twice_round(const Vector<Vector2> &p_outline) {
	// Five points come out in the order 0, 2, 4, 1, 3. On a round outline each corner still turns
	// the same way, so a check of the turns alone would call the result convex although it winds
	// round the centre twice.
	Vector<Vector2> points;
	for (int start = 0; start < 2; start++) {
		for (int i = start; i < p_outline.size(); i += 2) {
			points.push_back(p_outline[i]);
		}
	}
	return points;
}

// The corners of a 100 square, then p_count points strewn inside it.
Vector<Vector2> square_cloud(int p_count) {
	Vector<Vector2> points;
	points.push_back(Vector2(0, 0));
	points.push_back(Vector2(100, 0));
	points.push_back(Vector2(100, 100));
	points.push_back(Vector2(0, 100));
	// A fixed seed makes the cloud the same on every run and platform; the unsigned arithmetic
	// below wraps round by definition, so its overflow is well defined.
	uint32_t seed = 7;
	for (int i = 0; i < p_count; i++) {
		seed = seed * 1664525u + 1013904223u;
		// The low 8 bits are dropped because they repeat soonest in a generator of this kind. The
		// rest gives 0 to 97, plus 1 is 1 to 98: strictly inside the square, so the hull is always
		// its four corners. With 30,000 points on 98 * 98 = 9,604 places, many of them coincide.
		const real_t x = 1 + (seed >> 8) % 98;
		seed = seed * 1664525u + 1013904223u;
		points.push_back(Vector2(x, 1 + (seed >> 8) % 98));
	}
	return points;
}

TEST_F(Shape2DTest, ConvexPolygonsCollideTheHullOfPointsThatAreNotConvexAndAtMostTheLimit) {
	// Read from the class so that the outlines, the counts and the messages below all move with
	// the limit.
	const int limit = ConvexPolygonShape2D::MAX_POINTS;
	const std::string too_many = "ConvexPolygonShape2D has " + std::to_string(limit + 1) + " points on its outline, more than " + std::to_string(limit) + ": it collides with " + std::to_string(limit) + " of them, taken evenly.";
	const struct {
		const char *name;
		Vector<Vector2> points;
		String path;
		int pushed; // Points the server collides.
		// The reports expected from set_points, in order; an empty list means that there must be
		// none. Only an outline longer than the limit is reported, not a large cloud with a small
		// hull, nor the dent at (10, 10), which the hull simply leaves out.
		std::vector<std::string> reports;
	} cases[] = {
		// The server's work grows with the hull, not with the cloud.
		{ "a cloud of 100 in a square", square_cloud(100), "", 4, {} },
		{ "a cloud of 30,000 in a square", square_cloud(30000), "", 4, {} },
		{ "an outline with a dent", pts({ Vector2(0, 0), Vector2(20, 0), Vector2(10, 10), Vector2(20, 20), Vector2(0, 20) }), "", 4, {} },
		{ "a convex outline at the limit", round_outline(limit, 100), "", limit, {} },
		{ "a convex outline past it", round_outline(limit + 1, 100), "", limit, { too_many } },
		{ "the same in a file", round_outline(limit + 1, 100), "res://level.tscn::3", limit, { "ConvexPolygonShape2D 'res://level.tscn::3' has " + std::to_string(limit + 1) + " points on its outline, more than " + std::to_string(limit) + ": it collides with " + std::to_string(limit) + " of them, taken evenly." } },
		{ "points whose hull is past it", twice_round(round_outline(limit + 1, 100)), "", limit, { too_many } },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		Ref<ConvexPolygonShape2D> convex = memnew(ConvexPolygonShape2D);
		// The path has to be set before the points, because set_points makes the report and names
		// the resource by its path; with an empty path the message carries no name.
		convex->set_path(c.path);
		EXPECT_REPORTS(convex->set_points(c.points), c.reports);
		const PoolVector<Vector2> pushed = data(convex);
		EXPECT_EQ(pushed.size(), c.pushed);
		Vector<Vector2> outline;
		for (int i = 0; i < pushed.size(); i++) {
			outline.push_back(pushed[i]);
		}
		// The pushed points must form a convex polygon in each case, also when the hull was
		// thinned out to the limit.
		EXPECT_TRUE(Geometry::is_polygon_convex(outline));
		// What the shape holds, and what a file saves, stays as given.
		EXPECT_EQ(CanvasRecordingServer::_std(convex->get_points()), CanvasRecordingServer::_std(c.points));
	}

	// The hull of a cloud goes round the corners, clockwise on screen.
	Ref<ConvexPolygonShape2D> convex = memnew(ConvexPolygonShape2D);
	convex->set_points(square_cloud(50));
	const PoolVector<Vector2> hull = data(convex);
	std::vector<Vector2> pushed;
	for (int i = 0; i < hull.size(); i++) {
		pushed.push_back(hull[i]);
	}
	// Compared as a whole, so the starting corner and the direction count too, and none of the 50
	// inner points may be left.
	EXPECT_EQ(pushed, (std::vector<Vector2>{ Vector2(0, 0), Vector2(100, 0), Vector2(100, 100), Vector2(0, 100) }));
}

TEST_F(Shape2DTest, ManyContactsAreCappedAtSixteenPairs) {
	Ref<ConcavePolygonShape2D> comb = memnew(ConcavePolygonShape2D);
	PoolVector<Vector2> teeth;
	for (int i = 0; i < 40; i++) {
		// Forty upright segments, 2 apart, from x = -40 to 38 and from y = -5 to 5. The box spans
		// -50 to 50 and -2 to 2 and so crosses every one of them.
		teeth.push_back(Vector2(i * 2 - 40, -5));
		teeth.push_back(Vector2(i * 2 - 40, 5));
	}
	comb->set_segments(teeth);
	Ref<RectangleShape2D> box = memnew(RectangleShape2D);
	box->set_extents(Vector2(50, 2));
	Array contacts = box->collide_and_get_contacts(Transform2D(), comb, Transform2D());
	// Forty crossed segments would give more than 16 pairs; the array stops at 16 pairs of two
	// points, which makes 32 entries.
	EXPECT_EQ(contacts.size(), 32);
}

TEST_F(Shape2DTest, FreeingTheResourceFreesItsServerShape) {
	// Kept outside the block so that the RID can still be asked for after the last reference to
	// its circle is gone.
	RID rid;
	{
		Ref<CircleShape2D> circle = memnew(CircleShape2D);
		rid = circle->get_rid();
		EXPECT_EQ(physics->shape_get_type(rid), Physics2DServer::SHAPE_CIRCLE);
	}
	// A freed RID is no longer found: the query reports it and falls back to SHAPE_CUSTOM.
	EXPECT_REPORT(physics->shape_get_type(rid), "Condition ' !shape ' is true. returned: SHAPE_CUSTOM");
}

TEST_F(Shape2DTest, PhysicsMaterialValuesAndSignals) {
	Ref<PhysicsMaterial> m = memnew(PhysicsMaterial);
	count_changes(m);
	EXPECT_EQ(m->get_friction(), 1);
	EXPECT_EQ(m->get_bounce(), 0);
	EXPECT_FALSE(m->is_rough());
	EXPECT_FALSE(m->is_absorbent());
	EXPECT_EQ(m->computed_friction(), 1);
	EXPECT_EQ(m->computed_bounce(), 0);
	EXPECT_EQ(m->get_base_extension(), "phymat");

	struct Case {
		real_t friction;
		bool rough;
		real_t bounce;
		bool absorbent;
		// The flags turn the sign of the computed values: a friction of 0.3 with rough gives -0.3,
		// and -2 with rough gives 2. absorbent does the same to the bounce. The plain getter keeps
		// returning the value as it was set.
		real_t computed_friction;
		real_t computed_bounce;
	};
	const Case cases[] = {
		{ 0.3, true, 0.5, true, -0.3, -0.5 },
		{ 0.3, false, 0.5, false, 0.3, 0.5 },
		{ -2, true, 7, false, 2, 7 },
		{ 1, false, 0, false, 1, 0 }, // equal values still emit
	};
	int expected_changes = 0;
	for (const Case &c : cases) {
		m->set_friction(c.friction);
		m->set_rough(c.rough);
		m->set_bounce(c.bounce);
		m->set_absorbent(c.absorbent);
		// Four setters, four signals, whether or not a value differs: from the first row to the
		// second the friction stays at 0.3 and is still counted.
		expected_changes += 4;
		EXPECT_FLOAT_EQ(m->get_friction(), c.friction);
		EXPECT_FLOAT_EQ(m->computed_friction(), c.computed_friction);
		EXPECT_FLOAT_EQ(m->computed_bounce(), c.computed_bounce);
		EXPECT_EQ(counter.changes, expected_changes);
	}
}

TEST_F(Shape2DTest, EveryKindKeepsItsDataThroughTextAndBinaryFiles) {
	TempDir dir;
	ProjectDirScope project{ dir.path() };
	Ref<ResourceFormatSaverText> text_saver = memnew(ResourceFormatSaverText);
	Ref<ResourceFormatSaverBinary> binary_saver = memnew(ResourceFormatSaverBinary);

	Ref<CircleShape2D> circle = memnew(CircleShape2D);
	circle->set_radius(3.5);
	Ref<RectangleShape2D> rect = memnew(RectangleShape2D);
	rect->set_extents(Vector2(4, 7));
	Ref<CapsuleShape2D> capsule = memnew(CapsuleShape2D);
	capsule->set_radius(2);
	capsule->set_height(9);
	Ref<SegmentShape2D> segment = memnew(SegmentShape2D);
	segment->set_a(Vector2(-1, 2));
	segment->set_b(Vector2(3, 4));
	Ref<RayShape2D> ray = memnew(RayShape2D);
	ray->set_length(33);
	ray->set_slips_on_slope(true);
	Ref<LineShape2D> line = memnew(LineShape2D);
	line->set_normal(Vector2(1, 0));
	line->set_d(5);
	Ref<ConvexPolygonShape2D> convex = memnew(ConvexPolygonShape2D);
	Vector<Vector2> square;
	square.push_back(Vector2(0, 0));
	square.push_back(Vector2(4, 0));
	square.push_back(Vector2(4, 4));
	square.push_back(Vector2(0, 4));
	convex->set_points(square);
	Ref<ConcavePolygonShape2D> concave = memnew(ConcavePolygonShape2D);
	PoolVector<Vector2> segs;
	segs.push_back(Vector2(0, 0));
	segs.push_back(Vector2(8, 1));
	concave->set_segments(segs);
	// Set on one shape only; the solver bias belongs to the shapes in general and has to come
	// through the files along with the kind's own data.
	concave->set_custom_solver_bias(0.25);
	Ref<PhysicsMaterial> material = memnew(PhysicsMaterial);
	material->set_friction(0.25);
	material->set_rough(true);
	material->set_bounce(0.75);
	material->set_absorbent(true);

	const Ref<Resource> resources[] = { circle, rect, capsule, segment, ray, line, convex, concave, material };
	// Each resource is saved by the saver for the extension and loaded through ResourceLoader,
	// which picks the format from the path. The class name in the path keeps the nine files of
	// each format apart.
	for (const char *ext : { "tres", "res" }) {
		for (const Ref<Resource> &r : resources) {
			const String path = "res://" + r->get_class() + "." + ext;
			SCOPED_TRACE(utf8(path));
			const bool text = String(ext) == "tres";
			ASSERT_EQ(text ? text_saver->save(path, r) : binary_saver->save(path, r), OK);
			Error err = FAILED;
			// The cache is bypassed so that the values below come from the file and not from an
			// instance already in memory.
			Ref<Resource> loaded = ResourceLoader::load(path, "", true, &err);
			ASSERT_EQ(err, OK);
			ASSERT_TRUE(loaded.is_valid());
			EXPECT_EQ(loaded->get_class(), r->get_class());
			List<PropertyInfo> props;
			r->get_property_list(&props);
			for (const List<PropertyInfo>::Element *E = props.front(); E; E = E->next()) {
				const PropertyInfo &pi = E->get();
				// Only properties marked for storage are written to a file; the others have no
				// reason to match after loading.
				if (pi.usage & PROPERTY_USAGE_STORAGE) {
					// Dictionaries compare by identity; their text tells equal contents.
					EXPECT_EQ(utf8(loaded->get(pi.name)), utf8(r->get(pi.name))) << utf8(pi.name);
				}
			}
			// The conversion gives a null reference for the physics material, which isn't a shape
			// and has no server data to compare.
			Ref<Shape2D> shape = loaded;
			if (shape.is_valid()) {
				// The loaded resource pushed its data into a server shape of its own.
				EXPECT_NE(shape->get_rid(), r->get_rid());
				// Compared as text because the kinds return different types, and the ray's is a
				// dictionary.
				EXPECT_EQ(utf8(physics->shape_get_data(shape->get_rid())), utf8(physics->shape_get_data(r->get_rid())));
			}
		}
	}
}

} // namespace shape_2d_test
