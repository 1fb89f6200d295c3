#include "core/math/basis.h"

#include "core/error_macros.h"
#include "core/ustring.h"

// The 24 rotations that map each axis onto a signed axis, row by row. The
// index order is part of the interface (get/set_orthogonal_index); plain
// numbers keep the table constant-initialised, so it is ready before any
// other static data might look at it.
static const real_t _ortho_bases[24][9] = {
	{ 1, 0, 0, 0, 1, 0, 0, 0, 1 },
	{ 0, -1, 0, 1, 0, 0, 0, 0, 1 },
	{ -1, 0, 0, 0, -1, 0, 0, 0, 1 },
	{ 0, 1, 0, -1, 0, 0, 0, 0, 1 },
	{ 1, 0, 0, 0, 0, -1, 0, 1, 0 },
	{ 0, 0, 1, 1, 0, 0, 0, 1, 0 },
	{ -1, 0, 0, 0, 0, 1, 0, 1, 0 },
	{ 0, 0, -1, -1, 0, 0, 0, 1, 0 },
	{ 1, 0, 0, 0, -1, 0, 0, 0, -1 },
	{ 0, 1, 0, 1, 0, 0, 0, 0, -1 },
	{ -1, 0, 0, 0, 1, 0, 0, 0, -1 },
	{ 0, -1, 0, -1, 0, 0, 0, 0, -1 },
	{ 1, 0, 0, 0, 0, 1, 0, -1, 0 },
	{ 0, 0, -1, 1, 0, 0, 0, -1, 0 },
	{ -1, 0, 0, 0, 0, -1, 0, -1, 0 },
	{ 0, 0, 1, -1, 0, 0, 0, -1, 0 },
	{ 0, 0, 1, 0, 1, 0, -1, 0, 0 },
	{ 0, -1, 0, 0, 0, 1, -1, 0, 0 },
	{ 0, 0, -1, 0, -1, 0, -1, 0, 0 },
	{ 0, 1, 0, 0, 0, -1, -1, 0, 0 },
	{ 0, 0, 1, 0, -1, 0, 1, 0, 0 },
	{ 0, 1, 0, 0, 0, 1, 1, 0, 0 },
	{ 0, 0, -1, 0, 1, 0, 1, 0, 0 },
	{ 0, -1, 0, 0, 0, -1, 1, 0, 0 }
};

// Equal when the difference is tiny, or small relative to the magnitudes.
static bool _is_equal_approx_ratio(real_t p_a, real_t p_b, real_t p_epsilon) {
	real_t diff = Math::abs(p_a - p_b);
	if (diff == 0 || diff < (real_t)CMP_EPSILON) {
		return true;
	}
	real_t avg_size = (Math::abs(p_a) + Math::abs(p_b)) / 2;
	diff /= avg_size;
	return diff < p_epsilon;
}

bool Basis::operator==(const Basis &p_matrix) const {
	for (int i = 0; i < 3; i++) {
		for (int j = 0; j < 3; j++) {
			if (rows[i][j] != p_matrix.rows[i][j]) {
				return false;
			}
		}
	}
	return true;
}

bool Basis::operator!=(const Basis &p_matrix) const {
	return !(*this == p_matrix);
}

// Building.

void Basis::from_z(const Vector3 &p_z) {
	if (Math::abs(p_z.z) > (real_t)Math_SQRT12) {
		// Row 0 in the y-z plane, away from the near-z vector.
		real_t a = p_z[1] * p_z[1] + p_z[2] * p_z[2];
		real_t k = 1.0f / Math::sqrt(a);
		rows[0] = Vector3(0, -p_z[2] * k, p_z[1] * k);
		rows[1] = Vector3(a * k, -p_z[0] * rows[0][2], p_z[0] * rows[0][1]);
	} else {
		// Row 0 in the x-y plane.
		real_t a = p_z.x * p_z.x + p_z.y * p_z.y;
		real_t k = 1.0f / Math::sqrt(a);
		rows[0] = Vector3(-p_z.y * k, p_z.x * k, 0);
		rows[1] = Vector3(-p_z.z * rows[0].y, p_z.z * rows[0].x, a * k);
	}
	rows[2] = p_z;
}

