#pragma once

#include "core/math/math_defs.h"

class AABB;
class Plane;
class Rect2;
class String;
class Transform;
struct Vector3;
template <class T>
class Vector;

// A 4x4 projection matrix: perspective, orthogonal, frustum and head-mounted
// projections, shadow bias and atlas matrices, and the frustum planes and
// corners that culling uses.
//
// matrix[c][r] is row r of column c; values are stored column after column and
// a four-component value is transformed as a column vector, so column 3 rows
// 0-2 hold the translation.
struct CameraMatrix {
	enum Planes {
		PLANE_NEAR,
		PLANE_FAR,
		PLANE_LEFT,
		PLANE_TOP,
		PLANE_RIGHT,
		PLANE_BOTTOM
	};

	real_t matrix[4][4];

	void set_identity();
	void set_zero();
	void set_light_bias();
	void set_light_atlas_rect(const Rect2 &p_rect);
	void set_perspective(real_t p_fovy_degrees, real_t p_aspect, real_t p_z_near, real_t p_z_far, bool p_flip_fov = false);
	void set_perspective(real_t p_fovy_degrees, real_t p_aspect, real_t p_z_near, real_t p_z_far, bool p_flip_fov, int p_eye, real_t p_intraocular_dist, real_t p_convergence_dist);
	void set_for_hmd(int p_eye, real_t p_aspect, real_t p_intraocular_dist, real_t p_display_width, real_t p_display_to_lens, real_t p_oversample, real_t p_z_near, real_t p_z_far);
	void set_orthogonal(real_t p_left, real_t p_right, real_t p_bottom, real_t p_top, real_t p_znear, real_t p_zfar);
	void set_orthogonal(real_t p_size, real_t p_aspect, real_t p_znear, real_t p_zfar, bool p_flip_fov = false);
	void set_frustum(real_t p_left, real_t p_right, real_t p_bottom, real_t p_top, real_t p_near, real_t p_far);

	real_t get_z_far() const;
	real_t get_z_near() const;
	real_t get_aspect() const;
	// Horizontal field of view in degrees.
	real_t get_fov() const;
	bool is_orthogonal() const;

	// The six frustum planes in world space, in the order of `Planes`, each
	// facing out of the frustum.
	Vector<Plane> get_projection_planes(const Transform &p_transform) const;
	// The eight frustum corners in world space, the four far ones first.
	bool get_endpoints(const Transform &p_transform, Vector3 *p_8points) const;
	// Half the extents of the view at the near plane.
	void get_viewport_size(real_t &r_width, real_t &r_height) const;

	// Inverts in place. A singular matrix is reported and left as it was.
	void invert();
	CameraMatrix inverse() const;

	CameraMatrix operator*(const CameraMatrix &p_matrix) const;

	Plane xform4(const Plane &p_vec4) const;

	void make_scale(const Vector3 &p_scale);
	// Maps the box onto the cube from -1 to 1.
	void scale_translate_to_fit(const AABB &p_aabb);
	int get_pixels_per_meter(int p_for_pixel_width) const;

	operator Transform() const;
	operator String() const;

	CameraMatrix();
	CameraMatrix(const Transform &p_transform);
};
