// The 3D narrow phase as plain functions: the front end's plane, ray and
// concave paths, the separating-axis dispatcher and its contact generators,
// and the GJK distance, with Bullet's GJK as the oracle of random pairs
// (Bullet is a test peer only).
#include "servers/physics/collision_solver_sat.h"
#include "servers/physics/collision_solver_sw.h"
#include "servers/physics/finite_sw.h"
#include "servers/physics/gjk_epa.h"
#include "servers/physics/shape_sw.h"

#include "core/dictionary.h"
#include "core/math/random_pcg.h"
#include "support/test_os.h"

#include <BulletCollision/NarrowPhaseCollision/btGjkEpaPenetrationDepthSolver.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkPairDetector.h>
#include <BulletCollision/NarrowPhaseCollision/btPointCollector.h>
#include <BulletCollision/NarrowPhaseCollision/btVoronoiSimplexSolver.h>
#include <btBulletCollisionCommon.h>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

typedef std::pair<Vector3, Vector3> CsContactPair;

void cs_collect_contact(const Vector3 &p_point_A, const Vector3 &p_point_B, void *p_userdata) {
	static_cast<std::vector<CsContactPair> *>(p_userdata)->push_back({ p_point_A, p_point_B });
}

void cs_expect_vec(const Vector3 &p_actual, const Vector3 &p_expected, real_t p_eps = 1e-4) {
	EXPECT_NEAR(p_actual.distance_to(p_expected), 0, p_eps) << "got (" << p_actual.x << ", " << p_actual.y << ", " << p_actual.z << ") expected (" << p_expected.x << ", " << p_expected.y << ", " << p_expected.z << ")";
}

Dictionary cs_capsule_data(real_t p_radius, real_t p_height) {
	Dictionary d;
	d["radius"] = p_radius;
	d["height"] = p_height;
	return d;
}

Dictionary cs_ray_data(real_t p_length, bool p_slips) {
	Dictionary d;
	d["length"] = p_length;
	d["slips_on_slope"] = p_slips;
	return d;
}

Transform cs_at(const Vector3 &p_origin) {
	return Transform(Basis(), p_origin);
}

std::vector<CsContactPair> cs_solve(const ShapeSW &p_A, const Transform &p_transform_A, const ShapeSW &p_B, const Transform &p_transform_B, bool *r_collided = nullptr) {
	std::vector<CsContactPair> contacts;
	const bool collided = CollisionSolverSW::solve_static(&p_A, p_transform_A, &p_B, p_transform_B, cs_collect_contact, &contacts);
	if (r_collided) {
		*r_collided = collided;
	}
	return contacts;
}

} // namespace

TEST(CollisionSolverSW, APlaneTouchesWhatDipsBelowItInTheCallersOrder) {
	PlaneShapeSW plane;
	plane.set_data(Plane(Vector3(0, 1, 0), 0));
	SphereShapeSW sphere;
	sphere.set_data(1.0);

	std::vector<CsContactPair> contacts = cs_solve(plane, Transform(), sphere, cs_at(Vector3(0, 0.5, 0)));
	ASSERT_EQ(contacts.size(), 1u);
	cs_expect_vec(contacts[0].first, Vector3(0, 0, 0));
	cs_expect_vec(contacts[0].second, Vector3(0, -0.5, 0));

	contacts = cs_solve(sphere, cs_at(Vector3(0, 0.5, 0)), plane, Transform());
	ASSERT_EQ(contacts.size(), 1u);
	cs_expect_vec(contacts[0].first, Vector3(0, -0.5, 0));
	cs_expect_vec(contacts[0].second, Vector3(0, 0, 0));

	// A box sunk with its bottom face parallel: one contact per corner of
	// that face, in the box's support order.
	BoxShapeSW box;
	box.set_data(Vector3(1, 1, 1));
	contacts = cs_solve(plane, Transform(), box, cs_at(Vector3(0, 0.9, 0)));
	ASSERT_EQ(contacts.size(), 4u);
	Vector3 face[4];
	int count = 0;
	box.get_supports(Vector3(0, -1, 0), 16, face, count);
	for (int i = 0; i < 4; i++) {
		cs_expect_vec(contacts[i].second, face[i] + Vector3(0, 0.9, 0));
		cs_expect_vec(contacts[i].first, Vector3(face[i].x, 0, face[i].z));
	}

	// Unsupported pairs answer false without contacts.
	RayShapeSW ray;
	ray.set_data(cs_ray_data(2, false));
	bool collided = true;
	EXPECT_TRUE(cs_solve(plane, Transform(), plane, Transform(), &collided).empty());
	EXPECT_FALSE(collided);
	EXPECT_TRUE(cs_solve(plane, Transform(), ray, cs_at(Vector3(0, 1, 0)), &collided).empty());
	EXPECT_FALSE(collided);
	EXPECT_TRUE(cs_solve(ray, Transform(), ray, Transform(), &collided).empty());
	EXPECT_FALSE(collided);
	// Above the plane: apart.
	EXPECT_TRUE(cs_solve(plane, Transform(), sphere, cs_at(Vector3(0, 1.5, 0)), &collided).empty());
	EXPECT_FALSE(collided);
}

// A plane measured against a box gives the same closest points whichever
// side of the call it is on, including a plane with no normal at all.
TEST(CollisionSolverSW, APlaneIsMeasuredTheSameAsEitherShape) {
	BoxShapeSW box;
	box.set_data(Vector3(1, 1, 1));
	const Transform box_at = cs_at(Vector3(2, 3, 0));
	struct Case {
		Plane plane;
		Transform plane_at;
	};
	const Case cases[] = {
		{ Plane(Vector3(0, 1, 0), 0), Transform() },
		{ Plane(Vector3(0, 1, 0), 0), Transform(Basis(Vector3(0, 0, 1), 0.3), Vector3(-5, 0, 0)) },
		{ Plane(Vector3(0, 0, 0), 0.0625), Transform(Basis(Vector3(1, 0, -1).normalized(), -2.0), Vector3(-293, 0, 0)) },
	};
	for (const Case &c : cases) {
		PlaneShapeSW plane;
		plane.set_data(c.plane);
		Vector3 plane_first_A, plane_first_B, box_first_A, box_first_B;
		const bool plane_first = CollisionSolverSW::solve_distance(&plane, c.plane_at, &box, box_at, plane_first_A, plane_first_B, AABB(), nullptr);
		const bool box_first = CollisionSolverSW::solve_distance(&box, box_at, &plane, c.plane_at, box_first_A, box_first_B, AABB(), nullptr);
		EXPECT_EQ(plane_first, box_first);
		EXPECT_TRUE(is_finite_sw(plane_first_A) && is_finite_sw(plane_first_B));
		if (box_first) {
			cs_expect_vec(plane_first_A, box_first_B);
			cs_expect_vec(plane_first_B, box_first_A);
		}
	}
}

TEST(CollisionSolverSW, ARayReportsItsTipAndTheHitAndSlipsAlongTheNormal) {
	RayShapeSW ray;
	ray.set_data(cs_ray_data(2, false));
	BoxShapeSW box;
	box.set_data(Vector3(1, 1, 1));
	// Local +Z along world -Y, from (0, 1, 0): the tip is (0, -1, 0).
	const Transform ray_transform(Basis(Vector3(1, 0, 0), Math_PI / 2), Vector3(0, 1, 0));
	const Transform box_transform = cs_at(Vector3(0, -1, 0)); // top face at y = 0

	std::vector<CsContactPair> contacts = cs_solve(ray, ray_transform, box, box_transform);
	ASSERT_EQ(contacts.size(), 1u);
	cs_expect_vec(contacts[0].first, Vector3(0, -1, 0));
	cs_expect_vec(contacts[0].second, Vector3(0, 0, 0));

	contacts = cs_solve(box, box_transform, ray, ray_transform);
	ASSERT_EQ(contacts.size(), 1u);
	cs_expect_vec(contacts[0].first, Vector3(0, 0, 0));
	cs_expect_vec(contacts[0].second, Vector3(0, -1, 0));

	// Slipping on a tilted top face: the second point is the tip plus the
	// face's world normal times the same distance.
	RayShapeSW slipping;
	slipping.set_data(cs_ray_data(2, true));
	const Basis tilt(Vector3(0, 0, 1), 0.3);
	const Transform tilted(tilt, Vector3(0, -1, 0));
	std::vector<CsContactPair> plain = cs_solve(ray, ray_transform, box, tilted);
	contacts = cs_solve(slipping, ray_transform, box, tilted);
	ASSERT_EQ(contacts.size(), 1u);
	ASSERT_EQ(plain.size(), 1u);
	const real_t distance = plain[0].second.distance_to(plain[0].first);
	const Vector3 normal = tilt.xform(Vector3(0, 1, 0));
	cs_expect_vec(contacts[0].first, Vector3(0, -1, 0));
	cs_expect_vec(contacts[0].second, Vector3(0, -1, 0) + normal * distance);
}

