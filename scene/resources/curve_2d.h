#pragma once

#include "core/math/vector2.h"
#include "core/resource.h"
#include "scene/resources/curve_bake.h"

class Dictionary;

// A 2D path of cubic Bezier segments between control points with in and out
// handles (relative to the point). A lazily rebuilt baked polyline, points
// about one bake interval apart, serves lookups by distance and nearest
// points; tessellate() gives a drawing polyline that follows the bending.
// The 2D path node and its follower use it.
class Curve2D : public Resource {
	TDCLASS(Curve2D, Resource);

public:
	struct Point {
		Vector2 in;
		Vector2 out;
		Vector2 position;
	};

private:
	curve_bake::PointList<Vector2, Point> points;

	mutable bool baked_cache_dirty = false;
	mutable curve_bake::BakedPolyline<Vector2> baked{ 5 };

	real_t bake_interval = 5;

	void _bake() const;
	void _points_changed();

	Dictionary _get_data() const;
	void _set_data(const Dictionary &p_data);

protected:
	static void _bind_methods();

public:
	int get_point_count() const { return points.size(); }
	// Indices outside the list (negative or past the end) append.
	void add_point(const Vector2 &p_pos, const Vector2 &p_in = Vector2(), const Vector2 &p_out = Vector2(), int p_atpos = -1);
	void set_point_position(int p_index, const Vector2 &p_pos);
	Vector2 get_point_position(int p_index) const;
	void set_point_in(int p_index, const Vector2 &p_in);
	Vector2 get_point_in(int p_index) const;
	void set_point_out(int p_index, const Vector2 &p_out);
	Vector2 get_point_out(int p_index) const;
	void remove_point(int p_index);
	void clear_points();

	Vector2 interpolate(int p_index, float p_offset) const;
	Vector2 interpolatef(real_t p_findex) const;

	// Refuses zero, negative and non-finite intervals.
	void set_bake_interval(float p_tolerance);
	float get_bake_interval() const { return bake_interval; }

	float get_baked_length() const;
	Vector2 interpolate_baked(float p_offset, bool p_cubic = false) const;
	PoolVector<Vector2> get_baked_points() const;
	Vector2 get_closest_point(const Vector2 &p_to_point) const;
	float get_closest_offset(const Vector2 &p_to_point) const;

	// Stages are clamped to 0..10 (each more doubles the work).
	PoolVector<Vector2> tessellate(int p_max_stages = 5, float p_tolerance = 4) const;

	Curve2D() {}
};
