/*
 * Tests the 2D collision shapes through their own calls: ownership, the data they accept, bounding
 * boxes, supports, point and segment queries, projections and inertia. Shapes are mostly built
 * from their data by the shared helpers, and many tests then run a table of rows through one loop,
 * comparing each answer with values worked out by hand. Rows hold raw pointers to shapes that
 * local variables own, so those variables must outlive the loop. A fake owner stands in for a body
 * or area; it must be detached before its shape is destroyed, because a shape destroyed with
 * owners left reports an error. The tests share no changing state and can run in any order.
 */
#include "servers/physics_2d/shape_2d_sw.h"

#include "core/array.h"
#include "core/dictionary.h"
#include "servers/physics_2d/physics_2d_test_util.h"
#include "support/test_os.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace tandu_test;

namespace {

// A body or area as a shape sees it: counts the change notices and drops
// every use when asked.
class FakeShapeOwner : public ShapeOwner2DSW {
public:
	// Optional log that several owners can share, so that the order of notices between them can be
	// checked. When null, only the count is kept.
	std::vector<const FakeShapeOwner *> *notices = nullptr;
	int changes = 0;

	void _shape_changed() override {
		changes++;
		if (notices) {
			notices->push_back(this);
		}
	}
	// An owner is held once per add_owner call, so one removal may not be enough. The loop takes
	// off this owner's uses until none is left and makes no call when there are none, since
	// removing an absent owner reports an error.
	void remove_shape(Shape2DSW *p_shape) override {
		while (p_shape->is_owner(this)) {
			p_shape->remove_owner(this);
		}
	}
};

// Compares each component on its own within p_eps. The failure text gives the whole expected
// vector, since a single wrong x or y says little about which point was meant.
void expect_vec(const Vector2 &p_actual, const Vector2 &p_expected, real_t p_eps = 1e-5) {
	EXPECT_NEAR(p_actual.x, p_expected.x, p_eps) << "expected (" << p_expected.x << ", " << p_expected.y << ")";
	EXPECT_NEAR(p_actual.y, p_expected.y, p_eps) << "expected (" << p_expected.x << ", " << p_expected.y << ")";
}

// Both slots start at (-99, -99), a value no test expects, so a support that is counted but never
// written shows up as a wrong point. Just the first count entries are returned, which lets callers
// check the number of supports through the vector's size.
std::vector<Vector2> supports_of(const Shape2DSW &p_shape, const Vector2 &p_direction) {
	Vector2 supports[2] = { Vector2(-99, -99), Vector2(-99, -99) };
	int count = 0;
	p_shape.get_supports(p_direction, supports, count);
	return std::vector<Vector2>(supports, supports + count);
}

// Values of the right type that set_data must still refuse. They get past the type checks and
// reach the check for finite numbers.
const real_t shape_nan = std::numeric_limits<real_t>::quiet_NaN();
const real_t shape_inf = std::numeric_limits<real_t>::infinity();

} // namespace

TEST(Shape2DSW, NewShapeIsEmptyUnconfiguredAndOwnerless) {
	CircleShape2DSW circle;
	// With no data given, the box is the all-zero Rect2, which the emptied polygon further down
	// has to return to as well.
	EXPECT_EQ(circle.get_aabb(), Rect2());
	EXPECT_FALSE(circle.is_configured());
	EXPECT_EQ(circle.get_custom_bias(), 0);
	EXPECT_EQ(circle.get_owners().size(), 0);
}

TEST(Shape2DSW, OwnersAreCountedPerUse) {
	RectangleShape2DSW rect;
	FakeShapeOwner owner;
	rect.add_owner(&owner);
	rect.add_owner(&owner);
	// Two adds and one removal leave one use, so the owner is still registered. The second removal
	// brings the uses to zero and drops the entry, and a third is an error that changes nothing.
	rect.remove_owner(&owner);
	ASSERT_TRUE(rect.is_owner(&owner));
	EXPECT_EQ(rect.get_owner_uses(&owner), 1);
	rect.remove_owner(&owner);
	EXPECT_FALSE(rect.is_owner(&owner));
	EXPECT_REPORT(rect.remove_owner(&owner), "Condition ' !E ' is true.");
	EXPECT_EQ(rect.get_owners().size(), 0);
}

TEST(Shape2DSW, ConfigureTellsEveryOwnerLowestAddressFirst) {
	// Elements of one array have rising addresses, which makes the expected order certain:
	// owners[0] comes before owners[1].
	FakeShapeOwner owners[2];
	std::vector<const FakeShapeOwner *> notices;
	owners[0].notices = &notices;
	owners[1].notices = &notices;
	CircleShape2DSW circle;
	// The higher address is added first, so order of adding cannot pass for order of address.
	// owners[0] is added twice yet appears once in the notices: a change is told once per owner,
	// not once per use.
	circle.add_owner(&owners[1]);
	circle.add_owner(&owners[0]);
	circle.add_owner(&owners[0]);
	circle.set_data(2.0);
	EXPECT_EQ(notices, (std::vector<const FakeShapeOwner *>{ &owners[0], &owners[1] }));
	EXPECT_TRUE(circle.is_configured());
	EXPECT_EQ(circle.get_aabb(), Rect2(-2, -2, 4, 4));
	// The circle was declared last and is destroyed first, so both owners must let go here or its
	// destructor would report them.
	owners[0].remove_shape(&circle);
	owners[1].remove_shape(&circle);
}

