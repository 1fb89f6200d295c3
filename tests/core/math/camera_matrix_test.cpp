/*
 * Checks the 4x4 projection matrix: how each setter fills it, what the getters read back from it,
 * and how inversion, products, planes and corners behave. Values are addressed as
 * matrix[column][row], so the translation sits in matrix[3], and several tests walk the same
 * storage as 16 flat values. Inputs that a setter or the inversion refuses must leave the matrix
 * bit for bit as it was. Tests that expect reports, or their absence, count them with a
 * ReportCapture that must be alive before the call under test.
 */
#include "core/math/camera_matrix.h"

#include "core/math/aabb.h"
#include "core/math/plane.h"
#include "core/math/rect2.h"
#include "core/math/transform.h"
#include "core/ustring.h"
#include "core/vector.h"
#include "math_test_util.h"
#include "support/test_os.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

// The 16 values are laid out column by column: p_values[4] to p_values[7] become matrix[1].
CameraMatrix from_values(const real_t (&p_values)[16]) {
	CameraMatrix cm;
	memcpy(cm.matrix, p_values, sizeof(cm.matrix));
	return cm;
}

// Compares bytes, not numbers: 0 and -0 differ, while a NaN matches the same NaN. This is what
// "unchanged" means in the tests below.
bool same_values(const CameraMatrix &p_a, const CameraMatrix &p_b) {
	return memcmp(p_a.matrix, p_b.matrix, sizeof(p_a.matrix)) == 0;
}

// Every value of p_cm within p_tolerance of the identity's.
void expect_identity(const CameraMatrix &p_cm, real_t p_tolerance) {
	for (int c = 0; c < 4; c++) {
		for (int r = 0; r < 4; r++) {
			EXPECT_NEAR(p_cm.matrix[c][r], c == r ? 1 : 0, p_tolerance) << "column " << c << " row " << r;
		}
	}
}

void expect_vec_near(const Vector3 &p_actual, const Vector3 &p_expected, real_t p_tolerance = 1e-4) {
	EXPECT_NEAR(p_actual.x, p_expected.x, p_tolerance);
	EXPECT_NEAR(p_actual.y, p_expected.y, p_tolerance);
	EXPECT_NEAR(p_actual.z, p_expected.z, p_tolerance);
}

// A small deterministic generator of small integers for the inversion sweep.
struct Lcg {
	// The fixed start gives the same matrices on each run, so a failing round can be repeated.
	uint32_t state = 12345;
	int next(int p_limit) {
		state = state * 1664525u + 1013904223u;
		// The low 8 bits are dropped because they repeat quickly in a generator that wraps at
		// 2^32. With a limit of 8 the remainder is 0 to 16, and the result is -8 to 8.
		return (int)((state >> 8) % (uint32_t)(2 * p_limit + 1)) - p_limit;
	}
};

// The exact determinant of a 4x4 integer matrix.
int64_t determinant(const int (&p_m)[4][4]) {
	// Expands along the first index. The callers store columns there, which doesn't matter, as a
	// matrix and its transpose have the same determinant.
	int64_t det = 0;
	for (int c = 0; c < 4; c++) {
		int cols[3], n = 0;
		for (int j = 0; j < 4; j++) {
			if (j != c) {
				cols[n++] = j;
			}
		}
		int64_t minor = 0;
		for (int p = 0; p < 3; p++) {
			// The three columns are taken in cyclic order, such as (0,1,2), (1,2,0), (2,0,1).
			// These are even permutations, so each term is added and no sign is needed here.
			int a = cols[p], b = cols[(p + 1) % 3], d = cols[(p + 2) % 3];
			minor += (int64_t)p_m[1][a] * ((int64_t)p_m[2][b] * p_m[3][d] - (int64_t)p_m[2][d] * p_m[3][b]);
		}
		det += (c % 2 ? -1 : 1) * (int64_t)p_m[0][c] * minor;
	}
	return det;
}

} // namespace

TEST(CameraMatrix, DefaultIsIdentityAndZeroClearsAll) {
	CameraMatrix cm;
	expect_identity(cm, 0);
	cm.set_zero();
	for (int i = 0; i < 16; i++) {
		EXPECT_EQ((&cm.matrix[0][0])[i], 0);
	}
}