void Basis::set_diagonal(const Vector3 &p_diag) {
	rows[0][0] = p_diag.x;
	rows[0][1] = 0;
	rows[0][2] = 0;

	rows[1][0] = 0;
	rows[1][1] = p_diag.y;
	rows[1][2] = 0;

	rows[2][0] = 0;
	rows[2][1] = 0;
	rows[2][2] = p_diag.z;
}

void Basis::set_axis_angle(const Vector3 &p_axis, real_t p_phi) {
	Vector3 axis_sq(p_axis.x * p_axis.x, p_axis.y * p_axis.y, p_axis.z * p_axis.z);
	real_t cosine = Math::cos(p_phi);
	real_t sine = Math::sin(p_phi);
	real_t t = 1 - cosine;

	rows[0][0] = axis_sq.x + cosine * (1.0f - axis_sq.x);
	rows[1][1] = axis_sq.y + cosine * (1.0f - axis_sq.y);
	rows[2][2] = axis_sq.z + cosine * (1.0f - axis_sq.z);

	real_t xyzt = p_axis.x * p_axis.y * t;
	real_t zyxs = p_axis.z * sine;
	rows[0][1] = xyzt - zyxs;
	rows[1][0] = xyzt + zyxs;

	xyzt = p_axis.x * p_axis.z * t;
	zyxs = p_axis.y * sine;
	rows[0][2] = xyzt + zyxs;
	rows[2][0] = xyzt - zyxs;

	xyzt = p_axis.y * p_axis.z * t;
	zyxs = p_axis.x * sine;
	rows[1][2] = xyzt - zyxs;
	rows[2][1] = xyzt + zyxs;
}

void Basis::set_quat(const Quat &p_quat) {
	real_t d = p_quat.length_squared();
	real_t s = 2.0f / d;
	real_t xs = p_quat.x * s, ys = p_quat.y * s, zs = p_quat.z * s;
	real_t wx = p_quat.w * xs, wy = p_quat.w * ys, wz = p_quat.w * zs;
	real_t xx = p_quat.x * xs, xy = p_quat.x * ys, xz = p_quat.x * zs;
	real_t yy = p_quat.y * ys, yz = p_quat.y * zs, zz = p_quat.z * zs;
	set(1.0f - (yy + zz), xy - wz, xz + wy,
			xy + wz, 1.0f - (xx + zz), yz - wx,
			xz - wy, yz + wx, 1.0f - (xx + yy));
}

void Basis::set_euler_xyz(const Vector3 &p_euler) {
	real_t c, s;

	c = Math::cos(p_euler.x);
	s = Math::sin(p_euler.x);
	Basis xmat(1.0f, 0.0f, 0.0f, 0.0f, c, -s, 0.0f, s, c);

	c = Math::cos(p_euler.y);
	s = Math::sin(p_euler.y);
	Basis ymat(c, 0.0f, s, 0.0f, 1.0f, 0.0f, -s, 0.0f, c);

	c = Math::cos(p_euler.z);
	s = Math::sin(p_euler.z);
	Basis zmat(c, -s, 0.0f, s, c, 0.0f, 0.0f, 0.0f, 1.0f);

	*this = xmat * ymat * zmat;
}

void Basis::set_euler_yxz(const Vector3 &p_euler) {
	real_t c, s;

	c = Math::cos(p_euler.x);
	s = Math::sin(p_euler.x);
	Basis xmat(1.0f, 0.0f, 0.0f, 0.0f, c, -s, 0.0f, s, c);

	c = Math::cos(p_euler.y);
	s = Math::sin(p_euler.y);
	Basis ymat(c, 0.0f, s, 0.0f, 1.0f, 0.0f, -s, 0.0f, c);

	c = Math::cos(p_euler.z);
	s = Math::sin(p_euler.z);
	Basis zmat(c, -s, 0.0f, s, c, 0.0f, 0.0f, 0.0f, 1.0f);

	*this = ymat * xmat * zmat;
}