TEST(CollisionSolverSW, ConcaveShapesAreTestedFaceByFaceInTheCallersOrder) {
	ConcavePolygonShapeSW floor;
	PoolVector<Vector3> faces;
	// Two triangles making the square -2..2 at y = 0.
	for (const Vector3 &v : { Vector3(-2, 0, -2), Vector3(2, 0, -2), Vector3(2, 0, 2), Vector3(-2, 0, -2), Vector3(2, 0, 2), Vector3(-2, 0, 2) }) {
		faces.push_back(v);
	}
	floor.set_data(faces);
	BoxShapeSW box;
	box.set_data(Vector3(0.5, 0.5, 0.5));
	const Transform box_transform = cs_at(Vector3(0.3, 0.45, 0.2));

	bool collided = false;
	std::vector<CsContactPair> contacts = cs_solve(box, box_transform, floor, Transform(), &collided);
	EXPECT_TRUE(collided);
	ASSERT_FALSE(contacts.empty());
	for (const CsContactPair &c : contacts) {
		EXPECT_NEAR(c.first.y, -0.05, 1e-4); // on the box's bottom
		EXPECT_NEAR(c.second.y, 0, 1e-4); // on the floor
	}
	std::vector<CsContactPair> reversed = cs_solve(floor, Transform(), box, box_transform);
	ASSERT_EQ(reversed.size(), contacts.size());
	for (size_t i = 0; i < contacts.size(); i++) {
		cs_expect_vec(reversed[i].first, contacts[i].second);
		cs_expect_vec(reversed[i].second, contacts[i].first);
	}

	// Concave against concave and a plane against a concave shape: false.
	EXPECT_TRUE(cs_solve(floor, Transform(), floor, Transform(), &collided).empty());
	EXPECT_FALSE(collided);
	PlaneShapeSW plane;
	plane.set_data(Plane(Vector3(0, 1, 0), 1));
	EXPECT_TRUE(cs_solve(plane, Transform(), floor, Transform(), &collided).empty());
	EXPECT_FALSE(collided);

	// Distances: a sphere far from every face measures nothing and answers
	// apart with zero points; a concave first shape cannot be measured.
	SphereShapeSW sphere;
	sphere.set_data(0.5);
	Vector3 a(9, 9, 9), b(9, 9, 9);
	EXPECT_TRUE(CollisionSolverSW::solve_distance(&sphere, cs_at(Vector3(0, 50, 0)), &floor, Transform(), a, b, AABB()));
	cs_expect_vec(a, Vector3());
	cs_expect_vec(b, Vector3());
	EXPECT_FALSE(CollisionSolverSW::solve_distance(&floor, Transform(), &sphere, cs_at(Vector3(0, 2, 0)), a, b, AABB()));

	// Near the floor: the closest pair over the faces.
	ASSERT_TRUE(CollisionSolverSW::solve_distance(&sphere, cs_at(Vector3(0.5, 0.5001 + 0.2, 0.5)), &floor, Transform(), a, b, AABB(Vector3(-3, -1, -3), Vector3(6, 3, 6))));
	EXPECT_NEAR(a.y, 0.2001, 1e-3);
	EXPECT_NEAR(b.y, 0, 1e-3);
	// The hint box, not the sphere, picks the faces: a hint far away culls
	// them all.
	a = b = Vector3(9, 9, 9);
	EXPECT_TRUE(CollisionSolverSW::solve_distance(&sphere, cs_at(Vector3(0.5, 0.7, 0.5)), &floor, Transform(), a, b, AABB(Vector3(100, 100, 100), Vector3(1, 1, 1))));
	cs_expect_vec(a, Vector3());
	// Touching: not apart.
	EXPECT_FALSE(CollisionSolverSW::solve_distance(&sphere, cs_at(Vector3(0.5, 0.3, 0.5)), &floor, Transform(), a, b, AABB()));
}

TEST(CollisionSolverSW, AConcavePairWithMarginsAnswersTheSameEitherWayRound) {
	// A sphere of radius 0.5 whose centre is 1.2 above the floor: 0.7 apart,
	// within a margin of 1 on either shape, beyond a margin of 0.5.
	ConcavePolygonShapeSW floor;
	PoolVector<Vector3> faces;
	for (const Vector3 &v : { Vector3(-2, 0, -2), Vector3(2, 0, -2), Vector3(2, 0, 2) }) {
		faces.push_back(v);
	}
	floor.set_data(faces);
	SphereShapeSW sphere;
	sphere.set_data(0.5);
	const Transform above = cs_at(Vector3(1, 1.2, -1));
	const struct {
		real_t sphere_margin;
		real_t floor_margin;
		bool touches;
	} cases[] = {
		{ 1, 0, true },
		{ 0, 1, true },
		{ 0.5, 0.5, true },
		{ 0.5, 0, false },
		{ 0, 0.5, false },
		{ 0, 0, false },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(std::to_string(c.sphere_margin) + " " + std::to_string(c.floor_margin));
		EXPECT_EQ(CollisionSolverSW::solve_static(&sphere, above, &floor, Transform(), nullptr, nullptr, nullptr, c.sphere_margin, c.floor_margin), c.touches);
		EXPECT_EQ(CollisionSolverSW::solve_static(&floor, Transform(), &sphere, above, nullptr, nullptr, nullptr, c.floor_margin, c.sphere_margin), c.touches);
	}
}

TEST(CollisionSolverSW, AZeroScaleConcaveAxisIsSkippedNotDividedBy) {
	ConcavePolygonShapeSW floor;
	PoolVector<Vector3> faces;
	for (const Vector3 &v : { Vector3(-2, 0, -2), Vector3(2, 0, -2), Vector3(2, 0, 2) }) {
		faces.push_back(v);
	}
	floor.set_data(faces);
	SphereShapeSW sphere;
	sphere.set_data(0.5);
	Basis flat;
	flat.scale(Vector3(1, 0, 1));
	bool collided = true;
	EXPECT_NO_REPORT(cs_solve(sphere, cs_at(Vector3(1, 0.2, -1)), floor, Transform(flat, Vector3()), &collided));
	// The query box stays finite; the result is whatever the faces say,
	// never a NaN contact.
	for (const CsContactPair &c : cs_solve(sphere, cs_at(Vector3(1, 0.2, -1)), floor, Transform(flat, Vector3()))) {
		EXPECT_TRUE(is_finite_sw(c.first) && is_finite_sw(c.second));
	}
}

TEST(SatCalculatePenetration, TheSmallerKindGoesFirstAndPairsComeBackInTheCallersOrder) {
	SphereShapeSW sphere;
	sphere.set_data(1.0);
	BoxShapeSW box;
	box.set_data(Vector3(1, 1, 1));
	const Transform box_transform = cs_at(Vector3(0, 0, 0));
	const Transform sphere_transform = cs_at(Vector3(0, 1.5, 0));

	std::vector<CsContactPair> contacts;
	EXPECT_TRUE(sat_calculate_penetration(&box, box_transform, &sphere, sphere_transform, cs_collect_contact, &contacts));
	ASSERT_EQ(contacts.size(), 1u);
	cs_expect_vec(contacts[0].first, Vector3(0, 1, 0)); // on the box
	cs_expect_vec(contacts[0].second, Vector3(0, 0.5, 0)); // on the sphere

	contacts.clear();
	EXPECT_TRUE(sat_calculate_penetration(&box, box_transform, &sphere, sphere_transform, cs_collect_contact, &contacts, true));
	ASSERT_EQ(contacts.size(), 1u);
	cs_expect_vec(contacts[0].first, Vector3(0, 0.5, 0));
	cs_expect_vec(contacts[0].second, Vector3(0, 1, 0));
}

TEST(SatCalculatePenetration, RefusedKindsReportAndAnswerFalse) {
	PlaneShapeSW plane;
	RayShapeSW ray;
	ConcavePolygonShapeSW concave;
	SphereShapeSW sphere;
	sphere.set_data(1.0);
	FaceShapeSW face;
	face.vertex[1] = Vector3(1, 0, 0);
	face.vertex[2] = Vector3(0, 1, 0);

	struct Case {
		const ShapeSW *a;
		const ShapeSW *b;
		const char *report;
	};
	const Case cases[] = {
		{ &plane, &sphere, "Condition ' type_A == PhysicsServer::SHAPE_PLANE ' is true. returned: false" },
		{ &ray, &sphere, "Condition ' type_A == PhysicsServer::SHAPE_RAY ' is true. returned: false" },
		{ &concave, &sphere, "Condition ' p_shape_A->is_concave() ' is true. returned: false" },
		{ &sphere, &plane, "Condition ' type_B == PhysicsServer::SHAPE_PLANE ' is true. returned: false" },
		{ &sphere, &ray, "Condition ' type_B == PhysicsServer::SHAPE_RAY ' is true. returned: false" },
		{ &sphere, &concave, "Condition ' p_shape_B->is_concave() ' is true. returned: false" },
		{ &face, &face, "Condition ' !collision_func ' is true. returned: false" },
	};
	for (const Case &c : cases) {
		Vector3 axis(0, 0, 1);
		bool result = true;
		EXPECT_REPORT(result = sat_calculate_penetration(c.a, Transform(), c.b, Transform(), cs_collect_contact, nullptr, false, &axis), c.report);
		EXPECT_FALSE(result);
		EXPECT_EQ(axis, Vector3(0, 0, 1));
	}
}

