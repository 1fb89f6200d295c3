/*
 * Exercises a curve of points with tangents and a gradient of colour stops, by direct sampling
 * and, for the curve, through its baked table. Most tests build a small object, change it through
 * its setters and then compare indices, stored values or samples with numbers worked out by hand.
 * Indices are not stable handles: moving a curve point can renumber it, and sampling a gradient
 * sorts its stops. Refused calls are wrapped in EXPECT_REPORT with the exact text of the failed
 * condition, so renaming a parameter in the tested code breaks these tests.
 */
#include "scene/resources/curve.h"
#include "scene/resources/gradient.h"

#include "../scene_test_util.h"
#include "core/array.h"
#include "support/test_os.h"

#include <cmath>

using namespace tandu_test;

namespace {

using CurveTest = SceneTest;

// Points go in one by one through add_point, so its clamping and sorting apply here too. An empty
// list gives a valid curve without points, not a null reference.
Ref<Curve> curve_of(std::initializer_list<Vector2> p_points) {
	Ref<Curve> c;
	c.instance();
	for (const Vector2 &p : p_points) {
		c->add_point(p);
	}
	return c;
}

TEST_F(CurveTest, InterpolationTable) {
	const struct {
		const char *name;
		Ref<Curve> curve;
		real_t x, y;
	} cases[] = {
		{ "empty", curve_of({}), 0.5, 0 },
		{ "one point", curve_of({ { 0.3, 2 } }), 0.9, 2 },
		{ "flat tangents", curve_of({ { 0, 0 }, { 1, 1 } }), 0.5, 0.5 },
		{ "flat tangents, quarter", curve_of({ { 0, 0 }, { 1, 1 } }), 0.25, 0.15625 },
		{ "before the first", curve_of({ { 0.2, 3 }, { 1, 1 } }), -1, 3 },
		{ "past the last", curve_of({ { 0, 0 }, { 0.5, 7 } }), 2, 7 },
	};
	for (const auto &c : cases) {
		EXPECT_NEAR(c.curve->interpolate(c.x), c.y, 1e-6) << c.name;
	}
	Ref<Curve> line = curve_of({ { 0, 0 }, { 1, 1 } });
	// A segment is shaped by the right tangent of its first point and the left tangent of its
	// second, so both must be 1 for a straight line.
	line->set_point_right_tangent(0, 1);
	line->set_point_left_tangent(1, 1);
	for (real_t x : { 0.1f, 0.37f, 0.8f }) {
		EXPECT_NEAR(line->interpolate(x), x, 1e-6); // unit slopes: the straight line
	}
	EXPECT_EQ(curve_of({})->interpolate_baked(0.5), 0);
}

TEST_F(CurveTest, PointsStaySortedAndClamped) {
	Ref<Curve> c;
	c.instance();
	EXPECT_EQ(c->add_point(Vector2(0, 0)), 0);
	EXPECT_EQ(c->add_point(Vector2(0, 5)), 0); // equal offset: before a lone point
	c->clear_points();
	// Offsets are clamped to 0..1 on the way in: -3 is stored as 0 and 1.5 as 1.
	c->add_point(Vector2(-3, 0));
	c->add_point(Vector2(1.5, 0));
	EXPECT_EQ(c->get_point_position(0).x, 0);
	EXPECT_EQ(c->get_point_position(1).x, 1);
	EXPECT_EQ(c->add_point(Vector2(0, 5)), 1); // equal offset: after an existing one

	Ref<Curve> lin = curve_of({ { 0, 0 }, { 1, 1 } });
	// Linear mode works the tangent out from the neighbouring point: (1 - 0) / (1 - 0) = 1
	// replaces the flat tangent.
	lin->set_point_left_mode(1, Curve::TANGENT_LINEAR);
	EXPECT_FLOAT_EQ(lin->get_point_left_tangent(1), 1);

	Ref<Curve> m = curve_of({ { 0, 0 }, { 0.2, 1 }, { 0.5, 0 } });
	m->set_point_left_tangent(1, 3);
	m->set_point_right_mode(1, Curve::TANGENT_LINEAR);
	// Moving the point from 0.2 to 0.8 takes it past the one at 0.5, so it becomes index 2. Its
	// tangent and mode must travel with it, and a caller has to go on with the returned index.
	EXPECT_EQ(m->set_point_offset(1, 0.8), 2);
	EXPECT_EQ(m->get_point_left_tangent(2), 3);
	EXPECT_EQ(m->get_point_right_mode(2), Curve::TANGENT_LINEAR);

	Ref<Curve> d = curve_of({ { 0, 0 }, { 0.000005, 1 }, { 0.5, 0 } });
	// The first two points lie only 0.000005 apart and count as one, so three points become two. A
	// second pass finds nothing more to merge.
	d->clean_dupes();
	EXPECT_EQ(d->get_point_count(), 2);
	d->clean_dupes();
	EXPECT_EQ(d->get_point_count(), 2);

	// The refused removal leaves three points, which is why the later messages still give a size
	// of 3.
	EXPECT_REPORT(m->remove_point(9), "Index p_index=9 out of size (_points.size()=3)");
	EXPECT_REPORT(EXPECT_EQ(m->get_point_left_tangent(-1), 0), "Index i=-1 out of size (_points.size()=3)");
	EXPECT_REPORT(EXPECT_EQ(m->set_point_offset(5, 0.1), -1), "Index p_index=5 out of size (_points.size()=3)");
}

TEST_F(CurveTest, BakedTable) {
	Ref<Curve> c = curve_of({ { 0, 0 }, { 1, 1 } });
	c->set_bake_resolution(1);
	for (real_t x : { 0.0f, 0.3f, 1.0f }) {
		EXPECT_EQ(c->interpolate_baked(x), 1);
	}
	c->set_bake_resolution(2);
	// The lookup position is offset times resolution. With the two entries 0 and 1, offset 0.25
	// falls at 0.5, halfway between them, and offset 0.5 already reaches the last entry. In the
	// same way 0.99 * 100 reaches entry 99 below.
	EXPECT_FLOAT_EQ(c->interpolate_baked(0.25), 0.5);
	EXPECT_FLOAT_EQ(c->interpolate_baked(0.5), 1);
	c->set_bake_resolution(100);
	EXPECT_FLOAT_EQ(c->interpolate_baked(0.99), 1);
	EXPECT_NEAR(c->interpolate_baked(0.5), c->interpolate(0.5), 1e-3);
	EXPECT_REPORT(c->set_bake_resolution(0), "Condition ' p_resolution < 1 ' is true.");
	EXPECT_REPORT(c->set_bake_resolution(1001), "Condition ' p_resolution > 1000 ' is true.");
	EXPECT_EQ(c->get_bake_resolution(), 100);
}

// Offsets far outside 0..1 hold the table's ends; an offset that is no
// number has no place among the sorted points and is refused.
TEST_F(CurveTest, FarAndNoNumberOffsets) {
	Ref<Curve> c = curve_of({ { 0, 0 }, { 1, 1 } });
	// 3e9 is already larger than a 32-bit int can hold, so the offset has to be limited before it
	// becomes a table index. NaN is expected to read the first entry.
	const struct {
		real_t x, y;
	} baked[] = { { 3e9, 1 }, { 1e10, 1 }, { INFINITY, 1 }, { -3e9, 0 }, { -INFINITY, 0 }, { NAN, 0 } };
	for (const auto &b : baked) {
		EXPECT_EQ(c->interpolate_baked(b.x), b.y) << b.x;
	}

	EXPECT_REPORT(EXPECT_EQ(c->add_point(Vector2(NAN, 5)), -1), "Condition ' Math::is_nan(p_pos.x) ' is true. returned: -1");
	EXPECT_REPORT(EXPECT_EQ(c->set_point_offset(0, NAN), -1), "Condition ' Math::is_nan(p_offset) ' is true. returned: -1");
	ASSERT_EQ(c->get_point_count(), 2);
	EXPECT_EQ(c->get_point_position(0), Vector2(0, 0));
	EXPECT_EQ(c->get_point_position(1), Vector2(1, 1));
	EXPECT_FLOAT_EQ(c->interpolate(0.5), 0.5);
	// Infinite offsets are clamped like any other.
	EXPECT_EQ(c->add_point(Vector2(INFINITY, 2)), 1);
	// The new point takes index 1, the place (1, 1) held, and not index 2 behind it.
	EXPECT_EQ(c->get_point_position(1), Vector2(1, 2));
}

TEST_F(CurveTest, RangeEndsKeepApart) {
	Ref<Curve> c;
	c.instance();
	c->set_min_value(5);
	// The ends stay at least 0.01 apart: against the upper end of 1, a lower end of 5 is held at
	// 0.99.
	EXPECT_FLOAT_EQ(c->get_min_value(), 0.99f); // a script's call is clamped
	c->set_max_value(10);
	// The refused lower end applies once the upper end makes room: a stored
	// range 5..10 (lower end first) loads as it was saved.
	EXPECT_FLOAT_EQ(c->get_max_value(), 10);
	EXPECT_FLOAT_EQ(c->get_min_value(), 5);

	Ref<Curve> d;
	d.instance();
	d->set_max_value(-1);
	EXPECT_FLOAT_EQ(d->get_max_value(), 0.01f);
	d->set_min_value(-10);
	EXPECT_FLOAT_EQ(d->get_max_value(), -1);
	EXPECT_FLOAT_EQ(d->get_min_value(), -10);

	Ref<Curve> e;
	e.instance();
	e->ensure_default_setup(0, 100);
	EXPECT_EQ(e->get_point_count(), 2);
	EXPECT_EQ(e->get_point_position(0), Vector2(0, 1));
	EXPECT_EQ(e->get_max_value(), 100);
	// A curve that is already set up keeps its range, so the upper end stays 100.
	e->ensure_default_setup(-5, 5);
	EXPECT_EQ(e->get_max_value(), 100);
}

TEST_F(CurveTest, StoredData) {
	Ref<Curve> c = curve_of({ { 0, 0 }, { 1, 1 } });
	c->set_point_right_tangent(0, 2);
	c->set_point_left_mode(1, Curve::TANGENT_LINEAR);
	Array data = c->get_data();
	// Each point is stored as five elements, so two points give ten, and an array of seven is
	// refused because 7 % 5 is 2.
	ASSERT_EQ(data.size(), 10);
	Ref<Curve> copy;
	copy.instance();
	copy->set_data(data);
	EXPECT_EQ(copy->get_point_count(), 2);
	EXPECT_EQ(copy->get_point_right_tangent(0), 2);
	EXPECT_EQ(copy->get_point_left_mode(1), Curve::TANGENT_LINEAR);
	for (real_t x : { 0.1f, 0.6f }) {
		EXPECT_EQ(copy->interpolate(x), c->interpolate(x));
	}

	Array seven;
	ASSERT_EQ(seven.resize(7), OK);
	EXPECT_REPORT(copy->set_data(seven), "Condition ' input.size() % ELEMS != 0 ' is true.");
	EXPECT_EQ(copy->get_point_count(), 2);
	// Copies of an Array share their elements, so each spoilt version starts from a duplicate to
	// keep data intact.
	Array bad = data.duplicate();
	bad[3] = 2;
	EXPECT_REPORT(copy->set_data(bad), "Condition ' left_mode < 0 || left_mode >= TANGENT_MODE_COUNT ' is true.");
	// A wrong length is noticed before the old points are touched, but a bad element leaves the
	// curve empty.
	EXPECT_EQ(copy->get_point_count(), 0);
	bad = data.duplicate();
	bad[2] = 1; // an int where a float belongs
	EXPECT_REPORT(copy->set_data(bad), "Condition ' input[i + 2].get_type() != Variant::REAL ' is true.");
}

using GradientTest = SceneTest;

void expect_color(const Color &p_a, const Color &p_b) {
	EXPECT_NEAR(p_a.r, p_b.r, 1e-6);
	EXPECT_NEAR(p_a.g, p_b.g, 1e-6);
	EXPECT_NEAR(p_a.b, p_b.b, 1e-6);
	EXPECT_NEAR(p_a.a, p_b.a, 1e-6);
}

TEST_F(GradientTest, SamplingAndStoredOrder) {
	Ref<Gradient> g;
	g.instance();
	const struct {
		float x;
		Color c;
	} samples[] = { { 0.5, Color(0.5, 0.5, 0.5, 1) }, { -1, Color(0, 0, 0, 1) }, { 2, Color(1, 1, 1, 1) }, { 1, Color(1, 1, 1, 1) } };
	for (const auto &s : samples) {
		expect_color(g->get_color_at_offset(s.x), s.c);
	}

	// The new stop is appended at index 2 and sorted only by the next sample. At 0.25 that sample
	// is halfway between black at 0 and red at 0.5, which gives a red of 0.5.
	g->add_point(0.5, Color(1, 0, 0, 1));
	EXPECT_EQ(g->get_offset(2), 0.5f); // stored order until the next sample
	expect_color(g->get_color_at_offset(0.25), Color(0.5, 0, 0, 1));
	EXPECT_EQ(g->get_offset(1), 0.5f);
	EXPECT_EQ(g->get_offset(2), 1.0f);

	EXPECT_EQ(g->get_offset(7), 0);
	expect_color(g->get_color(7), Color(0, 0, 0, 1));

	Ref<Gradient> two;
	two.instance();
	EXPECT_REPORT(two->remove_point(0), "Condition ' points.size() <= 2 ' is true.");
	EXPECT_EQ(two->get_points_count(), 2);
	two->set_color(4, Color(0, 0, 1, 1));
	// Setting index 4 grows the list from two stops to five, and the stops filled in between are
	// opaque black.
	EXPECT_EQ(two->get_points_count(), 5);
	expect_color(two->get_color(3), Color(0, 0, 0, 1));

	Ref<Gradient> none;
	none.instance();
	none->set_offsets(Vector<float>());
	expect_color(none->get_color_at_offset(0.5), Color(0, 0, 0, 1));

	Ref<Gradient> one;
	one.instance();
	Vector<float> o;
	o.push_back(0.4);
	one->set_offsets(o);
	expect_color(one->get_color_at_offset(0.9), Color(0, 0, 0, 1));
}

// The setters grow the list to reach an index past the end; an index beyond
// what a list of stops may grow to is refused and changes nothing (INT32_MAX
// overflowed the count and wrote outside the list).
TEST_F(GradientTest, GrowingSettersRefuseIndicesTooFarPastTheEnd) {
	const int indices[] = { Gradient::MAX_STOPS, Gradient::MAX_STOPS + 1, 1000000000, INT32_MAX };
	for (int index : indices) {
		SCOPED_TRACE(index);
		Ref<Gradient> g;
		g.instance();
		EXPECT_REPORT(g->set_color(index, Color(1, 0, 0, 1)), "Condition ' p_index >= MAX_STOPS ' is true.");
		EXPECT_REPORT(g->set_offset(index, 0.5), "Condition ' p_index >= MAX_STOPS ' is true.");
		EXPECT_EQ(g->get_points_count(), 2);
		expect_color(g->get_color(1), Color(1, 1, 1, 1));
	}
	// The last index allowed grows the list to the limit.
	Ref<Gradient> g;
	g.instance();
	g->set_color(Gradient::MAX_STOPS - 1, Color(1, 0, 0, 1));
	EXPECT_EQ(g->get_points_count(), Gradient::MAX_STOPS);
	expect_color(g->get_color(Gradient::MAX_STOPS - 1), Color(1, 0, 0, 1));
}

// Offsets a file or a script can hold: every sample is a finite colour.
TEST_F(GradientTest, HostileOffsetsSampleFiniteColours) {
	struct Case {
		const char *name;
		std::vector<float> offsets;
	};
	// These offsets break a plain blend of (x - a) / (b - a): equal offsets divide by zero, and
	// infinite ends give infinity over infinity, which is NaN.
	const Case cases[] = {
		{ "nan in the middle", { 0, NAN, 1 } },
		{ "nan first", { NAN, 0.2f, 0.8f } },
		{ "many nans", { 0.9f, NAN, 0.1f, NAN, 0.5f, NAN, 0.3f, NAN, 0.7f, NAN, 0.2f, NAN, 0.6f, NAN, 0.4f, NAN, 0.8f, NAN } },
		{ "equal offsets", { 0.5f, 0.5f } },
		{ "unsorted", { 1, 0.25f, 0 } },
		{ "infinite ends", { -INFINITY, INFINITY } },
	};
	const float samples[] = { -1, 0, 0.3f, 0.5f, 0.7f, 1, 2, NAN, INFINITY, -INFINITY };
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Ref<Gradient> g;
		g.instance();
		Vector<float> offsets;
		Vector<Color> colors;
		for (size_t i = 0; i < c.offsets.size(); i++) {
			offsets.push_back(c.offsets[i]);
			// Red alternates between 0 and 1, so neighbouring stops differ and a bad blend factor
			// would show in the result.
			colors.push_back(Color(float(i % 2), 0.5f, 1, 1));
		}
		{
			// Takes in whatever the setters report about such offsets. The scope ends before the
			// sampling.
			ReportCapture capture;
			g->set_offsets(offsets);
			g->set_colors(colors);
		}
		for (float x : samples) {
			const Color col = g->get_color_at_offset(x);
			EXPECT_TRUE(std::isfinite(col.r) && std::isfinite(col.g) && std::isfinite(col.b) && std::isfinite(col.a)) << x;
		}
	}
}

} // namespace
