/*
 * Exercises the 3D transform, a basis plus an origin: mapping points, planes and boxes, inverting,
 * rotating, scaling, aiming at a target and interpolating. Many checks compare two routes to one
 * result, such as an in-place method with its copying partner or a mapping followed by its
 * inverse. Others use quarter turns and simple scales whose results are easy to derive. The tests
 * share nothing but a constant for the quarter turn.
 */
#include "math_test_util.h"

using math_test::Near;

namespace {

const real_t TRANSFORM_HALF_PI = (real_t)(Math_PI / 2);

TEST(Transform, Identity) {
	const Transform t;
	EXPECT_EQ(t.basis, Basis());
	EXPECT_EQ(t.origin, Vector3());
	EXPECT_EQ(t.xform(Vector3(1, -2, 3)), Vector3(1, -2, 3));
	EXPECT_EQ(t.xform_inv(Vector3(1, -2, 3)), Vector3(1, -2, 3));
}

TEST(Transform, PointsAndInverses) {
	const Transform t(Basis(Vector3(0, 1, 0), TRANSFORM_HALF_PI), Vector3(1, 2, 3));
	// A quarter turn about y takes +x to -z, and adding the origin (1, 2, 3) gives (1, 2, 2).
	EXPECT_TRUE(Near(t.xform(Vector3(1, 0, 0)), Vector3(1, 2, 2)));
	const Vector3 p(0.5f, -4, 2);
	EXPECT_TRUE(Near(t.inverse().xform(t.xform(p)), p));
	EXPECT_TRUE(Near(t.xform_inv(t.xform(p)), p));
	EXPECT_TRUE(Near(t.affine_inverse().xform(t.xform(p)), p));

	// The rigid inverse keeps a scale; the affine one undoes it.
	const Transform scaled(Basis(2, 0, 0, 0, 2, 0, 0, 0, 2), Vector3(2, 4, 6));
	// The rigid inverse transposes the basis, and a diagonal basis is its own transpose, so the
	// scale of 2 remains.
	EXPECT_EQ(scaled.inverse().basis, scaled.basis);
	const Transform affine = scaled.affine_inverse();
	EXPECT_EQ(affine.basis, Basis(0.5f, 0, 0, 0, 0.5f, 0, 0, 0, 0.5f));
	EXPECT_EQ(affine.origin, Vector3(-1, -2, -3));
	EXPECT_TRUE(Near(affine.xform(scaled.xform(p)), p));

	Transform in_place = scaled;
	in_place.affine_invert();
	EXPECT_EQ(in_place, affine);
	// The in-place calls overwrite the transform, so it is loaded again before the second check.
	in_place = t;
	in_place.invert();
	EXPECT_EQ(in_place, t.inverse());
}

TEST(Transform, RotateAndTranslate) {
	const Transform t(Basis(), Vector3(1, 0, 0));
	// rotated turns the origin along with the basis, which sends it from +x to -z. rotate_basis
	// below turns the basis and leaves the origin alone.
	EXPECT_TRUE(Near(t.rotated(Vector3(0, 1, 0), TRANSFORM_HALF_PI).origin, Vector3(0, 0, -1)));
	Transform b = t;
	b.rotate_basis(Vector3(0, 1, 0), TRANSFORM_HALF_PI);
	EXPECT_EQ(b.origin, Vector3(1, 0, 0));
	EXPECT_TRUE(Near(b.basis, Basis(Vector3(0, 1, 0), TRANSFORM_HALF_PI)));
	Transform r = t;
	r.rotate(Vector3(0, 1, 0), TRANSFORM_HALF_PI);
	EXPECT_EQ(r, t.rotated(Vector3(0, 1, 0), TRANSFORM_HALF_PI));

	// Along the transform's own axes.
	const Transform turned(Basis(Vector3(0, 0, 1), TRANSFORM_HALF_PI), Vector3(5, 5, 5));
	// After the quarter turn about z the transform's own x axis points along +y, so the step of 1
	// raises y from 5 to 6.
	EXPECT_TRUE(Near(turned.translated(Vector3(1, 0, 0)).origin, Vector3(5, 6, 5)));
	Transform moved = turned;
	moved.translate(1, 0, 0);
	EXPECT_EQ(moved, turned.translated(Vector3(1, 0, 0)));
}

TEST(Transform, Scaling) {
	const Transform t(Basis(Vector3(0, 0, 1), TRANSFORM_HALF_PI), Vector3(1, 2, 3));
	const Transform s = t.scaled(Vector3(2, 3, 4));
	// The origin is scaled by component: 1 * 2, 2 * 3 and 3 * 4. scale_basis gives the same basis
	// but keeps the origin.
	EXPECT_EQ(s.origin, Vector3(2, 6, 12));
	EXPECT_EQ(s.basis, t.basis.scaled(Vector3(2, 3, 4)));
	Transform sb = t;
	sb.scale_basis(Vector3(2, 3, 4));
	EXPECT_EQ(sb.origin, t.origin);
	EXPECT_EQ(sb.basis, s.basis);

	const Transform o = Transform(Basis(2, 1, 0, 0, 1, 0, 0, 0, 3), Vector3(7, 7, 7)).orthonormalized();
	EXPECT_TRUE(o.basis.is_rotation());
	EXPECT_EQ(o.origin, Vector3(7, 7, 7));
}

TEST(Transform, LookAt) {
	// The view direction is -z, so looking down -z with y up changes nothing.
	EXPECT_TRUE(Near(Transform().looking_at(Vector3(0, 0, -1), Vector3(0, 1, 0)), Transform()));
	const Transform t = Transform().looking_at(Vector3(1, 0, 0), Vector3(0, 1, 0));
	EXPECT_TRUE(Near(t.basis.get_axis(0), Vector3(0, 0, 1)));
	EXPECT_TRUE(Near(t.basis.get_axis(1), Vector3(0, 1, 0)));
	// The z axis points away from the target, so looking along +x makes it (-1, 0, 0). The x axis
	// is then up cross z, which is (0, 0, 1).
	EXPECT_TRUE(Near(t.basis.get_axis(2), Vector3(-1, 0, 0)));

	Transform eye;
	eye.set_look_at(Vector3(1, 2, 3), Vector3(4, 6, 3), Vector3(0, 0, 1));
	EXPECT_EQ(eye.origin, Vector3(1, 2, 3));
	// The target lies (3, 4, 0) from the eye, a distance of 5, so the forward direction is (0.6,
	// 0.8, 0).
	EXPECT_TRUE(Near(eye.basis.xform(Vector3(0, 0, -1)), Vector3(0.6f, 0.8f, 0)));
	EXPECT_TRUE(eye.basis.is_rotation());

	// Degenerate inputs give zero axes, without a report.
	Transform same;
	same.set_look_at(Vector3(1, 1, 1), Vector3(1, 1, 1), Vector3(0, 1, 0));
	EXPECT_EQ(same.basis, Basis(0, 0, 0, 0, 0, 0, 0, 0, 0));
	Transform parallel;
	parallel.set_look_at(Vector3(), Vector3(0, 5, 0), Vector3(0, 1, 0));
	// Up cross z is zero when the view runs along the up vector, and the y axis built from that is
	// zero as well. The z axis is still valid because it needs only the two positions.
	EXPECT_EQ(parallel.basis.get_axis(0), Vector3());
	EXPECT_EQ(parallel.basis.get_axis(1), Vector3());
	EXPECT_EQ(parallel.basis.get_axis(2), Vector3(0, -1, 0));
}

TEST(Transform, Interpolation) {
	const Transform a;
	const Transform b(Basis(3, 0, 0, 0, 3, 0, 0, 0, 3), Vector3(2, 0, 0));
	const Transform mid = a.interpolate_with(b, 0.5f);
	EXPECT_TRUE(Near(mid.basis, Basis(2, 0, 0, 0, 2, 0, 0, 0, 2)));
	EXPECT_TRUE(Near(mid.origin, Vector3(1, 0, 0)));

	const Transform c(Basis(Vector3(0, 1, 0), 1.2f).scaled_local(Vector3(1, 2, 3)), Vector3(-1, 4, 2));
	EXPECT_TRUE(Near(a.interpolate_with(c, 0), a));
	EXPECT_TRUE(Near(a.interpolate_with(c, 1), c));
	// Rotation is blended apart from scale, so even with an uneven scale the halfway turn is 0.6,
	// half of 1.2.
	EXPECT_TRUE(Near(a.interpolate_with(c, 0.5f).basis.get_rotation_quat(), Quat(Vector3(0, 1, 0), 0.6f)));
}

TEST(Transform, Planes) {
	const Transform up(Basis(), Vector3(0, 2, 0));
	const Plane ground(Vector3(0, 1, 0), 1);
	const Plane moved = up.xform(ground);
	// The plane y = 1 is lifted by 2 and becomes y = 3.
	EXPECT_TRUE(Near(moved, Plane(Vector3(0, 1, 0), 3)));
	EXPECT_TRUE(Near(up.xform_inv(moved), ground));

	const Transform turned(Basis(Vector3(0, 0, 1), TRANSFORM_HALF_PI), Vector3(1, 0, 0));
	const Plane p = turned.xform(Plane(Vector3(1, 0, 0), 2));
	// The normal turns from x to y. The shift along x runs within the turned plane, so the
	// distance stays 2.
	EXPECT_TRUE(Near(p, Plane(Vector3(0, 1, 0), 2)));
	EXPECT_TRUE(Near(turned.xform_inv(p), Plane(Vector3(1, 0, 0), 2)));
}

TEST(Transform, Boxes) {
	const Transform turned(Basis(Vector3(0, 0, 1), (real_t)(Math_PI / 4)), Vector3());
	const AABB box = turned.xform(AABB(Vector3(), Vector3(1, 1, 1)));
	const real_t s2 = (real_t)Math_SQRT2;
	EXPECT_TRUE(Near(box.position, Vector3(-s2 / 2, 0, 0)));
	EXPECT_TRUE(Near(box.size, Vector3(s2, s2, 1)));

	const Transform moved(Basis().scaled(Vector3(2, 1, -1)), Vector3(1, 2, 3));
	const AABB unit(Vector3(0, 0, 0), Vector3(1, 1, 1));
	const AABB image = moved.xform(unit);
	// The negative z scale maps 0..1 to 0..-1, and the origin moves that to 2..3. The position has
	// to be the lower end, 2, so that the size stays positive.
	EXPECT_EQ(image.position, Vector3(1, 2, 2));
	EXPECT_EQ(image.size, Vector3(2, 1, 1));
	// A rigid transform's inverse mapping brings the box back.
	const Transform rigid(Basis(Vector3(0, 1, 0), (real_t)(Math_PI / 2)), Vector3(5, 0, 0));
	const AABB back = rigid.xform_inv(rigid.xform(unit));
	// This works because a quarter turn keeps the box aligned with the axes. At 45 degrees, as
	// above, the enclosing box would grow on each mapping.
	EXPECT_TRUE(Near(back.position, unit.position));
	EXPECT_TRUE(Near(back.size, unit.size));
}

TEST(Transform, ProductAppliesTheRightOperandFirst) {
	const Transform a(Basis(Vector3(0.3f, 0.2f, -0.5f)), Vector3(1, 2, 3));
	const Transform b(Basis(1, 0.5f, 0, -0.25f, 2, 0, 0.1f, 0, 1), Vector3(-3, 0.5f, 4));
	const Vector3 p(0.75f, -1.5f, 2);
	EXPECT_TRUE(Near((a * b).xform(p), a.xform(b.xform(p)), 1e-4f));
	Transform c = a;
	c *= b;
	EXPECT_EQ(c, a * b);
	EXPECT_NE(c, b * a);
}

TEST(Transform, Accessors) {
	Transform t;
	// The first nine numbers fill the basis and the last three the origin.
	t.set(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12);
	EXPECT_EQ(t.get_basis(), Basis(1, 2, 3, 4, 5, 6, 7, 8, 9));
	EXPECT_EQ(t.get_origin(), Vector3(10, 11, 12));
	t.set_basis(Basis());
	t.set_origin(Vector3(1, 1, 1));
	EXPECT_EQ(t, Transform(Basis(), Vector3(1, 1, 1)));
}

} // namespace
