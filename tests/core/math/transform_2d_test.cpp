/*
 * Exercises the 2D affine transform: mapping points and rectangles, the two kinds of inverse,
 * scaling, rotating, composing and interpolating. Inputs are chosen so that the results can be
 * worked out by hand. Results that pass through sine, cosine or a square root are mostly compared
 * with Near, while plain arithmetic is compared exactly. Several tests set a copying method beside
 * its in-place partner or a similar method, because they differ in whether the origin takes part.
 */
#include "math_test_util.h"

using math_test::Near;

namespace {

const real_t TRANSFORM_2D_HALF_PI = (real_t)(Math_PI / 2);

TEST(Transform2D, IdentityAndRotation) {
	const Transform2D identity;
	EXPECT_EQ(identity, Transform2D(1, 0, 0, 1, 0, 0));
	EXPECT_EQ(identity.xform(Vector2(3, -4)), Vector2(3, -4));
	EXPECT_EQ(identity.xform_inv(Vector2(3, -4)), Vector2(3, -4));

	const Transform2D quarter(TRANSFORM_2D_HALF_PI, Vector2());
	EXPECT_TRUE(Near(quarter.xform(Vector2(1, 0)), Vector2(0, 1)));
	EXPECT_FLOAT_EQ(quarter.get_rotation(), TRANSFORM_2D_HALF_PI);
	// The offset is measured along the transform's own axes, so (1, 0) is turned before it is
	// added and the origin ends at (0, 1).
	EXPECT_TRUE(Near(quarter.translated(Vector2(1, 0)).get_origin(), Vector2(0, 1)));
	EXPECT_EQ(quarter.basis_xform(Vector2(1, 0)), quarter.xform(Vector2(1, 0)));
	EXPECT_TRUE(Near(quarter.basis_xform_inv(Vector2(0, 1)), Vector2(1, 0)));
}

TEST(Transform2D, ScaleKeepsReflection) {
	const Transform2D flipped(1, 0, 0, -1, 0, 0);
	// The reflection is reported as a negative y scale, which leaves the rotation at 0.
	EXPECT_EQ(flipped.get_scale(), Vector2(1, -1));
	EXPECT_EQ(flipped.get_rotation(), 0);

	Transform2D doubled(2, 0, 0, 2, 0, 0);
	EXPECT_EQ(doubled.get_scale(), Vector2(2, 2));
	doubled.set_rotation(TRANSFORM_2D_HALF_PI);
	EXPECT_TRUE(Near(doubled.columns[0], Vector2(0, 2)));
	EXPECT_TRUE(Near(doubled.columns[1], Vector2(-2, 0)));

	// A reflected transform stays reflected through set_rotation.
	Transform2D mirror(2, 0, 0, -3, 0, 0);
	mirror.set_rotation(TRANSFORM_2D_HALF_PI);
	EXPECT_TRUE(Near(mirror.get_scale(), Vector2(2, -3)));
	// The turned y axis is (-1, 0), and times the scale of -3 it becomes (3, 0).
	EXPECT_TRUE(Near(mirror.columns[1], Vector2(3, 0)));

	Transform2D degenerate(0, 0, 0, 0, 1, 1);
	EXPECT_EQ(degenerate.get_scale(), Vector2(0, 0));
	// Columns of zero length have no direction to stretch, so setting a scale cannot bring them
	// back.
	degenerate.set_scale(Vector2(2, 2));
	EXPECT_EQ(degenerate.columns[0], Vector2());
}

TEST(Transform2D, Inverses) {
	const Transform2D t(2, 0, 0, 4, 2, 4);
	const Transform2D affine = t.affine_inverse();
	// The scales become 1/2 and 1/4, and the origin becomes -(2 * 0.5) and -(4 * 0.25).
	EXPECT_EQ(affine, Transform2D(0.5f, 0, 0, 0.25f, -1, -1));
	// The rigid inverse keeps the scale: it is for rotations only.
	const Transform2D rigid = t.inverse();
	// The basis is only transposed, so the origin is multiplied by the scale instead of divided:
	// -(2 * 2) and -(4 * 4).
	EXPECT_EQ(rigid, Transform2D(2, 0, 0, 4, -4, -16));

	const Transform2D r(0.7f, Vector2(3, -2));
	const Vector2 p(1.5f, -0.25f);
	EXPECT_TRUE(Near(r.xform_inv(r.xform(p)), p));
	EXPECT_TRUE(Near(r.inverse().xform(r.xform(p)), p));
	EXPECT_TRUE(Near((r * r.affine_inverse()).xform(p), p));
	EXPECT_FLOAT_EQ(Transform2D(2, 1, 1, 3, 0, 0).basis_determinant(), 5);
}

TEST(Transform2D, ScalingAndTranslating) {
	const Transform2D t(1, 0, 0, 1, 1, 1);
	// scaled also multiplies the origin, while basis_scaled leaves it where it was.
	EXPECT_EQ(t.scaled(Vector2(2, 3)).get_origin(), Vector2(2, 3));
	EXPECT_EQ(t.basis_scaled(Vector2(2, 3)).get_origin(), Vector2(1, 1));
	EXPECT_EQ(t.basis_scaled(Vector2(2, 3)), Transform2D(2, 0, 0, 3, 1, 1));
	// The scale applies to the rows: (x components by s.x, y by s.y).
	EXPECT_EQ(Transform2D(0, 1, -1, 0, 0, 0).basis_scaled(Vector2(2, 3)), Transform2D(0, 3, -2, 0, 0, 0));
	EXPECT_EQ(t.untranslated(), Transform2D());

	Transform2D m = t;
	m.translate(1, 2);
	EXPECT_EQ(m.get_origin(), Vector2(2, 3));
	m.set_origin(Vector2(5, 5));
	EXPECT_EQ(m.get_origin(), Vector2(5, 5));
	m.set_axis(0, Vector2(0, 1));
	EXPECT_EQ(m.get_axis(0), Vector2(0, 1));
	EXPECT_EQ(m[0], Vector2(0, 1));

	Transform2D rs;
	rs.set_rotation_and_scale(TRANSFORM_2D_HALF_PI, Vector2(2, 3));
	EXPECT_TRUE(Near(rs.columns[0], Vector2(0, 2)));
	EXPECT_TRUE(Near(rs.columns[1], Vector2(-3, 0)));
}

TEST(Transform2D, RotateTurnsTheOrigin) {
	Transform2D t(1, 0, 0, 1, 1, 0);
	t.rotate(TRANSFORM_2D_HALF_PI);
	EXPECT_TRUE(Near(t.get_origin(), Vector2(0, 1)));
	// rotated works on a copy of the transform that was already turned once, so the origin has
	// made a half turn in total, from (1, 0) to (-1, 0).
	EXPECT_TRUE(Near(t.rotated(TRANSFORM_2D_HALF_PI).get_origin(), Vector2(-1, 0)));
}

TEST(Transform2D, Orthonormalize) {
	const Transform2D t(2, 0, 1, 1, 5, 5);
	const Transform2D o = t.orthonormalized();
	// The first column is only normalized. The second, (1, 1), loses its part along the first and
	// becomes (0, 1).
	EXPECT_TRUE(Near(o.columns[0], Vector2(1, 0)));
	EXPECT_TRUE(Near(o.columns[1], Vector2(0, 1)));
	EXPECT_EQ(o.get_origin(), Vector2(5, 5));
}

TEST(Transform2D, ProductAppliesTheRightOperandFirst) {
	const Transform2D a(0.3f, Vector2(1, 2));
	const Transform2D b = Transform2D(2, 0.5f, -0.25f, 1, -3, 4);
	const Vector2 p(0.75f, -1.5f);
	EXPECT_TRUE(Near((a * b).xform(p), a.xform(b.xform(p))));
	Transform2D c = a;
	c *= b;
	// Exact equality holds because both forms must do the same arithmetic. The next check makes
	// sure that swapping the operands gives another result.
	EXPECT_EQ(c, a * b);
	EXPECT_NE(c, b * a);
}

TEST(Transform2D, RectangleMapping) {
	const Transform2D t((real_t)(Math_PI / 4), Vector2());
	const Rect2 r = t.xform(Rect2(0, 0, 1, 1));
	const real_t s2 = (real_t)Math_SQRT2;
	EXPECT_TRUE(Near(r, Rect2(-s2 / 2, 0, s2, s2)));
	// Mapping a rectangle returns the box around its turned corners, so going there and back does
	// not restore it. The unit square grows to a side of sqrt(2) and then to 2, still centred on
	// (0.5, 0.5).
	EXPECT_TRUE(Near(t.xform_inv(r), Rect2(-0.5f, -0.5f, 2, 2)));
}

TEST(Transform2D, Interpolation) {
	const Transform2D a(0, Vector2(0, 0));
	const Transform2D b(TRANSFORM_2D_HALF_PI, Vector2(2, 4));
	const Transform2D mid = a.interpolate_with(b, 0.5f);
	EXPECT_FLOAT_EQ(mid.get_rotation(), (real_t)(Math_PI / 4));
	EXPECT_TRUE(Near(mid.get_origin(), Vector2(1, 2)));

	// Nearly equal angles take the linear blend; the result is the same
	// rotation halfway, up to rounding.
	const Transform2D c(0.03f, Vector2());
	EXPECT_NEAR(a.interpolate_with(c, 0.5f).get_rotation(), 0.015f, 1e-6);

	// Scale interpolates too.
	const Transform2D big(2, 0, 0, 2, 0, 0);
	EXPECT_TRUE(Near(a.interpolate_with(big, 0.5f).get_scale(), Vector2(1.5f, 1.5f)));
	// The weights 0 and 1 have to give back the end points.
	EXPECT_TRUE(Near(a.interpolate_with(b, 0), a));
	EXPECT_TRUE(Near(a.interpolate_with(b, 1), b));
}

} // namespace
