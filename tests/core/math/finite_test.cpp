#include "core/math/finite.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

namespace {

// Each type built from a flat list of its elements, so that a NaN or an
// infinity can be put in every position in turn.
struct FiniteCase {
	const char *type;
	int elements;
	bool (*check)(const real_t *p_e);
};

// Three reals, or three points from six, in an array type.
template <class A>
bool reals_finite(const real_t *p_e) {
	A a;
	for (int i = 0; i < 3; i++) {
		a.push_back(p_e[i]);
	}
	return is_finite(a);
}

template <class A>
bool points_finite(const real_t *p_e) {
	A a;
	for (int i = 0; i < 3; i++) {
		a.push_back(Vector2(p_e[2 * i], p_e[2 * i + 1]));
	}
	return is_finite(a);
}

const FiniteCase finite_cases[] = {
	{ "real", 1, [](const real_t *e) { return is_finite(e[0]); } },
	{ "Vector2", 2, [](const real_t *e) { return is_finite(Vector2(e[0], e[1])); } },
	{ "Vector3", 3, [](const real_t *e) { return is_finite(Vector3(e[0], e[1], e[2])); } },
	{ "Rect2", 4, [](const real_t *e) { return is_finite(Rect2(e[0], e[1], e[2], e[3])); } },
	{ "AABB", 6, [](const real_t *e) { return is_finite(AABB(Vector3(e[0], e[1], e[2]), Vector3(e[3], e[4], e[5]))); } },
	{ "Plane", 4, [](const real_t *e) { return is_finite(Plane(e[0], e[1], e[2], e[3])); } },
	{ "Quat", 4, [](const real_t *e) { return is_finite(Quat(e[0], e[1], e[2], e[3])); } },
	{ "Basis", 9, [](const real_t *e) { return is_finite(Basis(e[0], e[1], e[2], e[3], e[4], e[5], e[6], e[7], e[8])); } },
	{ "Transform", 12, [](const real_t *e) { return is_finite(Transform(Basis(e[0], e[1], e[2], e[3], e[4], e[5], e[6], e[7], e[8]), Vector3(e[9], e[10], e[11]))); } },
	{ "Transform2D", 6, [](const real_t *e) { return is_finite(Transform2D(e[0], e[1], e[2], e[3], e[4], e[5])); } },
	{ "Color", 4, [](const real_t *e) { return is_finite(Color(e[0], e[1], e[2], e[3])); } },
	{ "Vector of reals", 3, reals_finite<Vector<real_t>> },
	{ "Vector of Vector2", 6, points_finite<Vector<Vector2>> },
	{ "Vector of Transform2D", 12, [](const real_t *e) {
		 Vector<Transform2D> v;
		 v.push_back(Transform2D(e[0], e[1], e[2], e[3], e[4], e[5]));
		 v.push_back(Transform2D(e[6], e[7], e[8], e[9], e[10], e[11]));
		 return is_finite(v);
	 } },
	{ "PoolVector of reals", 3, reals_finite<PoolVector<real_t>> },
	{ "PoolVector of Vector2", 6, points_finite<PoolVector<Vector2>> },
	{ "first elements of an array", 5, [](const real_t *e) { return is_finite(e, 5); } },
};

const int MAX_ELEMENTS = 12;

// Finite values at the edges of the range are as finite as any other.
const real_t finite_values[] = { 0, -0.0f, 1.5f, -FLT_MAX, FLT_MAX, FLT_MIN, -FLT_TRUE_MIN };

const real_t bad_values[] = { NAN, -NAN, INFINITY, -INFINITY };

} // namespace

TEST(Finite, OneNanOrInfinityInAnyElementIsFound) {
	for (const FiniteCase &c : finite_cases) {
		SCOPED_TRACE(c.type);
		ASSERT_LE(c.elements, MAX_ELEMENTS);
		real_t e[MAX_ELEMENTS];
		for (int i = 0; i < c.elements; i++) {
			e[i] = finite_values[i % (sizeof(finite_values) / sizeof(finite_values[0]))];
		}
		EXPECT_TRUE(c.check(e));
		for (int i = 0; i < c.elements; i++) {
			for (real_t bad : bad_values) {
				const real_t kept = e[i];
				e[i] = bad;
				EXPECT_FALSE(c.check(e)) << "element " << i << " = " << bad;
				e[i] = kept;
			}
		}
	}
}

TEST(Finite, EmptyVectorAndWideDoubles) {
	EXPECT_TRUE(is_finite(Vector<Vector3>()));
	EXPECT_TRUE(is_finite(PoolVector<Vector2>()));
	// Only the counted elements are looked at: what follows them is not
	// part of the data.
	const real_t tail[] = { 1, 2, NAN, INFINITY };
	EXPECT_TRUE(is_finite(tail, 2));
	EXPECT_TRUE(is_finite(tail, 0));
	EXPECT_FALSE(is_finite(tail, 3));
	// A double is checked as itself, not narrowed to a real first.
	EXPECT_TRUE(is_finite(1e300));
	EXPECT_FALSE(is_finite(double(NAN)));
	EXPECT_FALSE(is_finite(-double(INFINITY)));
}