void Basis::set_axis_angle_scale(const Vector3 &p_axis, real_t p_phi, const Vector3 &p_scale) {
	set_axis_angle(p_axis, p_phi);
	scale_local(p_scale);
}

void Basis::set_euler_scale(const Vector3 &p_euler, const Vector3 &p_scale) {
	set_euler(p_euler);
	scale_local(p_scale);
}

void Basis::set_quat_scale(const Quat &p_quat, const Vector3 &p_scale) {
	set_quat(p_quat);
	scale_local(p_scale);
}

void Basis::set_orthogonal_index(int p_index) {
	FAIL_INDEX(p_index, 24);
	const real_t *e = _ortho_bases[p_index];
	set(e[0], e[1], e[2], e[3], e[4], e[5], e[6], e[7], e[8]);
}

// Inversion and orthonormalisation.

void Basis::invert() {
	auto cofac = [this](int row1, int col1, int row2, int col2) {
		return rows[row1][col1] * rows[row2][col2] - rows[row1][col2] * rows[row2][col1];
	};

	real_t co[3] = {
		cofac(1, 1, 2, 2), cofac(1, 2, 2, 0), cofac(1, 0, 2, 1)
	};
	real_t det = rows[0][0] * co[0] +
			rows[0][1] * co[1] +
			rows[0][2] * co[2];
	real_t s = 1.0f / det;

	set(co[0] * s, cofac(0, 2, 2, 1) * s, cofac(0, 1, 1, 2) * s,
			co[1] * s, cofac(0, 0, 2, 2) * s, cofac(0, 2, 1, 0) * s,
			co[2] * s, cofac(0, 1, 2, 0) * s, cofac(0, 0, 1, 1) * s);
}

Basis Basis::inverse() const {
	Basis inv = *this;
	inv.invert();
	return inv;
}

void Basis::transpose() {
	SWAP(rows[0][1], rows[1][0]);
	SWAP(rows[0][2], rows[2][0]);
	SWAP(rows[1][2], rows[2][1]);
}

Basis Basis::transposed() const {
	Basis tr = *this;
	tr.transpose();
	return tr;
}

void Basis::orthonormalize() {
	Vector3 x = get_axis(0);
	Vector3 y = get_axis(1);
	Vector3 z = get_axis(2);

	x.normalize();
	y = (y - x * (x.dot(y)));
	y.normalize();
	z = (z - x * (x.dot(z)) - y * (y.dot(z)));
	z.normalize();

	set_axis(0, x);
	set_axis(1, y);
	set_axis(2, z);
}

Basis Basis::orthonormalized() const {
	Basis c = *this;
	c.orthonormalize();
	return c;
}

// Tests.

bool Basis::is_orthogonal() const {
	Basis identity;
	Basis m = (*this) * transposed();
	return is_equal_approx(m, identity);
}

bool Basis::is_diagonal() const {
	return Math::abs(rows[0][1]) < (real_t)CMP_EPSILON && Math::abs(rows[0][2]) < (real_t)CMP_EPSILON &&
			Math::abs(rows[1][0]) < (real_t)CMP_EPSILON && Math::abs(rows[1][2]) < (real_t)CMP_EPSILON &&
			Math::abs(rows[2][0]) < (real_t)CMP_EPSILON && Math::abs(rows[2][1]) < (real_t)CMP_EPSILON;
}

bool Basis::is_rotation() const {
	return Math::abs(determinant() - 1) < (real_t)UNIT_EPSILON && is_orthogonal();
}

bool Basis::is_symmetric() const {
	return _is_equal_approx_ratio(rows[0][1], rows[1][0], (real_t)UNIT_EPSILON) &&
			_is_equal_approx_ratio(rows[0][2], rows[2][0], (real_t)UNIT_EPSILON) &&
			_is_equal_approx_ratio(rows[1][2], rows[2][1], (real_t)UNIT_EPSILON);
}

