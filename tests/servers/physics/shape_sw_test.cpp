#include "servers/physics/shape_sw.h"

#include "core/dictionary.h"
#include "servers/physics/shape_owner_sw.h"
#include "support/test_os.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace {

// A body or area as a shape sees it: counts the change notices and drops
// every use when asked.
class FakeShapeOwner : public ShapeOwnerSW {
public:
	int changes = 0;

	void _shape_changed() override { changes++; }
	void remove_shape(ShapeSW *p_shape) override {
		while (p_shape->is_owner(this)) {
			p_shape->remove_owner(this);
		}
	}
};

void expect_vec(const Vector3 &p_actual, const Vector3 &p_expected, real_t p_eps = 1e-5) {
	EXPECT_NEAR(p_actual.distance_to(p_expected), 0, p_eps) << "got (" << p_actual.x << ", " << p_actual.y << ", " << p_actual.z << ") expected (" << p_expected.x << ", " << p_expected.y << ", " << p_expected.z << ")";
}

std::vector<Vector3> supports_of(const ShapeSW &p_shape, const Vector3 &p_direction, int p_max = 16) {
	Vector3 supports[16];
	int count = -1;
	p_shape.get_supports(p_direction, p_max, supports, count);
	return std::vector<Vector3>(supports, supports + MAX(count, 0));
}

Dictionary capsule_data(real_t p_radius, real_t p_height) {
	Dictionary d;
	d["radius"] = p_radius;
	d["height"] = p_height;
	return d;
}

Vector<Vector3> cube_points(real_t p_half) {
	Vector<Vector3> points;
	for (int i = 0; i < 8; i++) {
		points.push_back(Vector3(i & 1 ? p_half : -p_half, i & 2 ? p_half : -p_half, i & 4 ? p_half : -p_half));
	}
	return points;
}

const real_t nan_value = std::numeric_limits<real_t>::quiet_NaN();

} // namespace

TEST(ShapeSW, OwnersCountTheirUsesAndHearEveryReconfiguration) {
	SphereShapeSW sphere;
	EXPECT_FALSE(sphere.is_configured());
	FakeShapeOwner a, b, c;
	sphere.add_owner(&a);
	sphere.add_owner(&a);
	sphere.add_owner(&b);
	sphere.add_owner(&c);
	sphere.set_data(1.0);
	EXPECT_TRUE(sphere.is_configured());
	EXPECT_EQ(a.changes, 1);
	EXPECT_EQ(b.changes, 1);
	EXPECT_EQ(c.changes, 1);

	sphere.remove_owner(&a);
	EXPECT_TRUE(sphere.is_owner(&a));
	sphere.remove_owner(&a);
	EXPECT_FALSE(sphere.is_owner(&a));
	EXPECT_REPORT(sphere.remove_owner(&a), "Condition ' !E ' is true.");
	// Owners stay in the order they first came, whatever their addresses.
	ASSERT_EQ(sphere.get_owners().size(), 2);
	EXPECT_EQ(sphere.get_owners()[0].owner, &b);
	EXPECT_EQ(sphere.get_owners()[1].owner, &c);
	b.remove_shape(&sphere);
	c.remove_shape(&sphere);
}

