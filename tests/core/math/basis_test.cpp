/*
 * Checks the 3x3 matrix class as a rotation, a scale and a general linear map, mostly by building
 * the same matrix in two ways and comparing them. Conversions to Euler angles, axis and angle, or
 * quaternion are read back and, where the answer is not unique, turned into a matrix again. Exact
 * comparison is kept for integer-valued or directly copied elements, and Near() takes the results
 * that carry rounding. Rows are what indexing returns, while columns are the axes, and many
 * expected values depend on that difference.
 */
#include "math_test_util.h"

#include "support/test_os.h"

#include <cmath>
#include <set>

using math_test::Near;

namespace {

// The component of a unit vector lying halfway between two axes.
const real_t H = (real_t)Math_SQRT12;
const real_t HALF_PI = (real_t)(Math_PI / 2);

TEST(Basis, Identity) {
	const Basis b;
	EXPECT_EQ(b, Basis(1, 0, 0, 0, 1, 0, 0, 0, 1));
	EXPECT_EQ(b.get_euler(), Vector3());
	EXPECT_EQ(b.get_quat(), Quat());
	Vector3 axis;
	real_t angle = 5;
	b.get_axis_angle(axis, angle);
	// A zero turn has no axis of its own, so this fixed answer is a convention. The angle starts
	// at 5 to show that it is really written.
	EXPECT_EQ(axis, Vector3(0, 1, 0));
	EXPECT_EQ(angle, 0);
	EXPECT_TRUE(b.is_rotation());
	EXPECT_TRUE(b.is_diagonal());
	EXPECT_EQ(b.determinant(), 1);
}

TEST(Basis, RowsAndColumns) {
	Basis b(1, 2, 3, 4, 5, 6, 7, 8, 9);
	EXPECT_EQ(b.get_row(1), Vector3(4, 5, 6));
	EXPECT_EQ(b[2], Vector3(7, 8, 9));
	EXPECT_EQ(b.get_axis(0), Vector3(1, 4, 7));
	EXPECT_EQ(b.get_main_diagonal(), Vector3(1, 5, 9));
	EXPECT_EQ(b.xform(Vector3(1, 0, 0)), b.get_axis(0));
	// xform() takes the dot product with each row, 1 + 2 + 3 = 6, while xform_inv() uses the
	// columns, 1 + 4 + 7 = 12. The latter is multiplication by the transpose, which undoes xform()
	// only for an orthogonal matrix.
	EXPECT_EQ(b.xform(Vector3(1, 1, 1)), Vector3(6, 15, 24));
	EXPECT_EQ(b.xform_inv(Vector3(1, 1, 1)), Vector3(12, 15, 18));
	EXPECT_EQ(b.tdotx(Vector3(1, 1, 1)), 12);
	EXPECT_EQ(b.tdotz(Vector3(1, 0, 0)), 3);
	EXPECT_EQ(b.transposed(), Basis(1, 4, 7, 2, 5, 8, 3, 6, 9));
	EXPECT_EQ(Basis(Vector3(1, 2, 3), Vector3(4, 5, 6), Vector3(7, 8, 9)), b);

	// An axis is a column, so this clears the middle element of each row.
	b.set_axis(1, Vector3(0, 0, 0));
	EXPECT_EQ(b, Basis(1, 0, 3, 4, 0, 6, 7, 0, 9));
	b.set_row(0, Vector3(-1, -1, -1));
	EXPECT_EQ(b.get_row(0), Vector3(-1, -1, -1));
	b.set(Vector3(1, 0, 0), Vector3(0, 2, 0), Vector3(0, 0, 3));
	EXPECT_EQ(b, Basis(1, 0, 0, 0, 2, 0, 0, 0, 3));
	b.set_zero();
	EXPECT_EQ(b, Basis(0, 0, 0, 0, 0, 0, 0, 0, 0));
	b.set_diagonal(Vector3(4, 5, 6));
	EXPECT_EQ(b, Basis(4, 0, 0, 0, 5, 0, 0, 0, 6));
}

TEST(Basis, Arithmetic) {
	// The last element is 10 because 9 would make the determinant 0 and leave no inverse. As it
	// stands, 1 * 2 + 2 * 2 - 3 * 3 = -3.
	const Basis a(1, 2, 3, 4, 5, 6, 7, 8, 10);
	const Basis b(0, 1, 0, 1, 0, 0, 0, 0, 2);
	// On the right, b swaps the first two columns of a and doubles the third. On the left it would
	// act on rows instead, so this also fixes the order of multiplication.
	EXPECT_EQ(a * b, Basis(2, 1, 6, 5, 4, 12, 8, 7, 20));
	EXPECT_EQ(a + b, Basis(1, 3, 3, 5, 5, 6, 7, 8, 12));
	EXPECT_EQ(a - b, Basis(1, 1, 3, 3, 5, 6, 7, 8, 8));
	EXPECT_EQ(b * 2, Basis(0, 2, 0, 2, 0, 0, 0, 0, 4));
	EXPECT_EQ(a.determinant(), -3);
	EXPECT_TRUE(Near(a * a.inverse(), Basis()));
	EXPECT_TRUE(Near(a.inverse() * a, Basis()));
	Basis c = a;
	c *= b;
	c += b;
	c -= b;
	c *= 1;
	EXPECT_EQ(c, a * b);
	EXPECT_NE(c, a);
}

TEST(Basis, EulerYXZ) {
	// The middle angle, x, stays within a quarter turn either way and the others within a half
	// turn. Outside those ranges another triple describes the same rotation, and the angles would
	// not read back as given.
	const Vector3 angles[] = { Vector3(0.3f, -1.2f, 2.5f), Vector3(-1.4f, 3.0f, -3.0f), Vector3(1.5f, 0.1f, 0.2f) };
	for (const Vector3 &e : angles) {
		Basis b(e);
		EXPECT_TRUE(b.is_rotation());
		EXPECT_TRUE(Near(b.get_euler(), e, 2e-5f)) << math_test::to_text(e);
		// The order is Y * X * Z.
		EXPECT_TRUE(Near(b, Basis(Vector3(0, 1, 0), e.y) * Basis(Vector3(1, 0, 0), e.x) * Basis(Vector3(0, 0, 1), e.z)));
	}

	// At the pole (x a quarter turn, [1][2] exactly -1) only y - z is defined.
	const Vector3 pole(HALF_PI, 0.7f, 0.2f);
	Basis b(pole);
	EXPECT_EQ(b[1][2], -1.0f);
	// y - z is 0.7 - 0.2 = 0.5. The whole turn is reported in y, and z is set to 0.
	EXPECT_TRUE(Near(b.get_euler_yxz(), Vector3(HALF_PI, 0.5f, 0)));
	EXPECT_TRUE(Near(Basis(b.get_euler_yxz()), b));
	// At the other pole only y + z is defined; the angles read back must
	// still rebuild the rotation.
	const Basis south(Vector3(-HALF_PI, 0.7f, 0.2f));
	EXPECT_EQ(south[1][2], 1.0f);
	// Here the sum survives, 0.7 + 0.2 = 0.9, again placed in y.
	EXPECT_TRUE(Near(south.get_euler_yxz(), Vector3(-HALF_PI, 0.9f, 0)));
	EXPECT_TRUE(Near(Basis(south.get_euler_yxz()), south));

	// A pure X rotation goes through its own branch.
	EXPECT_TRUE(Near(Basis(Vector3(0.3f, 0, 0)).get_euler_yxz(), Vector3(0.3f, 0, 0), 1e-7f));
}

TEST(Basis, EulerXYZ) {
	const Vector3 angles[] = { Vector3(0.3f, -1.2f, 2.5f), Vector3(3.0f, -1.4f, -3.0f), Vector3(0, 0.8f, 0) };
	for (const Vector3 &e : angles) {
		Basis b;
		// The constructor from a vector uses the YXZ order, so this order needs its own setter.
		// The limited middle angle is now y.
		b.set_euler_xyz(e);
		EXPECT_TRUE(Near(b.get_euler_xyz(), e, 2e-5f)) << math_test::to_text(e);
		EXPECT_TRUE(Near(b, Basis(Vector3(1, 0, 0), e.x) * Basis(Vector3(0, 1, 0), e.y) * Basis(Vector3(0, 0, 1), e.z)));
	}
	// At the poles only x + z (y a quarter turn) or x - z (y minus a quarter
	// turn) is defined; the angles read back must still rebuild the rotation.
	struct Pole {
		real_t y;
		Vector3 euler;
	};
	// With x = 0.4 and z = 0.1 the sum is 0.5 and the difference 0.3. The result goes into x, with
	// z set to 0.
	const Pole poles[] = { { HALF_PI, Vector3(0.5f, HALF_PI, 0) }, { -HALF_PI, Vector3(0.3f, -HALF_PI, 0) } };
	for (const Pole &p : poles) {
		Basis pole;
		pole.set_euler_xyz(Vector3(0.4f, p.y, 0.1f));
		// This element is the sine of y. Unless it rounds to exactly 1 in size, the loop would be
		// testing an ordinary angle near the pole.
		ASSERT_EQ(Math::abs(pole[0][2]), 1.0f);
		EXPECT_TRUE(Near(pole.get_euler_xyz(), p.euler));
		Basis back;
		back.set_euler_xyz(pole.get_euler_xyz());
		EXPECT_TRUE(Near(back, pole));
	}
}

TEST(Basis, AxisAngle) {
	Vector3 axis;
	real_t angle;
	// A half turn gives a symmetric matrix, so the differences between mirrored elements, which
	// normally yield the axis, vanish. The axis has to come from the diagonal instead.
	Basis(Vector3(0, 0, 1), (real_t)Math_PI).get_axis_angle(axis, angle);
	EXPECT_TRUE(Near(axis, Vector3(0, 0, 1)));
	EXPECT_FLOAT_EQ(angle, (real_t)Math_PI);

	// The opposite axis would describe the same half turn; the expected choice is the one with
	// positive components.
	Basis(Vector3(1, 1, 0).normalized(), (real_t)Math_PI).get_axis_angle(axis, angle);
	EXPECT_TRUE(Near(axis, Vector3(H, H, 0)));
	EXPECT_FLOAT_EQ(angle, (real_t)Math_PI);

	const Vector3 tilted = Vector3(1, -2, 0.5f).normalized();
	Basis(tilted, 0.8f).get_axis_angle(axis, angle);
	EXPECT_TRUE(Near(axis, tilted));
	EXPECT_FLOAT_EQ(angle, 0.8f);

	// Counter-clockwise about the axis seen from its tip.
	EXPECT_TRUE(Near(Basis(Vector3(0, 0, 1), HALF_PI).xform(Vector3(1, 0, 0)), Vector3(0, 1, 0)));

	// The local form reads the transpose and negates the angle; the
	// identity gives -0.
	Basis().get_rotation_axis_angle_local(axis, angle);
	EXPECT_EQ(angle, 0);
	// 0 and -0 compare equal, so the check above cannot see the sign.
	EXPECT_TRUE(std::signbit(angle));
	// The uniform scale of 2 must be removed before the angle is read. A turn of -0.5 about -Z is
	// the same rotation as 0.5 about +Z, so this agrees with the non-local form below.
	Basis(Vector3(0, 0, 1), 0.5f).scaled(Vector3(2, 2, 2)).get_rotation_axis_angle_local(axis, angle);
	EXPECT_TRUE(Near(axis, Vector3(0, 0, -1)));
	EXPECT_FLOAT_EQ(angle, -0.5f);
	Basis(Vector3(0, 0, 1), 0.5f).scaled(Vector3(2, 2, 2)).get_rotation_axis_angle(axis, angle);
	EXPECT_TRUE(Near(axis, Vector3(0, 0, 1)));
	EXPECT_FLOAT_EQ(angle, 0.5f);
}

TEST(Basis, QuatConversions) {
	// The branch of the largest diagonal element, for each axis.
	struct Case {
		Vector3 axis;
		Quat quat;
	};
	// A half turn about X has the diagonal (1, -1, -1), whose sum is -1, and a quaternion with w =
	// 0. Dividing by w is impossible there, so the largest diagonal element leads. The quaternion
	// arguments are x, y, z, w.
	const Case cases[] = {
		{ Vector3(1, 0, 0), Quat(1, 0, 0, 0) },
		{ Vector3(0, 1, 0), Quat(0, 1, 0, 0) },
		{ Vector3(0, 0, 1), Quat(0, 0, 1, 0) },
	};
	for (const Case &c : cases) {
		EXPECT_TRUE(Near(Basis(c.axis, (real_t)Math_PI).get_quat(), c.quat));
	}
	const Quat q = Quat(Vector3(1, 2, 3).normalized(), 2.0f);
	EXPECT_TRUE(Near(Basis(q).get_quat(), q));
	EXPECT_TRUE(Near(Quat(Basis(q)), q));
	// Just short of a half turn: the diagonal sum is 1 + 2 * cos(3), about -0.98, while w is small
	// but not 0.
	EXPECT_TRUE(Near(Basis(Quat(Vector3(0, 1, 0), 3.0f)).get_quat(), Quat(Vector3(0, 1, 0), 3.0f)));
	// set_quat normalises on the way.
	EXPECT_TRUE(Near(Basis(Quat(0, 0, 0, 2)), Basis()));
	EXPECT_TRUE(Near(Basis(q * 3), Basis(q)));
	EXPECT_TRUE(Near((Quat)Basis(q), q));
}

TEST(Basis, Scale) {
	EXPECT_EQ(Basis(2, 0, 0, 0, 3, 0, 0, 0, 4).get_scale(), Vector3(2, 3, 4));
	const Basis reflected(-2, 0, 0, 0, 3, 0, 0, 0, 4);
	// The lengths alone cannot tell which axis was mirrored, so a negative determinant, here -24,
	// turns all three signs.
	EXPECT_EQ(reflected.get_scale(), Vector3(-2, -3, -4));
	EXPECT_EQ(reflected.get_scale_abs(), Vector3(2, 3, 4));
	EXPECT_EQ(reflected.get_scale_local(), Vector3(-2, -3, -4));

	const Basis rot(Vector3(0, 0, 1), 0.6f);
	// The columns have lengths 1, sqrt(2), 1 and the rows sqrt(2), 1, 1, which shows that
	// get_scale() measures columns and get_scale_local() rows.
	const Basis sheared = Basis(1, 1, 0, 0, 1, 0, 0, 0, 1);
	EXPECT_TRUE(Near(sheared.get_scale(), Vector3(1, (real_t)Math_SQRT2, 1)));
	EXPECT_TRUE(Near(sheared.get_scale_local(), Vector3((real_t)Math_SQRT2, 1, 1)));

	// scale in the parent's frame (rows), scale_local in the own (columns).
	EXPECT_TRUE(Near(rot.scaled(Vector3(2, 3, 4)), Basis().scaled(Vector3(2, 3, 4)) * rot));
	EXPECT_TRUE(Near(rot.scaled_local(Vector3(2, 3, 4)), rot * Basis(2, 0, 0, 0, 3, 0, 0, 0, 4)));
	EXPECT_TRUE(Near(rot.scaled_local(Vector3(2, 3, 4)).get_scale(), Vector3(2, 3, 4)));

	Basis rotref;
	Vector3 s = rot.scaled_local(Vector3(2, 3, 4)).rotref_posscale_decomposition(rotref);
	EXPECT_TRUE(Near(s, Vector3(2, 3, 4)));
	EXPECT_TRUE(Near(rotref, rot));
	// A reflection: the scale's signs follow the determinant, so the one
	// negative column shows up as two flipped axes of a proper rotation.
	s = rot.scaled_local(Vector3(-2, 3, 4)).rotref_posscale_decomposition(rotref);
	EXPECT_TRUE(Near(s, Vector3(2, 3, 4)));
	// Dividing the columns by the signed scale (-2, -3, -4) gives the factors -2 / -2 = 1, 3 / -3
	// = -1 and 4 / -4 = -1.
	EXPECT_TRUE(Near(rotref, rot.scaled_local(Vector3(1, -1, -1))));

	Basis built;
	// The three builders get the same turn of 0.6 about Z in different forms. Each must apply the
	// scale first and the rotation after it, as scaled_local() does.
	built.set_axis_angle_scale(Vector3(0, 0, 1), 0.6f, Vector3(2, 3, 4));
	EXPECT_TRUE(Near(built, rot.scaled_local(Vector3(2, 3, 4))));
	built.set_quat_scale(Quat(Vector3(0, 0, 1), 0.6f), Vector3(2, 3, 4));
	EXPECT_TRUE(Near(built, rot.scaled_local(Vector3(2, 3, 4))));
	built.set_euler_scale(Vector3(0, 0, 0.6f), Vector3(2, 3, 4));
	EXPECT_TRUE(Near(built, rot.scaled_local(Vector3(2, 3, 4))));
}

TEST(Basis, RotationOfScaledBases) {
	const Vector3 e(0.4f, -0.9f, 1.3f);
	const Basis rot(e);
	const Basis scaled = rot.scaled_local(Vector3(2, 2, 2));
	EXPECT_TRUE(Near(scaled.get_rotation_euler(), rot.get_euler()));
	EXPECT_TRUE(Near(scaled.get_rotation(), e, 2e-5f));
	EXPECT_TRUE(Near(scaled.get_rotation_quat(), rot.get_quat()));
	// A reflection: get_scale takes the sign, the rotation stays proper.
	const Basis mirrored = rot.scaled_local(Vector3(-2, -2, -2));
	// With all three axes mirrored, the negative scale divides out exactly, -2 / -2 = 1, so the
	// original angles come back.
	EXPECT_TRUE(Near(mirrored.get_rotation_euler(), e, 2e-5f));
	EXPECT_TRUE(Near(mirrored.get_scale(), Vector3(-2, -2, -2)));
}

TEST(Basis, Rotating) {
	const Vector3 axis(0, 1, 0);
	const Basis start(Vector3(1, 0, 0), 0.5f);
	// rotated() multiplies from the left and rotated_local() from the right. Start turns about X
	// and the new turn is about Y, so the two orders give different matrices.
	EXPECT_TRUE(Near(start.rotated(axis, 0.7f), Basis(axis, 0.7f) * start));
	EXPECT_TRUE(Near(start.rotated_local(axis, 0.7f), start * Basis(axis, 0.7f)));
	EXPECT_TRUE(Near(start.rotated(Vector3(0.1f, 0.2f, 0.3f)), Basis(Vector3(0.1f, 0.2f, 0.3f)) * start));
	const Quat q(axis, 0.7f);
	EXPECT_TRUE(Near(start.rotated(q), Basis(q) * start));

	Basis b = start;
	b.rotate(axis, 0.7f);
	EXPECT_EQ(b, start.rotated(axis, 0.7f));
	// The in-place calls accumulate, so b is put back to start before each one.
	b = start;
	b.rotate_local(axis, 0.7f);
	EXPECT_EQ(b, start.rotated_local(axis, 0.7f));
	b = start;
	b.rotate(q);
	EXPECT_EQ(b, start.rotated(q));
	b = start;
	b.rotate(Vector3(0.1f, 0.2f, 0.3f));
	EXPECT_EQ(b, start.rotated(Vector3(0.1f, 0.2f, 0.3f)));
}

TEST(Basis, OrthogonalTable) {
	// Each entry is a distinct rotation and reads back as its own index.
	std::set<std::string> seen;
	for (int i = 0; i < 24; i++) {
		// Filling the matrix with 2 exposes any element the table lookup fails to overwrite.
		Basis b(2, 2, 2, 2, 2, 2, 2, 2, 2);
		EXPECT_NO_REPORT(b.set_orthogonal_index(i));
		EXPECT_TRUE(b.is_rotation()) << i;
		EXPECT_EQ(b.get_orthogonal_index(), i);
		seen.insert(math_test::to_text(b));
	}
	EXPECT_EQ(seen.size(), 24u);

	EXPECT_EQ(Basis().get_orthogonal_index(), 0);
	Basis b;
	b.set_orthogonal_index(17);
	EXPECT_EQ(b, Basis(0, -1, 0, 0, 0, 1, -1, 0, 0));
	// Shifting every element by 0.1 must not change the match, because elements are matched to the
	// nearest table value and not compared exactly.
	for (int i = 0; i < 3; i++) {
		b.rows[i] += Vector3(0.1f, 0.1f, 0.1f);
	}
	EXPECT_EQ(b.get_orthogonal_index(), 17);
	// An eighth of a turn lies midway between two entries and gives 0, the same index as the
	// identity. An index of 0 is therefore no proof that the basis is unrotated.
	EXPECT_EQ(Basis(Vector3(0, 0, 1), (real_t)(Math_PI / 4)).get_orthogonal_index(), 0);

	Basis unchanged(Vector3(0, 0, 1), 0.3f);
	const Basis copy = unchanged;
	EXPECT_REPORT(unchanged.set_orthogonal_index(24), "Index p_index=24 out of size (24=24)");
	EXPECT_REPORT(unchanged.set_orthogonal_index(-1), "Index p_index=-1 out of size (24=24)");
	EXPECT_EQ(unchanged, copy);
}

TEST(Basis, Diagonalize) {
	Basis b(2, 1, 0, 1, 2, 0, 0, 0, 3);
	// diagonalize() overwrites its receiver and returns the rotation, so the input must be copied
	// first to check rot * original * transpose = result.
	const Basis original = b;
	const Basis rot = b.diagonalize();
	EXPECT_TRUE(Near(b, Basis(1, 0, 0, 0, 3, 0, 0, 0, 3)));
	// The rows are the eigenvectors: (H, -H, 0) belongs to 1 and (H, H, 0) to 3.
	EXPECT_TRUE(Near(rot, Basis(H, -H, 0, H, H, 0, 0, 0, 1)));
	EXPECT_TRUE(Near(rot * original * rot.transposed(), b));

	Basis diag(1, 0, 0, 0, 2, 0, 0, 0, 3);
	// There is nothing to turn, so the returned rotation is the identity and the matrix stays as
	// it was.
	EXPECT_EQ(diag.diagonalize(), Basis());
	EXPECT_EQ(diag, Basis(1, 0, 0, 0, 2, 0, 0, 0, 3));

	// A general symmetric matrix: the result is diagonal and similar.
	Basis sym(4, 1, 2, 1, 3, 0.5f, 2, 0.5f, 5);
	const Basis before = sym;
	const Basis acc = sym.diagonalize();
	EXPECT_TRUE(sym.is_diagonal());
	EXPECT_TRUE(acc.is_rotation());
	EXPECT_TRUE(Near(acc * before * acc.transposed(), sym, 1e-4f));
	// A similarity keeps the sum of the diagonal: 4 + 3 + 5 = 12.
	EXPECT_NEAR(sym[0][0] + sym[1][1] + sym[2][2], 12, 1e-4);

	// A non-symmetric input cannot loop for ever.
	Basis skew(0, 1, 0, -1, 0, 0, 0, 0, 1);
	// Coming back at all is the check. Turning this matrix in its xy plane leaves the 1 and -1
	// unchanged, so waiting for them to vanish would not end.
	skew.diagonalize();
}

TEST(Basis, Tests) {
	// Symmetry is judged relative to size: 1000 against 1000.5 differs by 0.05 percent and passes,
	// while 1 against 1.01 is closer in absolute terms but differs by one percent and fails.
	Basis sym(1, 1000, 0, 1000.5f, 1, 0, 0, 0, 1);
	EXPECT_TRUE(sym.is_symmetric());
	sym[0][2] = 1;
	sym[2][0] = 1.01f;
	EXPECT_FALSE(sym.is_symmetric());

	EXPECT_TRUE(Basis(Vector3(1, 2, 3).normalized(), 1).is_orthogonal());
	EXPECT_FALSE(Basis(2, 0, 0, 0, 2, 0, 0, 0, 2).is_orthogonal());
	EXPECT_TRUE(Basis(-1, 0, 0, 0, 1, 0, 0, 0, 1).is_orthogonal());
	// A mirror has unit, perpendicular axes but determinant -1, so it is orthogonal without being
	// a rotation.
	EXPECT_FALSE(Basis(-1, 0, 0, 0, 1, 0, 0, 0, 1).is_rotation());
	EXPECT_FALSE(Basis(1, 0.001f, 0, 0, 1, 0, 0, 0, 1).is_diagonal());
	EXPECT_TRUE(Basis(1, 0.000001f, 0, 0, 1, 0, 0, 0, 1).is_diagonal());

	// The approximate comparisons ignore the receiver.
	const Basis a(1, 2, 3, 4, 5, 6, 7, 8, 9);
	Basis b = a;
	b[2][2] += 0.000001f;
	EXPECT_TRUE(Basis(0, 0, 0, 0, 0, 0, 0, 0, 0).is_equal_approx(a, b));
	b[2][2] += 0.1f;
	EXPECT_FALSE(a.is_equal_approx(a, b));
	EXPECT_TRUE(a.is_equal_approx(a, b, 0.2f));
	Basis big = a * 1000;
	Basis big2 = big;
	big2[0][0] += 0.5f;
	EXPECT_TRUE(Basis().is_equal_approx_ratio(big, big2));
	// 9 against about 9.1 is roughly one percent apart, while 1000 against 1000.5 above is
	// accepted.
	EXPECT_FALSE(Basis().is_equal_approx_ratio(a, b));
}

TEST(Basis, Orthonormalize) {
	const Basis b(2, 1, 0, 0, 1, 0, 0, 0, 3);
	const Basis o = b.orthonormalized();
	EXPECT_TRUE(o.is_rotation());
	EXPECT_TRUE(Near(o.get_axis(0), Vector3(1, 0, 0)));
	// The columns are handled in order. The second, (1, 1, 0), loses its part along the first and
	// becomes (0, 1, 0), so the first axis keeps its direction.
	EXPECT_TRUE(Near(o.get_axis(1), Vector3(0, 1, 0)));

	// A zero column stays zero; the others are still made orthonormal.
	Basis zero_y(1, 0, 0.5f, 1, 0, 1, 0, 0, 1);
	zero_y.orthonormalize();
	// Normalising a zero vector must give zero and not a division by zero, which would spread into
	// the next column.
	EXPECT_EQ(zero_y.get_axis(1), Vector3());
	const real_t s = (real_t)Math_SQRT12;
	EXPECT_TRUE(Near(zero_y.get_axis(0), Vector3(s, s, 0)));
	// The third column (0.5, 1, 1) loses 0.75 * (1, 1, 0), leaving (-0.25, 0.25, 1) before it is
	// normalised.
	EXPECT_NEAR(zero_y.get_axis(2).dot(zero_y.get_axis(0)), 0, 1e-6);
	EXPECT_TRUE(zero_y.get_axis(2).is_normalized());
}

TEST(Basis, FromZ) {
	// A perpendicular made by crossing with one fixed axis collapses when the input is parallel to
	// it, so the inputs include pure Z and pure X as well as slanted directions.
	for (const Vector3 &z : { Vector3(0, 0, 1), Vector3(0.2f, -0.3f, 0.9f).normalized(), Vector3(1, 0, 0), Vector3(0.6f, 0.8f, 0), Vector3(0.5f, 0.5f, -0.7f).normalized() }) {
		Basis b;
		b.from_z(z);
		// The direction is stored as a row, not as a column, and is copied without rounding.
		EXPECT_EQ(b[2], z);
		EXPECT_TRUE(b.is_orthogonal()) << math_test::to_text(z);
	}
}

TEST(Basis, Slerp) {
	const Basis a(Vector3(0, 1, 0), 0.2f), b(Vector3(0, 1, 0), 1.0f);
	EXPECT_TRUE(Near(a.slerp(b, 0.5f), Basis(Vector3(0, 1, 0), 0.6f)));
	// The scale comes from the row lengths.
	EXPECT_TRUE(Near(Basis().slerp(Basis() * 3, 0.5f), Basis() * 2));
	// Scale is interpolated per row, separately from the rotation: halfway from 1 to 3 is 2, and
	// from 1 to 5 is 3.
	EXPECT_TRUE(Near(Basis().slerp(Basis().scaled(Vector3(1, 3, 5)), 0.5f), Basis().scaled(Vector3(1, 2, 3))));
}

} // namespace
