#pragma once

#include "core/math/vector2.h"
#include "core/resource.h"
#include "scene/resources/curve_bake.h"

class Dictionary;

// The 3D twin of Curve2D: a path of cubic Bezier segments whose control
// points also carry a tilt (radians about the direction of travel). Its bake
// also gives one tilt and, when enabled, one up vector per baked point, each
// up vector derived from the one before it. The 3D path node and follower
// and the extruding polygon node use it.
class Curve3D : public Resource {
	TDCLASS(Curve3D, Resource);

public:
	struct Point {
		Vector3 in;
		Vector3 out;
		Vector3 position;
		real_t tilt = 0;
	};

private:
	curve_bake::PointList<Vector3, Point> points;

	mutable bool baked_cache_dirty = false;
	mutable curve_bake::BakedPolyline<Vector3> baked{ 0.2f };
	// Index-aligned with the baked points; no up vectors while disabled.
	mutable PoolVector<real_t> baked_tilt_cache;
	mutable PoolVector<Vector3> baked_up_vector_cache;

	real_t bake_interval = 0.2f;
	bool up_vector_enabled = true;

	void _bake() const;
	// Every baked array emptied, after a bake whose memory could not be had.
	void _forget_bake() const;
	void _points_changed();

	Dictionary _get_data() const;
	void _set_data(const Dictionary &p_data);

protected:
	static void _bind_methods();

public:
	int get_point_count() const { return points.size(); }
	// Indices outside the list (negative or past the end) append.
	void add_point(const Vector3 &p_pos, const Vector3 &p_in = Vector3(), const Vector3 &p_out = Vector3(), int p_atpos = -1);
	void set_point_position(int p_index, const Vector3 &p_pos);
	Vector3 get_point_position(int p_index) const;
	void set_point_tilt(int p_index, float p_tilt);
	float get_point_tilt(int p_index) const;
	void set_point_in(int p_index, const Vector3 &p_in);
	Vector3 get_point_in(int p_index) const;
	void set_point_out(int p_index, const Vector3 &p_out);
	Vector3 get_point_out(int p_index) const;
	void remove_point(int p_index);
	void clear_points();

	Vector3 interpolate(int p_index, float p_offset) const;
	Vector3 interpolatef(real_t p_findex) const;

	// Refuses zero, negative and non-finite intervals.
	void set_bake_interval(float p_tolerance);
	float get_bake_interval() const { return bake_interval; }
	void set_up_vector_enabled(bool p_enable);
	bool is_up_vector_enabled() const { return up_vector_enabled; }

	float get_baked_length() const;
	Vector3 interpolate_baked(float p_offset, bool p_cubic = false) const;
	float interpolate_baked_tilt(float p_offset) const;
	Vector3 interpolate_baked_up_vector(float p_offset, bool p_apply_tilt = false) const;
	PoolVector<Vector3> get_baked_points() const;
	PoolVector<real_t> get_baked_tilts() const;
	PoolVector<Vector3> get_baked_up_vectors() const;
	Vector3 get_closest_point(const Vector3 &p_to_point) const;
	float get_closest_offset(const Vector3 &p_to_point) const;

	// Stages are clamped to 0..10 (each more doubles the work).
	PoolVector<Vector3> tessellate(int p_max_stages = 5, float p_tolerance = 4) const;

	Curve3D() {}
};
