#pragma once

#include "core/math/quat.h"
#include "core/math/vector3.h"

class String;

// A 3x3 matrix stored as three rows. It maps v to (rows[0] . v, rows[1] . v,
// rows[2] . v), so column j is the image of axis j: `get_axis(j)` is what
// the X, Y and Z axes of a basis mean everywhere. The product a * b applies
// b first. Euler angles default to the YXZ order, Y(y) * X(x) * Z(z).
//
// Inputs that must be rotations, orthonormal or non-singular are not tested
// (math values report nothing but index errors): the caller picks the
// operation that matches the matrix it holds.
struct Basis {
	Vector3 rows[3] = {
		Vector3(1, 0, 0),
		Vector3(0, 1, 0),
		Vector3(0, 0, 1)
	};

	// `p_row` must be 0 to 2, as for get_row, set_row, get_axis and set_axis.
	_FORCE_INLINE_ const Vector3 &operator[](int p_row) const { return rows[p_row]; }
	_FORCE_INLINE_ Vector3 &operator[](int p_row) { return rows[p_row]; }

	_FORCE_INLINE_ Vector3 get_row(int p_row) const { return rows[p_row]; }
	_FORCE_INLINE_ void set_row(int p_row, const Vector3 &p_value) { rows[p_row] = p_value; }

	// Column `p_axis`: the transformed X, Y or Z axis.
	_FORCE_INLINE_ Vector3 get_axis(int p_axis) const { return Vector3(rows[0][p_axis], rows[1][p_axis], rows[2][p_axis]); }
	_FORCE_INLINE_ void set_axis(int p_axis, const Vector3 &p_value) {
		rows[0][p_axis] = p_value.x;
		rows[1][p_axis] = p_value.y;
		rows[2][p_axis] = p_value.z;
	}

	_FORCE_INLINE_ Vector3 get_main_diagonal() const { return Vector3(rows[0][0], rows[1][1], rows[2][2]); }

	_FORCE_INLINE_ void set_zero() {
		rows[0].zero();
		rows[1].zero();
		rows[2].zero();
	}

	// Row by row: the first three values are row 0.
	_FORCE_INLINE_ void set(real_t xx, real_t xy, real_t xz, real_t yx, real_t yy, real_t yz, real_t zx, real_t zy, real_t zz) {
		rows[0][0] = xx;
		rows[0][1] = xy;
		rows[0][2] = xz;
		rows[1][0] = yx;
		rows[1][1] = yy;
		rows[1][2] = yz;
		rows[2][0] = zx;
		rows[2][1] = zy;
		rows[2][2] = zz;
	}
	// The three columns.
	_FORCE_INLINE_ void set(const Vector3 &p_x, const Vector3 &p_y, const Vector3 &p_z) {
		set_axis(0, p_x);
		set_axis(1, p_y);
		set_axis(2, p_z);
	}

	// Column 0, 1 or 2 dotted with `v`.
	_FORCE_INLINE_ real_t tdotx(const Vector3 &v) const { return rows[0][0] * v[0] + rows[1][0] * v[1] + rows[2][0] * v[2]; }
	_FORCE_INLINE_ real_t tdoty(const Vector3 &v) const { return rows[0][1] * v[0] + rows[1][1] * v[1] + rows[2][1] * v[2]; }
	_FORCE_INLINE_ real_t tdotz(const Vector3 &v) const { return rows[0][2] * v[0] + rows[1][2] * v[1] + rows[2][2] * v[2]; }

	_FORCE_INLINE_ Vector3 xform(const Vector3 &p_vector) const {
		return Vector3(rows[0].dot(p_vector), rows[1].dot(p_vector), rows[2].dot(p_vector));
	}
	// The transpose applied: the inverse of a pure rotation.
	_FORCE_INLINE_ Vector3 xform_inv(const Vector3 &p_vector) const {
		return Vector3(
				(rows[0][0] * p_vector.x) + (rows[1][0] * p_vector.y) + (rows[2][0] * p_vector.z),
				(rows[0][1] * p_vector.x) + (rows[1][1] * p_vector.y) + (rows[2][1] * p_vector.z),
				(rows[0][2] * p_vector.x) + (rows[1][2] * p_vector.y) + (rows[2][2] * p_vector.z));
	}

