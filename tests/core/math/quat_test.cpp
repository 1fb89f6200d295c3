/*
 * Exercises Quat, with components in x, y, z, w order, as a rotation: building it from axes,
 * vectors and Euler angles, applying and composing it, and interpolating between two of them.
 * Results are checked against hand-computed vectors, closed-form angles or a Basis built from the
 * same angles. Exact comparison is kept for values that need no rounding or must follow one
 * particular formula; the rest go through Near.
 */
#include "math_test_util.h"

#include <cmath>

using math_test::Near;

namespace {

// Sine and cosine of 45 degrees: a quarter turn stores the half angle, so both its axis part and
// its w have this value.
const real_t QUAT_H = (real_t)Math_SQRT12;

TEST(Quat, Identity) {
	const Quat q;
	EXPECT_EQ(q, Quat(0, 0, 0, 1));
	for (const Vector3 &v : { Vector3(1, 2, 3), Vector3(-4, 0, 0.5f) }) {
		EXPECT_EQ(q.xform(v), v);
	}
	EXPECT_EQ(q.inverse(), q);
	EXPECT_EQ(q.length(), 1);
}

TEST(Quat, AxisAngle) {
	// A zero axis has no direction; the result is all zeros, not the identity, and so is no
	// rotation.
	EXPECT_EQ(Quat(Vector3(0, 0, 0), 1), Quat(0, 0, 0, 0));
	// The axis length is divided out.
	EXPECT_TRUE(Near(Quat(Vector3(0, 0, 2), (real_t)Math_PI), Quat(0, 0, 1, std::cos((real_t)Math_PI / 2))));
	const Quat q(Vector3(0, 1, 0), 1.2f);
	Vector3 axis;
	real_t angle;
	q.get_axis_angle(axis, angle);
	EXPECT_TRUE(Near(axis, Vector3(0, 1, 0)));
	EXPECT_FLOAT_EQ(angle, 1.2f);
	EXPECT_TRUE(Near(q.xform(Vector3(1, 0, 0)), Vector3(std::cos(1.2f), 0, -std::sin(1.2f))));
}

TEST(Quat, LengthTests) {
	// The tolerance lies between these two: a length of 1.0004 still counts as unit, 1.001 does
	// not.
	EXPECT_TRUE(Quat(0, 0, 0, 1.0004f).is_normalized());
	EXPECT_FALSE(Quat(0, 0, 0, 1.001f).is_normalized());
	EXPECT_EQ(Quat(0, 3, 0, 4).length(), 5);
	EXPECT_EQ(Quat(0, 3, 0, 4).length_squared(), 25);
	EXPECT_TRUE(Near(Quat(0, 3, 0, 4).normalized(), Quat(0, 0.6f, 0, 0.8f)));
	Quat q(0, 0, 2, 0);
	q.normalize();
	EXPECT_EQ(q, Quat(0, 0, 1, 0));
	// Only the vector part is negated, with no division by the squared length of 30, so this
	// undoes a rotation only for unit quaternions.
	EXPECT_EQ(Quat(1, 2, 3, 4).inverse(), Quat(-1, -2, -3, 4));
}

TEST(Quat, ShortestArc) {
	// Opposite vectors leave the axis undetermined; for this pair the answer is a half turn about
	// y.
	EXPECT_EQ(Quat(Vector3(1, 0, 0), Vector3(-1, 0, 0)), Quat(0, 1, 0, 0));
	EXPECT_TRUE(Near(Quat(Vector3(1, 0, 0), Vector3(0, 1, 0)), Quat(0, 0, QUAT_H, QUAT_H)));
	EXPECT_TRUE(Near(Quat(Vector3(1, 0, 0), Vector3(0, 1, 0)).xform(Vector3(1, 0, 0)), Vector3(0, 1, 0)));
	EXPECT_TRUE(Near(Quat(Vector3(0, 0, 1), Vector3(0, 0, 1)), Quat()));
}

TEST(Quat, ProductRotatesByTheRightOperandFirst) {
	const Quat about_z(0, 0, QUAT_H, QUAT_H), about_x(QUAT_H, 0, 0, QUAT_H);
	const Quat both = about_z * about_x;
	EXPECT_TRUE(Near(about_x.xform(Vector3(0, 1, 0)), Vector3(0, 0, 1)));
	EXPECT_TRUE(Near(both.xform(Vector3(0, 1, 0)), Vector3(0, 0, 1)));
	EXPECT_TRUE(Near(about_x.xform(Vector3(0, 0, 1)), Vector3(0, -1, 0)));
	// about_x takes z to -y, then about_z takes -y to x. In the opposite order z would end at -y,
	// so this tells the two orders apart.
	EXPECT_TRUE(Near(both.xform(Vector3(0, 0, 1)), Vector3(1, 0, 0)));
	Quat c = about_z;
	c *= about_x;
	EXPECT_EQ(c, both);
}

TEST(Quat, ScalarArithmetic) {
	const Quat q(1, 2, 3, 4);
	EXPECT_EQ(q * 2, Quat(2, 4, 6, 8));
	EXPECT_EQ(q / 2, Quat(0.5f, 1, 1.5f, 2));
	EXPECT_EQ(q + q, Quat(2, 4, 6, 8));
	EXPECT_EQ(q - q, Quat(0, 0, 0, 0));
	EXPECT_EQ(-q, Quat(-1, -2, -3, -4));
	EXPECT_EQ(q.dot(Quat(1, 1, 1, 1)), 10);
	Quat m = q;
	m *= 2;
	m /= 4;
	EXPECT_EQ(m, Quat(0.5f, 1, 1.5f, 2));
	m.set(1, 0, 0, 0);
	EXPECT_EQ(m, Quat(1, 0, 0, 0));
	EXPECT_NE(m, q);
}

TEST(Quat, EulerRoundTrips) {
	// Each x stays within a quarter turn (about 1.571) and each y and z within a half turn. Beyond
	// that the same rotation reads back as different angles and the round trip would fail.
	const Vector3 angles[] = {
		Vector3(0.3f, -1.2f, 2.5f), Vector3(-1.4f, 3.0f, -3.0f), Vector3(0.01f, 0.02f, -0.03f), Vector3(0, 0, 0)
	};
	for (const Vector3 &e : angles) {
		Quat yxz;
		yxz.set_euler_yxz(e);
		EXPECT_TRUE(Near(yxz.get_euler_yxz(), e, 2e-5f)) << math_test::to_text(e);
		EXPECT_TRUE(Near(Quat(e), yxz));
		EXPECT_EQ(Quat(e).get_euler(), yxz.get_euler_yxz());
		EXPECT_TRUE(Near(Basis(yxz), Basis(e)));

		// In XYZ order it is the middle angle, y, that must stay within a quarter turn.
		const Vector3 e_xyz(e.y, e.x, e.z);
		Quat xyz;
		xyz.set_euler_xyz(e_xyz);
		EXPECT_TRUE(Near(xyz.get_euler_xyz(), e_xyz, 2e-5f)) << math_test::to_text(e_xyz);
		Basis b;
		b.set_euler_xyz(e_xyz);
		EXPECT_TRUE(Near(Basis(xyz), b));
	}
}

TEST(Quat, Slerp) {
	const Quat a(Vector3(0, 1, 0), 0.2f), b(Vector3(0, 1, 0), 1.4f);
	EXPECT_TRUE(Near(a.slerp(b, 0), a));
	EXPECT_TRUE(Near(a.slerp(b, 1), b));
	// Halfway between 0.2 and 1.4 radians about one axis is 0.8.
	EXPECT_TRUE(Near(a.slerp(b, 0.5f), Quat(Vector3(0, 1, 0), 0.8f)));
	// The shorter arc: the far sign of b arrives as -b.
	EXPECT_TRUE(Near(a.slerp(-b, 1), b));
	EXPECT_TRUE(Near(a.slerp(-b, 0.5f), Quat(Vector3(0, 1, 0), 0.8f)));

	// q and -q are one rotation: the blend stays at q.
	for (real_t t : { 0.0f, 0.25f, 0.5f, 1.0f }) {
		EXPECT_TRUE(Near(a.slerp(-a, t), a));
	}

	// A dot product of 0.999995 takes the linear blend exactly.
	const Quat near_one(std::sqrt(1 - 0.999995f * 0.999995f), 0, 0, 0.999995f);
	const Quat id;
	const real_t t = 0.3f;
	const Quat r = id.slerp(near_one, t);
	// Plain weights of 0.7 and 0.3 without renormalizing; exact equality holds only if slerp
	// computes this same expression.
	EXPECT_EQ(r, Quat((1 - t) * id.x + t * near_one.x, (1 - t) * id.y + t * near_one.y, (1 - t) * id.z + t * near_one.z, (1 - t) * id.w + t * near_one.w));
}

TEST(Quat, SlerpniAndCubic) {
	const Quat a(Vector3(1, 0, 0), 0.2f), b(Vector3(1, 0, 0), 1.0f);
	EXPECT_TRUE(Near(a.slerpni(b, 0.5f), Quat(Vector3(1, 0, 0), 0.6f)));
	// Nearly equal: the receiver, whatever t.
	const Quat c(Vector3(1, 0, 0), 0.21f);
	// The angles differ by 0.01 radians, so even t = 1 returns a and not c.
	EXPECT_EQ(a.slerpni(c, 1), a);
	// No shorter-way correction: towards -b the long way round.
	EXPECT_FALSE(Near(a.slerpni(-b, 0.5f), Quat(Vector3(1, 0, 0), 0.6f)));
	EXPECT_TRUE(Near(a.slerpni(-b, 1), -b));

	// The outer neighbours shape the curve between a and b but must have no effect at its ends,
	// where t is 0 or 1.
	const Quat pre(Vector3(1, 0, 0), -0.5f), post(Vector3(1, 0, 0), 1.5f);
	EXPECT_TRUE(Near(a.cubic_slerp(b, pre, post, 0), a));
	EXPECT_TRUE(Near(a.cubic_slerp(b, pre, post, 1), b));
}

} // namespace