TEST(CameraMatrix, PerspectiveAndItsReadings) {
	CameraMatrix cm;
	cm.set_perspective(90, 1, 1, 100, false);
	EXPECT_FLOAT_EQ(cm.matrix[0][0], 1);
	EXPECT_FLOAT_EQ(cm.matrix[1][1], 1);
	// With near 1 and far 100 this is -(100 + 1) / (100 - 1), and the value below is -2 * 100 * 1
	// / (100 - 1).
	EXPECT_FLOAT_EQ(cm.matrix[2][2], -101.0 / 99.0);
	EXPECT_FLOAT_EQ(cm.matrix[3][2], -200.0 / 99.0);
	EXPECT_EQ(cm.matrix[2][3], -1);
	EXPECT_EQ(cm.matrix[3][3], 0);
	EXPECT_EQ(cm.matrix[0][1], 0);
	EXPECT_EQ(cm.matrix[3][0], 0);

	EXPECT_NEAR(cm.get_z_near(), 1, 1e-4);
	EXPECT_NEAR(cm.get_z_far(), 100, 1e-2);
	EXPECT_NEAR(cm.get_fov(), 90, 1e-3);
	EXPECT_NEAR(cm.get_aspect(), 1, 1e-5);
	real_t w = 0, h = 0;
	// These are half sizes: at 90 degrees the near plane at distance 1 reaches tan(45) = 1 to each
	// side, so its full width is 2.
	cm.get_viewport_size(w, h);
	EXPECT_NEAR(w, 1, 1e-5);
	EXPECT_NEAR(h, 1, 1e-5);
	EXPECT_FALSE(cm.is_orthogonal());
	EXPECT_EQ(cm.get_pixels_per_meter(1000), 1000);
}

TEST(CameraMatrix, DegeneratePerspectiveLeavesTheMatrix) {
	CameraMatrix cm;
	// Starts from a matrix that is neither the identity nor a perspective, so both a reset and a
	// partial write would show.
	cm.set_orthogonal(-1, 1, -1, 1, 0, 10);
	CameraMatrix before = cm;
	// The refused inputs in turn: no depth between near and far, a zero angle, a zero aspect, and
	// an eye that is neither 1 nor 2.
	cm.set_perspective(60, 1.5, 5, 5, false);
	EXPECT_TRUE(same_values(cm, before));
	cm.set_perspective(0, 1.5, 1, 5, false);
	EXPECT_TRUE(same_values(cm, before));
	cm.set_perspective(60, 0, 1, 5, false);
	EXPECT_TRUE(same_values(cm, before));
	cm.set_for_hmd(3, 1, 0.064, 0.14, 0.04, 1.5, 0.1, 100);
	EXPECT_TRUE(same_values(cm, before));
}

TEST(CameraMatrix, FlippedFovIsHorizontal) {
	CameraMatrix cm;
	cm.set_perspective(90, 2, 1, 100, true);
	EXPECT_NEAR(cm.get_fov(), 90, 1e-3);
	CameraMatrix vertical;
	// A horizontal angle of 90 gives a half width of 1 at distance 1. Aspect 2 makes the half
	// height 0.5, so the matching vertical angle is 2 * atan(0.5), about 53.13 degrees.
	vertical.set_perspective(2 * std::atan(0.5) * 180 / M_PI, 2, 1, 100, false);
	for (int i = 0; i < 16; i++) {
		EXPECT_NEAR((&cm.matrix[0][0])[i], (&vertical.matrix[0][0])[i], 1e-5);
	}
}

TEST(CameraMatrix, StereoEyes) {
	CameraMatrix mono, eye0;
	mono.set_perspective(70, 1.5, 0.5, 50, false);
	// Eye 0 with no eye distance must give the plain projection, whatever the convergence
	// distance.
	eye0.set_perspective(70, 1.5, 0.5, 50, false, 0, 0, 10);
	for (int i = 0; i < 16; i++) {
		EXPECT_NEAR((&mono.matrix[0][0])[i], (&eye0.matrix[0][0])[i], 1e-5) << i;
	}

	// The eyes shift sideways in opposite directions by half the distance.
	CameraMatrix left, right;
	left.set_perspective(70, 1.5, 0.5, 50, false, 1, 0.06, 10);
	right.set_perspective(70, 1.5, 0.5, 50, false, 2, 0.06, 10);
	// The shift happens in camera space, before the projection, so half of 0.06 arrives multiplied
	// by the horizontal scale.
	EXPECT_NEAR(left.matrix[3][0], left.matrix[0][0] * 0.03, 1e-6);
	EXPECT_NEAR(right.matrix[3][0], -right.matrix[0][0] * 0.03, 1e-6);
	// Each frustum is also skewed, in opposite directions for the two eyes.
	EXPECT_GT(left.matrix[2][0], 0);
	EXPECT_LT(right.matrix[2][0], 0);
}