TEST(Shape2DSW, DestroyingAShapeStillOwnedReports) {
	FakeShapeOwner owner;
	// The circle lives inside the lambda so that its destructor runs within the EXPECT_REPORT call
	// and the report is caught there.
	auto destroy_owned = [&]() {
		CircleShape2DSW circle;
		circle.add_owner(&owner);
	};
	EXPECT_REPORT(destroy_owned(), "Condition ' owners.size() ' is true.");
	// Destroying a shape reports the leftover owner but sends it no change notice.
	EXPECT_EQ(owner.changes, 0);
}

TEST(Shape2DSW, SupportOfAShapeWithoutSupportsIsTheOrigin) {
	LineShape2DSW line;
	// get_support gives a single point. A line yields no supports, so the result is the origin.
	EXPECT_EQ(line.get_support(Vector2(0, 1)), Vector2());
	auto ray = physics_shape<RayShape2DSW>([] { Dictionary d; d["length"] = 4; return d; }());
	EXPECT_EQ(ray->get_support(Vector2(0, 1)), Vector2(0, 4));
	auto rect = physics_rectangle(Vector2(2, 1));
	// The +x face has two supports, (2, 1) and (2, -1), and the first is returned. The capsule
	// below behaves alike: radius 1 and height 2 put its side's ends at (1, 1) and (1, -1), and
	// (1, 1) comes back.
	EXPECT_EQ(rect->get_support(Vector2(1, 0)), Vector2(2, 1));
	auto capsule = physics_capsule(1, 2);
	EXPECT_EQ(capsule->get_support(Vector2(1, 0)), Vector2(1, 1));
}

TEST(Shape2DSW, SupportsOfAMovingShape) {
	// A circle of radius 1 (one support) and a box's face (two supports),
	// placed at (10, 0), swept by motions across, along and against the
	// direction.
	auto circle = physics_circle(1);
	auto box = physics_rectangle(Vector2(1, 1));
	struct Row {
		const char *name;
		const Shape2DSW *shape;
		Vector2 motion;
		Vector2 direction;
		std::vector<Vector2> supports;
	} rows[] = {
		{ "point, motion across: an edge along the motion", circle.get(), Vector2(0, 3), Vector2(1, 0), { Vector2(11, 0), Vector2(11, 3) } },
		{ "point, motion towards: moved", circle.get(), Vector2(2, 0), Vector2(1, 0), { Vector2(13, 0) } },
		{ "point, motion against: stays", circle.get(), Vector2(-2, 1), Vector2(1, 0), { Vector2(11, 0) } },
		{ "edge, motion along it towards the first point: first point moves", box.get(), Vector2(0, 3), Vector2(1, 0), { Vector2(11, 4), Vector2(11, -1) } },
		{ "edge, motion along it towards the second point: second point moves", box.get(), Vector2(0, -3), Vector2(1, 0), { Vector2(11, 1), Vector2(11, -4) } },
		{ "edge, motion towards: both move", box.get(), Vector2(2, 1), Vector2(1, 0), { Vector2(13, 2), Vector2(13, 0) } },
		{ "edge, motion against: both stay", box.get(), Vector2(-2, 1), Vector2(1, 0), { Vector2(11, 1), Vector2(11, -1) } },
		{ "point, no motion: an edge of no length", circle.get(), Vector2(), Vector2(1, 0), { Vector2(11, 0), Vector2(11, 0) } },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.name);
		Vector2 supports[2];
		int count = 0;
		// The sign of motion against direction decides. At (10, 0) the circle's support along +x
		// is (11, 0): motion (2, 0) moves it to (13, 0), motion (-2, 1) leaves it, and motion (0,
		// 3), square to the direction, adds (11, 3) as a second point. The box already has two
		// points, so motion (0, 3) stretches its face instead, from (11, 1) to (11, 4). Zero
		// motion counts as square to the direction, hence the doubled point.
		row.shape->get_supports_transformed_cast(row.motion, row.direction, physics_at(10, 0), supports, count);
		// A wrong count has to stop the test here, because the loop below indexes the expected
		// list by count.
		ASSERT_EQ(count, int(row.supports.size()));
		for (int i = 0; i < count; i++) {
			expect_vec(supports[i], row.supports[i]);
		}
	}
}

TEST(Shape2DSW, CastRangeIsTheUnionOfStartAndEnd) {
	auto segment = physics_segment(Vector2(0, 0), Vector2(1, 0));
	real_t min, max;
	// The segment covers 0 to 1 at the start and 3 to 4 after the motion, so the range is 0 to 4,
	// gap included. With the motion reversed the end covers -3 to -2 and the range is -3 to 1.
	segment->project_range_castv(Vector2(3, 0), Vector2(1, 0), Transform2D(), min, max);
	EXPECT_FLOAT_EQ(min, 0);
	EXPECT_FLOAT_EQ(max, 4);
	segment->project_range_castv(Vector2(-3, 0), Vector2(1, 0), Transform2D(), min, max);
	EXPECT_FLOAT_EQ(min, -3);
	EXPECT_FLOAT_EQ(max, 1);
}