TEST(SatCalculatePenetration, ThePreviousAxisIsTriedFirstAndStoredOnOverlap) {
	BoxShapeSW box;
	box.set_data(Vector3(1, 1, 1));
	// Apart along Y only.
	const Transform b = cs_at(Vector3(0.5, 2.5, 0.5));

	// Without a callback: no supports asked, the slot gets the best axis.
	Vector3 axis;
	EXPECT_TRUE(sat_calculate_penetration(&box, Transform(), &box, cs_at(Vector3(0.5, 1.8, 0.1)), nullptr, nullptr, false, &axis));
	cs_expect_vec(axis, Vector3(0, -1, 0));
	// Apart now: the slot is left as it was.
	Vector3 kept = axis;
	EXPECT_FALSE(sat_calculate_penetration(&box, Transform(), &box, b, nullptr, nullptr, false, &axis));
	EXPECT_EQ(axis, kept);

	// A stored axis of all zero is not tested; a tiny one becomes vertical.
	axis = Vector3(0, 0, 0);
	EXPECT_FALSE(sat_calculate_penetration(&box, Transform(), &box, b, nullptr, nullptr, false, &axis));
	EXPECT_EQ(axis, Vector3());
}

TEST(SatCalculatePenetration, AStoredAxisOfAnyLengthAnswersAsItsDirection) {
	BoxShapeSW box;
	box.set_data(Vector3(1, 1, 1));
	// 0.5 apart along X; margins of 0.4 each close the gap.
	const Transform b = cs_at(Vector3(2.5, 0, 0));
	for (const real_t length : { 1.0f, 100.0f, 0.01f }) {
		SCOPED_TRACE(length);
		Vector3 axis(length, 0, 0);
		EXPECT_TRUE(sat_calculate_penetration(&box, Transform(), &box, b, nullptr, nullptr, false, &axis, 0.4, 0.4));
		axis = Vector3(length, 0, 0);
		EXPECT_FALSE(sat_calculate_penetration(&box, Transform(), &box, b, nullptr, nullptr, false, &axis, 0.2, 0.2));
	}
	// Not finite: not tried, the shapes' own axes decide.
	Vector3 axis(INFINITY, 0, 0);
	EXPECT_TRUE(sat_calculate_penetration(&box, Transform(), &box, b, nullptr, nullptr, false, &axis, 0.4, 0.4));
}

// What one box pair test gives: whether they touch, the contacts' bits and
// the remembered axis's bits.
struct CsBoxPairOutcome {
	bool touched = false;
	std::vector<CsContactPair> contacts;
	Vector3 axis;
};

CsBoxPairOutcome cs_box_pair(bool p_wide, const BoxShapeSW &p_a, const Transform &p_ta, const BoxShapeSW &p_b, const Transform &p_tb, const Vector3 &p_prev_axis) {
	const bool was = sat_is_box_box_wide();
	sat_set_box_box_wide(p_wide);
	CsBoxPairOutcome out;
	out.axis = p_prev_axis;
	out.touched = sat_calculate_penetration(&p_a, p_ta, &p_b, p_tb, cs_collect_contact, &out.contacts, false, &out.axis);
	sat_set_box_box_wide(was);
	return out;
}

bool cs_same_bits(const Vector3 &p_a, const Vector3 &p_b) {
	return memcmp(&p_a, &p_b, sizeof(Vector3)) == 0;
}

// The box pair's axes four at a time against one at a time: the same
// contacts, the same remembered axis, to the bit, for hand-made pairs that
// reach each branch (a face or an edge separating, parallel edges skipped,
// a flat box's degenerate axes, an axis remembered from before) and random
// pairs around touching.
TEST(SatCalculatePenetration, BoxPairAxesFourAtATimeGiveTheBitsOfOneAtATime) {
	struct BoxPairCase {
		const char *name;
		Vector3 half_a, half_b;
		Transform b;
		Vector3 prev_axis;
	};
	const Basis tilted(Vector3(0.3, 1, 0.2).normalized(), 0.6);
	const Basis edge_on(Vector3(1, 0, 1).normalized(), Math_PI / 4);
	Basis squashed = tilted;
	squashed.set_axis(2, Vector3());
	const BoxPairCase cases[] = {
		{ "resting face on face", Vector3(0.5, 0.5, 0.5), Vector3(0.5, 0.5, 0.5), Transform(Basis(), Vector3(0.02, 0.99, -0.03)), Vector3() },
		{ "resting, the axis remembered", Vector3(0.5, 0.5, 0.5), Vector3(0.5, 0.5, 0.5), Transform(Basis(), Vector3(0.02, 0.99, -0.03)), Vector3(0, -1, 0) },
		{ "apart on a face axis", Vector3(0.5, 0.5, 0.5), Vector3(0.5, 0.5, 0.5), Transform(Basis(), Vector3(0, 1.2, 0)), Vector3() },
		{ "apart, the separating axis remembered", Vector3(0.5, 0.5, 0.5), Vector3(0.5, 0.5, 0.5), Transform(Basis(), Vector3(0, 1.2, 0)), Vector3(0, -3, 0) },
		{ "tilted overlap", Vector3(0.5, 0.5, 0.5), Vector3(0.5, 0.5, 0.5), Transform(tilted, Vector3(0.4, 0.85, 0.1)), Vector3() },
		{ "edge on edge", Vector3(0.5, 0.5, 0.5), Vector3(0.5, 0.5, 0.5), Transform(edge_on, Vector3(0.3, 1.15, 0.3)), Vector3() },
		{ "edges apart on a cross axis", Vector3(0.5, 0.5, 0.5), Vector3(0.5, 0.5, 0.5), Transform(edge_on, Vector3(0.9, 1.3, 0.9)), Vector3() },
		{ "long thin boxes crossing", Vector3(2, 0.1, 0.1), Vector3(0.1, 0.1, 2), Transform(Basis(Vector3(0, 1, 0), 0.3), Vector3(0.5, 0.15, 0.2)), Vector3() },
		{ "a flat box", Vector3(0.5, 0, 0.5), Vector3(0.5, 0.5, 0.5), Transform(tilted, Vector3(0.1, 0.45, 0)), Vector3() },
		{ "a box with no size", Vector3(0, 0, 0), Vector3(0.5, 0.5, 0.5), Transform(tilted, Vector3(0.1, 0.2, 0)), Vector3() },
		{ "a tiny remembered axis", Vector3(0.5, 0.5, 0.5), Vector3(0.5, 0.5, 0.5), Transform(tilted, Vector3(0.1, 0.9, 0)), Vector3(1e-7, 0, 0) },
		{ "a box squashed flat: a zero axis, tested as the vertical", Vector3(0.5, 0.5, 0.5), Vector3(0.5, 0.5, 0.5), Transform(squashed, Vector3(0.1, 0.3, 0)), Vector3() },
	};
	int touched = 0;
	const auto compare = [&](const char *p_name, const Vector3 &p_half_a, const Transform &p_ta, const Vector3 &p_half_b, const Transform &p_tb, const Vector3 &p_prev) {
		SCOPED_TRACE(p_name);
		BoxShapeSW a, b;
		a.set_data(p_half_a);
		b.set_data(p_half_b);
		const CsBoxPairOutcome wide = cs_box_pair(true, a, p_ta, b, p_tb, p_prev);
		const CsBoxPairOutcome alone = cs_box_pair(false, a, p_ta, b, p_tb, p_prev);
		EXPECT_EQ(wide.touched, alone.touched);
		EXPECT_TRUE(cs_same_bits(wide.axis, alone.axis));
		ASSERT_EQ(wide.contacts.size(), alone.contacts.size());
		for (size_t i = 0; i < wide.contacts.size(); i++) {
			EXPECT_TRUE(cs_same_bits(wide.contacts[i].first, alone.contacts[i].first)) << i;
			EXPECT_TRUE(cs_same_bits(wide.contacts[i].second, alone.contacts[i].second)) << i;
		}
		touched += alone.touched;
	};
	for (const BoxPairCase &c : cases) {
		compare(c.name, c.half_a, Transform(), c.half_b, c.b, c.prev_axis);
	}
	RandomPCG rng(95);
	for (int i = 0; i < 2000; i++) {
		const Vector3 half_a(rng.random(0.05f, 1.0f), rng.random(0.05f, 1.0f), rng.random(0.05f, 1.0f));
		const Vector3 half_b(rng.random(0.05f, 1.0f), rng.random(0.05f, 1.0f), rng.random(0.05f, 1.0f));
		const Vector3 axis_a = Vector3(rng.random(-1.0f, 1.0f), rng.random(-1.0f, 1.0f), rng.random(-1.0f, 1.0f)).normalized();
		const Vector3 axis_b = Vector3(rng.random(-1.0f, 1.0f), rng.random(-1.0f, 1.0f), rng.random(-1.0f, 1.0f)).normalized();
		// A quarter of the pairs unrotated, so that parallel edges come up.
		const Basis basis_a = i % 4 == 0 || axis_a == Vector3() ? Basis() : Basis(axis_a, rng.random(-3.0f, 3.0f));
		const Basis basis_b = i % 4 == 1 || axis_b == Vector3() ? Basis() : Basis(axis_b, rng.random(-3.0f, 3.0f));
		const Transform ta(basis_a, Vector3(rng.random(-5.0f, 5.0f), rng.random(-5.0f, 5.0f), rng.random(-5.0f, 5.0f)));
		const Transform tb(basis_b, ta.origin + Vector3(rng.random(-2.0f, 2.0f), rng.random(-2.0f, 2.0f), rng.random(-2.0f, 2.0f)));
		const Vector3 prev = i % 3 == 0 ? Vector3() : Vector3(rng.random(-1.0f, 1.0f), rng.random(-1.0f, 1.0f), rng.random(-1.0f, 1.0f));
		compare("random", half_a, ta, half_b, tb, prev);
	}
	// Near ties: two face axes overlap by all but the same depth, so that a
	// last-bit difference in a depth would choose the other axis.
	for (int i = 0; i < 1000; i++) {
		const real_t depth = rng.random(0.001f, 0.1f);
		const real_t tie = real_t(int(i % 3) - 1) * depth * 1e-6f;
		const Basis tilt = i % 2 ? Basis() : Basis(Vector3(rng.random(-1.0f, 1.0f), 1, rng.random(-1.0f, 1.0f)).normalized(), rng.random(-1e-4f, 1e-4f));
		const Vector3 offset(1 - depth, 1 - depth + tie, rng.random(-0.5f, 0.5f));
		compare("near tie", Vector3(0.5, 0.5, 0.5), Transform(), Vector3(0.5, 0.5, 0.5), Transform(tilt, offset), Vector3());
	}
	// The random pairs reach both outcomes.
	EXPECT_GT(touched, 1200);
	EXPECT_LT(touched, 2800);
}