// A shape shared by many owners that come and go in any order, against a
// plain list kept alongside: after every step the same owners, in the order
// they first came, with the same counts, and each told once of a change.
TEST(ShapeSW, OwnersChurnedInAnyOrderStayInTheOrderTheyCame) {
	SphereShapeSW sphere;
	std::vector<FakeShapeOwner> pool(64);
	std::vector<std::pair<FakeShapeOwner *, int>> model;
	uint32_t seed = 12345;
	const auto next = [&seed](uint32_t p_range) {
		seed = seed * 1664525u + 1013904223u;
		return (seed >> 8) % p_range;
	};
	for (int step = 0; step < 3000; step++) {
		FakeShapeOwner *o = &pool[next(pool.size())];
		size_t at = 0;
		while (at < model.size() && model[at].first != o) {
			at++;
		}
		if (next(3) != 0 || at == model.size()) {
			sphere.add_owner(o);
			if (at == model.size()) {
				model.push_back({ o, 1 });
			} else {
				model[at].second++;
			}
		} else {
			sphere.remove_owner(o);
			if (--model[at].second == 0) {
				model.erase(model.begin() + at);
			}
		}
		if (step % 97 == 0) {
			for (FakeShapeOwner &f : pool) {
				f.changes = 0;
			}
			sphere.set_data(1.0);
			for (FakeShapeOwner &f : pool) {
				bool held = false;
				for (const auto &m : model) {
					held = held || m.first == &f;
				}
				ASSERT_EQ(f.changes, held ? 1 : 0) << step;
				ASSERT_EQ(sphere.is_owner(&f), held) << step;
			}
			const Vector<ShapeSW::Owner> &owners = sphere.get_owners();
			ASSERT_EQ(size_t(owners.size()), model.size()) << step;
			for (size_t i = 0; i < model.size(); i++) {
				ASSERT_EQ(owners[i].owner, model[i].first) << step;
				ASSERT_EQ(owners[i].count, model[i].second) << step;
			}
		}
	}
	for (FakeShapeOwner &f : pool) {
		f.remove_shape(&sphere);
	}
	EXPECT_EQ(sphere.get_owners().size(), 0);
}

TEST(ShapeSW, EachKindTakesAndGivesBackItsDataFormWithItsBounds) {
	PlaneShapeSW plane;
	plane.set_data(Plane(Vector3(0, 2, 0), 1));
	EXPECT_EQ(Plane(plane.get_data()), Plane(Vector3(0, 2, 0), 1)); // not normalised
	EXPECT_EQ(plane.get_aabb(), AABB(Vector3(-10000, -10000, -10000), Vector3(20000, 20000, 20000)));

	RayShapeSW ray;
	Dictionary ray_data;
	ray_data["length"] = 3.0;
	ray_data["slips_on_slope"] = true;
	ray.set_data(ray_data);
	const Dictionary ray_back = ray.get_data();
	EXPECT_EQ(ray_back.get_key_at_index(0), Variant("length"));
	EXPECT_EQ(real_t(ray_back["length"]), 3.0f);
	EXPECT_TRUE(bool(ray_back["slips_on_slope"]));
	EXPECT_EQ(ray.get_aabb(), AABB(Vector3(), Vector3(0.1, 0.1, 3)));

	SphereShapeSW sphere;
	sphere.set_data(2.0);
	EXPECT_EQ(real_t(sphere.get_data()), 2.0f);
	EXPECT_EQ(sphere.get_aabb(), AABB(Vector3(-2, -2, -2), Vector3(4, 4, 4)));

	BoxShapeSW box;
	box.set_data(Vector3(-1, 2, -3));
	EXPECT_EQ(Vector3(box.get_data()), Vector3(1, 2, 3));
	EXPECT_EQ(box.get_aabb(), AABB(Vector3(-1, -2, -3), Vector3(2, 4, 6)));

	CapsuleShapeSW capsule;
	capsule.set_data(capsule_data(0.5, 2));
	const Dictionary capsule_back = capsule.get_data();
	EXPECT_EQ(capsule_back.get_key_at_index(0), Variant("radius"));
	EXPECT_EQ(real_t(capsule_back["height"]), 2.0f);
	EXPECT_EQ(capsule.get_aabb(), AABB(Vector3(-0.5, -0.5, -1.5), Vector3(1, 1, 3)));

	// The hull's corners come back, not the points inside it.
	ConvexPolygonShapeSW convex;
	Vector<Vector3> points = cube_points(1);
	points.push_back(Vector3(0.1, 0.2, 0.3));
	convex.set_data(points);
	EXPECT_EQ(Vector<Vector3>(convex.get_data()).size(), 8);
	EXPECT_EQ(convex.get_aabb(), AABB(Vector3(-1, -1, -1), Vector3(2, 2, 2)));

	ConcavePolygonShapeSW concave;
	PoolVector<Vector3> faces;
	faces.push_back(Vector3(0, 0, 0));
	faces.push_back(Vector3(1, 0, 0));
	faces.push_back(Vector3(0, 1, 0));
	concave.set_data(faces);
	const PoolVector<Vector3> faces_back = concave.get_data();
	ASSERT_EQ(faces_back.size(), 3);
	EXPECT_EQ(faces_back[1], Vector3(1, 0, 0));
	EXPECT_EQ(concave.get_aabb(), AABB(Vector3(), Vector3(1, 1, 0)));
}