TEST(CameraMatrix, HeadMountedDisplayEyesMirror) {
	CameraMatrix left, right;
	left.set_for_hmd(1, 1, 0.064, 0.14, 0.04, 1.5, 0.1, 100);
	right.set_for_hmd(2, 1, 0.064, 0.14, 0.04, 1.5, 0.1, 100);
	EXPECT_FLOAT_EQ(left.matrix[0][0], right.matrix[0][0]);
	EXPECT_FLOAT_EQ(left.matrix[2][0], -right.matrix[2][0]);
	EXPECT_NEAR(left.get_z_near(), 0.1, 1e-5);
}

TEST(CameraMatrix, Orthogonal) {
	CameraMatrix cm;
	cm.set_orthogonal(-1, 1, -1, 1, 0, 10);
	// Near 0 and far 10 give -2 / 10 for the scale and -(10 + 0) / 10 for the offset.
	EXPECT_FLOAT_EQ(cm.matrix[2][2], -0.2);
	EXPECT_FLOAT_EQ(cm.matrix[3][2], -1);
	EXPECT_EQ(cm.matrix[3][3], 1);
	EXPECT_TRUE(cm.is_orthogonal());

	// Height 4 times aspect 2 makes width 8.
	cm.set_orthogonal(4, 2, 0, 10, false);
	EXPECT_FLOAT_EQ(cm.matrix[0][0], 0.25);
	EXPECT_FLOAT_EQ(cm.matrix[1][1], 0.5);
	// Flipped: the size is already the width.
	cm.set_orthogonal(4, 2, 0, 10, true);
	EXPECT_FLOAT_EQ(cm.matrix[0][0], 0.5);
	EXPECT_FLOAT_EQ(cm.matrix[1][1], 1);

	cm.set_orthogonal(2, 6, -1, 3, 1, 5);
	// The offsets are minus the sum of the two bounds over their difference: -(6 + 2) / 4, -(3 -
	// 1) / 4 and -(5 + 1) / 4.
	EXPECT_FLOAT_EQ(cm.matrix[3][0], -2);
	EXPECT_FLOAT_EQ(cm.matrix[3][1], -0.5);
	EXPECT_FLOAT_EQ(cm.matrix[3][2], -1.5);
}

TEST(CameraMatrix, Frustum) {
	CameraMatrix cm;
	cm.set_frustum(-1, 3, -2, 2, 1, 11);
	// Column by column. The third column starts with the skew (3 - 1) / 4 = 0.5; its vertical
	// partner is 0 because -2 and 2 are symmetric.
	const real_t expected[16] = { 0.5, 0, 0, 0, 0, 0.5, 0, 0, 0.5, 0, -1.2f, -1, 0, 0, -2.2f, 0 };
	for (int i = 0; i < 16; i++) {
		EXPECT_FLOAT_EQ((&cm.matrix[0][0])[i], expected[i]) << i;
	}
	// Off centre: the two half angles add up.
	EXPECT_NEAR(cm.get_fov(), (std::atan(3.0) + std::atan(1.0)) * 180 / M_PI, 1e-3);
}

TEST(CameraMatrix, InverseOfRegularMatrices) {
	expect_identity(CameraMatrix().inverse(), 0);

	CameraMatrix perspective;
	perspective.set_perspective(75, 16.0 / 9.0, 0.05, 4000, false);
	// The inverse is tried as the left factor here and as the right factor for the frustum below.
	expect_identity(perspective.inverse() * perspective, 1e-4);

	CameraMatrix frustum;
	frustum.set_frustum(-0.3, 0.5, -0.2, 0.4, 0.1, 50);
	expect_identity(frustum * frustum.inverse(), 1e-4);

	Transform placed;
	placed.basis = Basis(Vector3(0, 1, 0), 0.7);
	placed.origin = Vector3(3, -2, 5);
	CameraMatrix composed = perspective * CameraMatrix(placed);
	expect_identity(composed.inverse() * composed, 1e-4);
}