bool Basis::is_equal_approx(const Basis &p_a, const Basis &p_b, real_t p_epsilon) const {
	for (int i = 0; i < 3; i++) {
		for (int j = 0; j < 3; j++) {
			if (!Math::is_equal_approx(p_a.rows[i][j], p_b.rows[i][j], p_epsilon)) {
				return false;
			}
		}
	}
	return true;
}

bool Basis::is_equal_approx_ratio(const Basis &p_a, const Basis &p_b, real_t p_epsilon) const {
	for (int i = 0; i < 3; i++) {
		for (int j = 0; j < 3; j++) {
			if (!_is_equal_approx_ratio(p_a.rows[i][j], p_b.rows[i][j], p_epsilon)) {
				return false;
			}
		}
	}
	return true;
}

// Scale.

void Basis::scale(const Vector3 &p_scale) {
	rows[0][0] *= p_scale.x;
	rows[0][1] *= p_scale.x;
	rows[0][2] *= p_scale.x;
	rows[1][0] *= p_scale.y;
	rows[1][1] *= p_scale.y;
	rows[1][2] *= p_scale.y;
	rows[2][0] *= p_scale.z;
	rows[2][1] *= p_scale.z;
	rows[2][2] *= p_scale.z;
}

Basis Basis::scaled(const Vector3 &p_scale) const {
	Basis m = *this;
	m.scale(p_scale);
	return m;
}

void Basis::scale_local(const Vector3 &p_scale) {
	for (int i = 0; i < 3; i++) {
		rows[i][0] *= p_scale.x;
		rows[i][1] *= p_scale.y;
		rows[i][2] *= p_scale.z;
	}
}

Basis Basis::scaled_local(const Vector3 &p_scale) const {
	Basis m = *this;
	m.scale_local(p_scale);
	return m;
}

Vector3 Basis::get_scale_abs() const {
	return Vector3(
			Vector3(rows[0][0], rows[1][0], rows[2][0]).length(),
			Vector3(rows[0][1], rows[1][1], rows[2][1]).length(),
			Vector3(rows[0][2], rows[1][2], rows[2][2]).length());
}

Vector3 Basis::get_scale_local() const {
	real_t det_sign = determinant() < 0 ? -1 : 1;
	return det_sign * Vector3(rows[0].length(), rows[1].length(), rows[2].length());
}

Vector3 Basis::get_scale() const {
	// A reflection can't be told apart from a rotation combined with a
	// negative scale, so the sign of the determinant goes to all three
	// components; get_rotation_* remove the same sign from the rotation.
	real_t det_sign = determinant() < 0 ? -1 : 1;
	return det_sign * get_scale_abs();
}

Vector3 Basis::rotref_posscale_decomposition(Basis &rotref) const {
	Vector3 scale = get_scale();
	rotref = *this;
	for (int i = 0; i < 3; i++) {
		rotref.rows[i] = rotref.rows[i] / scale;
	}
	return scale.abs();
}

// Rotation.

Basis Basis::rotated(const Vector3 &p_axis, real_t p_phi) const {
	return Basis(p_axis, p_phi) * (*this);
}

void Basis::rotate(const Vector3 &p_axis, real_t p_phi) {
	*this = rotated(p_axis, p_phi);
}

void Basis::rotate_local(const Vector3 &p_axis, real_t p_phi) {
	*this = rotated_local(p_axis, p_phi);
}

Basis Basis::rotated_local(const Vector3 &p_axis, real_t p_phi) const {
	return (*this) * Basis(p_axis, p_phi);
}

Basis Basis::rotated(const Vector3 &p_euler) const {
	return Basis(p_euler) * (*this);
}

void Basis::rotate(const Vector3 &p_euler) {
	*this = rotated(p_euler);
}

Basis Basis::rotated(const Quat &p_quat) const {
	return Basis(p_quat) * (*this);
}

