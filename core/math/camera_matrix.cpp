#include "core/math/camera_matrix.h"

#include "core/error_macros.h"
#include "core/math/aabb.h"
#include "core/math/math_funcs.h"
#include "core/math/plane.h"
#include "core/math/rect2.h"
#include "core/math/transform.h"
#include "core/ustring.h"
#include "core/vector.h"

#include <float.h>

// invert() refuses a matrix when a pivot is no larger than this many times the
// rounding error that may have gone into it. Where an exactly singular matrix
// has a zero pivot, elimination in floats leaves a remainder of rounding
// noise, which always lies within its error bound; the pivot of a regular
// matrix, however badly scaled (a wide orthogonal view, a far translation, a
// very near clip plane), lies far outside it. A fixed limit on the
// determinant would refuse the badly scaled ones and still let some singular
// ones through.
static const double INVERT_PIVOT_ERROR_MARGIN = 2.0;
static const char *const SINGULAR_MESSAGE = "The matrix is singular or not finite and can't be inverted; it is left unchanged.";

// The vertical angle, in degrees, that gives the horizontal angle p_fovx at
// the given aspect (width over height).
static real_t _get_fovy(real_t p_fovx, real_t p_aspect) {
	return Math::rad2deg(Math::atan(Math::tan(Math::deg2rad(p_fovx) / 2.0) / p_aspect) * 2.0);
}

void CameraMatrix::set_identity() {
	for (int i = 0; i < 4; i++) {
		for (int j = 0; j < 4; j++) {
			matrix[i][j] = (i == j) ? 1 : 0;
		}
	}
}

void CameraMatrix::set_zero() {
	for (int i = 0; i < 4; i++) {
		for (int j = 0; j < 4; j++) {
			matrix[i][j] = 0;
		}
	}
}

Plane CameraMatrix::xform4(const Plane &p_vec4) const {
	Plane ret;
	ret.normal.x = matrix[0][0] * p_vec4.normal.x + matrix[1][0] * p_vec4.normal.y + matrix[2][0] * p_vec4.normal.z + matrix[3][0] * p_vec4.d;
	ret.normal.y = matrix[0][1] * p_vec4.normal.x + matrix[1][1] * p_vec4.normal.y + matrix[2][1] * p_vec4.normal.z + matrix[3][1] * p_vec4.d;
	ret.normal.z = matrix[0][2] * p_vec4.normal.x + matrix[1][2] * p_vec4.normal.y + matrix[2][2] * p_vec4.normal.z + matrix[3][2] * p_vec4.d;
	ret.d = matrix[0][3] * p_vec4.normal.x + matrix[1][3] * p_vec4.normal.y + matrix[2][3] * p_vec4.normal.z + matrix[3][3] * p_vec4.d;
	return ret;
}

void CameraMatrix::set_perspective(real_t p_fovy_degrees, real_t p_aspect, real_t p_z_near, real_t p_z_far, bool p_flip_fov) {
	if (p_flip_fov) {
		p_fovy_degrees = _get_fovy(p_fovy_degrees, p_aspect);
	}

	real_t sine, cotangent, deltaZ;
	real_t radians = p_fovy_degrees * Math_PI / 360.0;

	deltaZ = p_z_far - p_z_near;
	sine = Math::sin(radians);

	// A flat depth range, a zero angle or a zero aspect has no projection.
	if ((deltaZ == 0) || (sine == 0) || (p_aspect == 0)) {
		return;
	}
	cotangent = Math::cos(radians) / sine;

	set_identity();

	matrix[0][0] = cotangent / p_aspect;
	matrix[1][1] = cotangent;
	matrix[2][2] = -(p_z_far + p_z_near) / deltaZ;
	matrix[2][3] = -1;
	matrix[3][2] = -2 * p_z_near * p_z_far / deltaZ;
	matrix[3][3] = 0;
}