TEST(CameraMatrix, InverseOfBadlyScaledRegularMatrices) {
	// Their determinants are far below any fixed limit, yet they are regular.
	tandu_test::ReportCapture capture;

	CameraMatrix wide;
	wide.set_orthogonal(-500, 500, -500, 500, 0.1, 1000);
	CameraMatrix inverse = wide.inverse();
	expect_identity(inverse * wide, 1e-4);
	// The matrix holds 2 / 1000 here, so the inverse holds 500; the z scale of -2 / 999.9 turns
	// into -499.95.
	EXPECT_NEAR(inverse.matrix[0][0], 500, 1e-2);
	EXPECT_NEAR(inverse.matrix[2][2], -499.95, 1e-2);

	CameraMatrix huge;
	huge.set_orthogonal(-20000, 20000, -10000, 10000, 1, 100000);
	expect_identity(huge.inverse() * huge, 1e-4);

	CameraMatrix close;
	close.set_perspective(60, 1, 1e-5, 1000, false);
	expect_identity(close.inverse() * close, 1e-4);

	Transform far_away;
	far_away.origin = Vector3(1e6, -3e5, 2e6);
	CameraMatrix placed(far_away);
	CameraMatrix back = placed.inverse();
	// Compared exactly: undoing a pure translation only negates it, and these whole numbers fit a
	// float without rounding.
	EXPECT_EQ(back.matrix[3][0], -1e6f);
	EXPECT_EQ(back.matrix[3][1], 3e5f);
	EXPECT_EQ(back.matrix[3][2], -2e6f);

	// The determinant is about 1 although the diagonal spans twelve orders of magnitude, so the
	// determinant alone says little about scale.
	const real_t diagonal[16] = { 1e6f, 0, 0, 0, 0, 1e-6f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1 };
	CameraMatrix scaled = from_values(diagonal).inverse();
	EXPECT_FLOAT_EQ(scaled.matrix[0][0], 1e-6f);
	EXPECT_FLOAT_EQ(scaled.matrix[1][1], 1e6f);

	// The capture has been alive since the start of the test, so this covers all the inversions
	// above.
	EXPECT_TRUE(capture.reports.empty());
}

TEST(CameraMatrix, SingularMatricesReportAndStayUnchanged) {
	const std::string message = "The matrix is singular or not finite and can't be inverted; it is left unchanged.";
	const real_t zero[16] = {};
	// Two equal columns.
	const real_t twins[16] = { 1, 2, 3, 4, 5, 6, 7, 8, 1, 2, 3, 4, 0, 0, 1, 1 };
	// The last column is the sum of the others, at a small scale.
	const real_t dependent[16] = { 1e-3f, 2e-3f, 0, 1e-3f, 0, 1e-3f, 3e-3f, 2e-3f, 2e-3f, 0, 1e-3f, 1e-3f, 3e-3f, 3e-3f, 4e-3f, 4e-3f };
	// A projection that flattens z.
	const real_t flat[16] = { 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1 };
	const real_t *cases[] = { zero, twins, dependent, flat };
	for (const real_t *values : cases) {
		CameraMatrix cm;
		memcpy(cm.matrix, values, sizeof(cm.matrix));
		CameraMatrix before = cm;
		// A fresh capture for each case keeps the count below at this case's own reports.
		tandu_test::ReportCapture capture;
		cm.invert();
		EXPECT_TRUE(same_values(cm, before));
		EXPECT_TRUE(same_values(cm.inverse(), before));
		// One report comes from invert() and one from inverse(), which hands back an unchanged
		// copy.
		ASSERT_EQ(capture.reports.size(), 2u);
		EXPECT_EQ(capture.reports[0].message, message);
		EXPECT_EQ(capture.reports[0].function, "invert");
	}

	CameraMatrix not_a_number;
	not_a_number.matrix[1][2] = NAN;
	EXPECT_REPORT(not_a_number.invert(), message);
}