void Basis::rotate(const Quat &p_quat) {
	*this = rotated(p_quat);
}

// The orthonormalised basis, made a proper rotation by negating it when its
// determinant is negative (the sign that get_scale carries).
static Basis _proper_rotation(const Basis &p_basis) {
	Basis m = p_basis.orthonormalized();
	real_t det = m.determinant();
	if (det < 0) {
		m.scale(Vector3(-1, -1, -1));
	}
	return m;
}

Vector3 Basis::get_rotation_euler() const {
	return _proper_rotation(*this).get_euler();
}

Quat Basis::get_rotation_quat() const {
	return _proper_rotation(*this).get_quat();
}

void Basis::get_rotation_axis_angle(Vector3 &p_axis, real_t &p_angle) const {
	_proper_rotation(*this).get_axis_angle(p_axis, p_angle);
}

void Basis::get_rotation_axis_angle_local(Vector3 &p_axis, real_t &p_angle) const {
	_proper_rotation(transposed()).get_axis_angle(p_axis, p_angle);
	p_angle = -p_angle;
}

Vector3 Basis::get_euler_xyz() const {
	// Inverse of set_euler_xyz. At the poles (sy = +-1) only x + z or x - z
	// is defined: z is given 0 and x all of the turn, read from row 1, which
	// is then (sin x, cos x, 0) or (-sin x, cos x, 0). Element [0][1] is 0
	// there and says nothing about x.
	Vector3 euler;
	real_t sy = rows[0][2];
	if (sy >= 1.0f) {
		euler.x = Math::atan2(rows[1][0], rows[1][1]);
		euler.y = (real_t)(Math_PI / 2.0);
		euler.z = 0;
	} else if (sy <= -1.0f) {
		euler.x = -Math::atan2(rows[1][0], rows[1][1]);
		euler.y = (real_t)(-Math_PI / 2.0);
		euler.z = 0;
	} else if (rows[1][0] == 0 && rows[0][1] == 0 && rows[1][2] == 0 && rows[2][1] == 0 && rows[1][1] == 1) {
		// A pure Y rotation.
		euler.x = 0;
		euler.y = Math::atan2(rows[0][2], rows[0][0]);
		euler.z = 0;
	} else {
		euler.x = Math::atan2(-rows[1][2], rows[2][2]);
		euler.y = Math::asin(sy);
		euler.z = Math::atan2(-rows[0][1], rows[0][0]);
	}
	return euler;
}

Vector3 Basis::get_euler_yxz() const {
	// Inverse of set_euler_yxz. At the poles (m12 = +-1) only y + z or y - z
	// is defined: z is given 0 and y all of the turn, read from row 0, which
	// is then (cos y, -sin y, 0) at x = -pi/2 and (cos y, sin y, 0) at x = pi/2.
	Vector3 euler;
	real_t m12 = rows[1][2];
	if (m12 >= 1.0f) {
		euler.x = (real_t)(-Math_PI / 2.0);
		euler.y = Math::atan2(-rows[0][1], rows[0][0]);
		euler.z = 0;
	} else if (m12 <= -1.0f) {
		euler.x = (real_t)(Math_PI / 2.0);
		euler.y = -Math::atan2(-rows[0][1], rows[0][0]);
		euler.z = 0;
	} else if (rows[1][0] == 0 && rows[0][1] == 0 && rows[0][2] == 0 && rows[2][0] == 0 && rows[0][0] == 1) {
		// A pure X rotation.
		euler.x = Math::atan2(-m12, rows[1][1]);
		euler.y = 0;
		euler.z = 0;
	} else {
		euler.x = Math::asin(-m12);
		euler.y = Math::atan2(rows[0][2], rows[2][2]);
		euler.z = Math::atan2(rows[1][0], rows[1][1]);
	}
	return euler;
}