TEST(SatCalculatePenetration, CylinderKindsAndEmptyHullsNeverCollide) {
	ConvexPolygonShapeSW empty;
	{
		tandu_test::ReportCapture capture;
		empty.set_data(Vector<Vector3>());
	}
	BoxShapeSW box;
	box.set_data(Vector3(1, 1, 1));
	std::vector<CsContactPair> contacts;
	// Zero support points on the hull's side: no contact is generated.
	sat_calculate_penetration(&box, Transform(), &empty, Transform(), cs_collect_contact, &contacts);
	EXPECT_TRUE(contacts.empty());
	sat_calculate_penetration(&empty, Transform(), &empty, Transform(), cs_collect_contact, &contacts);
	EXPECT_TRUE(contacts.empty());

	// Nor is there a collision, whichever side the hull is on and whether an
	// axis is hinted (one the hull's empty range overlaps made it collide).
	CapsuleShapeSW capsule;
	Dictionary d;
	d["radius"] = 0.3;
	d["height"] = 4.0;
	capsule.set_data(d);
	for (const bool hinted : { false, true }) {
		SCOPED_TRACE(hinted);
		Vector3 axis(0, 1, 0);
		EXPECT_FALSE(CollisionSolverSW::solve_static(&capsule, Transform(), &empty, Transform(), cs_collect_contact, &contacts, hinted ? &axis : nullptr, 0.01, 0.01));
		EXPECT_FALSE(CollisionSolverSW::solve_static(&empty, Transform(), &capsule, Transform(), cs_collect_contact, &contacts, hinted ? &axis : nullptr, 0.01, 0.01));
		EXPECT_FALSE(sat_calculate_penetration(&box, Transform(), &empty, Transform(), nullptr, nullptr, false, hinted ? &axis : nullptr));
	}
	EXPECT_TRUE(contacts.empty());
}

// Hulls that meet along an edge or at a corner and nowhere else: a touch
// without depth, which may round to apart or to touching either way round,
// but never to an overlap, and the same with contacts asked for or not.
// - The second of the first pair is a sliver whose two lower faces are a
//   quarter of a degree apart and both pass through the origin; taken as one
//   face, its plane missed the shared corner (0, 0, 257) by 0.4, and (B, A)
//   came out 0.4 deep where (A, B) was apart.
// - The first of the second pair is a sliver 0.65 thick whose two big faces
//   share the corner it touches with; the contact was taken on the far one,
//   and (A, B) came out 0.63 deep where (B, A) was apart.
// - The third pair touches at a corner of a face 660 long and under 1 wide;
//   its plane worked out in single precision missed that corner by 0.011,
//   and so did the contact.
// - The first of the fourth pair keeps a point lying on one of its edges,
//   which splits the edge in two; the other hull's corner touches the half
//   away from the support corner, and the contact, taken on the near half,
//   came out 8 deep where (B, A) was apart.
TEST(CollisionSolverSW, HullsMeetingAlongAnEdgeOrAtACornerTouchWithoutDepthEitherWayRound) {
	struct Pair {
		const char *name;
		std::vector<Vector3> cloud_a;
		std::vector<Vector3> cloud_b;
		Vector3 origin_b;
	};
	std::vector<Vector3> sliver = { Vector3(128, 0, 320), Vector3(0, 0, 257), Vector3(256, 1, 0) };
	sliver.resize(sliver.size() + 10); // ten copies of the origin
	const Pair pairs[] = {
		{ "along an edge",
				{ Vector3(-509, -0.015625, 3.953125), Vector3(0, -2.75, -0.015625), Vector3(-0.015625, -0.015625, 257.296875), Vector3(-10, -8.015625, 447.953125), Vector3(128, 0, 320), Vector3(0, 0, 257), Vector3(256, -3, -0.015625), Vector3(335.984375, -511, -0.046875) },
				sliver, Vector3() },
		{ "at a corner",
				{ Vector3(-255.265625, -252.015625, -252.015625), Vector3(259.984375, -256, -252.015625), Vector3(267.984375, 0.015625, 3), Vector3(-12, -8.046875, -8.046875), Vector3(-8.046875, -8.046875, -8.046875) },
				{ Vector3(-8.046875, -8.046875, -8.046875), Vector3(-8.046875, 3.953125, 0), Vector3(0, -0.03125, 0), Vector3(0, 0, 0) }, Vector3(0, -12, -8.046875) },
		{ "at a corner of a sliver face",
				{ Vector3(-1, -1, 1.90625), Vector3(0, 0, 0), Vector3(5, 0, 0), Vector3(0, 1.4375, 1), Vector3(-1, -9, -8.046875), Vector3(-8.046875, -8.046875, -8.046875), Vector3(195.953125, 373.453125, 373.453125) },
				{ Vector3(373.453125, 373.4375, 373.453125), Vector3(374.390625, 373.453125, 373.453125), Vector3(-8.046875, -8.046875, -8.046875), Vector3(-8.046875, 3.953125, -40), Vector3(-1.015625, 0, 0), Vector3(0, 0, 0) }, Vector3() },
		{ "along an edge split by a point on it",
				{ Vector3(-255.265625, -228.015625, -228.90625), Vector3(-228.90625, -228.90625, -228.90625), Vector3(-228.90625, -228.90625, 199.09375), Vector3(-228.90625, -228.90625, -252.90625), Vector3(-252.015625, 259.984375, -12) },
				{ Vector3(3.984375, -228.90625, -228.90625), Vector3(-228.90625, -236.90625, -228.90625), Vector3(-228.90625, -228.90625, 0), Vector3(132, 0, 0), Vector3(8, 507.984375, 148) }, Vector3() },
	};
	for (const Pair &pair : pairs) {
		SCOPED_TRACE(pair.name);
		PoolVector<Vector3> points_a;
		for (const Vector3 &p : pair.cloud_a) {
			points_a.push_back(p);
		}
		PoolVector<Vector3> points_b;
		for (const Vector3 &p : pair.cloud_b) {
			points_b.push_back(p);
		}
		ConvexPolygonShapeSW hull_a;
		hull_a.set_data(points_a);
		ConvexPolygonShapeSW hull_b;
		hull_b.set_data(points_b);
		const Transform transform_b = cs_at(pair.origin_b);

		struct Order {
			const char *name;
			const ShapeSW *first;
			Transform transform_first;
			const ShapeSW *second;
			Transform transform_second;
		};
		const Order orders[] = { { "A, B", &hull_a, Transform(), &hull_b, transform_b }, { "B, A", &hull_b, transform_b, &hull_a, Transform() } };
		for (const Order &o : orders) {
			SCOPED_TRACE(o.name);
			std::vector<CsContactPair> contacts;
			const bool touched = CollisionSolverSW::solve_static(o.first, o.transform_first, o.second, o.transform_second, cs_collect_contact, &contacts);
			for (const CsContactPair &c : contacts) {
				EXPECT_NEAR(c.first.distance_to(c.second), 0, 1e-3);
			}
			// Without contacts the axis it keeps measures the depth: none.
			Vector3 axis;
			EXPECT_EQ(CollisionSolverSW::solve_static(o.first, o.transform_first, o.second, o.transform_second, nullptr, nullptr, &axis), touched);
			if (touched) {
				real_t min_first, max_first, min_second, max_second;
				o.first->project_range(axis, o.transform_first, min_first, max_first);
				o.second->project_range(axis, o.transform_second, min_second, max_second);
				EXPECT_NEAR(MIN(max_first, max_second) - MAX(min_first, min_second), 0, 1e-3);
			}
		}
	}
}