TEST(ShapeSW, BadDataIsRefusedAndTheShapeKeepsWhatItHad) {
	CapsuleShapeSW capsule;
	capsule.set_data(capsule_data(1, 2));
	Dictionary only_height;
	only_height["height"] = 5.0;
	EXPECT_REPORT(capsule.set_data(only_height), "Condition ' !d.has(\"radius\") ' is true.");
	Dictionary only_radius;
	only_radius["radius"] = 5.0;
	EXPECT_REPORT(capsule.set_data(only_radius), "Condition ' !d.has(\"height\") ' is true.");
	EXPECT_EQ(capsule.get_height(), 2.0f);

	ConcavePolygonShapeSW concave;
	PoolVector<Vector3> seven;
	for (int i = 0; i < 7; i++) {
		seven.push_back(Vector3(i, 0, i % 2));
	}
	EXPECT_REPORT(concave.set_data(seven), "Condition ' src_face_count % 3 ' is true.");
	EXPECT_FALSE(concave.is_configured());

	// A cloud that spans no solid gets the shape's one report, not the hull
	// builder's inner ones, and leaves an empty shape: no corners, no
	// bounds, no support points, so it never collides.
	ConvexPolygonShapeSW flat;
	for (int count : { 0, 3, 5 }) {
		flat.set_data(cube_points(1));
		Vector<Vector3> points;
		for (int i = 0; i < count; i++) {
			points.push_back(Vector3(i, i * i, 0)); // all in the plane z = 0
		}
		EXPECT_REPORT(flat.set_data(points), "Failed to build QuickHull");
		EXPECT_EQ(Vector<Vector3>(flat.get_data()).size(), 0);
		EXPECT_EQ(flat.get_aabb(), AABB());
		EXPECT_TRUE(supports_of(flat, Vector3(0, 0, 1)).empty());
	}

	// Non-finite numbers would poison every pair the shape meets.
	SphereShapeSW sphere;
	sphere.set_data(1.0);
	EXPECT_REPORT(sphere.set_data(nan_value), "Condition ' !is_finite_sw(r) ' is true.");
	EXPECT_EQ(sphere.get_radius(), 1.0f);
	BoxShapeSW box;
	EXPECT_REPORT(box.set_data(Vector3(1, INFINITY, 1)), "Condition ' !is_finite_sw(e) ' is true.");
	EXPECT_FALSE(box.is_configured());
}

