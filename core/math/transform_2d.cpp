/*
 * Builds, inverts, composes and blends 2D affine transforms by rewriting the three columns in
 * place. Copying forms such as inverse(), rotated() and operator* run the in-place method on a
 * copy of *this, so a change to that method reaches both. Steps that overwrite columns are ordered
 * around those that still read them, above all in the inverses and the product.
 */
#include "core/math/transform_2d.h"

#include "core/ustring.h"

Transform2D::Transform2D(real_t p_rot, const Vector2 &p_pos) {
	real_t cr = Math::cos(p_rot);
	real_t sr = Math::sin(p_rot);
	columns[0].x = cr;
	columns[0].y = sr;
	columns[1].x = -sr;
	columns[1].y = cr;
	columns[2] = p_pos;
}

void Transform2D::invert() {
	// The transpose inverts the rotation; the origin then follows.
	real_t tmp = columns[0].y;
	columns[0].y = columns[1].x;
	columns[1].x = tmp;
	// basis_xform reads the columns just transposed, so this line must stay after the swap.
	columns[2] = basis_xform(-columns[2]);
}

Transform2D Transform2D::inverse() const {
	Transform2D inv = *this;
	inv.invert();
	return inv;
}

void Transform2D::affine_invert() {
	real_t det = basis_determinant();
	real_t idet = 1.0f / det;

	// For columns (a, b) and (c, d) the inverse has columns (d, -b) / det and (-c, a) / det. With
	// X = (2, 0) and Y = (0, 4), det is 8 and the result is (0.5, 0) and (0, 0.25).
	real_t tmp = columns[0].x;
	columns[0].x = columns[1].y;
	columns[1].y = tmp;

	columns[0] *= Vector2(idet, -idet);
	columns[1] *= Vector2(-idet, idet);

	columns[2] = basis_xform(-columns[2]);
}

Transform2D Transform2D::affine_inverse() const {
	Transform2D inv = *this;
	inv.affine_invert();
	return inv;
}

void Transform2D::rotate(real_t p_phi) {
	*this = Transform2D(p_phi, Vector2()) * (*this);
}

Transform2D Transform2D::rotated(real_t p_phi) const {
	Transform2D copy = *this;
	copy.rotate(p_phi);
	return copy;
}

real_t Transform2D::get_rotation() const {
	real_t det = basis_determinant();
	Transform2D m = orthonormalized();
	if (det < 0) {
		return Math::atan2(-m.columns[0].y, m.columns[0].x);
	}
	return Math::atan2(m.columns[0].y, m.columns[0].x);
}

void Transform2D::set_rotation(real_t p_rot) {
	// The scale must be read before the columns are overwritten. The fresh axes are perpendicular,
	// so any shear is dropped.
	Size2 scale = get_scale();
	real_t cr = Math::cos(p_rot);
	real_t sr = Math::sin(p_rot);
	columns[0].x = cr;
	columns[0].y = sr;
	columns[1].x = -sr;
	columns[1].y = cr;
	set_scale(scale);
}

Size2 Transform2D::get_scale() const {
	real_t det_sign = basis_determinant() < 0 ? -1 : 1;
	return Size2(columns[0].length(), det_sign * columns[1].length());
}

void Transform2D::set_scale(const Size2 &p_scale) {
	columns[0].normalize();
	columns[1].normalize();
	columns[0] *= p_scale.x;
	columns[1] *= p_scale.y;
}

void Transform2D::scale(const Size2 &p_scale) {
	scale_basis(p_scale);
	columns[2] *= p_scale;
}

Transform2D Transform2D::scaled(const Size2 &p_scale) const {
	Transform2D copy = *this;
	copy.scale(p_scale);
	return copy;
}

// Scales rows, whichever axis the parts belong to: X = (0, 1) scaled by (2, 3) becomes (0, 3),
// where set_scale, working on whole columns, would give (0, 2).
void Transform2D::scale_basis(const Size2 &p_scale) {
	columns[0].x *= p_scale.x;
	columns[0].y *= p_scale.y;
	columns[1].x *= p_scale.x;
	columns[1].y *= p_scale.y;
}

Transform2D Transform2D::basis_scaled(const Size2 &p_scale) const {
	Transform2D copy = *this;
	copy.scale_basis(p_scale);
	return copy;
}