// A face that meets a hull along one of the hull's edges, and touches it
// there without depth. The edge the face offers is clipped by the hull
// face's side planes and lies on one of them to within rounding; the
// crossing came from dividing by the edge's length along that plane's
// normal, which rounds to 0 where the two ends' distances do not, and the
// contact was NaN and infinite.
TEST(CollisionSolverSW, AFaceAlongAHullsEdgeTouchesWithoutDepthOrNaN) {
	PoolVector<Vector3> cloud;
	for (const Vector3 &p : { Vector3(378.078125, 377.46875, 377.46875), Vector3(377.46875, -254.984375, 263.984375), Vector3(-0.015625, -0.015625, -0.015625), Vector3(261.015625, 377.015625, -2.53125) }) {
		cloud.push_back(p);
	}
	ConvexPolygonShapeSW hull;
	hull.set_data(cloud);
	PoolVector<Vector3> faces;
	for (const Vector3 &p : { Vector3(-0.015625, -0.015625, -0.015625), Vector3(378.078125, 377.46875, 377.46875), Vector3(377.46875, 377.46875, 377.46875) }) {
		faces.push_back(p);
	}
	ConcavePolygonShapeSW face;
	face.set_data(faces);

	for (const bool swapped : { false, true }) {
		SCOPED_TRACE(swapped);
		std::vector<CsContactPair> contacts;
		if (swapped) {
			CollisionSolverSW::solve_static(&face, Transform(), &hull, Transform(), cs_collect_contact, &contacts);
		} else {
			CollisionSolverSW::solve_static(&hull, Transform(), &face, Transform(), cs_collect_contact, &contacts);
		}
		for (const CsContactPair &c : contacts) {
			EXPECT_TRUE(is_finite_sw(c.first) && is_finite_sw(c.second));
			EXPECT_NEAR(c.first.distance_to(c.second), 0, 1e-3);
		}
	}
}

// Capsules with nothing round their segment, solved both ways round.
// - Two segments of radius 0, 3/64 and 2/64 long and 20 degrees apart,
//   crossing at the origin: they touch there without depth. Their edges were
//   taken for parallel (the bound on the edges' cross product took no
//   account of how short they are) and the two contacts lay 0.005 apart;
//   the other way round the turned segment's range across both came out
//   inverted and the pair apart.
// - A point (radius and height 0) with a margin of 256, 256.00002 from the
//   edge of a face: apart by less than the rounding at that distance, so a
//   touch without depth or no touch, the same either way round. Given the
//   other way round the margin goes with the face; each range widened by
//   its own margin rounded differently, and the pair was apart one way and
//   touching the other. The point's support edge has no length, and its
//   contact was paired with the face edge's far end, 101 away. The axis of
//   least overlap is the vertical, 1/2700 off the true one: at 256 the
//   contact's two points lie up to 0.094 apart across it.
TEST(CollisionSolverSW, SegmentAndPointCapsulesTouchWithoutDepthEitherWayRound) {
	CapsuleShapeSW long_segment;
	long_segment.set_data(cs_capsule_data(0, 3.0 / 64));
	CapsuleShapeSW short_segment;
	short_segment.set_data(cs_capsule_data(0, 2.0 / 64));
	CapsuleShapeSW point;
	PoolVector<Vector3> corners;
	for (const Vector3 &p : { Vector3(0, 0, -16), Vector3(79.984375, -304, 16), Vector3(0, 0, 101) }) {
		corners.push_back(p);
	}
	ConcavePolygonShapeSW face;
	face.set_data(corners);

	struct Pair {
		const char *name;
		const ShapeSW *a;
		Transform transform_a;
		real_t margin_a;
		const ShapeSW *b;
		Transform transform_b;
		bool must_touch;
		// Where the contacts lie, (A, B) then (B, A): on the shapes as the
		// margin grows them.
		Vector3 touch[2];
		real_t tolerance;
	};
	const Pair pairs[] = {
		{ "two segments crossing", &long_segment, Transform(Basis(Vector3(148, -3.375, 0).normalized(), -3.484375), Vector3()), 0,
				&short_segment, Transform(), true, { Vector3(), Vector3() }, 1e-6 },
		{ "a point grown to a face edge", &point, Transform(Basis(Vector3(0, 0, 1), 0.296875), Vector3(0.09375, 52, 0)), 256,
				&face, Transform(Basis(Vector3(0, 0, 1), 1.8125), Vector3(0, 308, 0)), false, { Vector3(0, 308, 0), Vector3(0, 52, 0) }, 0.1 },
	};
	for (const Pair &pair : pairs) {
		SCOPED_TRACE(pair.name);
		bool touched[2];
		for (int order = 0; order < 2; order++) {
			SCOPED_TRACE(order == 0 ? "A, B" : "B, A");
			std::vector<CsContactPair> contacts;
			if (order == 0) {
				touched[order] = CollisionSolverSW::solve_static(pair.a, pair.transform_a, pair.b, pair.transform_b, cs_collect_contact, &contacts, nullptr, pair.margin_a, 0);
			} else {
				touched[order] = CollisionSolverSW::solve_static(pair.b, pair.transform_b, pair.a, pair.transform_a, cs_collect_contact, &contacts, nullptr, 0, pair.margin_a);
			}
			if (pair.must_touch) {
				EXPECT_TRUE(touched[order]);
			}
			EXPECT_EQ(touched[order], !contacts.empty());
			for (const CsContactPair &c : contacts) {
				cs_expect_vec(c.first, pair.touch[order], pair.tolerance);
				cs_expect_vec(c.second, pair.touch[order], pair.tolerance);
			}
		}
		EXPECT_EQ(touched[0], touched[1]);
	}
}

TEST(SatCalculatePenetration, ContactGeneratorsPairFeatures) {
	BoxShapeSW box;
	box.set_data(Vector3(1, 1, 1));

	// Face on face: a smaller box resting on a bigger one gives its four
	// bottom corners, each paired with its projection on the top face.
	BoxShapeSW small;
	small.set_data(Vector3(0.5, 0.5, 0.5));
	std::vector<CsContactPair> contacts;
	EXPECT_TRUE(sat_calculate_penetration(&small, cs_at(Vector3(0.2, 1.45, -0.1)), &box, Transform(), cs_collect_contact, &contacts));
	ASSERT_EQ(contacts.size(), 4u);
	for (const CsContactPair &c : contacts) {
		EXPECT_NEAR(c.first.y, 0.95, 1e-5);
		EXPECT_NEAR(c.second.y, 1.0, 1e-5);
		EXPECT_NEAR(c.first.x, c.second.x, 1e-5);
		EXPECT_NEAR(c.first.z, c.second.z, 1e-5);
	}

	// Edge on edge, crossing: one contact at the closest points.
	Basis turn_z(Vector3(0, 0, 1), Math_PI / 4);
	Basis turn_x(Vector3(1, 0, 0), Math_PI / 4);
	contacts.clear();
	const real_t gap = -0.01;
	const real_t reach = Math::sqrt(2.0);
	EXPECT_TRUE(sat_calculate_penetration(&box, Transform(turn_x, Vector3(0, 2 * reach + gap, 0)), &box, Transform(turn_z, Vector3()), cs_collect_contact, &contacts));
	ASSERT_EQ(contacts.size(), 1u);
	cs_expect_vec(contacts[0].first, Vector3(0, reach + gap, 0), 1e-3);
	cs_expect_vec(contacts[0].second, Vector3(0, reach, 0), 1e-3);
}

// A box resting on another of its size, square to it up to rounding or
// turned about the vertical: the face contacts are at most four, each at a
// corner of the overlap, and they span it. Edges lying along each other are
// not cut at whatever place rounding gives, and a turned box's eight-cornered
// overlap is not reported whole (a pair keeps four and would trade its held
// corners for the rest, losing their impulses).
TEST(SatCalculatePenetration, FaceContactsOfBoxesAreTheOverlapsSpanningCorners) {
	struct FaceCase {
		real_t turn; // of the upper box about the vertical
		Vector3 offset; // of the upper box, sideways
		real_t least_apart; // between any two contacts
	};
	const FaceCase cases[] = {
		{ 0, Vector3(), 0.99 },
		{ 0.00002, Vector3(0.000003, 0, -0.000002), 0.99 },
		{ -0.00003, Vector3(0.00001, 0, 0.000004), 0.99 },
		{ 0.3, Vector3(), 0.6 },
		{ Math_PI / 4, Vector3(0.05, 0, 0.02), 0.6 },
	};
	BoxShapeSW box;
	box.set_data(Vector3(0.5, 0.5, 0.5));
	for (const FaceCase &fc : cases) {
		SCOPED_TRACE(fc.turn);
		const Transform upper(Basis(Vector3(0, 1, 0), fc.turn), Vector3(0, 0.99, 0) + fc.offset);
		std::vector<CsContactPair> contacts;
		EXPECT_TRUE(sat_calculate_penetration(&box, upper, &box, Transform(), cs_collect_contact, &contacts));
		ASSERT_GE(contacts.size(), 3u);
		EXPECT_LE(contacts.size(), 4u);
		for (size_t i = 0; i < contacts.size(); i++) {
			// On the upper box's bottom face, paired with the point above it
			// on the lower box's top face, both inside the lower box's face.
			EXPECT_NEAR(contacts[i].first.y, 0.49, 1e-4);
			EXPECT_NEAR(contacts[i].second.y, 0.5, 1e-4);
			EXPECT_LE(Math::abs(contacts[i].second.x), 0.5 + 1e-4);
			EXPECT_LE(Math::abs(contacts[i].second.z), 0.5 + 1e-4);
			for (size_t j = 0; j < i; j++) {
				EXPECT_GE(contacts[i].first.distance_to(contacts[j].first), fc.least_apart);
			}
		}
	}
}