TEST(CameraMatrix, InversionSweep) {
	// Small integers times a power of two: whether a matrix is singular is
	// then known exactly, at scales from 2^-10 to 2^10.
	Lcg rng;
	for (int round = 0; round < 300; round++) {
		int values[4][4];
		for (int c = 0; c < 4; c++) {
			for (int r = 0; r < 4; r++) {
				values[c][r] = rng.next(8);
			}
		}
		// Round 0 gives 2^-10, round 20 gives 2^10 and round 21 starts over. A power of two
		// changes only the exponent, so the small integers are scaled without rounding.
		const float scale = std::ldexp(1.0f, round % 21 - 10);
		CameraMatrix cm;
		for (int c = 0; c < 4; c++) {
			for (int r = 0; r < 4; r++) {
				cm.matrix[c][r] = values[c][r] * scale;
			}
		}
		SCOPED_TRACE(round);

		tandu_test::ReportCapture capture;
		CameraMatrix inv = cm.inverse();
		// Kept in a variable because values is overwritten below, while the last count of the
		// round still depends on it.
		const bool first_singular = determinant(values) == 0;
		if (first_singular) {
			EXPECT_EQ(capture.reports.size(), 1u);
			EXPECT_TRUE(same_values(inv, cm));
		} else {
			EXPECT_TRUE(capture.reports.empty());
			// Scaled back to the integers, the product is the identity as far
			// as the condition of the matrix allows.
			real_t largest = 0;
			for (int i = 0; i < 16; i++) {
				// The inverse of scale * M is the inverse of M divided by scale, so multiplying by
				// scale makes the limit of 100 mean the same in each round.
				largest = MAX(largest, std::fabs((&inv.matrix[0][0])[i] * scale));
			}
			if (largest < 100) {
				expect_identity(inv * cm, 1e-3);
			}
		}

		// One column made a combination of two others.
		const int s = rng.next(2), t = rng.next(2);
		for (int r = 0; r < 4; r++) {
			values[3][r] = values[0][r] * s + values[1][r] * t;
			cm.matrix[3][r] = values[3][r] * scale;
		}
		ASSERT_EQ(determinant(values), 0);
		CameraMatrix singular = cm;
		singular.invert();
		EXPECT_TRUE(same_values(singular, cm));
		// The capture still holds the report of the first inversion if that matrix was singular;
		// the second one adds exactly one.
		EXPECT_EQ(capture.reports.size(), first_singular ? 2u : 1u);
	}
}

TEST(CameraMatrix, ProjectionPlanesFaceOut) {
	CameraMatrix ortho;
	ortho.set_orthogonal(-1, 1, -1, 1, 0.5, 10);
	Vector<Plane> planes = ortho.get_projection_planes(Transform());
	ASSERT_EQ(planes.size(), 6);
	EXPECT_EQ(planes[CameraMatrix::PLANE_LEFT].normal, Vector3(-1, 0, 0));
	EXPECT_FLOAT_EQ(planes[CameraMatrix::PLANE_LEFT].d, 1);
	EXPECT_EQ(planes[CameraMatrix::PLANE_RIGHT].normal, Vector3(1, 0, 0));
	EXPECT_FLOAT_EQ(planes[CameraMatrix::PLANE_RIGHT].d, 1);
	expect_vec_near(planes[CameraMatrix::PLANE_TOP].normal, Vector3(0, 1, 0));
	expect_vec_near(planes[CameraMatrix::PLANE_BOTTOM].normal, Vector3(0, -1, 0));
	expect_vec_near(planes[CameraMatrix::PLANE_NEAR].normal, Vector3(0, 0, 1));
	// A plane holds the points whose dot product with the normal equals d. The near plane is z =
	// -0.5 with normal +z, so d is -0.5; the far plane z = -10 faces -z and has d 10.
	EXPECT_NEAR(planes[CameraMatrix::PLANE_NEAR].d, -0.5, 1e-5);
	expect_vec_near(planes[CameraMatrix::PLANE_FAR].normal, Vector3(0, 0, -1));
	EXPECT_NEAR(planes[CameraMatrix::PLANE_FAR].d, 10, 1e-4);

	// World space: moved with the camera.
	Transform moved;
	moved.origin = Vector3(5, 0, 0);
	planes = ortho.get_projection_planes(moved);
	EXPECT_FLOAT_EQ(planes[CameraMatrix::PLANE_RIGHT].d, 6);
	// The left plane now stands at x = 4 and still faces -x, so d is -4.
	EXPECT_FLOAT_EQ(planes[CameraMatrix::PLANE_LEFT].d, -4);
}

