#pragma once

#include "core/checked_rid_owner.h"
#include "core/set.h"
#include "servers/visual/rasterizer.h"
#include "servers/visual/visual_server_viewport.h"
#include "servers/visual_server.h"

// The canvases of the rendering server: canvases, the trees of canvas items
// under them with their draw commands, canvas lights, light occluders and
// occluder polygons. Each frame the viewport
// server asks render_canvas to draw one canvas layer: the item tree becomes
// one list per z level, lowest first, for the back end's canvas renderer.
class DodazoRuzuduCanvas {
public:
	struct Item : public RasterizerCanvas::Item {
		// What the canvas walk reads of every item first, beside the
		// renderer's fields (see RasterizerCanvas::Item).
		int z_index = 0;
		// z_index adds to the parent's resolved z level.
		bool z_relative = true;
		// Descendants are drawn sorted by their y position.
		bool sort_y = false;
		bool use_parent_material = false;
		bool children_order_dirty = true;
		Color modulate = Color(1, 1, 1, 1);
		// Applied to this item's own commands only.
		Color self_modulate = Color(1, 1, 1, 1);
		Vector<Item *> child_items;

		// The parent canvas or parent item.
		RID parent;
		// Draw index among siblings, smaller first.
		int index = 0;
		// Descendants gathered for y-sorting; -1 until counted.
		int ysort_children_count = -1;
		Transform2D ysort_xform;
		Vector2 ysort_pos;
	};

	struct ItemIndexSort {
		bool operator()(const Item *p_left, const Item *p_right) const {
			return p_left->index < p_right->index;
		}
	};

	// By y, then by x for y values closer than a tie distance; not a strict
	// weak order, so it sorts with the validating introsort.
	struct ItemPtrSort {
		bool operator()(const Item *p_left, const Item *p_right) const {
			if (Math::abs(p_left->ysort_pos.y - p_right->ysort_pos.y) < CMP_EPSILON) {
				return p_left->ysort_pos.x < p_right->ysort_pos.x;
			}
			return p_left->ysort_pos.y < p_right->ysort_pos.y;
		}
	};

	struct Canvas : public DodazoRuzuduViewport::CanvasBase {
		// Viewports that show this canvas, kept by the viewport server.
		Set<RID> viewports;

		struct ChildItem {
			// Repeat offsets of the item's subtree.
			Point2 mirror;
			Item *item = nullptr;
			bool operator<(const ChildItem &p_other) const { return item->index < p_other.item->index; }
		};

		Set<RasterizerCanvas::Light *> lights;
		Set<RasterizerCanvas::LightOccluderInstance *> occluders;
		bool children_order_dirty = true;
		Vector<ChildItem> child_items;
		Color modulate = Color(1, 1, 1, 1);

		int find_item(Item *p_item) const;
		void erase_item(Item *p_item);
	};

	// The shape that light occluders cast shadows with.
	struct LightOccluderPolygon : public RID_Data {
		// Bounds of all line points.
		Rect2 aabb;
		DodazoRuzudu::CanvasOccluderPolygonCullMode cull_mode = DodazoRuzudu::CANVAS_OCCLUDER_POLYGON_CULL_DISABLED;
		// The storage's line buffers.
		RID occluder;
		// The occluders that show this polygon.
		Set<RasterizerCanvas::LightOccluderInstance *> owners;
	};

private:
	// Checked owners: what free may release, and handles held past their
	// record's life resolve to nothing.
	CheckedRIDOwner<Canvas> canvas_owner{ VISUAL_RID_CANVAS };
	CheckedRIDOwner<Item> canvas_item_owner{ VISUAL_RID_CANVAS_ITEM };
	CheckedRIDOwner<RasterizerCanvas::Light> light_owner{ VISUAL_RID_CANVAS_LIGHT };
	CheckedRIDOwner<RasterizerCanvas::LightOccluderInstance> occluder_owner{ VISUAL_RID_CANVAS_LIGHT_OCCLUDER };
	CheckedRIDOwner<LightOccluderPolygon> polygon_owner{ VISUAL_RID_CANVAS_OCCLUDER_POLYGON };

	// The per-level list heads and tails of one draw pass, index z + 4096;
	// kept between passes so a pass allocates nothing.
	Vector<Item *> z_list;
	Vector<Item *> z_last_list;
	// Y-sort scratch: one stretch per y-sorting item of the walk.
	Vector<Item *> ysort_buffer;
	// The last items the walk appended, all to one z list (list_ahead_z),
	// oldest at list_ahead_count % LIST_AHEAD: the next append to that list
	// is the oldest one's list_ahead. Cleared with the lists, so that it
	// never holds an item of an earlier pass.
	Item *list_ahead_ring[RasterizerCanvas::Item::LIST_AHEAD] = {};
	int list_ahead_z = -1;
	uint32_t list_ahead_count = 0;