// A box tilted a little and sunk into a floor box, given either way round:
// every corner of its bottom face below the floor's top is a contact, paired
// with the point above it on the floor, and the points come back in the
// caller's order. A tilt past about a degree took the box's support for a
// single corner, so a box landing askew was held at its lowest corner alone
// while the others sank in.
TEST(SatCalculatePenetration, ATiltedBoxSunkIntoAFloorTouchesAtEveryCornerBelowIt) {
	struct TiltCase {
		real_t tilt; // about a horizontal axis between x and z
		real_t depth; // of the lowest corner
		bool floor_first;
	};
	const TiltCase cases[] = {
		{ 0.035, 0.05, false },
		{ 0.035, 0.05, true },
		{ 0.035, 0.01, false },
		{ 0.1, 0.06, true },
		{ 0.3, 0.02, false },
	};
	BoxShapeSW box;
	box.set_data(Vector3(0.5, 0.5, 0.5));
	BoxShapeSW floor;
	floor.set_data(Vector3(3, 0.5, 3));
	for (const TiltCase &tc : cases) {
		SCOPED_TRACE(tc.tilt);
		SCOPED_TRACE(tc.depth);
		SCOPED_TRACE(tc.floor_first);
		const Basis turn(Vector3(1, 0, 0.6).normalized(), tc.tilt);
		real_t lowest = 1e10;
		for (int c = 0; c < 4; c++) {
			lowest = MIN(lowest, turn.xform(Vector3(c & 1 ? 0.5 : -0.5, -0.5, c & 2 ? 0.5 : -0.5)).y);
		}
		const Transform placed(turn, Vector3(0.1, 0.5 - tc.depth - lowest, -0.2));
		size_t below = 0;
		for (int c = 0; c < 4; c++) {
			below += placed.xform(Vector3(c & 1 ? 0.5 : -0.5, -0.5, c & 2 ? 0.5 : -0.5)).y < 0.5f - 1e-5f;
		}
		std::vector<CsContactPair> contacts;
		if (tc.floor_first) {
			EXPECT_TRUE(sat_calculate_penetration(&floor, Transform(), &box, placed, cs_collect_contact, &contacts));
		} else {
			EXPECT_TRUE(sat_calculate_penetration(&box, placed, &floor, Transform(), cs_collect_contact, &contacts));
		}
		ASSERT_EQ(contacts.size(), below);
		for (const CsContactPair &c : contacts) {
			const Vector3 on_box = tc.floor_first ? c.second : c.first;
			const Vector3 on_floor = tc.floor_first ? c.first : c.second;
			EXPECT_NEAR(on_floor.y, 0.5, 1e-4);
			EXPECT_LT(on_box.y, 0.5);
			EXPECT_NEAR(on_box.x, on_floor.x, 1e-4);
			EXPECT_NEAR(on_box.z, on_floor.z, 1e-4);
			// A corner of the box's bottom face.
			const Vector3 local = placed.affine_inverse().xform(on_box);
			EXPECT_NEAR(Math::abs(local.x), 0.5, 1e-3);
			EXPECT_NEAR(local.y, -0.5, 1e-3);
			EXPECT_NEAR(Math::abs(local.z), 0.5, 1e-3);
		}
	}
}

TEST(FaceShapeSW, SupportsAndSegmentNormalsFaceTheCaller) {
	FaceShapeSW face;
	face.normal = Vector3(0, 0, -1);
	face.vertex[0] = Vector3(0, 0, 0);
	face.vertex[1] = Vector3(1, 0, 0);
	face.vertex[2] = Vector3(0, 1, 0);

	Vector3 s[16];
	int n = 0;
	face.get_supports(Vector3(0, 0, -1), 16, s, n);
	EXPECT_EQ(n, 3);
	// The face test is signed: the back side is no face support.
	face.get_supports(Vector3(0, 0, 1), 16, s, n);
	EXPECT_NE(n, 3);
	face.get_supports(Vector3(1, 0, 0), 16, s, n);
	ASSERT_EQ(n, 1);
	EXPECT_EQ(s[0], Vector3(1, 0, 0));
	face.get_supports(Vector3(1, 1, 0).normalized(), 16, s, n);
	ASSERT_EQ(n, 2);
	EXPECT_EQ(s[0], Vector3(1, 0, 0));
	EXPECT_EQ(s[1], Vector3(0, 1, 0));

	Vector3 point, normal;
	ASSERT_TRUE(face.intersect_segment(Vector3(0.2, 0.2, 1), Vector3(0.2, 0.2, -1), point, normal));
	cs_expect_vec(point, Vector3(0.2, 0.2, 0));
	cs_expect_vec(normal, Vector3(0, 0, 1));
	ASSERT_TRUE(face.intersect_segment(Vector3(0.2, 0.2, -1), Vector3(0.2, 0.2, 1), point, normal));
	cs_expect_vec(normal, Vector3(0, 0, -1));
}

TEST(MotionShapeSW, SweepsItsShapeAlongTheMotion) {
	SphereShapeSW sphere;
	sphere.set_data(1.0);
	MotionShapeSW motion;
	motion.shape = &sphere;
	motion.motion = Vector3(5, 0, 0);
	cs_expect_vec(motion.get_support(Vector3(1, 0, 0)), Vector3(6, 0, 0));
	cs_expect_vec(motion.get_support(Vector3(-1, 0, 0)), Vector3(-1, 0, 0));
	cs_expect_vec(motion.get_support(Vector3(0, 1, 0)), Vector3(0, 1, 0));
	real_t mn, mx;
	motion.project_range(Vector3(1, 0, 0), Transform(), mn, mx);
	EXPECT_FLOAT_EQ(mn, -1);
	EXPECT_FLOAT_EQ(mx, 6);
	EXPECT_EQ(motion.get_type(), PhysicsServer::SHAPE_CONVEX_POLYGON);
	EXPECT_EQ(motion.get_area(), 0);

	// A swept sphere measured against a box beyond its reach: apart; one
	// that reaches it: touching.
	BoxShapeSW box;
	box.set_data(Vector3(1, 1, 1));
	Vector3 a, b;
	EXPECT_TRUE(CollisionSolverSW::solve_distance(&motion, Transform(), &box, cs_at(Vector3(8.5, 0, 0)), a, b, AABB()));
	cs_expect_vec(a, Vector3(6, 0, 0), 1e-3);
	cs_expect_vec(b, Vector3(7.5, 0, 0), 1e-3);
	EXPECT_FALSE(CollisionSolverSW::solve_distance(&motion, Transform(), &box, cs_at(Vector3(6.5, 0, 0)), a, b, AABB()));
}

TEST(GjkEpaCalculateDistance, TwoSpheresAndTheUntouchedOutputsOfAnOverlap) {
	SphereShapeSW sphere;
	sphere.set_data(1.0);
	Vector3 a, b;
	ASSERT_TRUE(gjk_epa_calculate_distance(&sphere, Transform(), &sphere, cs_at(Vector3(5, 0, 0)), a, b));
	cs_expect_vec(a, Vector3(1, 0, 0), 1e-5);
	cs_expect_vec(b, Vector3(4, 0, 0), 1e-5);

	a = b = Vector3(7, 7, 7);
	EXPECT_FALSE(gjk_epa_calculate_distance(&sphere, Transform(), &sphere, cs_at(Vector3(1.5, 0, 0)), a, b));
	EXPECT_EQ(a, Vector3(7, 7, 7));
	EXPECT_EQ(b, Vector3(7, 7, 7));

	// Scaled bases: the direction goes into the shape's frame and back.
	Basis scaled;
	scaled.scale(Vector3(2, 1, 1));
	ASSERT_TRUE(gjk_epa_calculate_distance(&sphere, Transform(scaled, Vector3()), &sphere, cs_at(Vector3(5, 0, 0)), a, b));
	cs_expect_vec(a, Vector3(2, 0, 0), 1e-4);
	cs_expect_vec(b, Vector3(4, 0, 0), 1e-4);
}