// Each kind's data forms: what set_data accepts, what it refuses with which
// report, and that a refusal keeps the previous shape.
TEST(Shape2DSW, DataFormsAndRefusals) {
	// A line's data is an array of its normal and then its distance, in that order.
	Array line_data;
	line_data.push_back(Vector2(0, 1));
	line_data.push_back(2.0);
	// Three numbers are wrong for both kinds that take a pair in an array, so the line and capsule
	// rows share this value.
	Array three;
	three.push_back(1);
	three.push_back(2);
	three.push_back(3);
	// The array form puts height before radius, while the vector form in the rows is radius, then
	// height. [30, 10] and (10, 30) therefore describe one capsule, whose box reaches 30 / 2 + 10
	// = 25 up and down and 10 to each side.
	Array capsule_array;
	capsule_array.push_back(30);
	capsule_array.push_back(10);
	// Type and size are right here, so only the check for finite numbers can refuse it.
	Array nan_line;
	nan_line.push_back(Vector2(0, shape_nan));
	nan_line.push_back(0);

	struct Row {
		const char *name;
		Physics2DServer::ShapeType kind;
		Variant good;
		Variant bad;
		std::string report;
		// Expected box after the good data, and again after the bad data was refused. A flat
		// segment gets a box 0.001 high instead of one with no height, and a line gets a fixed
		// large box whatever its normal.
		Rect2 aabb;
	} rows[] = {
		{ "line, not an array", Physics2DServer::SHAPE_LINE, line_data, Vector2(), "Condition ' p_data.get_type() != Variant::ARRAY ' is true.", Rect2(-10000, -10000, 20000, 20000) },
		{ "line, three values", Physics2DServer::SHAPE_LINE, line_data, three, "Condition ' arr.size() != 2 ' is true.", Rect2(-10000, -10000, 20000, 20000) },
		{ "line, not finite", Physics2DServer::SHAPE_LINE, line_data, nan_line, "Condition ' !_shape_2d_is_finite_vector(new_normal) || !_shape_2d_is_finite(new_d) ' is true.", Rect2(-10000, -10000, 20000, 20000) },
		{ "segment, not a rect", Physics2DServer::SHAPE_SEGMENT, Rect2(0, 0, 10, 0), Vector2(), "Condition ' p_data.get_type() != Variant::RECT2 ' is true.", Rect2(0, 0, 10, 0.001) },
		{ "segment, not finite", Physics2DServer::SHAPE_SEGMENT, Rect2(0, 0, 10, 0), Rect2(0, 0, shape_inf, 0), "Condition ' !_shape_2d_is_finite_vector(r.position) || !_shape_2d_is_finite_vector(r.size) ' is true.", Rect2(0, 0, 10, 0.001) },
		{ "circle, not a number", Physics2DServer::SHAPE_CIRCLE, 5, Vector2(1, 1), "Condition ' !p_data.is_num() ' is true.", Rect2(-5, -5, 10, 10) },
		{ "circle, not finite", Physics2DServer::SHAPE_CIRCLE, 5, shape_nan, "Condition ' !_shape_2d_is_finite(new_radius) ' is true.", Rect2(-5, -5, 10, 10) },
		{ "rectangle, not a vector", Physics2DServer::SHAPE_RECTANGLE, Vector2(2, 1), 3, "Condition ' p_data.get_type() != Variant::VECTOR2 ' is true.", Rect2(-2, -1, 4, 2) },
		{ "rectangle, not finite", Physics2DServer::SHAPE_RECTANGLE, Vector2(2, 1), Vector2(shape_inf, 1), "Condition ' !_shape_2d_is_finite_vector(new_half_extents) ' is true.", Rect2(-2, -1, 4, 2) },
		{ "capsule as an array", Physics2DServer::SHAPE_CAPSULE, capsule_array, 1, "Condition ' p_data.get_type() != Variant::ARRAY && p_data.get_type() != Variant::VECTOR2 ' is true.", Rect2(-10, -25, 20, 50) },
		{ "capsule as a vector, array of three", Physics2DServer::SHAPE_CAPSULE, Vector2(10, 30), three, "Condition ' arr.size() != 2 ' is true.", Rect2(-10, -25, 20, 50) },
		{ "capsule, not finite", Physics2DServer::SHAPE_CAPSULE, Vector2(10, 30), Vector2(10, shape_nan), "Condition ' !_shape_2d_is_finite(new_radius) || !_shape_2d_is_finite(new_height) ' is true.", Rect2(-10, -25, 20, 50) },
		{ "convex polygon, wrong type", Physics2DServer::SHAPE_CONVEX_POLYGON, physics_points({ Vector2(0, 0), Vector2(1, 0), Vector2(1, 1) }), Vector2(), "Condition ' p_data.get_type() != Variant::POOL_VECTOR2_ARRAY && p_data.get_type() != Variant::POOL_REAL_ARRAY ' is true.", Rect2(0, 0, 1, 1) },
		{ "convex polygon, not finite", Physics2DServer::SHAPE_CONVEX_POLYGON, physics_points({ Vector2(0, 0), Vector2(1, 0), Vector2(1, 1) }), physics_points({ Vector2(0, 0), Vector2(shape_nan, 0) }), "Condition ' !points_finite ' is true.", Rect2(0, 0, 1, 1) },
		{ "concave polygon, odd count", Physics2DServer::SHAPE_CONCAVE_POLYGON, physics_points({ Vector2(0, 0), Vector2(1, 0), Vector2(1, 1), Vector2(2, 2) }), physics_points({ Vector2(0, 0), Vector2(1, 0), Vector2(5, 5) }), "Condition ' len % 2 ' is true.", Rect2(0, 0, 2, 2) },
		{ "concave polygon, not finite", Physics2DServer::SHAPE_CONCAVE_POLYGON, physics_points({ Vector2(0, 0), Vector2(1, 0), Vector2(1, 1), Vector2(2, 2) }), physics_points({ Vector2(0, 0), Vector2(shape_inf, 0) }), "Condition ' !points_finite ' is true.", Rect2(0, 0, 2, 2) },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.name);
		std::unique_ptr<Shape2DSW> shape;
		switch (row.kind) {
			case Physics2DServer::SHAPE_LINE: shape.reset(new LineShape2DSW); break;
			case Physics2DServer::SHAPE_SEGMENT: shape.reset(new SegmentShape2DSW); break;
			case Physics2DServer::SHAPE_CIRCLE: shape.reset(new CircleShape2DSW); break;
			case Physics2DServer::SHAPE_RECTANGLE: shape.reset(new RectangleShape2DSW); break;
			case Physics2DServer::SHAPE_CAPSULE: shape.reset(new CapsuleShape2DSW); break;
			case Physics2DServer::SHAPE_CONVEX_POLYGON: shape.reset(new ConvexPolygonShape2DSW); break;
			// Kinds without a case fall through to the concave polygon, so a row for another kind
			// needs a case of its own here.
			default: shape.reset(new ConcavePolygonShape2DSW); break;
		}
		EXPECT_NO_REPORT(shape->set_data(row.good));
		ASSERT_TRUE(shape->is_configured());
		EXPECT_EQ(shape->get_aabb(), row.aabb);
		Variant before = shape->get_data();
		// Registered after the good data went in, so the count covers just the refused call and
		// must stay at zero.
		FakeShapeOwner owner;
		shape->add_owner(&owner);
		// The expected text quotes the condition that failed, so rewording that condition in the
		// shape's code means changing the row as well.
		EXPECT_REPORT(shape->set_data(row.bad), row.report);
		EXPECT_EQ(shape->get_aabb(), row.aabb);
		EXPECT_EQ(shape->get_data(), before);
		EXPECT_EQ(owner.changes, 0);
		// The owner goes out of scope before the shape does, so it must detach now or the shape
		// would be left holding a dangling pointer and report it on destruction.
		owner.remove_shape(shape.get());
	}
}