TEST(HeightMapShapeSW, SetDataChecksItsDictionaryInOrder) {
	struct Case {
		Variant width, depth, cell_size;
		int heights;
		const char *report; // nullptr: accepted
	};
	const Case cases[] = {
		{ 2, 3, 1.0, 6, nullptr },
		{ 2, 3, 1.0, 5, "Condition ' heights.size() != (width * depth) ' is true." },
		{ 0, 3, 0.0, 0, "Condition ' width <= 0 ' is true." },
		{ 2, 0, 1.0, 0, "Condition ' depth <= 0 ' is true." },
		{ 2, 3, 0.00001, 6, "Condition ' cell_size <= 0.00001 ' is true." },
		{ 2, 3, std::numeric_limits<double>::quiet_NaN(), 6, "Condition ' !is_finite_sw(cell_size) ' is true." },
		// The product of two large sides does not wrap to a small count.
		{ 65536, 65536, 1.0, 0, "Condition ' (int64_t)width * depth > std::numeric_limits<int>::max() ' is true." },
		{ Variant(), 3, 1.0, 6, "Condition ' !d.has(\"width\") ' is true." },
	};
	for (const Case &c : cases) {
		HeightMapShapeSW map;
		Dictionary d;
		if (c.width.get_type() != Variant::NIL) {
			d["width"] = c.width;
		}
		d["depth"] = c.depth;
		d["cell_size"] = c.cell_size;
		PoolVector<real_t> heights;
		for (int i = 0; i < c.heights; i++) {
			heights.push_back(i);
		}
		d["heights"] = heights;
		if (c.report) {
			EXPECT_REPORT(map.set_data(d), c.report);
			EXPECT_FALSE(map.is_configured());
		} else {
			EXPECT_NO_REPORT(map.set_data(d));
			EXPECT_EQ(map.get_aabb(), AABB(Vector3(0, 0, 0), Vector3(1, 5, 2)));
		}
	}
	HeightMapShapeSW map;
	EXPECT_REPORT(map.set_data(Array()), "Condition ' p_data.get_type() != Variant::DICTIONARY ' is true.");
	EXPECT_REPORT(map.get_data(), "Method/Function Failed, returning: Variant()");
}

TEST(ShapeSW, VolumesAndMomentsOfInertiaOfEachKind) {
	SphereShapeSW sphere;
	sphere.set_data(2.0);
	EXPECT_NEAR(sphere.get_area(), 4.0 / 3.0 * Math_PI * 8, 1e-4);
	expect_vec(sphere.get_moment_of_inertia(5), Vector3(8, 8, 8));

	BoxShapeSW box;
	box.set_data(Vector3(1, 2, 3));
	EXPECT_NEAR(box.get_area(), 48, 1e-5);
	expect_vec(box.get_moment_of_inertia(3), Vector3(13, 10, 5));

	CapsuleShapeSW capsule;
	capsule.set_data(capsule_data(1, 2));
	EXPECT_NEAR(capsule.get_area(), Math_PI * 2 + 4.0 / 3.0 * Math_PI, 1e-4);

	PlaneShapeSW plane;
	plane.set_data(Plane(Vector3(0, 1, 0), 0));
	EXPECT_TRUE(std::isinf(plane.get_area()));

	// Kinds without a formula measure their bounds: 0 when flat.
	ConcavePolygonShapeSW flat;
	PoolVector<Vector3> faces;
	faces.push_back(Vector3(0, 0, 0));
	faces.push_back(Vector3(1, 0, 0));
	faces.push_back(Vector3(0, 1, 0));
	flat.set_data(faces);
	EXPECT_EQ(flat.get_area(), 0);
}

