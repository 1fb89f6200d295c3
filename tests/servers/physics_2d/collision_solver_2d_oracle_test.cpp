#include "servers/physics_2d/collision_solver_2d_sw.h"

#include "core/math/geometry.h"
#include "core/math/random_pcg.h"
#include "servers/physics_2d/physics_2d_test_util.h"
#include "support/box2d_transform.h"
#include "support/test_os.h"

#include <box2d/b2_distance.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

// The collision solver against an independent oracle: Box2D's distance
// between two convex shapes (GJK), over random placements of every pair of
// the five convex kinds in all eight forms of motion and margins.

using namespace tandu_test;

namespace {

// One random shape: the engine's, and the same shape as Box2D's distance
// proxy (a point, segment or polygon core with a radius).
struct OracleShape {
	std::unique_ptr<Shape2DSW> shape;
	std::vector<b2Vec2> core;
	float radius = 0;
	float size = 1; // About how far it reaches from its origin.
};

OracleShape oracle_make(Physics2DServer::ShapeType p_kind, RandomPCG &p_rng) {
	OracleShape s;
	auto r = [&](float p_from, float p_to) { return p_rng.random(p_from, p_to); };
	switch (p_kind) {
		case Physics2DServer::SHAPE_SEGMENT: {
			Vector2 a(r(-1.5f, 1.5f), r(-1.5f, 1.5f));
			Vector2 b(r(-1.5f, 1.5f), r(-1.5f, 1.5f));
			if (a.distance_to(b) < 0.3f) {
				b = a + Vector2(0.5f, 0.2f);
			}
			s.shape = physics_segment(a, b);
			s.core = { b2Vec2(a.x, a.y), b2Vec2(b.x, b.y) };
		} break;
		case Physics2DServer::SHAPE_CIRCLE: {
			s.radius = r(0.2f, 1.5f);
			s.shape = physics_circle(s.radius);
			s.core = { b2Vec2(0, 0) };
		} break;
		case Physics2DServer::SHAPE_RECTANGLE: {
			Vector2 he(r(0.2f, 1.5f), r(0.2f, 1.5f));
			s.shape = physics_rectangle(he);
			s.core = { b2Vec2(-he.x, -he.y), b2Vec2(he.x, -he.y), b2Vec2(he.x, he.y), b2Vec2(-he.x, he.y) };
		} break;
		case Physics2DServer::SHAPE_CAPSULE: {
			s.radius = r(0.2f, 1.0f);
			float height = r(0.0f, 2.0f);
			s.shape = physics_capsule(s.radius, height);
			s.core = { b2Vec2(0, height * 0.5f), b2Vec2(0, -height * 0.5f) };
		} break;
		default: {
			// A convex hull of 3 to 8 random points, counter-clockwise.
			Vector<Point2> points;
			int count = 3 + p_rng.rand() % 6;
			for (int i = 0; i < count; i++) {
				points.push_back(Vector2(r(-1.5f, 1.5f), r(-1.5f, 1.5f)));
			}
			Vector<Point2> hull = Geometry::convex_hull_2d(points);
			PoolVector<Vector2> data;
			for (int i = 0; i < hull.size() - 1; i++) {
				data.push_back(hull[i]);
				s.core.push_back(b2Vec2(hull[i].x, hull[i].y));
			}
			if (data.size() < 3) {
				data = physics_points({ Vector2(-1, -1), Vector2(1, -1), Vector2(0, 1) });
				s.core = { b2Vec2(-1, -1), b2Vec2(1, -1), b2Vec2(0, 1) };
			}
			s.shape = physics_shape<ConvexPolygonShape2DSW>(data);
		} break;
	}
	float reach = 0;
	for (const b2Vec2 &v : s.core) {
		reach = std::max(reach, v.Length());
	}
	s.size = std::max(reach + s.radius, 0.2f);
	return s;
}

// Box2D's distance between the two shapes' surfaces; 0 when they overlap.
float oracle_distance(const OracleShape &p_A, const Transform2D &p_xform_A, const OracleShape &p_B, const Transform2D &p_xform_B) {
	b2DistanceInput input;
	input.proxyA.Set(p_A.core.data(), int32(p_A.core.size()), p_A.radius);
	input.proxyB.Set(p_B.core.data(), int32(p_B.core.size()), p_B.radius);
	input.transformA = tandu_test::box2d_transform(p_xform_A);
	input.transformB = tandu_test::box2d_transform(p_xform_B);
	input.useRadii = true;
	b2SimplexCache cache;
	cache.count = 0;
	b2DistanceOutput output;
	b2Distance(&output, &cache, &input);
	return output.distance;
}

float oracle_point_segment(const Vector2 &p_point, const Vector2 &p_a, const Vector2 &p_b) {
	Vector2 seg[2] = { p_a, p_b };
	return p_point.distance_to(Geometry::get_closest_point_to_segment_2d(p_point, seg));
}

// Signed distance of a world point from the shape's surface (negative
// inside; a segment has no inside).
float oracle_signed_distance(const OracleShape &p_shape, const Transform2D &p_xform, const Vector2 &p_point) {
	Vector2 local = p_xform.affine_inverse().xform(p_point);
	int n = int(p_shape.core.size());
	if (n <= 2) {
		Vector2 a(p_shape.core[0].x, p_shape.core[0].y);
		Vector2 b = n == 2 ? Vector2(p_shape.core[1].x, p_shape.core[1].y) : a;
		return oracle_point_segment(local, a, b) - p_shape.radius;
	}
	float nearest = 1e30f;
	bool inside = true;
	for (int i = 0; i < n; i++) {
		Vector2 a(p_shape.core[i].x, p_shape.core[i].y);
		Vector2 b(p_shape.core[(i + 1) % n].x, p_shape.core[(i + 1) % n].y);
		nearest = std::min(nearest, oracle_point_segment(local, a, b));
		if ((b - a).cross(local - a) < 0) {
			inside = false;
		}
	}
	return inside ? -nearest : nearest;
}

struct OracleCall {
	bool overlap = false;
	std::vector<std::pair<Vector2, Vector2>> contacts;
	Vector2 axis;
};

OracleCall oracle_solve(const OracleShape &p_A, const Transform2D &p_xform_A, const Vector2 &p_motion_A, real_t p_margin_A, const OracleShape &p_B, const Transform2D &p_xform_B, const Vector2 &p_motion_B, real_t p_margin_B, Vector2 p_axis = Vector2()) {
	ContactRecorder recorder;
	OracleCall call;
	call.axis = p_axis;
	call.overlap = CollisionSolver2DSW::solve(p_A.shape.get(), p_xform_A, p_motion_A, p_B.shape.get(), p_xform_B, p_motion_B, ContactRecorder::callback, &recorder, &call.axis, p_margin_A, p_margin_B);
	call.contacts = recorder.contacts;
	return call;
}

const Physics2DServer::ShapeType oracle_kinds[] = {
	Physics2DServer::SHAPE_SEGMENT,
	Physics2DServer::SHAPE_CIRCLE,
	Physics2DServer::SHAPE_RECTANGLE,
	Physics2DServer::SHAPE_CAPSULE,
	Physics2DServer::SHAPE_CONVEX_POLYGON,
};

// Placements per cell of the table.
const int ORACLE_PLACEMENTS = 1000;

// Positions of B along a sweep checked for the conservative cast property.
const int ORACLE_SWEEP_SAMPLES = 64;

} // namespace