TEST(CameraMatrix, EndpointsListFarCornersFirst) {
	CameraMatrix cm;
	cm.set_perspective(90, 1, 1, 100, false);
	Vector3 points[8];
	ASSERT_TRUE(cm.get_endpoints(Transform(), points));
	// At 90 degrees the half size equals the distance. The order is left top, left bottom, right
	// top, right bottom, first far and then near; the far corners get a wider tolerance.
	expect_vec_near(points[0], Vector3(-100, 100, -100), 0.05);
	expect_vec_near(points[1], Vector3(-100, -100, -100), 0.05);
	expect_vec_near(points[2], Vector3(100, 100, -100), 0.05);
	expect_vec_near(points[3], Vector3(100, -100, -100), 0.05);
	expect_vec_near(points[4], Vector3(-1, 1, -1));
	expect_vec_near(points[7], Vector3(1, -1, -1));

	Transform moved;
	moved.origin = Vector3(0, 10, 0);
	ASSERT_TRUE(cm.get_endpoints(moved, points));
	expect_vec_near(points[4], Vector3(-1, 11, -1));

	// A flat matrix has no corners.
	CameraMatrix flat;
	flat.set_zero();
	// A marker value, to show that a failed call writes none of the points.
	for (int i = 0; i < 8; i++) {
		points[i] = Vector3(7, 7, 7);
	}
	EXPECT_REPORT(EXPECT_FALSE(flat.get_endpoints(Transform(), points)), "Condition ' !res ' is true. returned: false");
	EXPECT_EQ(points[0], Vector3(7, 7, 7));
}

TEST(CameraMatrix, TransformRoundTrip) {
	Transform t;
	t.basis = Basis(Vector3(1, 0, 0), 0.3) * Basis(Vector3(0, 0, 1), -1.1);
	t.origin = Vector3(1, 2, 3);
	CameraMatrix cm(t);
	EXPECT_EQ(cm.matrix[3][0], 1);
	EXPECT_EQ(cm.matrix[3][1], 2);
	EXPECT_EQ(cm.matrix[3][2], 3);
	EXPECT_EQ(cm.matrix[3][3], 1);
	EXPECT_EQ(cm.matrix[0][3], 0);
	// Column 0 of the matrix is the transformed X axis.
	EXPECT_EQ(cm.matrix[0][1], t.basis.rows[1][0]);
	EXPECT_TRUE(Transform(cm) == t);
}

TEST(CameraMatrix, FixedMatrices) {
	CameraMatrix bias;
	bias.set_light_bias();
	// A Plane serves as a four-component vector here, with d as w. The bias maps -1 to 1 onto 0 to
	// 1: x goes from -1 to 0, y from 1 to 1, z from 0 to 0.5.
	Plane p = bias.xform4(Plane(-1, 1, 0, 1));
	EXPECT_EQ(p.normal, Vector3(0, 1, 0.5));
	EXPECT_EQ(p.d, 1);

	CameraMatrix atlas;
	atlas.set_light_atlas_rect(Rect2(0.25, 0.5, 0.5, 0.25));
	// The corner (1, 1) lands on the rectangle's far corner, 0.25 + 0.5 and 0.5 + 0.25; z passes
	// through.
	p = atlas.xform4(Plane(1, 1, 0.5, 1));
	EXPECT_EQ(p.normal, Vector3(0.75, 0.75, 0.5));
	EXPECT_EQ(p.d, 1);

	CameraMatrix scale;
	scale.make_scale(Vector3(2, 3, 4));
	p = scale.xform4(Plane(1, 1, 1, 1));
	EXPECT_EQ(p.normal, Vector3(2, 3, 4));

	CameraMatrix fit;
	// The box starts at (1, 2, 3) and ends at (3, 6, 11); these two corners must map to -1 and 1
	// on each axis.
	fit.scale_translate_to_fit(AABB(Vector3(1, 2, 3), Vector3(2, 4, 8)));
	p = fit.xform4(Plane(1, 2, 3, 1));
	EXPECT_EQ(p.normal, Vector3(-1, -1, -1));
	p = fit.xform4(Plane(3, 6, 11, 1));
	EXPECT_EQ(p.normal, Vector3(1, 1, 1));
}

TEST(CameraMatrix, ProductAppliesTheRightFactorFirst) {
	CameraMatrix scale, move;
	scale.make_scale(Vector3(2, 2, 2));
	move.matrix[3][0] = 1;
	Plane p = (scale * move).xform4(Plane(1, 0, 0, 1));
	// Moving first gives (1 + 1) * 2 = 4; scaling first, below, gives 1 * 2 + 1 = 3.
	EXPECT_EQ(p.normal.x, 4);
	p = (move * scale).xform4(Plane(1, 0, 0, 1));
	EXPECT_EQ(p.normal.x, 3);
}

TEST(CameraMatrix, Text) {
	CameraMatrix cm;
	cm.matrix[3][0] = 2.5;
	// Each text line is one column, so the x translation opens the last line.
	EXPECT_EQ(String(cm), String("\n1, 0, 0, 0\n0, 1, 0, 0\n0, 0, 1, 0\n2.5, 0, 0, 1"));
}