TEST(Shape2DSW, GetDataForms) {
	auto capsule = physics_shape<CapsuleShape2DSW>(Vector2(10, 30));
	// The capsule was set from (radius, height), but its data reads back as (height, radius).
	EXPECT_EQ(capsule->get_data(), Variant(Vector2(30, 10)));
	EXPECT_EQ(physics_circle(5)->get_data(), Variant(5.0));
	EXPECT_EQ(physics_rectangle(Vector2(2, 1))->get_data(), Variant(Vector2(2, 1)));

	Dictionary ray_data;
	ray_data["length"] = 5;
	ray_data["slips_on_slope"] = true;
	auto ray = physics_shape<RayShape2DSW>(ray_data);
	Dictionary back = ray->get_data();
	EXPECT_EQ(back.size(), 2);
	EXPECT_EQ(float(back["length"]), 5);
	EXPECT_EQ(bool(back["slips_on_slope"]), true);

	// A dictionary without the slide flag reads as no slide; the caller's
	// dictionary is not changed by the look-up.
	Dictionary length_only;
	length_only["length"] = 10;
	auto ray2 = physics_shape<RayShape2DSW>(length_only);
	EXPECT_EQ(ray2->get_length(), 10);
	EXPECT_FALSE(ray2->get_slips_on_slope());
	// A ray runs from the origin along +y. Its box is 0.001 wide, not zero, as with a flat
	// segment.
	EXPECT_EQ(ray2->get_aabb(), Rect2(0, 0, 0.001, 10));
	EXPECT_EQ(length_only.size(), 1);
}

TEST(Shape2DSW, LineQueries) {
	Array data;
	data.push_back(Vector2(0, 1));
	data.push_back(0);
	auto line = physics_shape<LineShape2DSW>(data);
	// The line bounds a half plane: points behind the normal (0, 1) are inside, and a point
	// exactly on the line is not.
	EXPECT_TRUE(line->contains_point(Vector2(0, -1)));
	EXPECT_FALSE(line->contains_point(Vector2(0, 0)));

	struct Row {
		Vector2 begin, end;
		bool hit;
		Vector2 point;
	} rows[] = {
		{ Vector2(0, 1), Vector2(0, -1), true, Vector2(0, 0) },
		{ Vector2(0, -1), Vector2(0, 1), true, Vector2(0, 0) },
		{ Vector2(-1, 1), Vector2(1, 1), false, Vector2() }, // parallel
		{ Vector2(0, 1), Vector2(0, 0.000001), true, Vector2(0, 0) }, // stops short within the tolerance
		{ Vector2(0, 1), Vector2(0, 0.5), false, Vector2() },
	};
	for (const Row &row : rows) {
		Vector2 point, normal;
		ASSERT_EQ(line->intersect_segment(row.begin, row.end, point, normal), row.hit);
		if (row.hit) {
			expect_vec(point, row.point);
			// The normal is the line's own from whichever side the segment comes, unlike that of a
			// segment shape, which turns to face the start.
			EXPECT_EQ(normal, Vector2(0, 1));
		}
	}
	real_t min, max;
	// A line has no ends, so neither the axis nor the transform narrows its range.
	line->project_rangev(Vector2(1, 0), physics_at(5, 5), min, max);
	EXPECT_EQ(min, -1e10f);
	EXPECT_EQ(max, 1e10f);
}