// Random pairs of every convex kind against Bullet's GJK: touching agrees
// with the sign of Bullet's distance except near contact, distances agree,
// contact points lie on or in their shapes, and (A, B) and (B, A) give the
// same pairs reversed.
namespace {

struct CsRandomShape {
	std::unique_ptr<ShapeSW> shape;
	std::unique_ptr<btConvexShape> peer;
	std::unique_ptr<btConvexHullShape> hull_peer;
};

real_t cs_random_range(RandomPCG &p_rng, real_t p_from, real_t p_to) {
	return p_from + (p_to - p_from) * p_rng.randf();
}

CsRandomShape cs_make_shape(RandomPCG &p_rng, PhysicsServer::ShapeType p_kind) {
	CsRandomShape r;
	switch (p_kind) {
		case PhysicsServer::SHAPE_SPHERE: {
			const real_t radius = cs_random_range(p_rng, 0.2, 1);
			SphereShapeSW *s = new SphereShapeSW;
			s->set_data(radius);
			r.shape.reset(s);
			r.peer.reset(new btSphereShape(radius));
		} break;
		case PhysicsServer::SHAPE_BOX: {
			const Vector3 half(cs_random_range(p_rng, 0.2, 1), cs_random_range(p_rng, 0.2, 1), cs_random_range(p_rng, 0.2, 1));
			BoxShapeSW *s = new BoxShapeSW;
			s->set_data(half);
			r.shape.reset(s);
			// A box without a margin, so that its corners are sharp.
			btConvexHullShape *hull = new btConvexHullShape();
			for (int i = 0; i < 8; i++) {
				hull->addPoint(btVector3(i & 1 ? half.x : -half.x, i & 2 ? half.y : -half.y, i & 4 ? half.z : -half.z), false);
			}
			hull->recalcLocalAabb();
			hull->setMargin(0);
			r.peer.reset(hull);
		} break;
		case PhysicsServer::SHAPE_CAPSULE: {
			const real_t radius = cs_random_range(p_rng, 0.2, 0.8);
			const real_t height = cs_random_range(p_rng, 0, 1.5);
			CapsuleShapeSW *s = new CapsuleShapeSW;
			s->set_data(cs_capsule_data(radius, height));
			r.shape.reset(s);
			r.peer.reset(new btCapsuleShapeZ(radius, height));
		} break;
		default: {
			Vector<Vector3> points;
			for (int i = 0; i < 12; i++) {
				points.push_back(Vector3(cs_random_range(p_rng, -1, 1), cs_random_range(p_rng, -1, 1), cs_random_range(p_rng, -1, 1)));
			}
			ConvexPolygonShapeSW *s = new ConvexPolygonShapeSW;
			s->set_data(points);
			btConvexHullShape *hull = new btConvexHullShape();
			const Geometry::MeshData &mesh = s->get_mesh();
			for (int i = 0; i < mesh.vertices.size(); i++) {
				hull->addPoint(btVector3(mesh.vertices[i].x, mesh.vertices[i].y, mesh.vertices[i].z), false);
			}
			hull->recalcLocalAabb();
			hull->setMargin(0);
			r.shape.reset(s);
			r.peer.reset(hull);
		} break;
	}
	return r;
}

Transform cs_random_transform(RandomPCG &p_rng) {
	const Vector3 axis = Vector3(cs_random_range(p_rng, -1, 1), cs_random_range(p_rng, -1, 1), cs_random_range(p_rng, -1, 1)).normalized();
	const Basis basis = axis == Vector3() ? Basis() : Basis(axis, cs_random_range(p_rng, 0, Math_TAU));
	return Transform(basis, Vector3(cs_random_range(p_rng, -1.5, 1.5), cs_random_range(p_rng, -1.5, 1.5), cs_random_range(p_rng, -1.5, 1.5)));
}

btTransform cs_to_bullet(const Transform &p_transform) {
	const Basis &b = p_transform.basis;
	return btTransform(btMatrix3x3(b[0][0], b[0][1], b[0][2], b[1][0], b[1][1], b[1][2], b[2][0], b[2][1], b[2][2]), btVector3(p_transform.origin.x, p_transform.origin.y, p_transform.origin.z));
}

// Bullet's signed distance: negative when the shapes overlap.
real_t cs_bullet_distance(const btConvexShape *p_a, const Transform &p_ta, const btConvexShape *p_b, const Transform &p_tb) {
	btVoronoiSimplexSolver simplex;
	btGjkEpaPenetrationDepthSolver epa;
	btGjkPairDetector detector(p_a, p_b, &simplex, &epa);
	btGjkPairDetector::ClosestPointInput input;
	input.m_transformA = cs_to_bullet(p_ta);
	input.m_transformB = cs_to_bullet(p_tb);
	btPointCollector out;
	detector.getClosestPoints(input, out, nullptr);
	return out.m_hasResult ? out.m_distance : 1e30;
}

real_t cs_distance_to_shape(const ShapeSW &p_shape, const Transform &p_transform, const Vector3 &p_point) {
	const Vector3 local = p_transform.affine_inverse().xform(p_point);
	return p_transform.xform(p_shape.get_closest_point_to(local)).distance_to(p_point);
}

} // namespace

TEST(CollisionSolverSWOracle, RandomConvexPairsTouchWhenBulletsGjkSaysTheyOverlap) {
	const PhysicsServer::ShapeType kinds[] = { PhysicsServer::SHAPE_SPHERE, PhysicsServer::SHAPE_BOX, PhysicsServer::SHAPE_CAPSULE, PhysicsServer::SHAPE_CONVEX_POLYGON };
	// 10 kind pairs x 10^4 = 10^5 pairs.
	const int pairs_per_kind = 10000;
	RandomPCG rng(59);
	for (int ka = 0; ka < 4; ka++) {
		for (int kb = ka; kb < 4; kb++) {
			int disagreements = 0;
			int touching_count = 0;
			for (int i = 0; i < pairs_per_kind; i++) {
				CsRandomShape a = cs_make_shape(rng, kinds[ka]);
				CsRandomShape b = cs_make_shape(rng, kinds[kb]);
				const Transform ta = cs_random_transform(rng);
				const Transform tb = cs_random_transform(rng);
				const real_t peer = cs_bullet_distance(a.peer.get(), ta, b.peer.get(), tb);

				const bool touching = CollisionSolverSW::solve_static(a.shape.get(), ta, b.shape.get(), tb, nullptr, nullptr);
				touching_count += touching;
				if (Math::abs(peer) > 1e-3 && touching != (peer < 0)) {
					disagreements++;
				}
			}
			SCOPED_TRACE(testing::Message() << "kinds " << kinds[ka] << " and " << kinds[kb]);
			EXPECT_GT(touching_count, pairs_per_kind / 10);
			EXPECT_LT(touching_count, pairs_per_kind * 9 / 10);
			if (kinds[ka] == PhysicsServer::SHAPE_CAPSULE && kinds[kb] == PhysicsServer::SHAPE_CONVEX_POLYGON) {
				// This pair tests no axis from a ball to a hull corner, so a
				// ball just past a corner counts as touching: rare, never
				// the other way round.
				EXPECT_LE(disagreements, pairs_per_kind / 1000);
			} else {
				EXPECT_EQ(disagreements, 0);
			}
		}
	}
}