void CameraMatrix::set_perspective(real_t p_fovy_degrees, real_t p_aspect, real_t p_z_near, real_t p_z_far, bool p_flip_fov, int p_eye, real_t p_intraocular_dist, real_t p_convergence_dist) {
	if (p_flip_fov) {
		p_fovy_degrees = _get_fovy(p_fovy_degrees, p_aspect);
	}

	real_t left, right, modeltranslation, ymax, xmax, frustumshift;

	ymax = p_z_near * Math::tan(p_fovy_degrees * Math_PI / 360.0);
	xmax = ymax * p_aspect;
	frustumshift = (p_intraocular_dist / 2.0) * p_z_near / p_convergence_dist;

	switch (p_eye) {
		case 1: { // left eye
			left = -xmax + frustumshift;
			right = xmax + frustumshift;
			modeltranslation = p_intraocular_dist / 2.0;
		} break;
		case 2: { // right eye
			left = -xmax - frustumshift;
			right = xmax - frustumshift;
			modeltranslation = -p_intraocular_dist / 2.0;
		} break;
		default: { // mono
			left = -xmax;
			right = xmax;
			modeltranslation = 0.0;
		} break;
	}

	set_frustum(left, right, -ymax, ymax, p_z_near, p_z_far);

	// Move the eye sideways by the half distance between the eyes.
	CameraMatrix cm;
	cm.set_identity();
	cm.matrix[3][0] = modeltranslation;
	*this = *this * cm;
}

void CameraMatrix::set_for_hmd(int p_eye, real_t p_aspect, real_t p_intraocular_dist, real_t p_display_width, real_t p_display_to_lens, real_t p_oversample, real_t p_z_near, real_t p_z_far) {
	// Each eye sees its half of the display through a lens centred in front
	// of it: half the distance between the eyes lies on the nose side of the
	// lens, the rest of the half display on the outer side.
	real_t f1 = (p_intraocular_dist * 0.5) / p_display_to_lens;
	real_t f2 = ((p_display_width - p_intraocular_dist) * 0.5) / p_display_to_lens;
	real_t f3 = (p_display_width / 4.0) / p_display_to_lens;

	// Oversampling renders beyond the lens so that the lens distortion does
	// not pull the edges of the image in.
	real_t add = ((f1 + f2) * (p_oversample - 1.0)) / 2.0;
	f1 += add;
	f2 += add;
	f3 *= p_oversample;
	f3 *= p_aspect;

	switch (p_eye) {
		case 1: { // left eye
			set_frustum(-f2 * p_z_near, f1 * p_z_near, -f3 * p_z_near, f3 * p_z_near, p_z_near, p_z_far);
		} break;
		case 2: { // right eye
			set_frustum(-f1 * p_z_near, f2 * p_z_near, -f3 * p_z_near, f3 * p_z_near, p_z_near, p_z_far);
		} break;
		default: {
		} break;
	}
}

void CameraMatrix::set_orthogonal(real_t p_left, real_t p_right, real_t p_bottom, real_t p_top, real_t p_znear, real_t p_zfar) {
	set_identity();

	matrix[0][0] = 2.0 / (p_right - p_left);
	matrix[3][0] = -((p_right + p_left) / (p_right - p_left));
	matrix[1][1] = 2.0 / (p_top - p_bottom);
	matrix[3][1] = -((p_top + p_bottom) / (p_top - p_bottom));
	matrix[2][2] = -2.0 / (p_zfar - p_znear);
	matrix[3][2] = -((p_zfar + p_znear) / (p_zfar - p_znear));
	matrix[3][3] = 1.0;
}

void CameraMatrix::set_orthogonal(real_t p_size, real_t p_aspect, real_t p_znear, real_t p_zfar, bool p_flip_fov) {
	if (!p_flip_fov) {
		p_size *= p_aspect;
	}
	set_orthogonal(-p_size / 2, +p_size / 2, -p_size / p_aspect / 2, +p_size / p_aspect / 2, p_znear, p_zfar);
}