TEST(ShapeSW, SupportFeaturesPickFacesEdgesAndCorners) {
	BoxShapeSW box;
	box.set_data(Vector3(1, 2, 3));
	struct Case {
		Vector3 direction;
		std::vector<Vector3> expected;
	};
	const Case box_cases[] = {
		{ Vector3(0, 0, 1), { Vector3(-1, 2, 3), Vector3(1, 2, 3), Vector3(1, -2, 3), Vector3(-1, -2, 3) } },
		{ Vector3(0, 0, -1), { Vector3(1, 2, -3), Vector3(-1, 2, -3), Vector3(-1, -2, -3), Vector3(1, -2, -3) } },
		{ Vector3(0.7071, 0.7071, 0), { Vector3(1, 2, 3), Vector3(1, 2, -3) } },
		{ Vector3(0.57735, -0.57735, 0.57735), { Vector3(1, -2, 3) } },
	};
	for (const Case &c : box_cases) {
		const std::vector<Vector3> got = supports_of(box, c.direction);
		ASSERT_EQ(got.size(), c.expected.size());
		for (size_t i = 0; i < got.size(); i++) {
			expect_vec(got[i], c.expected[i]);
		}
	}

	CapsuleShapeSW capsule;
	capsule.set_data(capsule_data(0.5, 2));
	std::vector<Vector3> side = supports_of(capsule, Vector3(1, 0, 0));
	ASSERT_EQ(side.size(), 2u);
	expect_vec(side[0], Vector3(0.5, 0, 1));
	expect_vec(side[1], Vector3(0.5, 0, -1));
	std::vector<Vector3> top = supports_of(capsule, Vector3(0, 0, 1));
	ASSERT_EQ(top.size(), 1u);
	expect_vec(top[0], Vector3(0, 0, 1.5));

	ConvexPolygonShapeSW cube;
	cube.set_data(cube_points(1));
	EXPECT_EQ(supports_of(cube, Vector3(0, 0, 1)).size(), 4u);
	EXPECT_EQ(supports_of(cube, Vector3(0, 0, 1), 2).size(), 2u);
	const std::vector<Vector3> edge = supports_of(cube, Vector3(1, 0, 1).normalized());
	ASSERT_EQ(edge.size(), 2u);
	EXPECT_NEAR(edge[0].x, 1, 1e-5);
	EXPECT_NEAR(edge[1].z, 1, 1e-5);
	EXPECT_EQ(supports_of(cube, Vector3(1, 1, 1).normalized()).size(), 1u);
}

