#pragma once

#include "core/math/vector2.h"
#include "scene/animation/animation_node.h"

// Up to 64 graphs placed in a plane and joined into triangles (kept by hand
// or rebuilt by Delaunay triangulation). Interpolated, each step weighs the
// corners of the triangle holding "blend_position" (or the nearest edge
// outside all of them); discrete, only the nearest point plays, and in the
// carry mode a newly chosen point starts where the previous one stood.
// Saved through "blend_point_N/node", "blend_point_N/pos" and the flat
// "triangles" triples (only while triangulation is by hand).
class AnimationNodeBlendSpace2D : public AnimationRootNode {
	TDCLASS(AnimationNodeBlendSpace2D, AnimationRootNode);

public:
	enum BlendMode : uint32_t {
		BLEND_MODE_INTERPOLATED,
		BLEND_MODE_DISCRETE,
		BLEND_MODE_DISCRETE_CARRY,
	};

	enum {
		MAX_BLEND_POINTS = 64
	};

private:
	struct BlendPoint {
		StringName name;
		Ref<AnimationRootNode> node;
		Vector2 position;
	};

	// Corners always ascending.
	struct BlendTriangle {
		int points[3];
	};

	BlendPoint blend_points[MAX_BLEND_POINTS];
	int blend_points_used = 0;

	Vector<BlendTriangle> triangles;

	StringName blend_position = "blend_position";
	StringName closest = "closest";
	StringName length_internal = "length_internal";

	Vector2 max_space = Vector2(1, 1);
	Vector2 min_space = Vector2(-1, -1);
	Vector2 snap = Vector2(0.1, 0.1);
	String x_label = "x";
	String y_label = "y";
	BlendMode blend_mode = BLEND_MODE_INTERPOLATED;

	bool auto_triangles = true;
	bool triangulation_pending = false;

	void _add_blend_point(int p_index, const Ref<AnimationRootNode> &p_node);
	void _set_triangles(const Vector<int> &p_triangles);
	Vector<int> _get_triangles() const;

	void _blend_triangle(const Vector2 &p_pos, const Vector2 *p_points, float *r_weights);

	void _queue_auto_triangles();
	void _update_triangles();
	void _tree_changed();

protected:
	void _validate_property(PropertyInfo &r_property) const override;
	static void _bind_methods();

public:
	void get_parameter_list(List<PropertyInfo> *r_list) const override;
	Variant get_parameter_default_value(const StringName &p_parameter) const override;
	void get_child_nodes(List<ChildNode> *r_child_nodes) override;

	void add_blend_point(const Ref<AnimationRootNode> &p_node, const Vector2 &p_position, int p_at_index = -1);
	void set_blend_point_position(int p_point, const Vector2 &p_position);
	void set_blend_point_node(int p_point, const Ref<AnimationRootNode> &p_node);
	Vector2 get_blend_point_position(int p_point) const;
	Ref<AnimationRootNode> get_blend_point_node(int p_point) const;
	void remove_blend_point(int p_point);
	int get_blend_point_count() const;

	bool has_triangle(int p_x, int p_y, int p_z) const;
	void add_triangle(int p_x, int p_y, int p_z, int p_at_index = -1);
	int get_triangle_point(int p_triangle, int p_point);
	void remove_triangle(int p_triangle);
	int get_triangle_count() const;

	void set_min_space(const Vector2 &p_min);
	Vector2 get_min_space() const;

	void set_max_space(const Vector2 &p_max);
	Vector2 get_max_space() const;

	void set_snap(const Vector2 &p_snap);
	Vector2 get_snap() const;

	void set_x_label(const String &p_label);
	String get_x_label() const;

	void set_y_label(const String &p_label);
	String get_y_label() const;

	void set_auto_triangles(bool p_enable);
	bool get_auto_triangles() const;

	void set_blend_mode(BlendMode p_blend_mode);
	BlendMode get_blend_mode() const;

	// The position itself when a triangle holds it, else the nearest point of
	// any triangle's edges; (0, 0) without triangles.
	Vector2 get_closest_point(const Vector2 &p_point);

	float process(float p_time, bool p_seek) override;
	String get_caption() const override;

	Ref<AnimationNode> get_child_by_name(const StringName &p_name) override;

	AnimationNodeBlendSpace2D();
	~AnimationNodeBlendSpace2D();
};