void Transform2D::translate(real_t p_tx, real_t p_ty) {
	translate(Vector2(p_tx, p_ty));
}

void Transform2D::translate(const Vector2 &p_translation) {
	columns[2] += basis_xform(p_translation);
}

Transform2D Transform2D::translated(const Vector2 &p_offset) const {
	Transform2D copy = *this;
	copy.translate(p_offset);
	return copy;
}

Transform2D Transform2D::untranslated() const {
	Transform2D copy = *this;
	copy.columns[2] = Vector2();
	return copy;
}

void Transform2D::orthonormalize() {
	// Gram-Schmidt: X keeps its direction, Y loses its part along X.
	Vector2 x = columns[0];
	Vector2 y = columns[1];

	x.normalize();
	// The projection is right only because x already has unit length. X = (2, 0) and Y = (1, 3)
	// give (1, 0) and (0, 1).
	y = (y - x * (x.dot(y)));
	y.normalize();

	columns[0] = x;
	columns[1] = y;
}

Transform2D Transform2D::orthonormalized() const {
	Transform2D on = *this;
	on.orthonormalize();
	return on;
}

real_t Transform2D::basis_determinant() const {
	return columns[0].x * columns[1].y - columns[0].y * columns[1].x;
}

void Transform2D::operator*=(const Transform2D &p_transform) {
	// The origin goes first, since xform still needs the old basis. The four products below wait
	// in locals for the same reason, which also lets p_transform be *this.
	columns[2] = xform(p_transform.columns[2]);

	real_t x0, x1, y0, y1;

	x0 = tdotx(p_transform.columns[0]);
	x1 = tdoty(p_transform.columns[0]);
	y0 = tdotx(p_transform.columns[1]);
	y1 = tdoty(p_transform.columns[1]);

	columns[0].x = x0;
	columns[0].y = x1;
	columns[1].x = y0;
	columns[1].y = y1;
}

Transform2D Transform2D::operator*(const Transform2D &p_transform) const {
	Transform2D t = *this;
	t *= p_transform;
	return t;
}

bool Transform2D::operator==(const Transform2D &p_transform) const {
	for (int i = 0; i < 3; i++) {
		if (columns[i] != p_transform.columns[i]) {
			return false;
		}
	}
	return true;
}

bool Transform2D::operator!=(const Transform2D &p_transform) const {
	return !(*this == p_transform);
}

Transform2D Transform2D::interpolate_with(const Transform2D &p_transform, real_t p_c) const {
	Vector2 p1 = get_origin();
	Vector2 p2 = p_transform.get_origin();

	real_t r1 = get_rotation();
	real_t r2 = p_transform.get_rotation();

	Size2 s1 = get_scale();
	Size2 s2 = p_transform.get_scale();

	// Slerp of the rotation, done on unit direction vectors.
	Vector2 v1(Math::cos(r1), Math::sin(r1));
	Vector2 v2(Math::cos(r2), Math::sin(r2));

	real_t dot = v1.dot(v2);
	// Rounding can push the dot of two unit vectors just past 1 or -1, where acos gives NaN.
	dot = CLAMP(dot, (real_t)-1.0, (real_t)1.0);

	Vector2 v;
	if (dot > 0.9995f) {
		// Nearly equal angles: a linear blend avoids dividing by a tiny sine.
		v = (v1 + (v2 - v1) * p_c).normalized();
	} else {
		real_t angle = p_c * Math::acos(dot);
		// v3 is at a right angle to v1 on the side of v2, so the turn takes the shorter way. From
		// 0 to 90 degrees with p_c 0.25, v points at 22.5 degrees.
		Vector2 v3 = (v2 - v1 * dot).normalized();
		v = v1 * Math::cos(angle) + v3 * Math::sin(angle);
	}

	Transform2D res(Math::atan2(v.y, v.x), p1.linear_interpolate(p2, p_c));
	res.scale_basis(s1.linear_interpolate(s2, p_c));
	return res;
}

Transform2D::operator String() const {
	return String::num(columns[0].x) + ", " + String::num(columns[0].y) + ", " +
			String::num(columns[1].x) + ", " + String::num(columns[1].y) + ", " +
			String::num(columns[2].x) + ", " + String::num(columns[2].y);
}