// Asked along one of its own faces' normals, a hull offers that face's
// corners. Slivers have faces a fraction of a degree apart that share
// corners, so more than one face passes the "faces the direction" test; the
// first of them was taken, the wrong side of the sliver when it came first,
// and a contact on it lay the sliver's thickness away.
TEST(ConvexPolygonShapeSW, SupportsAlongAFacesNormalAreThatFace) {
	struct Case {
		const char *name;
		std::vector<Vector3> cloud;
	};
	const Case cases[] = {
		{ "sliver 0.65 thick", { Vector3(-255.265625, -252.015625, -252.015625), Vector3(259.984375, -256, -252.015625), Vector3(267.984375, 0.015625, 3), Vector3(-8.046875, -8.046875, -8.046875) } },
		{ "sliver 1 high", { Vector3(128, 0, 320), Vector3(0, 0, 257), Vector3(256, 1, 0), Vector3(0, 0, 0) } },
		{ "cube", { Vector3(-1, -1, -1), Vector3(1, -1, -1), Vector3(-1, 1, -1), Vector3(1, 1, -1), Vector3(-1, -1, 1), Vector3(1, -1, 1), Vector3(-1, 1, 1), Vector3(1, 1, 1) } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		ConvexPolygonShapeSW hull;
		Vector<Vector3> points;
		for (const Vector3 &p : c.cloud) {
			points.push_back(p);
		}
		hull.set_data(points);
		const Geometry::MeshData &mesh = hull.get_mesh();
		ASSERT_GT(mesh.faces.size(), 0);
		for (int f = 0; f < mesh.faces.size(); f++) {
			SCOPED_TRACE(f);
			const Vector<int> &corners = mesh.faces[f].indices;
			const std::vector<Vector3> got = supports_of(hull, mesh.faces[f].plane.normal);
			ASSERT_EQ(int(got.size()), corners.size());
			for (int k = 0; k < corners.size(); k++) {
				expect_vec(got[k], mesh.vertices[corners[k]]);
			}
		}
	}
}

// A capsule's range along an axis across it: the end of its segment that
// leads is picked by the sign of the axis taken into the capsule's frame,
// which for an axis at right angles to the segment is rounding, and can
// disagree with the sign of the projection it then scales. A thin capsule
// (here of radius 0, a segment) came out with its lower end above its upper
// one, and every overlap test against it failed.
TEST(CapsuleShapeSW, ARangeAcrossTheSegmentIsNeverInverted) {
	struct Case {
		const char *name;
		real_t radius;
		Basis basis;
	};
	const Case cases[] = {
		{ "segment, turned about a tilted axis", 0, Basis(Vector3(148, -3.375, 0).normalized(), -3.484375) },
		{ "segment, turned about two axes", 0, Basis(Vector3(1, 2, 3).normalized(), 0.7) },
		{ "thin capsule, turned about a tilted axis", 1e-9, Basis(Vector3(148, -3.375, 0).normalized(), -3.484375) },
		{ "segment, mirrored", 0, Basis(Vector3(0.3, -1, 0.2).normalized(), 2.1).scaled(Vector3(-1, 1, 1)) },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		CapsuleShapeSW capsule;
		capsule.set_data(capsule_data(c.radius, 3.0 / 64));
		const Transform transform(c.basis, Vector3());
		const Vector3 along = c.basis.get_axis(2).normalized();
		const Vector3 side = along.cross(Vector3(0, 0, 1)).normalized();
		const Vector3 up = along.cross(side).normalized();
		// Axes all round the segment, each at right angles to it.
		int inverted = 0;
		for (int i = 0; i < 256; i++) {
			const real_t angle = Math_PI * 2 * i / 256;
			const Vector3 axis = (side * Math::cos(angle) + up * Math::sin(angle)).normalized();
			real_t lo, hi;
			capsule.project_range(axis, transform, lo, hi);
			if (lo > hi) {
				inverted++;
			}
		}
		EXPECT_EQ(inverted, 0);
	}
}

// A hull can keep a point lying on one of its edges, which splits the edge
// in two. Across it the support is the whole edge, not the half at the
// support corner (a touch on the other half was measured from the wrong end).
TEST(ConvexPolygonShapeSW, AnEdgeSplitByAPointOnItIsSupportedWhole) {
	Vector<Vector3> points;
	for (const Vector3 &p : { Vector3(-255.265625, -228.015625, -228.90625), Vector3(-228.90625, -228.90625, -228.90625), Vector3(-228.90625, -228.90625, 199.09375), Vector3(-228.90625, -228.90625, -252.90625), Vector3(-252.015625, 259.984375, -12) }) {
		points.push_back(p);
	}
	ConvexPolygonShapeSW hull;
	hull.set_data(points);
	ASSERT_EQ(hull.get_mesh().vertices.size(), 5); // the point on the edge is kept
	const std::vector<Vector3> got = supports_of(hull, Vector3(0.999985158, -0.00544933695, 0));
	ASSERT_EQ(got.size(), 2u);
	const real_t low = MIN(got[0].z, got[1].z);
	const real_t high = MAX(got[0].z, got[1].z);
	EXPECT_EQ(low, -252.90625);
	EXPECT_EQ(high, 199.09375);
}

TEST(ShapeSW, PointsSegmentsAndClosestPoints) {
	BoxShapeSW box;
	box.set_data(Vector3(1, 1, 1));
	expect_vec(box.get_closest_point_to(Vector3(10, 0.5, 0.5)), Vector3(1, 0.5, 0.5));
	expect_vec(box.get_closest_point_to(Vector3(10, 10, 0)), Vector3(1, 1, 0));
	EXPECT_TRUE(box.intersect_point(Vector3(0.9, -0.9, 0)));
	EXPECT_FALSE(box.intersect_point(Vector3(1, 0, 0))); // on the surface is outside

	SphereShapeSW sphere;
	sphere.set_data(1.0);
	Vector3 point, normal;
	EXPECT_TRUE(sphere.intersect_segment(Vector3(-5, 0, 0), Vector3(5, 0, 0), point, normal));
	expect_vec(point, Vector3(-1, 0, 0));
	expect_vec(normal, Vector3(-1, 0, 0));
	// From inside out, or too short: no hit, outputs untouched.
	point = Vector3(7, 7, 7);
	EXPECT_FALSE(sphere.intersect_segment(Vector3(0, 0, 0), Vector3(5, 0, 0), point, normal));
	EXPECT_FALSE(sphere.intersect_segment(Vector3(-5, 0, 0), Vector3(-5, 0, 0.000001), point, normal));
	EXPECT_EQ(point, Vector3(7, 7, 7));

	ConvexPolygonShapeSW cube;
	cube.set_data(cube_points(1));
	expect_vec(cube.get_closest_point_to(Vector3(2, 2, 0.5)), Vector3(1, 1, 0.5));
	EXPECT_TRUE(cube.intersect_segment(Vector3(-5, 0.2, 0.3), Vector3(5, 0.2, 0.3), point, normal));
	expect_vec(point, Vector3(-1, 0.2, 0.3));
	expect_vec(normal, Vector3(-1, 0, 0));
	EXPECT_FALSE(cube.intersect_segment(Vector3(0, 0, 0), Vector3(5, 0, 0), point, normal));

	// Of two stacked triangles the one nearer the segment's start is hit.
	ConcavePolygonShapeSW stack;
	PoolVector<Vector3> faces;
	for (real_t y : { 1.0f, 2.0f }) {
		faces.push_back(Vector3(-1, y, -1));
		faces.push_back(Vector3(1, y, -1));
		faces.push_back(Vector3(0, y, 1));
	}
	stack.set_data(faces);
	EXPECT_TRUE(stack.intersect_segment(Vector3(0, 5, 0), Vector3(0, -5, 0), point, normal));
	expect_vec(point, Vector3(0, 2, 0));
	EXPECT_TRUE(stack.intersect_segment(Vector3(0, -5, 0), Vector3(0, 5, 0), point, normal));
	expect_vec(point, Vector3(0, 1, 0));
}

TEST(ConcavePolygonShapeSW, TheHierarchySplitsByCentresAndCullsStrictly) {
	ConcavePolygonShapeSW row;
	PoolVector<Vector3> faces;
	for (int i = 0; i < 4; i++) {
		faces.push_back(Vector3(i * 2, 0, 0));
		faces.push_back(Vector3(i * 2 + 1, 0, 0));
		faces.push_back(Vector3(i * 2, 1, 0));
	}
	row.set_data(faces);
	const Vector<ConcavePolygonShapeSW::BVH> &bvh = row.get_bvh();
	ASSERT_EQ(bvh.size(), 7);
	EXPECT_EQ(bvh[0].left, 1);
	EXPECT_EQ(bvh[0].right, 4);
	const int leaves[7] = { -1, -1, 0, 1, -1, 2, 3 };
	for (int i = 0; i < 7; i++) {
		EXPECT_EQ(bvh[i].face_index, leaves[i]) << i;
	}

	struct Seen {
		std::vector<Vector3> first_vertices;
		static void callback(void *p_userdata, ShapeSW *p_convex) {
			static_cast<Seen *>(p_userdata)->first_vertices.push_back(static_cast<FaceShapeSW *>(p_convex)->vertex[0]);
		}
	};
	Seen seen;
	row.cull(AABB(Vector3(1.5, -1, -1), Vector3(3, 3, 2)), &Seen::callback, &seen);
	EXPECT_EQ(seen.first_vertices, (std::vector<Vector3>{ Vector3(2, 0, 0), Vector3(4, 0, 0) }));
	// A box that only touches a triangle's box finds nothing.
	Seen touching;
	row.cull(AABB(Vector3(7, -1, -1), Vector3(1, 3, 2)), &Seen::callback, &touching);
	EXPECT_TRUE(touching.first_vertices.empty());
}