	_FORCE_INLINE_ real_t determinant() const {
		return rows[0][0] * (rows[1][1] * rows[2][2] - rows[1][2] * rows[2][1]) -
				rows[0][1] * (rows[1][0] * rows[2][2] - rows[1][2] * rows[2][0]) +
				rows[0][2] * (rows[1][0] * rows[2][1] - rows[1][1] * rows[2][0]);
	}

	_FORCE_INLINE_ void operator*=(const Basis &p_matrix) {
		set(
				p_matrix.tdotx(rows[0]), p_matrix.tdoty(rows[0]), p_matrix.tdotz(rows[0]),
				p_matrix.tdotx(rows[1]), p_matrix.tdoty(rows[1]), p_matrix.tdotz(rows[1]),
				p_matrix.tdotx(rows[2]), p_matrix.tdoty(rows[2]), p_matrix.tdotz(rows[2]));
	}
	_FORCE_INLINE_ Basis operator*(const Basis &p_matrix) const {
		return Basis(
				p_matrix.tdotx(rows[0]), p_matrix.tdoty(rows[0]), p_matrix.tdotz(rows[0]),
				p_matrix.tdotx(rows[1]), p_matrix.tdoty(rows[1]), p_matrix.tdotz(rows[1]),
				p_matrix.tdotx(rows[2]), p_matrix.tdoty(rows[2]), p_matrix.tdotz(rows[2]));
	}
	_FORCE_INLINE_ void operator+=(const Basis &p_matrix) {
		rows[0] += p_matrix.rows[0];
		rows[1] += p_matrix.rows[1];
		rows[2] += p_matrix.rows[2];
	}
	_FORCE_INLINE_ Basis operator+(const Basis &p_matrix) const {
		Basis ret(*this);
		ret += p_matrix;
		return ret;
	}
	_FORCE_INLINE_ void operator-=(const Basis &p_matrix) {
		rows[0] -= p_matrix.rows[0];
		rows[1] -= p_matrix.rows[1];
		rows[2] -= p_matrix.rows[2];
	}
	_FORCE_INLINE_ Basis operator-(const Basis &p_matrix) const {
		Basis ret(*this);
		ret -= p_matrix;
		return ret;
	}
	_FORCE_INLINE_ void operator*=(real_t p_val) {
		rows[0] *= p_val;
		rows[1] *= p_val;
		rows[2] *= p_val;
	}
	_FORCE_INLINE_ Basis operator*(real_t p_val) const {
		Basis ret(*this);
		ret *= p_val;
		return ret;
	}

	bool operator==(const Basis &p_matrix) const;
	bool operator!=(const Basis &p_matrix) const;

	// Building.
	// Rows 0 and 1 completed around the unit vector `p_z`, which becomes row 2.
	void from_z(const Vector3 &p_z);
	void set_diagonal(const Vector3 &p_diag);
	// The rotation by `p_phi` about the unit `p_axis` (not tested or normalised).
	void set_axis_angle(const Vector3 &p_axis, real_t p_phi);
	// A non-unit quaternion is normalised on the way; the zero one is not guarded.
	void set_quat(const Quat &p_quat);
	void set_euler_xyz(const Vector3 &p_euler);
	void set_euler_yxz(const Vector3 &p_euler);
	// The rotation times diag(scale): column j scaled by scale[j].
	void set_axis_angle_scale(const Vector3 &p_axis, real_t p_phi, const Vector3 &p_scale);
	void set_euler_scale(const Vector3 &p_euler, const Vector3 &p_scale);
	void set_quat_scale(const Quat &p_quat, const Vector3 &p_scale);
	// Entry `p_index` of the table of the 24 axis-aligned rotations.
	void set_orthogonal_index(int p_index);

	// Inversion and orthonormalisation. A singular basis inverts to
	// non-finite elements.
	void invert();
	Basis inverse() const;
	void transpose();
	Basis transposed() const;
	// Gram-Schmidt on the columns X, Y, Z; a zero column stays zero.
	void orthonormalize();
	Basis orthonormalized() const;