TEST(Shape2DSW, SupportsPerKind) {
	auto segment = physics_segment(Vector2(0, 0), Vector2(10, 0));
	auto rect = physics_rectangle(Vector2(2, 1));
	auto capsule = physics_capsule(1, 4);
	auto circle = physics_circle(2);
	Dictionary ray_data;
	ray_data["length"] = 10;
	auto ray = physics_shape<RayShape2DSW>(ray_data);
	auto square = physics_polygon({ Vector2(0, 0), Vector2(1, 0), Vector2(1, 1), Vector2(0, 1) });
	// The same square with its points in reverse order. Edges are matched by normal, and normals
	// follow the order of points, so here they point inwards: direction (0, 1) picks the edge on y
	// = 0, where the square above gives the one on y = 1.
	auto clockwise = physics_polygon({ Vector2(0, 0), Vector2(0, 1), Vector2(1, 1), Vector2(1, 0) });

	struct Row {
		const char *name;
		const Shape2DSW *shape;
		Vector2 direction;
		// One point for a corner or round end, two for a face square to the direction. The capsule
		// rows bracket the tolerance for its side: a tilt of 0.00001 still gives both ends of the
		// side, (1, 2) and (1, -2), while 0.0001 gives one point on the round end.
		std::vector<Vector2> supports;
	} rows[] = {
		{ "ray up", ray.get(), Vector2(0.5, 0.5), { Vector2(0, 10) } },
		{ "ray across", ray.get(), Vector2(1, 0), { Vector2(0, 0) } },
		{ "segment along its normal", segment.get(), Vector2(0, 1), { Vector2(0, 0), Vector2(10, 0) } },
		{ "segment along itself", segment.get(), Vector2(1, 0), { Vector2(10, 0) } },
		{ "segment backwards", segment.get(), Vector2(-1, 0.001), { Vector2(0, 0) } },
		{ "circle", circle.get(), Vector2(0.6, 0.8), { Vector2(1.2, 1.6) } },
		{ "rectangle +x face", rect.get(), Vector2(1, 0), { Vector2(2, 1), Vector2(2, -1) } },
		{ "rectangle -x face", rect.get(), Vector2(-1, 0), { Vector2(-2, 1), Vector2(-2, -1) } },
		{ "rectangle -y face", rect.get(), Vector2(0, -1), { Vector2(2, -1), Vector2(-2, -1) } },
		{ "rectangle corner", rect.get(), Vector2(0.6, 0.8), { Vector2(2, 1) } },
		{ "rectangle corner, zero component takes the positive side", rect.get(), Vector2(0, 0), { Vector2(2, 1) } },
		{ "capsule side", capsule.get(), Vector2(1, 0), { Vector2(1, 2), Vector2(1, -2) } },
		{ "capsule nearly side", capsule.get(), Vector2(1, 0.00001).normalized(), { Vector2(1, 2), Vector2(1, -2) } },
		{ "capsule end", capsule.get(), Vector2(1, 0.0001).normalized(), { Vector2(1, 2.0001) } },
		{ "capsule lower end", capsule.get(), Vector2(0, -1), { Vector2(0, -3) } },
		{ "square edge", square.get(), Vector2(0, 1), { Vector2(1, 1), Vector2(0, 1) } },
		{ "square corner", square.get(), Vector2(0.6, 0.8), { Vector2(1, 1) } },
		{ "clockwise square: the near edge", clockwise.get(), Vector2(0, 1), { Vector2(1, 0), Vector2(0, 0) } },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.name);
		std::vector<Vector2> got = supports_of(*row.shape, row.direction);
		ASSERT_EQ(got.size(), row.supports.size());
		for (size_t i = 0; i < got.size(); i++) {
			// The tolerance is wider than the default. The capsule's end differs from its side by
			// just 0.0001 in y, so it is the count checked above that tells those two rows apart.
			expect_vec(got[i], row.supports[i], 1e-4);
		}
	}
}