Quat Basis::get_quat() const {
	// Works on the raw matrix: the caller removes any scale first.
	real_t trace = rows[0][0] + rows[1][1] + rows[2][2];
	real_t temp[4];

	if (trace > 0.0f) {
		real_t s = Math::sqrt(trace + 1.0f);
		temp[3] = (s * 0.5f);
		s = 0.5f / s;

		temp[0] = ((rows[2][1] - rows[1][2]) * s);
		temp[1] = ((rows[0][2] - rows[2][0]) * s);
		temp[2] = ((rows[1][0] - rows[0][1]) * s);
	} else {
		// Start from the largest diagonal element, for a well-conditioned root.
		int i = rows[0][0] < rows[1][1] ? (rows[1][1] < rows[2][2] ? 2 : 1) : (rows[0][0] < rows[2][2] ? 2 : 0);
		int j = (i + 1) % 3;
		int k = (i + 2) % 3;

		real_t s = Math::sqrt(rows[i][i] - rows[j][j] - rows[k][k] + 1.0f);
		temp[i] = s * 0.5f;
		s = 0.5f / s;

		temp[3] = (rows[k][j] - rows[j][k]) * s;
		temp[j] = (rows[j][i] + rows[i][j]) * s;
		temp[k] = (rows[k][i] + rows[i][k]) * s;
	}

	return Quat(temp[0], temp[1], temp[2], temp[3]);
}

void Basis::get_axis_angle(Vector3 &r_axis, real_t &r_angle) const {
	real_t angle, x, y, z;
	// How far from symmetric a matrix may be and still be a half turn or
	// none (rounding), and how far from the identity it may be and still
	// count as no turn: a half turn differs from it by much more.
	const real_t epsilon = 0.01f;
	const real_t epsilon2 = 0.1f;

	if ((Math::abs(rows[1][0] - rows[0][1]) < epsilon) && (Math::abs(rows[2][0] - rows[0][2]) < epsilon) && (Math::abs(rows[2][1] - rows[1][2]) < epsilon)) {
		// A symmetric matrix: the angle is 0 or 180 degrees.
		if ((Math::abs(rows[1][0] + rows[0][1]) < epsilon2) && (Math::abs(rows[2][0] + rows[0][2]) < epsilon2) && (Math::abs(rows[2][1] + rows[1][2]) < epsilon2) && (Math::abs(rows[0][0] + rows[1][1] + rows[2][2] - 3) < epsilon2)) {
			// The identity: any axis will do.
			r_axis = Vector3(0, 1, 0);
			r_angle = 0;
			return;
		}
		// 180 degrees: the axis comes from the diagonal, its signs from the
		// largest component's row.
		angle = (real_t)Math_PI;
		real_t xx = (rows[0][0] + 1) / 2;
		real_t yy = (rows[1][1] + 1) / 2;
		real_t zz = (rows[2][2] + 1) / 2;
		real_t xy = (rows[1][0] + rows[0][1]) / 4;
		real_t xz = (rows[2][0] + rows[0][2]) / 4;
		real_t yz = (rows[2][1] + rows[1][2]) / 4;
		if ((xx > yy) && (xx > zz)) {
			if (xx < epsilon) {
				x = 0;
				y = 0.7071f;
				z = 0.7071f;
			} else {
				x = Math::sqrt(xx);
				y = xy / x;
				z = xz / x;
			}
		} else if (yy > zz) {
			if (yy < epsilon) {
				x = 0.7071f;
				y = 0;
				z = 0.7071f;
			} else {
				y = Math::sqrt(yy);
				x = xy / y;
				z = yz / y;
			}
		} else {
			if (zz < epsilon) {
				x = 0.7071f;
				y = 0.7071f;
				z = 0;
			} else {
				z = Math::sqrt(zz);
				x = xz / z;
				y = yz / z;
			}
		}
		r_axis = Vector3(x, y, z);
		r_angle = angle;
		return;
	}

	real_t s = Math::sqrt((rows[1][2] - rows[2][1]) * (rows[1][2] - rows[2][1]) + (rows[2][0] - rows[0][2]) * (rows[2][0] - rows[0][2]) + (rows[0][1] - rows[1][0]) * (rows[0][1] - rows[1][0]));

	angle = Math::acos((rows[0][0] + rows[1][1] + rows[2][2] - 1) / 2);
	r_axis = Vector3((rows[2][1] - rows[1][2]) / s, (rows[0][2] - rows[2][0]) / s, (rows[1][0] - rows[0][1]) / s);
	r_angle = angle;
}