void CameraMatrix::set_frustum(real_t p_left, real_t p_right, real_t p_bottom, real_t p_top, real_t p_near, real_t p_far) {
	real_t *te = &matrix[0][0];
	real_t x = 2 * p_near / (p_right - p_left);
	real_t y = 2 * p_near / (p_top - p_bottom);

	real_t a = (p_right + p_left) / (p_right - p_left);
	real_t b = (p_top + p_bottom) / (p_top - p_bottom);
	real_t c = -(p_far + p_near) / (p_far - p_near);
	real_t d = -2 * p_far * p_near / (p_far - p_near);

	te[0] = x;
	te[1] = 0;
	te[2] = 0;
	te[3] = 0;
	te[4] = 0;
	te[5] = y;
	te[6] = 0;
	te[7] = 0;
	te[8] = a;
	te[9] = b;
	te[10] = c;
	te[11] = -1;
	te[12] = 0;
	te[13] = 0;
	te[14] = d;
	te[15] = 0;
}

real_t CameraMatrix::get_z_far() const {
	const real_t *matrix = (const real_t *)this->matrix;
	Plane new_plane = Plane(matrix[3] - matrix[2],
			matrix[7] - matrix[6],
			matrix[11] - matrix[10],
			matrix[15] - matrix[14]);

	new_plane.normal = -new_plane.normal;
	new_plane.normalize();
	return new_plane.d;
}

real_t CameraMatrix::get_z_near() const {
	const real_t *matrix = (const real_t *)this->matrix;
	Plane new_plane = Plane(matrix[3] + matrix[2],
			matrix[7] + matrix[6],
			matrix[11] + matrix[10],
			-matrix[15] - matrix[14]);

	new_plane.normalize();
	return new_plane.d;
}

void CameraMatrix::get_viewport_size(real_t &r_width, real_t &r_height) const {
	const real_t *matrix = (const real_t *)this->matrix;
	Plane near_plane = Plane(matrix[3] + matrix[2],
			matrix[7] + matrix[6],
			matrix[11] + matrix[10],
			-matrix[15] - matrix[14]);
	near_plane.normalize();

	Plane right_plane = Plane(matrix[3] - matrix[0],
			matrix[7] - matrix[4],
			matrix[11] - matrix[8],
			-matrix[15] + matrix[12]);
	right_plane.normalize();

	Plane top_plane = Plane(matrix[3] - matrix[1],
			matrix[7] - matrix[5],
			matrix[11] - matrix[9],
			-matrix[15] + matrix[13]);
	top_plane.normalize();

	// Stays zero when the planes have no single common point.
	Vector3 res;
	near_plane.intersect_3(right_plane, top_plane, &res);

	r_width = res.x;
	r_height = res.y;
}

bool CameraMatrix::get_endpoints(const Transform &p_transform, Vector3 *p_8points) const {
	Vector<Plane> planes = get_projection_planes(Transform());
	const Planes intersections[8][3] = {
		{ PLANE_FAR, PLANE_LEFT, PLANE_TOP },
		{ PLANE_FAR, PLANE_LEFT, PLANE_BOTTOM },
		{ PLANE_FAR, PLANE_RIGHT, PLANE_TOP },
		{ PLANE_FAR, PLANE_RIGHT, PLANE_BOTTOM },
		{ PLANE_NEAR, PLANE_LEFT, PLANE_TOP },
		{ PLANE_NEAR, PLANE_LEFT, PLANE_BOTTOM },
		{ PLANE_NEAR, PLANE_RIGHT, PLANE_TOP },
		{ PLANE_NEAR, PLANE_RIGHT, PLANE_BOTTOM },
	};

	for (int i = 0; i < 8; ++i) {
		Vector3 point;
		bool res = planes[intersections[i][0]].intersect_3(planes[intersections[i][1]], planes[intersections[i][2]], &point);
		FAIL_IF_V(!res, false);
		p_8points[i] = p_transform.xform(point);
	}
	return true;
}