TEST(Shape2DSW, ContainsPointPerKind) {
	auto rect = physics_rectangle(Vector2(2, 1));
	auto circle = physics_circle(1);
	auto capsule = physics_capsule(1, 2);
	auto square = physics_polygon({ Vector2(0, 0), Vector2(1, 0), Vector2(1, 1), Vector2(0, 1) });
	auto clockwise = physics_polygon({ Vector2(0, 0), Vector2(0, 1), Vector2(1, 1), Vector2(1, 0) });
	auto segment = physics_segment(Vector2(0, 0), Vector2(1, 0));
	struct Row {
		const Shape2DSW *shape;
		Vector2 point;
		// Edges are not treated alike. The rectangle includes its lower bounds and leaves out its
		// upper ones, circle and capsule leave out their rim, and the polygon includes its edge.
		// The capsule of radius 1 and height 2 ends at 1 + 1 = 2, so (0, 1.9) is inside and (0, 2)
		// is not. A segment has no inside, not even at its own midpoint.
		bool inside;
	} rows[] = {
		{ rect.get(), Vector2(-2, -1), true },
		{ rect.get(), Vector2(2, 0), false },
		{ rect.get(), Vector2(0, 1), false },
		{ circle.get(), Vector2(1, 0), false },
		{ circle.get(), Vector2(0.5, 0.5), true },
		{ capsule.get(), Vector2(0, 1.9), true },
		{ capsule.get(), Vector2(0, 2), false },
		{ square.get(), Vector2(0.5, 0.5), true },
		{ square.get(), Vector2(0.5, 0), true },
		{ square.get(), Vector2(2, 0.5), false },
		{ clockwise.get(), Vector2(0.5, 0.5), true },
		{ segment.get(), Vector2(0.5, 0), false },
	};
	for (const Row &row : rows) {
		EXPECT_EQ(row.shape->contains_point(row.point), row.inside) << row.point.x << ", " << row.point.y << " in kind " << row.shape->get_type();
	}
}

TEST(Shape2DSW, SegmentIntersectionPerKind) {
	auto segment = physics_segment(Vector2(0, 0), Vector2(10, 0));
	auto circle = physics_circle(1);
	auto rect = physics_rectangle(Vector2(1, 1));
	auto capsule = physics_capsule(1, 4);
	auto square = physics_polygon({ Vector2(0, 0), Vector2(1, 0), Vector2(1, 1), Vector2(0, 1) });
	struct Row {
		const char *name;
		const Shape2DSW *shape;
		Vector2 begin, end;
		bool hit;
		// Point and normal where the query first meets the shape; rows with no hit leave them
		// unchecked. Starting inside differs by kind: rectangle and capsule strip report the start
		// point with a zero normal, while the circle reports no hit from its centre. The capsule's
		// upper circle is centred at (0, 2) with radius 1, so a query from above lands at (0, 3).
		Vector2 point, normal;
	} rows[] = {
		{ "segment from its normal's side", segment.get(), Vector2(5, 5), Vector2(5, -5), true, Vector2(5, 0), Vector2(0, 1) },
		{ "segment from the other side", segment.get(), Vector2(5, -5), Vector2(5, 5), true, Vector2(5, 0), Vector2(0, -1) },
		{ "segment missed", segment.get(), Vector2(11, 5), Vector2(11, -5), false, Vector2(), Vector2() },
		{ "circle entered", circle.get(), Vector2(-2, 0), Vector2(2, 0), true, Vector2(-1, 0), Vector2(-1, 0) },
		{ "circle from its centre", circle.get(), Vector2(0, 0), Vector2(2, 0), false, Vector2(), Vector2() },
		{ "circle by a segment of no length", circle.get(), Vector2(0.5, 0), Vector2(0.5, 0), false, Vector2(), Vector2() },
		{ "rectangle entered", rect.get(), Vector2(-3, 0), Vector2(3, 0), true, Vector2(-1, 0), Vector2(-1, 0) },
		{ "rectangle from inside", rect.get(), Vector2(0, 0), Vector2(3, 0), true, Vector2(0, 0), Vector2(0, 0) },
		{ "capsule top circle", capsule.get(), Vector2(0, 5), Vector2(0, 0), true, Vector2(0, 3), Vector2(0, 1) },
		{ "capsule strip", capsule.get(), Vector2(-3, 0), Vector2(3, 0), true, Vector2(-1, 0), Vector2(-1, 0) },
		{ "capsule from inside the strip", capsule.get(), Vector2(0, 0), Vector2(0, 0.5), true, Vector2(0, 0), Vector2(0, 0) },
		{ "capsule by a point in the strip", capsule.get(), Vector2(0.5, 0), Vector2(0.5, 0), true, Vector2(0.5, 0), Vector2(0, 0) },
		{ "square left to right", square.get(), Vector2(-1, 0.5), Vector2(2, 0.5), true, Vector2(0, 0.5), Vector2(-1, 0) },
		{ "square right to left", square.get(), Vector2(2, 0.5), Vector2(-1, 0.5), true, Vector2(1, 0.5), Vector2(1, 0) },
		{ "square by a segment of no length", square.get(), Vector2(0.5, 0.5), Vector2(0.5, 0.5), false, Vector2(), Vector2() },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.name);
		// Sentinel values: after a miss the point must still hold them, which shows that a failed
		// query does not write it.
		Vector2 point(-99, -99), normal(-99, -99);
		ASSERT_EQ(row.shape->intersect_segment(row.begin, row.end, point, normal), row.hit);
		if (row.hit) {
			expect_vec(point, row.point);
			expect_vec(normal, row.normal);
		} else {
			EXPECT_EQ(point, Vector2(-99, -99));
		}
	}
}