	Item *_get_item(RID p_item) const;
	RasterizerCanvas::Light *_get_light(RID p_light) const;
	RasterizerCanvas::LightOccluderInstance *_get_occluder(RID p_occluder) const;
	LightOccluderPolygon *_get_polygon(RID p_polygon) const;
	void _light_mask_canvas_items(int p_z, RasterizerCanvas::Item *p_item_list, RasterizerCanvas::Light *p_masked_lights);
	void _mark_ysort_dirty(Item *p_item);
	void _collect_ysort_children(Item *p_item, const Transform2D &p_transform, Item **r_items, int &r_index);
	void _render_canvas_item(Item *p_item, const Transform2D &p_transform, const Rect2 &p_clip_rect, const Color &p_modulate, int p_z, Item **r_z_list, Item **r_z_last_list, RasterizerCanvas::Item *p_canvas_clip, RasterizerCanvas::Item *p_material_owner);
	void _render_canvas_item_tree(Item *p_item, const Transform2D &p_transform, const Rect2 &p_clip_rect, const Color &p_modulate, RasterizerCanvas::Light *p_lights);
	void _clear_z_lists();

public:
	static const int Z_RANGE = DodazoRuzudu::CANVAS_ITEM_Z_MAX - DodazoRuzudu::CANVAS_ITEM_Z_MIN + 1;

	// The records behind handles, null when a handle is no live one of its
	// kind.
	Canvas *get_canvas(RID p_canvas);
	Item *get_item(RID p_item) const { return _get_item(p_item); }
	RasterizerCanvas::Light *get_light(RID p_light) const { return _get_light(p_light); }
	RasterizerCanvas::LightOccluderInstance *get_occluder(RID p_occluder) const { return _get_occluder(p_occluder); }

	// Draws one canvas layer of a viewport.
	void render_canvas(Canvas *p_canvas, const Transform2D &p_transform, RasterizerCanvas::Light *p_lights, RasterizerCanvas::Light *p_masked_lights, const Rect2 &p_clip_rect);

	RID canvas_create();
	void canvas_set_item_mirroring(RID p_canvas, RID p_item, const Point2 &p_mirroring);
	void canvas_set_modulate(RID p_canvas, const Color &p_color);

	RID canvas_item_create();
	void canvas_item_set_parent(RID p_item, RID p_parent);
	void canvas_item_set_visible(RID p_item, bool p_visible);
	void canvas_item_set_light_mask(RID p_item, int p_mask);
	void canvas_item_set_update_when_visible(RID p_item, bool p_update);
	void canvas_item_set_transform(RID p_item, const Transform2D &p_transform);
	void canvas_item_set_clip(RID p_item, bool p_clip);
	void canvas_item_set_distance_field_mode(RID p_item, bool p_enable);
	void canvas_item_set_custom_rect(RID p_item, bool p_custom_rect, const Rect2 &p_rect);
	void canvas_item_set_modulate(RID p_item, const Color &p_color);
	void canvas_item_set_self_modulate(RID p_item, const Color &p_color);
	void canvas_item_set_draw_behind_parent(RID p_item, bool p_enable);