	// Tests.
	bool is_orthogonal() const;
	bool is_diagonal() const;
	bool is_rotation() const;
	bool is_symmetric() const;
	// Both compare `p_a` with `p_b`; the receiver plays no part.
	bool is_equal_approx(const Basis &p_a, const Basis &p_b, real_t p_epsilon = (real_t)CMP_EPSILON) const;
	bool is_equal_approx_ratio(const Basis &p_a, const Basis &p_b, real_t p_epsilon = (real_t)UNIT_EPSILON) const;

	// Scale. `scale` works in the parent's frame (rows), `scale_local` in the
	// basis's own (columns).
	void scale(const Vector3 &p_scale);
	Basis scaled(const Vector3 &p_scale) const;
	void scale_local(const Vector3 &p_scale);
	Basis scaled_local(const Vector3 &p_scale) const;
	// Column lengths, all negated when the determinant is negative.
	Vector3 get_scale() const;
	Vector3 get_scale_abs() const;
	// Row lengths, all negated when the determinant is negative.
	Vector3 get_scale_local() const;
	// Splits a rotation or reflection times a scale: `rotref` receives the
	// first, the unsigned scale is returned.
	Vector3 rotref_posscale_decomposition(Basis &rotref) const;

	// Rotation. `rotate` turns in the parent's frame, `rotate_local` in the
	// basis's own.
	void rotate(const Vector3 &p_axis, real_t p_phi);
	Basis rotated(const Vector3 &p_axis, real_t p_phi) const;
	void rotate_local(const Vector3 &p_axis, real_t p_phi);
	Basis rotated_local(const Vector3 &p_axis, real_t p_phi) const;
	void rotate(const Vector3 &p_euler);
	Basis rotated(const Vector3 &p_euler) const;
	void rotate(const Quat &p_quat);
	Basis rotated(const Quat &p_quat) const;

	// The rotation part of a scaled basis; they complement `get_scale`.
	Vector3 get_rotation_euler() const;
	Quat get_rotation_quat() const;
	void get_rotation_axis_angle(Vector3 &p_axis, real_t &p_angle) const;
	void get_rotation_axis_angle_local(Vector3 &p_axis, real_t &p_angle) const;
	_FORCE_INLINE_ Vector3 get_rotation() const { return get_rotation_euler(); }

	// These read the raw matrix and expect a rotation.
	Vector3 get_euler_xyz() const;
	Vector3 get_euler_yxz() const;
	_FORCE_INLINE_ Vector3 get_euler() const { return get_euler_yxz(); }
	_FORCE_INLINE_ void set_euler(const Vector3 &p_euler) { set_euler_yxz(p_euler); }
	Quat get_quat() const;
	void get_axis_angle(Vector3 &r_axis, real_t &r_angle) const;
	// The table index of the nearest axis-aligned rotation; 0 when none is near.
	int get_orthogonal_index() const;

	// Jacobi rotations for a symmetric matrix: leaves it diagonal and
	// returns R such that the result is R * B * R^T, B the basis before.
	Basis diagonalize();
	// Rotation by quaternion slerp, scale by lerp of the row lengths.
	Basis slerp(const Basis &p_target, real_t p_t) const;

	operator Quat() const { return get_quat(); }
	operator String() const;

	_FORCE_INLINE_ Basis() {}
	_FORCE_INLINE_ Basis(real_t xx, real_t xy, real_t xz, real_t yx, real_t yy, real_t yz, real_t zx, real_t zy, real_t zz) {
		set(xx, xy, xz, yx, yy, yz, zx, zy, zz);
	}
	// The three rows.
	_FORCE_INLINE_ Basis(const Vector3 &p_row0, const Vector3 &p_row1, const Vector3 &p_row2) {
		rows[0] = p_row0;
		rows[1] = p_row1;
		rows[2] = p_row2;
	}
	Basis(const Quat &p_quat) { set_quat(p_quat); }
	Basis(const Vector3 &p_euler) { set_euler(p_euler); }
	Basis(const Vector3 &p_axis, real_t p_phi) { set_axis_angle(p_axis, p_phi); }
};