TEST(Shape2DSW, ProjectionsPerKind) {
	auto rect = physics_rectangle(Vector2(2, 1));
	auto circle = physics_circle(1);
	auto capsule = physics_capsule(1, 4);
	auto segment = physics_segment(Vector2(0, 0), Vector2(10, 0));
	auto square = physics_polygon({ Vector2(0, 0), Vector2(1, 0), Vector2(1, 1), Vector2(0, 1) });
	Dictionary ray_data;
	ray_data["length"] = 3;
	auto ray = physics_shape<RayShape2DSW>(ray_data);
	// Scales by 2 and then moves by 5 along x. The unit circle covers 5 - 2 to 5 + 2. On axis
	// (0.6, 0.8) the square runs from its corner at (5, 0), which gives 3, to the one at (7, 2),
	// which gives 4.2 + 1.6 = 5.8.
	Transform2D scaled(2, 0, 0, 2, 5, 0);
	// A quarter turn placed at (1, 1), so lengths along y now count along x. The rectangle reaches
	// 1 to each side, giving 0 to 2, and the capsule reaches 4 / 2 + 1 = 3, giving -2 to 4.
	Transform2D turned(Math_PI / 2, Vector2(1, 1));
	struct Row {
		const char *name;
		const Shape2DSW *shape;
		Vector2 axis;
		Transform2D xform;
		real_t min, max;
	} rows[] = {
		{ "rectangle", rect.get(), Vector2(1, 0), Transform2D(), -2, 2 },
		{ "rectangle turned", rect.get(), Vector2(1, 0), turned, 0, 2 },
		{ "circle scaled by 2", circle.get(), Vector2(1, 0), scaled, 3, 7 },
		{ "capsule along its length", capsule.get(), Vector2(0, 1), Transform2D(), -3, 3 },
		{ "capsule across", capsule.get(), Vector2(1, 0), Transform2D(), -1, 1 },
		{ "capsule turned", capsule.get(), Vector2(1, 0), turned, -2, 4 },
		{ "segment", segment.get(), Vector2(1, 0), physics_at(1, 0), 1, 11 },
		{ "ray", ray.get(), Vector2(0, -1), Transform2D(), -3, 0 },
		{ "square scaled", square.get(), Vector2(0.6, 0.8), scaled, 3, 5.8 },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.name);
		real_t min, max;
		row.shape->project_rangev(row.axis, row.xform, min, max);
		EXPECT_NEAR(min, row.min, 1e-5);
		EXPECT_NEAR(max, row.max, 1e-5);
	}
}

TEST(Shape2DSW, MomentsOfInertiaPerKind) {
	// Length 2 and mass 3 give 3 * 2 * 2 / 12 = 1.
	auto segment = physics_segment(Vector2(-1, 0), Vector2(1, 0));
	auto circle = physics_circle(3);
	auto rect = physics_rectangle(Vector2(1, 2));
	// Treated as the box around it, 2 wide and 2 + 2 = 4 high: 12 * (4 + 16) / 12 = 20, the same
	// as the rectangle above.
	auto capsule = physics_capsule(1, 2);
	// The square does not sit on its origin, and inertia is taken about the origin: 1/6 about its
	// own centre plus 0.5 * 0.5 + 0.5 * 0.5 for the offset makes 2/3.
	auto square = physics_polygon({ Vector2(0, 0), Vector2(1, 0), Vector2(1, 1), Vector2(0, 1) });
	// These four never receive data. They must answer zero for a mass that is not zero, without
	// needing to be configured first.
	LineShape2DSW line;
	RayShape2DSW ray;
	ConvexPolygonShape2DSW empty_polygon;
	ConcavePolygonShape2DSW concave;
	struct Row {
		const char *name;
		const Shape2DSW *shape;
		real_t mass;
		Vector2 scale;
		real_t inertia;
	} rows[] = {
		{ "segment", segment.get(), 3, Vector2(1, 1), 1 },
		{ "circle", circle.get(), 2, Vector2(1, 1), 18 },
		{ "circle scaled", circle.get(), 2, Vector2(2, 2), 36 },
		{ "rectangle", rect.get(), 12, Vector2(1, 1), 20 },
		{ "capsule", capsule.get(), 12, Vector2(1, 1), 20 },
		{ "square", square.get(), 1, Vector2(1, 1), 2.0 / 3.0 },
		{ "polygon without points", &empty_polygon, 5, Vector2(1, 1), 0 },
		{ "line", &line, 5, Vector2(1, 1), 0 },
		{ "ray", &ray, 5, Vector2(1, 1), 0 },
		{ "concave", &concave, 5, Vector2(1, 1), 0 },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.name);
		EXPECT_NEAR(row.shape->get_moment_of_inertia(row.mass, row.scale), row.inertia, 1e-5);
	}
}

TEST(Shape2DSW, SegmentForm) {
	auto segment = physics_shape<SegmentShape2DSW>(Rect2(0, 0, 10, 0));
	EXPECT_EQ(segment->get_a(), Vector2(0, 0));
	EXPECT_EQ(segment->get_b(), Vector2(10, 0));
	EXPECT_EQ(segment->get_normal(), Vector2(0, -1));
	EXPECT_EQ(segment->get_data(), Variant(Rect2(0, 0, 10, 0)));

	// The rect's size field carries the second end point, not an extent, so this is a segment from
	// (3, 3) to (3, 3). With no length it has no direction, and its normal is zero instead of a
	// division by zero.
	auto point = physics_shape<SegmentShape2DSW>(Rect2(3, 3, 3, 3));
	EXPECT_EQ(point->get_normal(), Vector2());
	EXPECT_EQ(point->get_aabb(), Rect2(3, 3, 0.001, 0.001));
	EXPECT_EQ(point->get_xformed_normal(Transform2D()), Vector2());
}

