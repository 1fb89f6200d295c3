#pragma once

#include "scene/2d/node_2d.h"

// One filled polygon: plain or textured, one colour or per point, inverted
// (a hole in a surrounding rectangle), split into sub-polygons that share one
// point list, and skinned by the bones of a Skeleton2D.
//
// Everything but the triangles is rebuilt on each redraw and sent in one
// triangle-array call. Ear clipping is quadratic in the outline: a polygon of
// thousands of points whose colour is animated spent its frame triangulating
// the same outline again. The triangles are kept until what they are made of
// changes: the points, the offset, the sub-polygons, the inversion or the
// interior point count. The sub-polygons are an Array a script can change
// through any handle without a setter, so each redraw compares them with
// the lists last triangulated. The skeleton is held by instance id and looked
// up on each redraw.
class Polygon2D : public Node2D {
	TDCLASS(Polygon2D, Node2D);
	TD_MOVED_IN_PARENT_HEED(Polygon2D, Object::MOVED_HEED_NONE);

	struct Bone {
		NodePath path;
		PoolVector<float> weights;
	};

	PoolVector<Vector2> polygon;
	PoolVector<Vector2> uv;
	PoolVector<Color> vertex_colors;
	Array polygons;
	int internal_vertex_count = 0;
	Vector<Bone> bone_weights;

	Color color = Color(1, 1, 1);
	Ref<Texture> texture;
	Size2 tex_scale = Size2(1, 1);
	Vector2 tex_ofs;
	float tex_rot = 0;
	bool invert = false;
	float invert_border = 100;
	bool antialiased = false;

	Vector2 offset;
	mutable bool rect_cache_dirty = true;
	mutable Rect2 item_rect;

	NodePath skeleton;
	ObjectID current_skeleton_id = 0;

	// The index list of the last triangulation, and the sub-polygon lists it
	// was made from (none in outline mode).
	Vector<int> triangles;
	Vector<PoolVector<int>> triangulated_polygons;
	bool triangles_outline_mode = false;
	bool triangles_dirty = true;

	bool _triangles_current(bool p_outline_mode) const;
	void _triangulate(const Vector<Vector2> &p_points, bool p_outline_mode);

	Array _get_bones() const;
	void _set_bones(const Array &p_bones);
	void _skeleton_bone_setup_changed();

	void _draw();

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	Dictionary _edit_get_state() const override;
	void _edit_set_state(const Dictionary &p_state) override;
	void _edit_set_pivot(const Point2 &p_pivot) override;
	Point2 _edit_get_pivot() const override { return Point2(); }
	bool _edit_use_pivot() const override { return true; }
	Rect2 _edit_get_rect() const override;
	bool _edit_use_rect() const override { return true; }
	bool _edit_is_selected_on_click(const Point2 &p_point, double p_tolerance) const override;

	void set_polygon(const PoolVector<Vector2> &p_polygon);
	PoolVector<Vector2> get_polygon() const { return polygon; }
	void set_internal_vertex_count(int p_count);
	int get_internal_vertex_count() const { return internal_vertex_count; }
	void set_uv(const PoolVector<Vector2> &p_uv);
	PoolVector<Vector2> get_uv() const { return uv; }
	void set_polygons(const Array &p_polygons);
	Array get_polygons() const { return polygons; }
	void set_color(const Color &p_color);
	Color get_color() const { return color; }
	void set_vertex_colors(const PoolVector<Color> &p_colors);
	PoolVector<Color> get_vertex_colors() const { return vertex_colors; }

	void set_texture(const Ref<Texture> &p_texture);
	Ref<Texture> get_texture() const { return texture; }
	void set_texture_offset(const Vector2 &p_offset);
	Vector2 get_texture_offset() const { return tex_ofs; }
	void set_texture_rotation(float p_rot);
	float get_texture_rotation() const { return tex_rot; }
	void set_texture_rotation_degrees(float p_rot);
	float get_texture_rotation_degrees() const;
	void set_texture_scale(const Size2 &p_scale);
	Size2 get_texture_scale() const { return tex_scale; }

	void set_invert(bool p_invert);
	bool get_invert() const { return invert; }
	void set_antialiased(bool p_antialiased);
	bool get_antialiased() const { return antialiased; }
	// Refuses a border that is not finite.
	void set_invert_border(float p_border);
	float get_invert_border() const { return invert_border; }

	void set_offset(const Vector2 &p_offset);
	Vector2 get_offset() const { return offset; }

	void add_bone(const NodePath &p_path = NodePath(), const PoolVector<float> &p_weights = PoolVector<float>());
	int get_bone_count() const { return bone_weights.size(); }
	NodePath get_bone_path(int p_index) const;
	PoolVector<float> get_bone_weights(int p_index) const;
	void erase_bone(int p_idx);
	void clear_bones() { bone_weights.clear(); }
	void set_bone_weights(int p_index, const PoolVector<float> &p_weights);
	void set_bone_path(int p_index, const NodePath &p_path);

	void set_skeleton(const NodePath &p_skeleton);
	NodePath get_skeleton() const { return skeleton; }

	Polygon2D() {}

	// Points handed to the ear clipping over all polygons: what redraws
	// cost, which tests count. Main thread only.
	static inline uint64_t points_triangulated = 0;
};
