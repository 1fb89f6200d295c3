/*
 * Checks the copies between engine and Bullet vectors, matrices and transforms, the reciprocal
 * variants, and the removal of scale from a Bullet transform. Inputs pass through a converter and
 * are read back element by element, by applying the transform, or by converting back to an engine
 * basis. The table-driven tests run one loop over named cases, so a failure prints the case it
 * came from.
 */
#include "modules/bullet/bullet_types_converter.h"

#include "support/test_os.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

Basis basis_of_columns(const Vector3 &p_x, const Vector3 &p_y, const Vector3 &p_z) {
	Basis b;
	b.set_axis(0, p_x);
	b.set_axis(1, p_y);
	b.set_axis(2, p_z);
	return b;
}

// Unit, mutually perpendicular columns could still form a mirror image with determinant -1; the
// last check admits only proper rotations.
void expect_orthonormal(const btMatrix3x3 &p_basis) {
	for (int i = 0; i < 3; i++) {
		EXPECT_NEAR(p_basis.getColumn(i).length(), 1, 1e-5) << i;
		EXPECT_TRUE(std::isfinite(p_basis.getColumn(i).x()));
		for (int j = i + 1; j < 3; j++) {
			EXPECT_NEAR(p_basis.getColumn(i).dot(p_basis.getColumn(j)), 0, 1e-5) << i << j;
		}
	}
	EXPECT_NEAR(p_basis.determinant(), 1, 1e-5);
}

} // namespace

TEST(BulletTypesConverter, BasesCrossElementForElementBothWays) {
	// The values are asymmetric so that a transposed copy shows: m[0][1] would then read 0 instead
	// of 5.
	Basis b(1, 5, 0, 0, 1, -2, 3, 0, 1);
	btMatrix3x3 m;
	T_TO_B(b, m);
	EXPECT_EQ(m[0][1], 5);
	EXPECT_EQ(m[1][2], -2);
	EXPECT_EQ(m[2][0], 3);
	Basis back;
	B_TO_T(m, back);
	EXPECT_EQ(back, b);

	Transform t(b, Vector3(4, 5, 6));
	btTransform bt;
	T_TO_B(t, bt);
	// Row by row plus the origin, (1, 2, 3) goes to (15, 1, 12).
	const btVector3 moved = bt(btVector3(1, 2, 3));
	const Vector3 expected = t.xform(Vector3(1, 2, 3));
	EXPECT_FLOAT_EQ(moved.x(), expected.x);
	EXPECT_FLOAT_EQ(moved.y(), expected.y);
	EXPECT_FLOAT_EQ(moved.z(), expected.z);
}

TEST(BulletTypesConverter, ReciprocalsKeepZerosAndAreElementWise) {
	btVector3 v;
	INVERT_T_TO_B(Vector3(2, 0, -4), v);
	EXPECT_EQ(v.x(), 0.5f);
	EXPECT_EQ(v.y(), 0.f);
	EXPECT_EQ(v.z(), -0.25f);

	// This matrix is singular, so only an element-wise reciprocal gives a result: 2 and 4 become
	// 0.5 and 0.25, zeros stay zero.
	btMatrix3x3 m(2, 0, 0, 0, 4, 0, 0, 0, 0);
	Basis b;
	INVERT_B_TO_T(m, b);
	EXPECT_EQ(b, Basis(0.5, 0, 0, 0, 0.25, 0, 0, 0, 0));
}

TEST(BulletTypesConverter, VectorsLeaveNothingInTheFourthElement) {
	// A target whose fourth element holds garbage, as a fresh one on the
	// stack may: Bullet's == compares all four.
	struct Case {
		const char *name;
		void (*convert)(const Vector3 &p_in, btVector3 &r_out);
		btVector3 expected;
	};
	const Case cases[] = {
		{ "plain", [](const Vector3 &p_in, btVector3 &r_out) { T_TO_B(p_in, r_out); }, btVector3(2, 0, -4) },
		{ "reciprocal", [](const Vector3 &p_in, btVector3 &r_out) { INVERT_T_TO_B(p_in, r_out); }, btVector3(0.5, 0, -0.25) },
	};
	for (const Case &c : cases) {
		btVector3 v(9, 9, 9);
		// The three-argument constructor zeroes the fourth element, so the garbage has to be set
		// separately.
		v.setW(7);
		c.convert(Vector3(2, 0, -4), v);
		EXPECT_EQ(v.w(), 0) << c.name;
		EXPECT_TRUE(v == c.expected) << c.name;
	}
	btTransform t;
	t.getOrigin().setW(7);
	T_TO_B(Transform(Basis(), Vector3(1, 2, 3)), t);
	EXPECT_TRUE(t.getOrigin() == btVector3(1, 2, 3));
}

TEST(BulletTypesConverter, UnscalingKeepsTheRotationAndFillsDegenerateAxes) {
	const Basis rotation = Basis(Vector3(0.3, 1, -0.2).normalized(), 0.7);
	struct Case {
		const char *name;
		Basis basis;
		bool sound;
		Basis expected; // checked when not empty-marked by sound == false and all-zero
	};
	// With two usable axes, perpendicularity and determinant 1 fix the third: for "nan z" it is x
	// cross y = (0, 0, 1). With none left, the identity is expected.
	const Case cases[] = {
		{ "scale 2 3 4", basis_of_columns(Vector3(2, 0, 0), Vector3(0, 3, 0), Vector3(0, 0, 4)), true, Basis() },
		{ "rotation", rotation, true, rotation },
		{ "scaled rotation", rotation.scaled_local(Vector3(5, 0.5, 2)), true, rotation },
		{ "zero y", basis_of_columns(Vector3(1, 0, 0), Vector3(), Vector3(0, 0, 3)), false, Basis() },
		{ "zero x of a rotation", basis_of_columns(Vector3(), rotation.get_axis(1) * 2, rotation.get_axis(2)), false, rotation },
		{ "all zero", Basis(0, 0, 0, 0, 0, 0, 0, 0, 0), false, Basis() },
		{ "nan z", basis_of_columns(Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(NAN, 0, 0)), false, Basis() },
	};
	for (const Case &c : cases) {
		btTransform t;
		T_TO_B(Transform(c.basis, Vector3(7, 8, 9)), t);
		bool sound;
		if (c.sound) {
			EXPECT_NO_REPORT(sound = UNSCALE_BT_BASIS(t));
		} else {
			tandu_test::ReportCapture capture;
			sound = UNSCALE_BT_BASIS(t);
			// One report per call, not per axis: "all zero" has three bad axes and still gives
			// one.
			EXPECT_EQ(capture.messages().size(), 1u) << c.name;
		}
		EXPECT_EQ(sound, c.sound) << c.name;
		expect_orthonormal(t.getBasis());
		Basis result;
		B_TO_T(t.getBasis(), result);
		// This runs for unsound cases too, where Basis() stands for the identity.
		for (int r = 0; r < 3; r++) {
			for (int col = 0; col < 3; col++) {
				EXPECT_NEAR(result[r][col], c.expected[r][col], 1e-5) << c.name << " " << r << col;
			}
			EXPECT_EQ(t.getBasis()[r][3], 0) << c.name;
		}
		// The nonzero origin shows that unscaling touches only the basis.
		EXPECT_EQ(t.getOrigin().x(), 7) << c.name;
		EXPECT_EQ(t.getOrigin().y(), 8) << c.name;
		EXPECT_EQ(t.getOrigin().z(), 9) << c.name;
	}
}