TEST(Shape2DSW, RectangleAxes) {
	auto rect = physics_shape<RectangleShape2DSW>(Vector2(1, 1));
	Transform2D id;
	// The axis runs from the circle's centre to the corner on its side. For (3, 0) that corner is
	// (1, 1), since y = 0 counts as positive, and (1, 1) - (3, 0) = (-2, 1). The identity serves
	// as both transform and inverse.
	expect_vec(rect->get_circle_axis(id, id, Vector2(3, 0)), Vector2(-2, 1).normalized());
	// A centre exactly on the corner leaves no direction, so the axis is zero and cannot be used
	// to separate the shapes.
	EXPECT_EQ(rect->get_circle_axis(id, id, Vector2(1, 1)), Vector2());
	auto other = physics_shape<RectangleShape2DSW>(Vector2(1, 1));
	Transform2D at = physics_at(2.5, 2.5);
	// The facing corners are (1, 1) here and (1.5, 1.5) on the other box, and the axis points from
	// the other's corner to this one's.
	expect_vec(rect->get_box_axis(id, id, other.get(), at, at.affine_inverse()), Vector2(-1, -1).normalized());
}

TEST(Shape2DSW, ConvexPolygonForms) {
	auto square = physics_shape<ConvexPolygonShape2DSW>(physics_points({ Vector2(0, 0), Vector2(1, 0), Vector2(1, 1), Vector2(0, 1) }));
	ASSERT_EQ(square->get_point_count(), 4);
	// Normal i belongs to the edge from point i to the next, and the last edge runs back to the
	// first point. In this order of points the normals face outwards.
	Vector2 normals[4] = { Vector2(0, -1), Vector2(1, 0), Vector2(0, 1), Vector2(-1, 0) };
	for (int i = 0; i < 4; i++) {
		expect_vec(square->get_segment_normal(i), normals[i]);
	}
	EXPECT_EQ(square->get_aabb(), Rect2(0, 0, 1, 1));

	// Vertices with their normals; a ninth real is ignored.
	PoolVector<real_t> reals;
	// Read in groups of four: x, y, then the normal's x and y. The normals are kept as given: (1,
	// 0) for the second vertex is not what the two points alone would yield.
	for (real_t r : { 0.f, 0.f, 0.f, -1.f, 2.f, 0.f, 1.f, 0.f, 7.f }) {
		reals.push_back(r);
	}
	auto two = physics_shape<ConvexPolygonShape2DSW>(reals);
	ASSERT_EQ(two->get_point_count(), 2);
	EXPECT_EQ(two->get_segment_normal(1), Vector2(1, 0));
	PoolVector<Vector2> back = two->get_data();
	ASSERT_EQ(back.size(), 2);
	EXPECT_EQ(back[1], Vector2(2, 0));

	auto repeated = physics_shape<ConvexPolygonShape2DSW>(physics_points({ Vector2(0, 0), Vector2(0, 0), Vector2(1, 1) }));
	// The first edge joins two equal points. Its normal has to be zero and not NaN, which would
	// spread into later projections.
	EXPECT_EQ(repeated->get_segment_normal(0), Vector2());
}

// A polygon emptied by an empty point list reports, keeps no vertex and no
// box, and answers every query without reading a vertex.
TEST(Shape2DSW, ConvexPolygonLeftWithoutPoints) {
	FakeShapeOwner owner;
	auto polygon = physics_shape<ConvexPolygonShape2DSW>(physics_points({ Vector2(0, 0), Vector2(1, 0), Vector2(1, 1) }));
	polygon->add_owner(&owner);
	EXPECT_REPORT(polygon->set_data(PoolVector<Vector2>()), "Condition ' arr.size() == 0 ' is true.");
	EXPECT_EQ(polygon->get_point_count(), 0);
	EXPECT_EQ(polygon->get_aabb(), Rect2());
	// Unlike the refused data in the table above, an empty list does change the shape, so its
	// owner is told even though an error is reported.
	EXPECT_EQ(owner.changes, 1);
	EXPECT_REPORT(polygon->set_data(PoolVector<real_t>()), "Condition ' point_count == 0 ' is true.");

	// Starting both at 7 shows that they are written. With no vertices the range shrinks to the
	// transform's origin, which projects to 3.
	real_t min = 7, max = 7;
	polygon->project_rangev(Vector2(1, 0), physics_at(3, 0), min, max);
	EXPECT_EQ(min, 3);
	EXPECT_EQ(max, 3);
	Vector2 supports[2];
	int count = 0;
	// The caller's count must stay at zero, or it would go on to read supports that were never
	// filled in.
	EXPECT_REPORT(polygon->get_supports(Vector2(1, 0), supports, count), "Condition ' support_idx == -1 ' is true.");
	EXPECT_EQ(count, 0);
	EXPECT_FALSE(polygon->contains_point(Vector2()));
	EXPECT_EQ(polygon->get_moment_of_inertia(1, Vector2(1, 1)), 0);
	owner.remove_shape(polygon.get());

	// Never given points: no box and not configured.
	ConvexPolygonShape2DSW fresh;
	EXPECT_REPORT(fresh.set_data(PoolVector<Vector2>()), "Condition ' arr.size() == 0 ' is true.");
	EXPECT_FALSE(fresh.is_configured());
}