Vector<Plane> CameraMatrix::get_projection_planes(const Transform &p_transform) const {
	// Each plane is a sum or difference of the bottom row and another row: a
	// point is inside where w bounds x, y or z from the plane's side.
	Vector<Plane> planes;
	const real_t *matrix = (const real_t *)this->matrix;

	const real_t rows[6][4] = {
		// near
		{ matrix[3] + matrix[2], matrix[7] + matrix[6], matrix[11] + matrix[10], matrix[15] + matrix[14] },
		// far
		{ matrix[3] - matrix[2], matrix[7] - matrix[6], matrix[11] - matrix[10], matrix[15] - matrix[14] },
		// left
		{ matrix[3] + matrix[0], matrix[7] + matrix[4], matrix[11] + matrix[8], matrix[15] + matrix[12] },
		// top
		{ matrix[3] - matrix[1], matrix[7] - matrix[5], matrix[11] - matrix[9], matrix[15] - matrix[13] },
		// right
		{ matrix[3] - matrix[0], matrix[7] - matrix[4], matrix[11] - matrix[8], matrix[15] - matrix[12] },
		// bottom
		{ matrix[3] + matrix[1], matrix[7] + matrix[5], matrix[11] + matrix[9], matrix[15] + matrix[13] },
	};

	for (int i = 0; i < 6; i++) {
		Plane new_plane(rows[i][0], rows[i][1], rows[i][2], rows[i][3]);
		// Negated so that every plane faces out of the frustum.
		new_plane.normal = -new_plane.normal;
		new_plane.normalize();
		planes.push_back(p_transform.xform(new_plane));
	}
	return planes;
}

CameraMatrix CameraMatrix::inverse() const {
	CameraMatrix cm = *this;
	cm.invert();
	return cm;
}

void CameraMatrix::invert() {
	// Gauss-Jordan elimination with full pivoting, on a copy so that a
	// singular matrix can be left as it was. Beside each value runs a first
	// order bound of its accumulated rounding error, in units of the float
	// epsilon: the input is exact, and every operation adds the error carried
	// by its operands and half an epsilon (counted as one) of its result.
	real_t m[4][4];
	double err[4][4];
	for (int i = 0; i < 4; i++) {
		for (int j = 0; j < 4; j++) {
			m[i][j] = matrix[i][j];
			err[i][j] = 0;
			if (Math::is_nan(m[i][j]) || Math::is_inf(m[i][j])) {
				REPORT_ERROR(SINGULAR_MESSAGE);
				return;
			}
		}
	}

	int i, j, k;
	int pvt_i[4], pvt_j[4];
	real_t pvt_val;
	real_t hold;
	double hold_err;

	for (k = 0; k < 4; k++) {
		// The largest remaining value becomes the pivot; the first maximum wins.
		pvt_val = m[k][k];
		pvt_i[k] = k;
		pvt_j[k] = k;
		for (i = k; i < 4; i++) {
			for (j = k; j < 4; j++) {
				if (Math::abs((double)m[i][j]) > Math::abs((double)pvt_val)) {
					pvt_i[k] = i;
					pvt_j[k] = j;
					pvt_val = m[i][j];
				}
			}
		}

		// A pivot that rounding alone could have made is zero for all we know.
		// Overflow on the way (infinity, not-a-number) is refused too.
		const double pivot = Math::abs((double)pvt_val);
		const double pivot_err = err[pvt_i[k]][pvt_j[k]];
		if (!(pivot > pivot_err * FLT_EPSILON * INVERT_PIVOT_ERROR_MARGIN) || Math::is_inf(pivot)) {
			REPORT_ERROR(SINGULAR_MESSAGE);
			return;
		}

		// Exchange the rows.
		i = pvt_i[k];
		if (i != k) {
			for (j = 0; j < 4; j++) {
				hold = -m[k][j];
				m[k][j] = m[i][j];
				m[i][j] = hold;
				hold_err = err[k][j];
				err[k][j] = err[i][j];
				err[i][j] = hold_err;
			}
		}

		// Exchange the columns.
		j = pvt_j[k];
		if (j != k) {
			for (i = 0; i < 4; i++) {
				hold = -m[i][k];
				m[i][k] = m[i][j];
				m[i][j] = hold;
				hold_err = err[i][k];
				err[i][k] = err[i][j];
				err[i][j] = hold_err;
			}
		}

		// Divide the column by the negated pivot; the pivot itself is not
		// touched yet.
		for (i = 0; i < 4; i++) {
			if (i != k) {
				double before = Math::abs((double)m[i][k]);
				m[i][k] /= (-pvt_val);
				err[i][k] = err[i][k] / pivot + before * pivot_err / (pivot * pivot) + Math::abs((double)m[i][k]);
			}
		}

		// Reduce the matrix.
		for (i = 0; i < 4; i++) {
			if (i == k) {
				continue;
			}
			hold = m[i][k];
			for (j = 0; j < 4; j++) {
				if (j != k) {
					double term = Math::abs((double)hold * m[k][j]);
					err[i][j] += Math::abs((double)hold) * err[k][j] + err[i][k] * Math::abs((double)m[k][j]) + term;
					m[i][j] += hold * m[k][j];
					err[i][j] += Math::abs((double)m[i][j]);
				}
			}
		}

		// Divide the row by the pivot.
		for (j = 0; j < 4; j++) {
			if (j != k) {
				double before = Math::abs((double)m[k][j]);
				m[k][j] /= pvt_val;
				err[k][j] = err[k][j] / pivot + before * pivot_err / (pivot * pivot) + Math::abs((double)m[k][j]);
			}
		}

		// Replace the pivot by its reciprocal.
		m[k][k] = 1.0 / pvt_val;
		err[k][k] = pivot_err / (pivot * pivot) + Math::abs((double)m[k][k]);
	}

	// Undo the exchanges in reverse order; k = 3 never exchanged anything.
	for (k = 4 - 2; k >= 0; k--) {
		i = pvt_j[k];
		if (i != k) {
			for (j = 0; j < 4; j++) {
				hold = m[k][j];
				m[k][j] = -m[i][j];
				m[i][j] = hold;
			}
		}

		j = pvt_i[k];
		if (j != k) {
			for (i = 0; i < 4; i++) {
				hold = m[i][k];
				m[i][k] = -m[i][j];
				m[i][j] = hold;
			}
		}
	}

	for (i = 0; i < 4; i++) {
		for (j = 0; j < 4; j++) {
			matrix[i][j] = m[i][j];
		}
	}
}