// 15 pairs x 8 forms: every cell checks the answer against the oracle, the
// order of the pair, the contacts and the remembered axis.
TEST(CollisionSolver2DOracle, EveryPairInEveryForm) {
	RandomPCG rng(20261218);
	int checked = 0;
	for (int ka = 0; ka < 5; ka++) {
		for (int kb = ka; kb < 5; kb++) {
			for (int form = 0; form < 8; form++) {
				const bool cast_A = form & 1;
				const bool cast_B = form & 2;
				const bool margins = form & 4;
				std::string cell = std::to_string(oracle_kinds[ka]) + "x" + std::to_string(oracle_kinds[kb]) + (cast_A ? " castA" : "") + (cast_B ? " castB" : "") + (margins ? " margin" : "");
				SCOPED_TRACE(cell);
				int mismatches = 0;
				for (int i = 0; i < ORACLE_PLACEMENTS && mismatches < 3; i++) {
					OracleShape A = oracle_make(oracle_kinds[ka], rng);
					OracleShape B = oracle_make(oracle_kinds[kb], rng);
					Transform2D xform_A(rng.random(-3.2f, 3.2f), Vector2(rng.random(-1.f, 1.f), rng.random(-1.f, 1.f)));
					float spread = (A.size + B.size) * 1.1f;
					Transform2D xform_B(rng.random(-3.2f, 3.2f), xform_A.get_origin() + Vector2(rng.random(-spread, spread), rng.random(-spread, spread)));
					Vector2 motion_A = cast_A ? Vector2(rng.random(-3.f, 3.f), rng.random(-3.f, 3.f)) : Vector2();
					Vector2 motion_B = cast_B ? Vector2(rng.random(-3.f, 3.f), rng.random(-3.f, 3.f)) : Vector2();
					real_t margin_A = margins ? rng.random(0.f, 0.4f) : 0;
					real_t margin_B = margins ? rng.random(0.f, 0.4f) : 0;
					float band = 1e-4f * std::max(A.size, B.size);

					OracleCall call = oracle_solve(A, xform_A, motion_A, margin_A, B, xform_B, motion_B, margin_B);
					std::string where = "placement " + std::to_string(i);

					// At most two contacts; none when apart.
					EXPECT_LE(call.contacts.size(), 2u) << where;
					if (!call.overlap) {
						EXPECT_TRUE(call.contacts.empty()) << where;
					}

					// The answer against the oracle: still shapes overlap when
					// their distance is within their margins; a swept pair
					// that overlaps anywhere along the sweep is reported.
					bool oracle_overlap = false;
					if (!cast_A && !cast_B) {
						float distance = oracle_distance(A, xform_A, B, xform_B) - (margin_A + margin_B);
						oracle_overlap = distance < -band;
						if (std::abs(distance) > band) {
							if (call.overlap != (distance <= 0)) {
								mismatches++;
							}
							EXPECT_EQ(call.overlap, distance <= 0) << where << " distance " << distance;
						}
					} else {
						bool sampled_overlap = false;
						for (int t = 0; t <= ORACLE_SWEEP_SAMPLES && !sampled_overlap; t++) {
							real_t f = real_t(t) / ORACLE_SWEEP_SAMPLES;
							Transform2D at_A = xform_A;
							at_A.columns[2] += motion_A * f;
							Transform2D at_B = xform_B;
							at_B.columns[2] += motion_B * f;
							sampled_overlap = oracle_distance(A, at_A, B, at_B) - (margin_A + margin_B) < -band;
						}
						oracle_overlap = sampled_overlap;
						if (sampled_overlap) {
							if (!call.overlap) {
								mismatches++;
							}
							EXPECT_TRUE(call.overlap) << where << ": a sweep that overlaps is reported";
						}
					}

					// The pair the other way round: the same answer, and for
					// two kinds (the same pair test runs) the same contacts
					// with their points exchanged.
					OracleCall swapped = oracle_solve(B, xform_B, motion_B, margin_B, A, xform_A, motion_A, margin_A);
					if (ka != kb) {
						EXPECT_EQ(swapped.overlap, call.overlap) << where;
						ASSERT_EQ(swapped.contacts.size(), call.contacts.size()) << where;
						for (size_t c = 0; c < call.contacts.size(); c++) {
							EXPECT_EQ(swapped.contacts[c].first, call.contacts[c].second) << where;
							EXPECT_EQ(swapped.contacts[c].second, call.contacts[c].first) << where;
						}
					}

					// Each contact of still shapes lies on its own shape's
					// surface grown by its margin, up to the depth between
					// the two points (a point against an edge meets the
					// edge's line, which may run past the edge).
					if (!cast_A && !cast_B) {
						for (const auto &c : call.contacts) {
							float depth = c.first.distance_to(c.second);
							float eps = band + depth + 1e-3f;
							EXPECT_NEAR(oracle_signed_distance(A, xform_A, c.first), margin_A, eps) << where;
							EXPECT_NEAR(oracle_signed_distance(B, xform_B, c.second), margin_B, eps) << where;
						}
					}

					if (!call.overlap) {
						// The axis left behind separates the pair again.
						ASSERT_NE(call.axis, Vector2()) << where;
						OracleCall again = oracle_solve(A, xform_A, motion_A, margin_A, B, xform_B, motion_B, margin_B, call.axis);
						EXPECT_FALSE(again.overlap) << where;
						EXPECT_EQ(again.axis, call.axis) << where;
					} else if (oracle_overlap) {
						// Any cached axis leaves an overlap an overlap, and
						// contacts clear it.
						Vector2 cached = Vector2(rng.random(-1.f, 1.f), rng.random(-1.f, 1.f)).normalized();
						OracleCall again = oracle_solve(A, xform_A, motion_A, margin_A, B, xform_B, motion_B, margin_B, cached);
						EXPECT_TRUE(again.overlap) << where;
						if (!again.contacts.empty()) {
							EXPECT_EQ(again.axis, Vector2()) << where;
						}
					}
					checked++;
				}
			}
		}
	}
	EXPECT_EQ(checked, 120 * ORACLE_PLACEMENTS);
}
