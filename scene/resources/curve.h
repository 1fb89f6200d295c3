#pragma once

#include "core/math/vector2.h"
#include "core/resource.h"

class Array;

// A value over an offset 0..1: control points in ascending x, with cubic
// Bezier segments between them whose inner control values come from the
// points' tangents (true slopes dy/dx). Curve textures and CPU particles
// sample it, many times a frame through the baked table.
class Curve : public Resource {
	TDCLASS(Curve, Resource);

public:
	// Offsets no farther apart than this count as equal.
	static constexpr real_t CMP_EPSILON_X = 0.00001f;
	// The value range keeps at least this much between its ends.
	static constexpr double MIN_RANGE = 0.01;
	static constexpr int MAX_BAKE_RESOLUTION = 1000;

	static const char *SIGNAL_RANGE_CHANGED;

	enum TangentMode : uint32_t {
		TANGENT_FREE = 0,
		TANGENT_LINEAR,
		TANGENT_MODE_COUNT
	};

	struct Point {
		Vector2 pos;
		real_t left_tangent = 0;
		real_t right_tangent = 0;
		TangentMode left_mode = TANGENT_FREE;
		TangentMode right_mode = TANGENT_FREE;

		Point() {}
		Point(const Vector2 &p_pos, real_t p_left = 0, real_t p_right = 0, TangentMode p_left_mode = TANGENT_FREE, TangentMode p_right_mode = TANGENT_FREE) :
				pos(p_pos), left_tangent(p_left), right_tangent(p_right), left_mode(p_left_mode), right_mode(p_right_mode) {}
	};

private:
	Vector<Point> _points;
	bool _baked_cache_dirty = false;
	Vector<real_t> _baked_cache;
	int _bake_resolution = 100;
	float _min_value = 0;
	float _max_value = 1;
	// A range end refused because it crossed the other end waits here until
	// the other end makes room (so a stored range 5..10, set lower end first,
	// loads as 5..10); setting the same end again drops it.
	float _pending_min = 0;
	float _pending_max = 0;
	bool _has_pending_min = false;
	bool _has_pending_max = false;

	void _apply_pending_min();
	void _apply_pending_max();

protected:
	static void _bind_methods();

public:
	int get_point_count() const { return _points.size(); }

	int add_point(Vector2 p_pos, real_t left_tangent = 0, real_t right_tangent = 0, TangentMode left_mode = TANGENT_FREE, TangentMode right_mode = TANGENT_FREE);
	void remove_point(int p_index);
	void clear_points();

	int get_index(real_t offset) const;

	void set_point_value(int p_index, real_t pos);
	int set_point_offset(int p_index, float p_offset);
	Vector2 get_point_position(int p_index) const;
	Point get_point(int p_index) const;

	float get_min_value() const { return _min_value; }
	void set_min_value(float p_min);
	float get_max_value() const { return _max_value; }
	void set_max_value(float p_max);

	real_t interpolate(real_t offset) const;
	real_t interpolate_local_nocheck(int index, real_t local_offset) const;

	void clean_dupes();

	void set_point_left_tangent(int i, real_t tangent);
	void set_point_right_tangent(int i, real_t tangent);
	void set_point_left_mode(int i, TangentMode p_mode);
	void set_point_right_mode(int i, TangentMode p_mode);

	real_t get_point_left_tangent(int i) const;
	real_t get_point_right_tangent(int i) const;
	TangentMode get_point_left_mode(int i) const;
	TangentMode get_point_right_mode(int i) const;

	void update_auto_tangents(int i);

	Array get_data() const;
	void set_data(const Array &input);

	void bake();
	int get_bake_resolution() const { return _bake_resolution; }
	void set_bake_resolution(int p_resolution);
	real_t interpolate_baked(real_t offset);

	void ensure_default_setup(float p_min, float p_max);

	void mark_dirty();

	Curve() {}
};