CameraMatrix CameraMatrix::operator*(const CameraMatrix &p_matrix) const {
	CameraMatrix new_matrix;
	for (int j = 0; j < 4; j++) {
		for (int i = 0; i < 4; i++) {
			real_t ab = 0;
			for (int k = 0; k < 4; k++) {
				ab += matrix[k][i] * p_matrix.matrix[j][k];
			}
			new_matrix.matrix[j][i] = ab;
		}
	}
	return new_matrix;
}

void CameraMatrix::set_light_bias() {
	real_t *m = &matrix[0][0];
	m[0] = 0.5;
	m[1] = 0.0;
	m[2] = 0.0;
	m[3] = 0.0;
	m[4] = 0.0;
	m[5] = 0.5;
	m[6] = 0.0;
	m[7] = 0.0;
	m[8] = 0.0;
	m[9] = 0.0;
	m[10] = 0.5;
	m[11] = 0.0;
	m[12] = 0.5;
	m[13] = 0.5;
	m[14] = 0.5;
	m[15] = 1.0;
}

void CameraMatrix::set_light_atlas_rect(const Rect2 &p_rect) {
	real_t *m = &matrix[0][0];
	m[0] = p_rect.size.x;
	m[1] = 0.0;
	m[2] = 0.0;
	m[3] = 0.0;
	m[4] = 0.0;
	m[5] = p_rect.size.y;
	m[6] = 0.0;
	m[7] = 0.0;
	m[8] = 0.0;
	m[9] = 0.0;
	m[10] = 1.0;
	m[11] = 0.0;
	m[12] = p_rect.position.x;
	m[13] = p_rect.position.y;
	m[14] = 0.0;
	m[15] = 1.0;
}

// One column a line, each line starting with its break.
CameraMatrix::operator String() const {
	String str;
	for (int i = 0; i < 4; i++) {
		for (int j = 0; j < 4; j++) {
			str += (j > 0) ? ", " : "\n";
			str += rtos(matrix[i][j]);
		}
	}
	return str;
}

real_t CameraMatrix::get_aspect() const {
	real_t w, h;
	get_viewport_size(w, h);
	return w / h;
}