int Basis::get_orthogonal_index() const {
	// Snap every element to -1, 0 or 1, then look the result up.
	Basis orth = *this;
	for (int i = 0; i < 3; i++) {
		for (int j = 0; j < 3; j++) {
			real_t v = orth[i][j];
			if (v > 0.5f) {
				v = 1.0f;
			} else if (v < -0.5f) {
				v = -1.0f;
			} else {
				v = 0;
			}
			orth[i][j] = v;
		}
	}

	for (int i = 0; i < 24; i++) {
		const real_t *e = _ortho_bases[i];
		if (orth == Basis(e[0], e[1], e[2], e[3], e[4], e[5], e[6], e[7], e[8])) {
			return i;
		}
	}
	return 0;
}

Basis Basis::diagonalize() {
	// Cap on Jacobi sweeps: a symmetric 3x3 converges in a handful, so
	// this only bounds the work for a non-symmetric input.
	const int ite_max = 1024;

	real_t off_matrix_norm_2 = rows[0][1] * rows[0][1] + rows[0][2] * rows[0][2] + rows[1][2] * rows[1][2];

	int ite = 0;
	Basis acc_rot;
	while (off_matrix_norm_2 > (real_t)CMP_EPSILON2 && ite++ < ite_max) {
		real_t el01_2 = rows[0][1] * rows[0][1];
		real_t el02_2 = rows[0][2] * rows[0][2];
		real_t el12_2 = rows[1][2] * rows[1][2];
		// The largest off-diagonal element is the pivot.
		int i, j;
		if (el01_2 > el02_2) {
			if (el12_2 > el01_2) {
				i = 1;
				j = 2;
			} else {
				i = 0;
				j = 1;
			}
		} else {
			if (el12_2 > el02_2) {
				i = 1;
				j = 2;
			} else {
				i = 0;
				j = 2;
			}
		}

		// The rotation angle that zeroes the pivot.
		real_t angle;
		if (Math::abs(rows[j][j] - rows[i][i]) < (real_t)CMP_EPSILON) {
			angle = (real_t)(Math_PI / 4);
		} else {
			angle = 0.5f * Math::atan(2 * rows[i][j] / (rows[j][j] - rows[i][i]));
		}

		real_t cosine = Math::cos(angle);
		real_t sine = Math::sin(angle);
		Basis rot;
		rot.rows[i][i] = cosine;
		rot.rows[j][j] = cosine;
		rot.rows[j][i] = sine;
		rot.rows[i][j] = -sine;

		off_matrix_norm_2 -= rows[i][j] * rows[i][j];

		*this = rot * *this * rot.transposed();
		acc_rot = rot * acc_rot;
	}

	return acc_rot;
}

Basis Basis::slerp(const Basis &p_target, real_t p_t) const {
	// Rotations from the raw matrices, so exact only without scale; the
	// row lengths carry the scale.
	Quat from(*this);
	Quat to(p_target);

	Basis b(from.slerp(to, p_t));
	b.rows[0] *= Math::lerp(rows[0].length(), p_target.rows[0].length(), p_t);
	b.rows[1] *= Math::lerp(rows[1].length(), p_target.rows[1].length(), p_t);
	b.rows[2] *= Math::lerp(rows[2].length(), p_target.rows[2].length(), p_t);

	return b;
}

Basis::operator String() const {
	String mtx;
	for (int i = 0; i < 3; i++) {
		for (int j = 0; j < 3; j++) {
			if (i != 0 || j != 0) {
				mtx += ", ";
			}
			mtx += rtos(rows[i][j]);
		}
	}
	return mtx;
}