	void canvas_item_add_line(RID p_item, const Point2 &p_from, const Point2 &p_to, const Color &p_color, float p_width, bool p_antialiased);
	void canvas_item_add_polyline(RID p_item, const Vector<Point2> &p_points, const Vector<Color> &p_colors, float p_width, bool p_antialiased);
	void canvas_item_add_multiline(RID p_item, const Vector<Point2> &p_points, const Vector<Color> &p_colors, float p_width, bool p_antialiased);
	void canvas_item_add_rect(RID p_item, const Rect2 &p_rect, const Color &p_color);
	void canvas_item_add_circle(RID p_item, const Point2 &p_pos, float p_radius, const Color &p_color);
	void canvas_item_add_texture_rect(RID p_item, const Rect2 &p_rect, RID p_texture, bool p_tile, const Color &p_modulate, bool p_transpose, RID p_normal_map);
	void canvas_item_add_texture_rect_region(RID p_item, const Rect2 &p_rect, RID p_texture, const Rect2 &p_src_rect, const Color &p_modulate, bool p_transpose, RID p_normal_map, bool p_clip_uv);
	void canvas_item_add_nine_patch(RID p_item, const Rect2 &p_rect, const Rect2 &p_source, RID p_texture, const Vector2 &p_topleft, const Vector2 &p_bottomright, DodazoRuzudu::NinePatchAxisMode p_x_axis_mode, DodazoRuzudu::NinePatchAxisMode p_y_axis_mode, bool p_draw_center, const Color &p_modulate, RID p_normal_map);
	void canvas_item_add_primitive(RID p_item, const Vector<Point2> &p_points, const Vector<Color> &p_colors, const Vector<Point2> &p_uvs, RID p_texture, float p_width, RID p_normal_map);
	void canvas_item_add_polygon(RID p_item, const Vector<Point2> &p_points, const Vector<Color> &p_colors, const Vector<Point2> &p_uvs, RID p_texture, RID p_normal_map, bool p_antialiased);
	void canvas_item_add_triangle_array(RID p_item, const Vector<int> &p_indices, const Vector<Point2> &p_points, const Vector<Color> &p_colors, const Vector<Point2> &p_uvs, const Vector<int> &p_bones, const Vector<float> &p_weights, RID p_texture, int p_count, RID p_normal_map);
	void canvas_item_add_mesh(RID p_item, RID p_mesh, RID p_texture, RID p_normal_map);
	void canvas_item_add_multimesh(RID p_item, RID p_multimesh, RID p_texture, RID p_normal_map);
	void canvas_item_add_particles(RID p_item, RID p_particles, RID p_texture, RID p_normal_map);
	void canvas_item_add_set_transform(RID p_item, const Transform2D &p_transform);
	void canvas_item_add_clip_ignore(RID p_item, bool p_ignore);
	void canvas_item_set_sort_children_by_y(RID p_item, bool p_enable);
	void canvas_item_set_z_index(RID p_item, int p_z);
	void canvas_item_set_z_as_relative_to_parent(RID p_item, bool p_enable);
	void canvas_item_set_copy_to_backbuffer(RID p_item, bool p_enable, const Rect2 &p_rect);
	void canvas_item_attach_skeleton(RID p_item, RID p_skeleton);
	void canvas_item_clear(RID p_item);
	void canvas_item_set_draw_index(RID p_item, int p_index);
	void canvas_item_set_material(RID p_item, RID p_material);
	void canvas_item_set_use_parent_material(RID p_item, bool p_enable);

	RID canvas_light_create();
	void canvas_light_attach_to_canvas(RID p_light, RID p_canvas);
	void canvas_light_set_enabled(RID p_light, bool p_enable);
	void canvas_light_set_scale(RID p_light, float p_scale);
	void canvas_light_set_transform(RID p_light, const Transform2D &p_transform);
	void canvas_light_set_texture(RID p_light, RID p_texture);
	void canvas_light_set_texture_offset(RID p_light, const Vector2 &p_offset);
	void canvas_light_set_color(RID p_light, const Color &p_color);
	void canvas_light_set_height(RID p_light, float p_height);
	void canvas_light_set_energy(RID p_light, float p_energy);
	void canvas_light_set_z_range(RID p_light, int p_minimum_z, int p_maximum_z);
	void canvas_light_set_layer_range(RID p_light, int p_minimum_layer, int p_maximum_layer);
	void canvas_light_set_item_cull_mask(RID p_light, int p_mask);
	void canvas_light_set_item_shadow_cull_mask(RID p_light, int p_mask);
	void canvas_light_set_mode(RID p_light, DodazoRuzudu::CanvasLightMode p_mode);
	void canvas_light_set_shadow_enabled(RID p_light, bool p_enable);
	void canvas_light_set_shadow_buffer_size(RID p_light, int p_size);
	void canvas_light_set_shadow_gradient_length(RID p_light, float p_length);
	void canvas_light_set_shadow_filter(RID p_light, DodazoRuzudu::CanvasLightShadowFilter p_filter);
	void canvas_light_set_shadow_color(RID p_light, const Color &p_color);
	void canvas_light_set_shadow_smooth(RID p_light, float p_smooth);
	RID canvas_light_occluder_create();
	void canvas_light_occluder_attach_to_canvas(RID p_occluder, RID p_canvas);
	void canvas_light_occluder_set_enabled(RID p_occluder, bool p_enable);
	void canvas_light_occluder_set_polygon(RID p_occluder, RID p_polygon);
	void canvas_light_occluder_set_transform(RID p_occluder, const Transform2D &p_transform);
	void canvas_light_occluder_set_light_mask(RID p_occluder, int p_mask);
	RID canvas_occluder_polygon_create();
	void canvas_occluder_polygon_set_shape(RID p_polygon, const PoolVector<Vector2> &p_points, bool p_closed);
	void canvas_occluder_polygon_set_shape_as_lines(RID p_polygon, const PoolVector<Vector2> &p_segment_points);
	void canvas_occluder_polygon_set_cull_mode(RID p_polygon, DodazoRuzudu::CanvasOccluderPolygonCullMode p_mode);

	// True when the handle was one of this part's and is released.
	bool free(RID p_rid);

	DodazoRuzuduCanvas();
	~DodazoRuzuduCanvas();
};