int CameraMatrix::get_pixels_per_meter(int p_for_pixel_width) const {
	// Where the point (1, 0, -1) lands across the viewport.
	const real_t *m = &matrix[0][0];
	real_t x = (m[0] - m[8] + m[12]) / (m[3] - m[11] + m[15]);
	return int((x * 0.5 + 0.5) * p_for_pixel_width);
}

bool CameraMatrix::is_orthogonal() const {
	return matrix[3][3] == 1.0;
}

real_t CameraMatrix::get_fov() const {
	const real_t *matrix = (const real_t *)this->matrix;

	Plane right_plane = Plane(matrix[3] - matrix[0],
			matrix[7] - matrix[4],
			matrix[11] - matrix[8],
			-matrix[15] + matrix[12]);
	right_plane.normalize();

	if ((matrix[8] == 0) && (matrix[9] == 0)) {
		return Math::rad2deg(Math::acos(Math::abs(right_plane.normal.x))) * 2.0;
	}
	// An off-centre frustum: add the two half angles.
	Plane left_plane = Plane(matrix[3] + matrix[0],
			matrix[7] + matrix[4],
			matrix[11] + matrix[8],
			matrix[15] + matrix[12]);
	left_plane.normalize();

	return Math::rad2deg(Math::acos(Math::abs(left_plane.normal.x))) + Math::rad2deg(Math::acos(Math::abs(right_plane.normal.x)));
}

void CameraMatrix::make_scale(const Vector3 &p_scale) {
	set_identity();
	matrix[0][0] = p_scale.x;
	matrix[1][1] = p_scale.y;
	matrix[2][2] = p_scale.z;
}

void CameraMatrix::scale_translate_to_fit(const AABB &p_aabb) {
	Vector3 min = p_aabb.position;
	Vector3 max = p_aabb.position + p_aabb.size;

	matrix[0][0] = 2 / (max.x - min.x);
	matrix[1][0] = 0;
	matrix[2][0] = 0;
	matrix[3][0] = -(max.x + min.x) / (max.x - min.x);

	matrix[0][1] = 0;
	matrix[1][1] = 2 / (max.y - min.y);
	matrix[2][1] = 0;
	matrix[3][1] = -(max.y + min.y) / (max.y - min.y);

	matrix[0][2] = 0;
	matrix[1][2] = 0;
	matrix[2][2] = 2 / (max.z - min.z);
	matrix[3][2] = -(max.z + min.z) / (max.z - min.z);

	matrix[0][3] = 0;
	matrix[1][3] = 0;
	matrix[2][3] = 0;
	matrix[3][3] = 1;
}

CameraMatrix::operator Transform() const {
	Transform tr;
	const real_t *m = &matrix[0][0];

	tr.basis.rows[0][0] = m[0];
	tr.basis.rows[1][0] = m[1];
	tr.basis.rows[2][0] = m[2];

	tr.basis.rows[0][1] = m[4];
	tr.basis.rows[1][1] = m[5];
	tr.basis.rows[2][1] = m[6];

	tr.basis.rows[0][2] = m[8];
	tr.basis.rows[1][2] = m[9];
	tr.basis.rows[2][2] = m[10];

	tr.origin.x = m[12];
	tr.origin.y = m[13];
	tr.origin.z = m[14];

	return tr;
}

CameraMatrix::CameraMatrix(const Transform &p_transform) {
	const Transform &tr = p_transform;
	real_t *m = &matrix[0][0];

	m[0] = tr.basis.rows[0][0];
	m[1] = tr.basis.rows[1][0];
	m[2] = tr.basis.rows[2][0];
	m[3] = 0.0;
	m[4] = tr.basis.rows[0][1];
	m[5] = tr.basis.rows[1][1];
	m[6] = tr.basis.rows[2][1];
	m[7] = 0.0;
	m[8] = tr.basis.rows[0][2];
	m[9] = tr.basis.rows[1][2];
	m[10] = tr.basis.rows[2][2];
	m[11] = 0.0;
	m[12] = tr.origin.x;
	m[13] = tr.origin.y;
	m[14] = tr.origin.z;
	m[15] = 1.0;
}

CameraMatrix::CameraMatrix() {
	set_identity();
}