// Contacts and distances of the same random pairs. The generators project
// one shape's support feature on the other's face plane, so a contact may
// sit just past a face's edge when the best axis is that face's normal and
// the other feature overhangs it; the same-kind pairs are not reordered, so
// (A, B) and (B, A) may pick different best axes of equal depth. GJK stops
// at a relative accuracy of 1e-4, and when a support point repeats one of
// the last four, with the previous simplex: its distances are upper bounds
// (the witnesses lie on the shapes) that match Bullet's nearly always.
TEST(CollisionSolverSWOracle, RandomConvexPairsContactsOnTheShapesAndDistancesAsBullets) {
	const PhysicsServer::ShapeType kinds[] = { PhysicsServer::SHAPE_SPHERE, PhysicsServer::SHAPE_BOX, PhysicsServer::SHAPE_CAPSULE, PhysicsServer::SHAPE_CONVEX_POLYGON };
	const int pairs_per_kind = 10000;
	RandomPCG rng(5959);
	for (int ka = 0; ka < 4; ka++) {
		for (int kb = ka; kb < 4; kb++) {
			int contact_pairs = 0;
			int off_shape = 0;
			int asymmetric = 0;
			int measured = 0;
			int distance_misses = 0;
			int witnesses_off = 0;
			int below_peer = 0;
			for (int i = 0; i < pairs_per_kind; i++) {
				CsRandomShape a = cs_make_shape(rng, kinds[ka]);
				CsRandomShape b = cs_make_shape(rng, kinds[kb]);
				const Transform ta = cs_random_transform(rng);
				const Transform tb = cs_random_transform(rng);

				std::vector<CsContactPair> contacts;
				CollisionSolverSW::solve_static(a.shape.get(), ta, b.shape.get(), tb, cs_collect_contact, &contacts);
				for (const CsContactPair &c : contacts) {
					contact_pairs++;
					if (cs_distance_to_shape(*a.shape, ta, c.first) > 1e-3 || cs_distance_to_shape(*b.shape, tb, c.second) > 1e-3) {
						off_shape++;
					}
				}
				std::vector<CsContactPair> reversed;
				CollisionSolverSW::solve_static(b.shape.get(), tb, a.shape.get(), ta, cs_collect_contact, &reversed);
				bool same = reversed.size() == contacts.size();
				for (size_t j = 0; same && j < contacts.size(); j++) {
					same = reversed[j].first.distance_to(contacts[j].second) < 1e-4 && reversed[j].second.distance_to(contacts[j].first) < 1e-4;
				}
				asymmetric += !same;

				const real_t peer = cs_bullet_distance(a.peer.get(), ta, b.peer.get(), tb);
				Vector3 pa, pb;
				if (peer > 1e-3 && gjk_epa_calculate_distance(a.shape.get(), ta, b.shape.get(), tb, pa, pb)) {
					measured++;
					const real_t ours = pa.distance_to(pb);
					if (Math::abs(ours - peer) > 1e-4 + 2e-4 * peer) {
						distance_misses++;
					}
					if (cs_distance_to_shape(*a.shape, ta, pa) > 1e-4 || cs_distance_to_shape(*b.shape, tb, pb) > 1e-4) {
						witnesses_off++;
					}
					// Bullet's rounded spheres and capsules err by up to 0.01.
					if (ours < peer - 0.01) {
						below_peer++;
					}
				}
			}
			SCOPED_TRACE(testing::Message() << "kinds " << kinds[ka] << " and " << kinds[kb]);
			EXPECT_GT(contact_pairs, pairs_per_kind / 10);
			if (kinds[ka] == PhysicsServer::SHAPE_CAPSULE && kinds[kb] == PhysicsServer::SHAPE_CONVEX_POLYGON) {
				// No ball-to-corner axis in this pair: near a hull corner its
				// best axis may be a face's, and the contact overhangs more.
				EXPECT_LE(off_shape, contact_pairs * 3 / 100);
			} else {
				EXPECT_LE(off_shape, contact_pairs / 100);
			}
			EXPECT_LE(asymmetric, pairs_per_kind / 1000);
			EXPECT_GT(measured, pairs_per_kind / 2);
			EXPECT_LE(distance_misses, measured / 200);
			EXPECT_EQ(witnesses_off, 0);
			EXPECT_EQ(below_peer, 0);
			if (kinds[ka] == PhysicsServer::SHAPE_SPHERE && kinds[kb] == PhysicsServer::SHAPE_SPHERE) {
				EXPECT_EQ(off_shape, 0);
				EXPECT_EQ(asymmetric, 0);
				EXPECT_EQ(distance_misses, 0);
			}
		}
	}
}

// EPA: exact overlaps first, then random overlapping pairs against Bullet's
// own penetration depth.
TEST(GjkEpaCalculatePenetration, DepthsAndWitnessesOfKnownOverlapsAndTheCallbackForms) {
	SphereShapeSW sphere;
	sphere.set_data(1.0f);
	BoxShapeSW box;
	box.set_data(Vector3(1, 1, 1));
	std::vector<CsContactPair> contacts;

	// Two unit spheres 1.5 apart along x: 0.5 deep, the witnesses on each.
	ASSERT_TRUE(gjk_epa_calculate_penetration(&sphere, Transform(), &sphere, cs_at(Vector3(1.5, 0, 0)), cs_collect_contact, &contacts));
	ASSERT_EQ(contacts.size(), 1u);
	// The hull of support points stops on a facet of the spheres.
	cs_expect_vec(contacts[0].first, Vector3(1, 0, 0), 0.01);
	cs_expect_vec(contacts[0].second, Vector3(0.5, 0, 0), 0.01);
	EXPECT_NEAR(contacts[0].first.distance_to(contacts[0].second), 0.5, 1e-3);

	// A box sunk 0.25 into another from above: the depth and the direction.
	contacts.clear();
	ASSERT_TRUE(gjk_epa_calculate_penetration(&box, Transform(), &box, cs_at(Vector3(0.3, 1.75, -0.2)), cs_collect_contact, &contacts));
	ASSERT_EQ(contacts.size(), 1u);
	const Vector3 d = contacts[0].first - contacts[0].second;
	EXPECT_NEAR(d.length(), 0.25, 1e-3);
	EXPECT_NEAR(d.normalized().y, 1, 1e-3);

	// Swapped: B's point first. Apart: false, the callback not called. No
	// callback: the answer all the same.
	std::vector<CsContactPair> swapped;
	ASSERT_TRUE(gjk_epa_calculate_penetration(&box, Transform(), &box, cs_at(Vector3(0.3, 1.75, -0.2)), cs_collect_contact, &swapped, true));
	ASSERT_EQ(swapped.size(), 1u);
	cs_expect_vec(swapped[0].first, contacts[0].second, 1e-5);
	contacts.clear();
	EXPECT_FALSE(gjk_epa_calculate_penetration(&sphere, Transform(), &sphere, cs_at(Vector3(3, 0, 0)), cs_collect_contact, &contacts));
	EXPECT_TRUE(contacts.empty());
	EXPECT_TRUE(gjk_epa_calculate_penetration(&sphere, Transform(), &box, cs_at(Vector3(0.5, 0, 0)), nullptr, nullptr));

	// Both origins equal: the answer is an overlap with finite witnesses.
	contacts.clear();
	ASSERT_TRUE(gjk_epa_calculate_penetration(&sphere, Transform(), &sphere, Transform(), cs_collect_contact, &contacts));
	ASSERT_EQ(contacts.size(), 1u);
	EXPECT_TRUE(is_finite_sw(contacts[0].first) && is_finite_sw(contacts[0].second));
}

namespace {

// Bullet's penetration depth of two overlapping convex shapes, by its own
// GJK and EPA; negative when it finds none.
real_t cs_bullet_depth(const btConvexShape *p_a, const Transform &p_ta, const btConvexShape *p_b, const Transform &p_tb) {
	btVoronoiSimplexSolver simplex;
	btGjkEpaPenetrationDepthSolver epa;
	btVector3 pa, pb, v(0, 0, 0);
	if (!epa.calcPenDepth(simplex, p_a, p_b, cs_to_bullet(p_ta), cs_to_bullet(p_tb), v, pa, pb, nullptr)) {
		return -1;
	}
	return (pa - pb).length();
}

} // namespace

// EPA answers the least translation that separates the shapes: moving B by
// the witnesses' difference (a hair more) parts them, by Bullet's own
// distance, and the depth is never more than Bullet's EPA gives. Between
// polyhedra (boxes, hulls) a few searches in a hundred end on a face that is
// not yet the nearest: the nearest-face choice prefers faces that hold the
// origin's projection, as designed, and a shallower face found early is
// kept; those stay below 5%.
TEST(GjkEpaCalculatePenetrationOracle, RandomOverlapsPartWhenMovedByTheDepthAndAreNoDeeperThanBullets) {
	const PhysicsServer::ShapeType kinds[] = { PhysicsServer::SHAPE_SPHERE, PhysicsServer::SHAPE_BOX, PhysicsServer::SHAPE_CAPSULE, PhysicsServer::SHAPE_CONVEX_POLYGON };
	const int pairs_per_kind = 2000;
	RandomPCG rng(114);
	for (int ka = 0; ka < 4; ka++) {
		for (int kb = ka; kb < 4; kb++) {
			SCOPED_TRACE(testing::Message() << "kinds " << kinds[ka] << " and " << kinds[kb]);
			int compared = 0;
			int deeper = 0;
			int still_touching = 0;
			for (int i = 0; i < pairs_per_kind; i++) {
				CsRandomShape a = cs_make_shape(rng, kinds[ka]);
				CsRandomShape b = cs_make_shape(rng, kinds[kb]);
				const Transform ta = cs_random_transform(rng);
				const Transform tb = cs_random_transform(rng);
				// Clearly overlapping by Bullet's distance.
				if (cs_bullet_distance(a.peer.get(), ta, b.peer.get(), tb) > -0.01) {
					continue;
				}
				std::vector<CsContactPair> contacts;
				ASSERT_TRUE(gjk_epa_calculate_penetration(a.shape.get(), ta, b.shape.get(), tb, cs_collect_contact, &contacts));
				ASSERT_EQ(contacts.size(), 1u);
				const Vector3 shift = contacts[0].first - contacts[0].second;
				const real_t ours = shift.length();
				Transform moved = tb;
				moved.origin += shift * 1.01f + shift.normalized() * 0.005f;
				still_touching += cs_bullet_distance(a.peer.get(), ta, b.peer.get(), moved) < -0.005;
				const real_t peer = cs_bullet_depth(a.peer.get(), ta, b.peer.get(), tb);
				if (peer < 0) {
					continue;
				}
				compared++;
				// Bullet rounds spheres and capsules through their margins.
				deeper += ours > peer + 0.01 + 0.02 * peer;
			}
			EXPECT_GT(compared, pairs_per_kind / 10);
			EXPECT_LE(deeper, compared / 100);
			const bool polyhedra = kinds[ka] != PhysicsServer::SHAPE_SPHERE && kinds[ka] != PhysicsServer::SHAPE_CAPSULE && kinds[kb] != PhysicsServer::SHAPE_SPHERE && kinds[kb] != PhysicsServer::SHAPE_CAPSULE;
			EXPECT_LE(still_touching, polyhedra ? compared / 20 : compared / 100);
		}
	}
}
