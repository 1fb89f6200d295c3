#include "scene/resources/curve_2d.h"
#include "scene/resources/curve_3d.h"

#include "../scene_test_util.h"
#include "core/dictionary.h"
#include "support/test_os.h"

#include <cmath>
#include <functional>

using namespace tandu_test;

namespace {

using CurvePathTest = SceneTest;

// The arc length of one Bezier segment, integrated finely in double.
double arc_length(const Vector3 &p0, const Vector3 &p1, const Vector3 &p2, const Vector3 &p3) {
	const int steps = 200000;
	double len = 0;
	double px = p0.x, py = p0.y, pz = p0.z;
	for (int i = 1; i <= steps; i++) {
		double t = double(i) / steps, u = 1 - t;
		double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
		double x = a * p0.x + b * p1.x + c * p2.x + d * p3.x;
		double y = a * p0.y + b * p1.y + c * p2.y + d * p3.y;
		double z = a * p0.z + b * p1.z + c * p2.z + d * p3.z;
		len += std::sqrt((x - px) * (x - px) + (y - py) * (y - py) + (z - pz) * (z - pz));
		px = x;
		py = y;
		pz = z;
	}
	return len;
}

TEST_F(CurvePathTest, EditingAndSegments) {
	Ref<Curve2D> c;
	c.instance();
	EXPECT_REPORT(EXPECT_EQ(c->interpolate(0, 0.5), Vector2()), "Condition ' pc == 0 ' is true. returned: Vector2()");
	c->add_point(Vector2(1, 0));
	c->add_point(Vector2(2, 0), Vector2(), Vector2(), -5);
	c->add_point(Vector2(3, 0), Vector2(), Vector2(), 2);
	c->add_point(Vector2(0, 0), Vector2(), Vector2(), 0);
	ASSERT_EQ(c->get_point_count(), 4);
	for (int i = 0; i < 4; i++) {
		EXPECT_EQ(c->get_point_position(i), Vector2(i, 0));
	}
	EXPECT_EQ(c->interpolatef(4), Vector2(3, 0));
	EXPECT_EQ(c->interpolatef(1.5), c->interpolate(1, 0.5));
	EXPECT_EQ(c->interpolate(-1, 0.5), Vector2(0, 0));
	EXPECT_REPORT(EXPECT_EQ(c->get_point_in(9), Vector2()), "Index p_index=9 out of size (points.size()=4)");

	// A straight segment tessellates to its two ends.
	Ref<Curve2D> s;
	s.instance();
	s->add_point(Vector2(0, 0));
	s->add_point(Vector2(10, 0));
	EXPECT_EQ(s->tessellate().size(), 2);
	s->set_point_out(0, Vector2(0, 20));
	EXPECT_GT(s->tessellate().size(), 2);
	EXPECT_LE(s->tessellate(1000).size(), (1 << 11) + 1); // stages are clamped

	// Clearing an empty curve changes nothing and says nothing.
	TraceNode *watcher = memnew(TraceNode);
	watcher->set_name("w");
	Ref<Curve2D> empty;
	empty.instance();
	empty->connect("changed", watcher, "on_plain");
	trace().clear();
	empty->clear_points();
	EXPECT_TRUE(trace().empty());
	empty->add_point(Vector2());
	empty->clear_points();
	EXPECT_EQ(trace(), (std::vector<std::string>{ "w:on_plain", "w:on_plain" }));
	empty->disconnect("changed", watcher, "on_plain");
	memdelete(watcher);
}

TEST_F(CurvePathTest, EditsOutsideThePointListReportAndChangeNothing) {
	Ref<Curve2D> c2;
	c2.instance();
	c2->add_point(Vector2(1, 2));
	c2->add_point(Vector2(3, 4));
	Ref<Curve3D> c3;
	c3.instance();
	c3->add_point(Vector3(1, 2, 3));
	c3->add_point(Vector3(4, 5, 6));
	c3->set_point_tilt(1, 0.5);

	TraceNode *watcher = memnew(TraceNode);
	watcher->set_name("w");
	c2->connect("changed", watcher, "on_plain");
	c3->connect("changed", watcher, "on_plain");
	struct Case {
		const char *what;
		std::function<void()> edit;
		const char *report;
	};
	const Case cases[] = {
		{ "2D position", [&] { c2->set_point_position(2, Vector2(9, 9)); }, "Index p_index=2 out of size (points.size()=2)" },
		{ "2D in", [&] { c2->set_point_in(-1, Vector2(9, 9)); }, "Index p_index=-1 out of size (points.size()=2)" },
		{ "2D out", [&] { c2->set_point_out(5, Vector2(9, 9)); }, "Index p_index=5 out of size (points.size()=2)" },
		{ "2D remove", [&] { c2->remove_point(2); }, "Index p_index=2 out of size (points.size()=2)" },
		{ "2D position read", [&] { EXPECT_EQ(c2->get_point_position(7), Vector2()); }, "Index p_index=7 out of size (points.size()=2)" },
		{ "3D position read", [&] { EXPECT_EQ(c3->get_point_position(-1), Vector3()); }, "Index p_index=-1 out of size (points.size()=2)" },
		{ "3D position", [&] { c3->set_point_position(-3, Vector3(9, 9, 9)); }, "Index p_index=-3 out of size (points.size()=2)" },
		{ "3D tilt", [&] { c3->set_point_tilt(2, 1); }, "Index p_index=2 out of size (points.size()=2)" },
		{ "3D tilt read", [&] { EXPECT_EQ(c3->get_point_tilt(7), 0.0f); }, "Index p_index=7 out of size (points.size()=2)" },
		{ "3D remove", [&] { c3->remove_point(-1); }, "Index p_index=-1 out of size (points.size()=2)" },
	};
	for (const Case &k : cases) {
		trace().clear();
		EXPECT_REPORT(k.edit(), k.report);
		EXPECT_TRUE(trace().empty()) << k.what;
	}
	c2->disconnect("changed", watcher, "on_plain");
	c3->disconnect("changed", watcher, "on_plain");
	memdelete(watcher);

	ASSERT_EQ(c2->get_point_count(), 2);
	EXPECT_EQ(c2->get_point_position(1), Vector2(3, 4));
	EXPECT_EQ(c2->get_point_in(0), Vector2());
	EXPECT_EQ(c2->get_point_out(1), Vector2());
	ASSERT_EQ(c3->get_point_count(), 2);
	EXPECT_EQ(c3->get_point_position(0), Vector3(1, 2, 3));
	EXPECT_EQ(c3->get_point_tilt(1), 0.5f);
}

TEST_F(CurvePathTest, BakedLookups) {
	Ref<Curve2D> c;
	c.instance();
	EXPECT_EQ(c->get_baked_length(), 0);
	EXPECT_REPORT(c->interpolate_baked(1), "Method/Function Failed, returning: Vector2()");
	EXPECT_REPORT(c->get_closest_offset(Vector2()), "Method/Function Failed, returning: 0.0f");

	// Two coincident points: length 0, that point everywhere.
	c->add_point(Vector2(3, 4));
	c->add_point(Vector2(3, 4));
	EXPECT_EQ(c->get_baked_length(), 0);
	EXPECT_EQ(c->get_baked_points().size(), 2);
	EXPECT_EQ(c->interpolate_baked(7), Vector2(3, 4));

	// A straight 12-unit path at interval 5: pieces of 5, 5 and 2.
	Ref<Curve2D> l;
	l.instance();
	l->add_point(Vector2(0, 0));
	l->add_point(Vector2(12, 0));
	EXPECT_NEAR(l->get_baked_length(), 12, 0.02);
	EXPECT_EQ(l->get_baked_points().size(), 4);
	for (bool cubic : { false, true }) {
		EXPECT_EQ(l->interpolate_baked(-1, cubic), Vector2(0, 0));
		EXPECT_EQ(l->interpolate_baked(l->get_baked_length(), cubic), Vector2(12, 0));
	}
	EXPECT_NEAR(l->interpolate_baked(7.5).x, 7.5, 0.02);
	EXPECT_NEAR(l->interpolate_baked(11).x, 11, 0.02); // the short last piece is scaled by its own length
	EXPECT_NEAR(l->get_closest_offset(Vector2(6, 3)), 6, 0.02);
	EXPECT_NEAR(l->get_closest_point(Vector2(6, 3)).x, 6, 0.02);
	// Far beyond the end: the last baked point, at a whole number of intervals.
	EXPECT_EQ(l->get_closest_offset(Vector2(100, 0)), 15);

	// Refused intervals keep the old one.
	for (float bad : { 0.0f, -1.0f, NAN, INFINITY }) {
		EXPECT_REPORT(l->set_bake_interval(bad), "Curve2D: " + utf8(String::num(bad)) + " for bake_interval is refused; it takes a finite number above 0.");
	}
	EXPECT_EQ(l->get_bake_interval(), 5);
	// A tiny interval on a long path is raised: the bake stays bounded.
	Ref<Curve2D> big;
	big.instance();
	big->add_point(Vector2(0, 0));
	big->add_point(Vector2(1000, 0));
	big->set_bake_interval(3e-5);
	EXPECT_LE(big->get_baked_points().size(), 1000001 + 2);
	// Float positions near 1,000 resolve such short chords only roughly.
	EXPECT_NEAR(big->get_baked_length(), 1000, 10);
}

// The baked length stays within one interval of the arc length for
// interval / segment-length ratios from 1e-1 to 1e-4, also on long segments.
TEST_F(CurvePathTest, BakedLengthFollowsTheArc) {
	const Vector3 p0(0, 0, 0), out(400, 300, 0), in(-200, 500, 100), p3(1210, 0, 0);
	double arc = arc_length(p0, p0 + out, p3 + in, p3);
	for (double ratio : { 1e-1, 1e-2, 1e-3, 1e-4 }) {
		Ref<Curve3D> c;
		c.instance();
		c->add_point(p0, Vector3(), out);
		c->add_point(p3, in, Vector3());
		c->set_bake_interval(float(arc * ratio));
		EXPECT_NEAR(c->get_baked_length(), arc, arc * ratio) << "ratio " << ratio;
	}
	// The measured fault: a straight 1,210-unit segment at the default 0.2.
	Ref<Curve3D> s;
	s.instance();
	s->add_point(Vector3());
	s->add_point(Vector3(1210, 0, 0));
	EXPECT_NEAR(s->get_baked_length(), 1210, 0.2);
}

TEST_F(CurvePathTest, TiltsAndUpVectors) {
	Ref<Curve3D> c;
	c.instance();
	c->add_point(Vector3(0, 0, 0));
	PoolVector<Vector3> ups = c->get_baked_up_vectors();
	ASSERT_EQ(ups.size(), 1);
	EXPECT_EQ(ups[0], Vector3(0, 1, 0));
	EXPECT_EQ(c->interpolate_baked_up_vector(5, true), Vector3(0, 1, 0));

	// Along +x every up is +y; along +y every up is -z.
	c->add_point(Vector3(3, 0, 0));
	ups = c->get_baked_up_vectors();
	ASSERT_EQ(ups.size(), c->get_baked_points().size());
	for (int i = 0; i < ups.size(); i++) {
		EXPECT_LT(ups[i].distance_to(Vector3(0, 1, 0)), 1e-5);
	}
	Ref<Curve3D> y;
	y.instance();
	y->add_point(Vector3());
	y->add_point(Vector3(0, 3, 0));
	ups = y->get_baked_up_vectors();
	for (int i = 0; i < ups.size(); i++) {
		EXPECT_LT(ups[i].distance_to(Vector3(0, 0, -1)), 1e-5);
	}

	// Tilts: linear between baked points.
	c->set_point_tilt(1, 1);
	EXPECT_NEAR(c->interpolate_baked_tilt(0), 0, 1e-6);
	EXPECT_NEAR(c->interpolate_baked_tilt(3), 1, 1e-6);
	EXPECT_NEAR(c->interpolate_baked_tilt(1.5), 0.5, 0.01);
	Vector3 tilted = c->interpolate_baked_up_vector(3, true);
	EXPECT_NEAR(tilted.dot(Vector3(1, 0, 0)), 0, 1e-5);
	EXPECT_NEAR(tilted.y, std::cos(1.0), 1e-3);

	c->set_up_vector_enabled(false);
	EXPECT_EQ(c->get_baked_up_vectors().size(), 0);
	EXPECT_REPORT(EXPECT_EQ(c->interpolate_baked_up_vector(1), Vector3(0, 1, 0)), "Method/Function Failed, returning: Vector3(0, 1, 0)");
}

// A tilt that is no finite number is refused, the old one kept: it turned
// every up vector near its point into NaN, and a path follower with it.
TEST_F(CurvePathTest, TiltsThatAreNoNumberAreRefused) {
	Ref<Curve3D> c;
	c.instance();
	c->add_point(Vector3());
	c->add_point(Vector3(0, 0, 3));
	c->set_point_tilt(1, 0.5);
	for (float tilt : { NAN, INFINITY, -INFINITY }) {
		EXPECT_REPORT(c->set_point_tilt(1, tilt), "Condition ' !is_finite(p_tilt) ' is true.");
		EXPECT_EQ(c->get_point_tilt(1), 0.5f);
		EXPECT_NEAR(c->interpolate_baked_tilt(3), 0.5, 1e-6);
		const Vector3 up = c->interpolate_baked_up_vector(1.5, true);
		EXPECT_TRUE(std::isfinite(up.x) && std::isfinite(up.y) && std::isfinite(up.z)) << tilt;
	}
}

TEST_F(CurvePathTest, StoredData) {
	Ref<Curve3D> c;
	c.instance();
	c->add_point(Vector3(1, 2, 3), Vector3(0, 1, 0), Vector3(1, 0, 0));
	c->add_point(Vector3(4, 5, 6));
	c->set_point_tilt(1, 0.5);
	Dictionary d = c->call("_get_data");
	Ref<Curve3D> copy;
	copy.instance();
	copy->call("_set_data", d);
	ASSERT_EQ(copy->get_point_count(), 2);
	EXPECT_EQ(copy->get_point_in(0), Vector3(0, 1, 0));
	EXPECT_EQ(copy->get_point_tilt(1), 0.5f);

	Dictionary no_tilts;
	no_tilts["points"] = d["points"];
	EXPECT_REPORT(copy->call("_set_data", no_tilts), "Condition ' !p_data.has(\"tilts\") ' is true.");
	Dictionary short_tilts = d.duplicate();
	PoolVector<real_t> one;
	one.push_back(0);
	short_tilts["tilts"] = one;
	EXPECT_REPORT(copy->call("_set_data", short_tilts), "Condition ' rtl.size() < pc / 3 ' is true.");
	EXPECT_EQ(copy->get_point_tilt(1), 0.5f); // unchanged

	Ref<Curve2D> c2;
	c2.instance();
	c2->add_point(Vector2(1, 1));
	Dictionary four;
	PoolVector<Vector2> pts;
	ASSERT_EQ(pts.resize(4), OK);
	four["points"] = pts;
	EXPECT_REPORT(c2->call("_set_data", four), "Condition ' pc % 3 != 0 ' is true.");
	EXPECT_EQ(c2->get_point_count(), 1);
}

// A control point or handle that is not a number (a game's 0 / 0 that
// reached the curve) must not make a baked lookup read outside the bake: the
// bake keeps its interval, and a length that is not a number gives the end.
TEST_F(CurvePathTest, NonFiniteControlPointsKeepLookupsInTheBake) {
	struct Case {
		const char *name;
		Vector2 positions[3];
		Vector2 first_out;
		bool finite_length;
	};
	const Case cases[] = {
		{ "handle", { Vector2(0, 0), Vector2(10, 0), Vector2(20, 5) }, Vector2(NAN, 1), true },
		{ "middle position", { Vector2(0, 0), Vector2(NAN, 0), Vector2(20, 5) }, Vector2(), true },
		{ "last position", { Vector2(0, 0), Vector2(10, 0), Vector2(NAN, 0) }, Vector2(), false },
	};
	const real_t offsets[] = { 0, 3, 12, 1e30f, -1, NAN, INFINITY };
	for (const Case &k : cases) {
		SCOPED_TRACE(k.name);
		Ref<Curve2D> c;
		c.instance();
		Ref<Curve3D> c3;
		c3.instance();
		for (int i = 0; i < 3; i++) {
			c->add_point(k.positions[i], Vector2(), i == 0 ? k.first_out : Vector2());
			c3->add_point(Vector3(k.positions[i].x, k.positions[i].y, 0), Vector3(), i == 0 ? Vector3(k.first_out.x, k.first_out.y, 0) : Vector3());
		}
		EXPECT_EQ(bool(std::isfinite(c->get_baked_length())), k.finite_length);
		EXPECT_EQ(bool(std::isfinite(c3->get_baked_length())), k.finite_length);
		PoolVector<Vector2> baked = c->get_baked_points();
		ASSERT_GE(baked.size(), 2);
		const Vector2 last = baked[baked.size() - 1];
		for (real_t offset : offsets) {
			SCOPED_TRACE(offset);
			for (bool cubic : { false, true }) {
				Vector2 p = c->interpolate_baked(offset, cubic);
				Vector3 p3 = c3->interpolate_baked(offset, cubic);
				if (offset >= 0 && !(offset < c->get_baked_length())) {
					// Past the end, or any offset from the start on when the length is no number.
					EXPECT_TRUE(p == last || (std::isnan(p.x) && std::isnan(last.x)));
				} else {
					EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
					EXPECT_TRUE(std::isfinite(p3.x) && std::isfinite(p3.y));
				}
			}
			c3->interpolate_baked_up_vector(offset, true);
			c3->interpolate_baked_tilt(offset);
		}
		Vector2 near = c->get_closest_point(Vector2(5, 1));
		EXPECT_TRUE(std::isfinite(c->get_closest_offset(Vector2(5, 1))) || !k.finite_length);
		EXPECT_TRUE(std::isfinite(near.x) || !k.finite_length);
	}
}

// Control points around 1e20 and beyond square past the float range; the
// lengths, lookups and nearest offsets must still come out finite and right.
TEST_F(CurvePathTest, FarPointsKeepFiniteLengths) {
	struct Case {
		Vector3 from;
		Vector3 to;
		real_t interval;
	};
	const Case cases[] = {
		{ Vector3(0, 0, 0), Vector3(1e20f, 0, 0), 1e18f },
		{ Vector3(-1e20f, -1e20f, 0), Vector3(1e20f, 1e20f, 0), 1e18f },
		{ Vector3(1e30f, 0, 0), Vector3(1e30f, 4e30f, 0), 4e28f },
		{ Vector3(3e37f, 0, 0), Vector3(0, 4e37f, 0), 1e36f },
	};
	for (const Case &k : cases) {
		SCOPED_TRACE(k.to.y);
		const Vector3 span = k.to - k.from;
		const double length = std::sqrt(double(span.x) * span.x + double(span.y) * span.y);
		// A point at a quarter of the way, off to the side by the path's length.
		const Vector3 side = Vector3(-span.y, span.x, 0);
		const Vector3 quarter = k.from + span * 0.25f;
		const Vector3 probe = quarter + side;

		Ref<Curve2D> c;
		c.instance();
		Ref<Curve3D> c3;
		c3.instance();
		c->set_bake_interval(k.interval);
		c3->set_bake_interval(k.interval);
		c->add_point(Vector2(k.from.x, k.from.y));
		c->add_point(Vector2(k.to.x, k.to.y));
		c3->add_point(k.from);
		c3->add_point(k.to);

		const double tolerance = length * 1e-3;
		EXPECT_NEAR(c->get_baked_length(), length, tolerance);
		EXPECT_NEAR(c3->get_baked_length(), length, tolerance);
		const Vector2 mid = c->interpolate_baked(length * 0.5);
		const Vector3 mid3 = c3->interpolate_baked(length * 0.5);
		const Vector3 half = k.from + span * 0.5f;
		EXPECT_NEAR(mid.x, half.x, tolerance);
		EXPECT_NEAR(mid.y, half.y, tolerance);
		EXPECT_NEAR(mid3.x, half.x, tolerance);
		EXPECT_NEAR(mid3.y, half.y, tolerance);
		EXPECT_NEAR(c->get_closest_offset(Vector2(quarter.x, quarter.y)), length * 0.25, tolerance);
		EXPECT_NEAR(c->get_closest_offset(Vector2(probe.x, probe.y)), length * 0.25, tolerance);
		EXPECT_NEAR(c3->get_closest_offset(probe), length * 0.25, tolerance);
		const Vector3 near3 = c3->get_closest_point(probe);
		EXPECT_NEAR(near3.x, quarter.x, tolerance);
		EXPECT_NEAR(near3.y, quarter.y, tolerance);
		// The up vectors along the path stay unit length.
		const Vector3 up = c3->interpolate_baked_up_vector(length * 0.5);
		EXPECT_NEAR(up.length(), 1, 1e-3);
	}
}

} // namespace
