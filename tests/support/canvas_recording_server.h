/*
 * Turns the scene side's rendering calls into state that a test can look up afterwards. Each
 * override first passes its own name to _record, then updates public containers, nearly all of
 * them keyed by the RID of the viewport, canvas, item or skeleton concerned. Setters overwrite,
 * shadow atlas subdivisions aside, so their maps show the latest value, while the canvas_item_add_
 * calls append to per-item lists that grow until canvas_item_clear. Nothing is drawn or validated
 * here: a test runs the scene code and then reads the containers directly.
 */
#pragma once

#include "support/recording_visual_server.h"

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace tandu_test {

// A recording server that also keeps what the scene side tells it about
// viewports, canvases and canvas items: the attachments, sizes and
// transforms, each item's parent, draw index and visibility, and each item's
// drawing commands as text (cleared with the item).
class CanvasRecordingServer : public RecordingVisualServer {
	// The bytes are copied into the std::string before the value returned by utf8() goes away at
	// the end of the expression, so the result stands on its own. The copy ends at the first zero
	// byte.
	static std::string _text(const String &p_text) { return p_text.utf8().get_data(); }

public:
	// A set, so attaching the same canvas twice leaves one entry, and a single removal takes it
	// out.
	std::map<RID, std::set<RID>> viewport_canvases;
	std::map<RID, Size2> viewport_sizes;
	std::map<RID, bool> viewport_active;
	std::map<RID, RID> viewport_scenario;
	std::map<RID, RID> viewport_parent;
	std::map<RID, Transform2D> global_canvas_transforms;
	std::map<std::pair<RID, RID>, Transform2D> canvas_transforms;
	// Holds { layer, sublayer }. The viewport is not part of the key, so a canvas stacked in two
	// viewports shows only the pair sent last.
	std::map<RID, std::pair<int, int>> canvas_stacking;
	// One entry a call, over all viewports and quadrants, in call order: calls with subdivisions
	// 1, 2 and 4 leave { 1, 2, 4 }.
	std::vector<int> atlas_subdivisions;
	// The last value each viewport mode setter sent, by the setter's name.
	std::map<std::pair<RID, std::string>, int> viewport_modes;
	// The setter is named in full, as in "viewport_set_usage". A mode that was never sent reads as
	// 0, and the lookup adds that entry to the map, so 0 alone does not prove that the setter was
	// called.
	int viewport_mode(RID p_viewport, const std::string &p_setter) { return viewport_modes[{ p_viewport, p_setter }]; }

	std::map<RID, RID> item_parent;
	std::map<RID, int> item_draw_index;
	std::map<RID, bool> item_visible;
	// Entries stand in the order the commands arrived. The texts leave out textures, normal maps
	// and modulates; the maps below keep some of these for tests that need them.
	std::map<RID, std::vector<std::string>> commands;
	// The modulate of each texture region an item drew, in order (glyphs).
	std::map<RID, std::vector<Color>> region_modulates;
	// Likewise for whole textures (icons).
	std::map<RID, std::vector<Color>> texture_modulates;
	// The multimesh of each multimesh command an item holds, in order.
	std::map<RID, std::vector<RID>> multimesh_rids;
	std::map<RID, Color> canvas_modulate;
	// The flag and the rectangle of the last call. The rectangle is stored even when the flag is
	// false.
	std::map<RID, std::pair<bool, Rect2>> item_backbuffer;
	std::map<RID, int> item_z_index;
	std::map<RID, Transform2D> item_transform;

	// The last triangle array each item received, whole.
	struct TriangleArray {
		// canvas_item_add_triangle_array fills this struct by position, so the order of the
		// members must match the order of the values in its braces. Points and uvs share one type,
		// and so do indices and bones, so swapping those would still compile.
		std::vector<int> indices;
		std::vector<Vector2> points;
		std::vector<Color> colors;
		std::vector<Vector2> uvs;
		std::vector<int> bones;
		std::vector<float> weights;
		RID texture;
	};
	// Not emptied by canvas_item_clear: an item that was cleared and not redrawn still shows its
	// old array here, while its command list is empty. The polygon points below behave the same
	// way.
	std::map<RID, TriangleArray> triangle_arrays;
	// The points of the last polygon each item received.
	std::map<RID, std::vector<Vector2>> polygon_points;
	std::map<RID, RID> item_skeleton;
	std::map<RID, bool> item_sort_by_y;
	std::map<std::pair<RID, RID>, Vector2> item_mirroring;
	// Skeleton, then bone index, then transform. Only bones that were set have an entry, so the
	// size of the inner map is the number of distinct bones sent, not the number allocated.
	std::map<RID, std::map<int, Transform2D>> bone_transforms;
	std::map<RID, int> skeleton_bones;
	std::map<RID, Transform2D> skeleton_base;

	// Copies the elements into a standard container, so that what is recorded cannot change with
	// the caller's vector. An empty vector gives an empty range and so an empty result.
	template <class T>
	static std::vector<T> _std(const Vector<T> &p_vector) {
		return std::vector<T>(p_vector.ptr(), p_vector.ptr() + p_vector.size());
	}

	// Keeps the whole arrays in triangle_arrays and only their sizes in the text: a quad of 6
	// indices over 4 points reads "triangles 6 indices 4 points". A second array on the same item
	// adds a second command but replaces the stored arrays. The count and the normal map are not
	// kept.
	void canvas_item_add_triangle_array(RID p_item, const Vector<int> &p_indices, const Vector<Vector2> &p_points, const Vector<Color> &p_colors, const Vector<Vector2> &p_uvs, const Vector<int> &p_bones, const Vector<float> &p_weights, RID p_texture, int p_count, RID p_normal_map) override {
		_record("canvas_item_add_triangle_array");
		triangle_arrays[p_item] = { _std(p_indices), _std(p_points), _std(p_colors), _std(p_uvs), _std(p_bones), _std(p_weights), p_texture };
		commands[p_item].push_back(_text("triangles " + itos(p_indices.size()) + " indices " + itos(p_points.size()) + " points"));
	}
	void canvas_item_attach_skeleton(RID p_item, RID p_skeleton) override {
		_record("canvas_item_attach_skeleton");
		item_skeleton[p_item] = p_skeleton;
	}
	void canvas_item_set_sort_children_by_y(RID p_item, bool p_enable) override {
		_record("canvas_item_set_sort_children_by_y");
		item_sort_by_y[p_item] = p_enable;
	}
	void canvas_set_item_mirroring(RID p_canvas, RID p_item, const Vector2 &p_mirroring) override {
		_record("canvas_set_item_mirroring");
		item_mirroring[{ p_canvas, p_item }] = p_mirroring;
	}
	// Stores the bone count alone. Transforms recorded before a new allocation stay in
	// bone_transforms, even for bones beyond the new count.
	void skeleton_allocate(RID p_skeleton, int p_bones, bool p_is_2d) override {
		_record("skeleton_allocate");
		skeleton_bones[p_skeleton] = p_bones;
	}
	void skeleton_bone_set_transform_2d(RID p_skeleton, int p_bone, const Transform2D &p_transform) override {
		_record("skeleton_bone_set_transform_2d");
		bone_transforms[p_skeleton][p_bone] = p_transform;
	}
	void skeleton_set_base_transform_2d(RID p_skeleton, const Transform2D &p_transform) override {
		_record("skeleton_set_base_transform_2d");
		skeleton_base[p_skeleton] = p_transform;
	}

	void canvas_set_modulate(RID p_canvas, const Color &p_color) override {
		_record("canvas_set_modulate");
		canvas_modulate[p_canvas] = p_color;
	}
	void canvas_item_set_copy_to_backbuffer(RID p_item, bool p_enable, const Rect2 &p_rect) override {
		_record("canvas_item_set_copy_to_backbuffer");
		item_backbuffer[p_item] = { p_enable, p_rect };
	}
	void canvas_item_set_z_index(RID p_item, int p_z) override {
		_record("canvas_item_set_z_index");
		item_z_index[p_item] = p_z;
	}
	// The item's own placement, which outlives canvas_item_clear, unlike the transform commands in
	// its list.
	void canvas_item_set_transform(RID p_item, const Transform2D &p_transform) override {
		_record("canvas_item_set_transform");
		item_transform[p_item] = p_transform;
	}

	void viewport_set_size(RID p_viewport, int p_width, int p_height) override {
		_record("viewport_set_size");
		viewport_sizes[p_viewport] = Size2(p_width, p_height);
	}
	void viewport_set_active(RID p_viewport, bool p_enable) override {
		_record("viewport_set_active");
		viewport_active[p_viewport] = p_enable;
	}
	void viewport_set_parent_viewport(RID p_viewport, RID p_parent) override {
		_record("viewport_set_parent_viewport");
		viewport_parent[p_viewport] = p_parent;
	}
	void viewport_set_scenario(RID p_viewport, RID p_scenario) override {
		_record("viewport_set_scenario");
		viewport_scenario[p_viewport] = p_scenario;
	}
	void viewport_attach_canvas(RID p_viewport, RID p_canvas) override {
		_record("viewport_attach_canvas");
		viewport_canvases[p_viewport].insert(p_canvas);
	}
	// Removing a canvas that is not attached changes no attachment, but leaves an empty set for a
	// viewport not seen before. A test should therefore look at the set and not at whether the
	// viewport has a key.
	void viewport_remove_canvas(RID p_viewport, RID p_canvas) override {
		_record("viewport_remove_canvas");
		viewport_canvases[p_viewport].erase(p_canvas);
	}
	void viewport_set_global_canvas_transform(RID p_viewport, const Transform2D &p_transform) override {
		_record("viewport_set_global_canvas_transform");
		global_canvas_transforms[p_viewport] = p_transform;
	}
	void viewport_set_canvas_transform(RID p_viewport, RID p_canvas, const Transform2D &p_transform) override {
		_record("viewport_set_canvas_transform");
		canvas_transforms[{ p_viewport, p_canvas }] = p_transform;
	}
	void viewport_set_canvas_stacking(RID p_viewport, RID p_canvas, int p_layer, int p_sublayer) override {
		_record("viewport_set_canvas_stacking");
		canvas_stacking[p_canvas] = { p_layer, p_sublayer };
	}
	// The four mode setters share one map, so the string in the key keeps them apart. It has to
	// equal the name a test passes to viewport_mode; a misspelt one would read as 0 there.
	void viewport_set_update_mode(RID p_viewport, ViewportUpdateMode p_mode) override {
		_record("viewport_set_update_mode");
		viewport_modes[{ p_viewport, "viewport_set_update_mode" }] = int(p_mode);
	}
	void viewport_set_clear_mode(RID p_viewport, ViewportClearMode p_mode) override {
		_record("viewport_set_clear_mode");
		viewport_modes[{ p_viewport, "viewport_set_clear_mode" }] = int(p_mode);
	}
	void viewport_set_usage(RID p_viewport, ViewportUsage p_usage) override {
		_record("viewport_set_usage");
		viewport_modes[{ p_viewport, "viewport_set_usage" }] = int(p_usage);
	}
	void viewport_set_debug_draw(RID p_viewport, ViewportDebugDraw p_mode) override {
		_record("viewport_set_debug_draw");
		viewport_modes[{ p_viewport, "viewport_set_debug_draw" }] = int(p_mode);
	}
	void viewport_set_shadow_atlas_quadrant_subdivision(RID p_viewport, int p_quadrant, int p_subdivision) override {
		_record("viewport_set_shadow_atlas_quadrant_subdivision");
		atlas_subdivisions.push_back(p_subdivision);
	}

	void canvas_item_set_parent(RID p_item, RID p_parent) override {
		_record("canvas_item_set_parent");
		item_parent[p_item] = p_parent;
	}
	void canvas_item_set_draw_index(RID p_item, int p_index) override {
		_record("canvas_item_set_draw_index");
		item_draw_index[p_item] = p_index;
	}
	void canvas_item_set_visible(RID p_item, bool p_visible) override {
		_record("canvas_item_set_visible");
		item_visible[p_item] = p_visible;
	}
	// Empties the command list together with the lists that run beside it, so that their indices
	// keep matching after a redraw. Parent, draw index, visibility, transform and the other item
	// properties stay, as they are not drawing commands.
	void canvas_item_clear(RID p_item) override {
		_record("canvas_item_clear");
		commands[p_item].clear();
		region_modulates[p_item].clear();
		texture_modulates[p_item].clear();
		multimesh_rids[p_item].clear();
	}
	// The text ends in " aa" only for an antialiased line. Polylines, multilines and polygons take
	// the same flag but do not show it in their text.
	void canvas_item_add_line(RID p_item, const Vector2 &p_from, const Vector2 &p_to, const Color &p_color, float p_width, bool p_antialiased) override {
		_record("canvas_item_add_line");
		commands[p_item].push_back(_text("line " + String(p_from) + " " + String(p_to) + " " + String(p_color) + " " + rtos(p_width) + (p_antialiased ? " aa" : "")));
	}
	// Records the sizes and the width, not the coordinates: 3 points with 1 colour begin with
	// "polyline 3 points 1 colors ". Two polylines of equal size and width therefore read the
	// same.
	void canvas_item_add_polyline(RID p_item, const Vector<Vector2> &p_points, const Vector<Color> &p_colors, float p_width, bool p_antialiased) override {
		_record("canvas_item_add_polyline");
		commands[p_item].push_back(_text("polyline " + itos(p_points.size()) + " points " + itos(p_colors.size()) + " colors " + rtos(p_width)));
	}
	void canvas_item_add_multiline(RID p_item, const Vector<Vector2> &p_points, const Vector<Color> &p_colors, float p_width, bool p_antialiased) override {
		_record("canvas_item_add_multiline");
		commands[p_item].push_back(_text("multiline " + itos(p_points.size()) + " points " + itos(p_colors.size()) + " colors " + rtos(p_width)));
	}
	void canvas_item_add_rect(RID p_item, const Rect2 &p_rect, const Color &p_color) override {
		_record("canvas_item_add_rect");
		commands[p_item].push_back(_text("rect " + String(p_rect) + " " + String(p_color)));
	}
	void canvas_item_add_circle(RID p_item, const Vector2 &p_center, float p_radius, const Color &p_color) override {
		_record("canvas_item_add_circle");
		commands[p_item].push_back(_text("circle " + String(p_center) + " " + rtos(p_radius) + " " + String(p_color)));
	}
	// One modulate is pushed for each texture_rect command, so entry i belongs to the item's i-th
	// texture_rect and not to its i-th command. The flags " tile" and " transpose" appear only
	// when set, in that order.
	void canvas_item_add_texture_rect(RID p_item, const Rect2 &p_rect, RID p_texture, bool p_tile, const Color &p_modulate, bool p_transpose, RID p_normal_map) override {
		_record("canvas_item_add_texture_rect");
		texture_modulates[p_item].push_back(p_modulate);
		commands[p_item].push_back(_text("texture_rect " + String(p_rect) + (p_tile ? " tile" : "") + (p_transpose ? " transpose" : "")));
	}
	// The text holds the target rectangle and then the source rectangle. The modulate goes to
	// region_modulates, counted apart from whole textures; the transpose and clip flags are not
	// recorded.
	void canvas_item_add_texture_rect_region(RID p_item, const Rect2 &p_rect, RID p_texture, const Rect2 &p_source_rect, const Color &p_modulate, bool p_transpose, RID p_normal_map, bool p_clip_uv) override {
		_record("canvas_item_add_texture_rect_region");
		region_modulates[p_item].push_back(p_modulate);
		commands[p_item].push_back(_text("texture_rect_region " + String(p_rect) + " " + String(p_source_rect)));
	}
	// The axis modes are written as their enum numbers, horizontal first, after the word "axes".
	// The top left margin comes before the bottom right one, and " center" is added only when the
	// middle is drawn.
	void canvas_item_add_nine_patch(RID p_item, const Rect2 &p_rect, const Rect2 &p_source_rect, RID p_texture, const Vector2 &p_top_left_margin, const Vector2 &p_bottom_right_margin, NinePatchAxisMode p_x_axis_mode, NinePatchAxisMode p_y_axis_mode, bool p_draw_center, const Color &p_modulate, RID p_normal_map) override {
		_record("canvas_item_add_nine_patch");
		commands[p_item].push_back(_text("nine_patch " + String(p_rect) + " " + String(p_source_rect) + " " + String(p_top_left_margin) + " " + String(p_bottom_right_margin) + " axes " + itos(p_x_axis_mode) + " " + itos(p_y_axis_mode) + (p_draw_center ? " center" : "")));
	}
	void canvas_item_add_primitive(RID p_item, const Vector<Vector2> &p_points, const Vector<Color> &p_colors, const Vector<Vector2> &p_uvs, RID p_texture, float p_width, RID p_normal_map) override {
		_record("canvas_item_add_primitive");
		commands[p_item].push_back(_text("primitive " + itos(p_points.size()) + " points " + itos(p_colors.size()) + " colors " + itos(p_uvs.size()) + " uvs"));
	}
	// The text gives sizes only, so 4 points with 1 colour and no uvs read "polygon 4 points 1
	// colors 0 uvs". The coordinates go to polygon_points, where a later polygon on the same item
	// replaces them.
	void canvas_item_add_polygon(RID p_item, const Vector<Vector2> &p_points, const Vector<Color> &p_colors, const Vector<Vector2> &p_uvs, RID p_texture, RID p_normal_map, bool p_antialiased) override {
		_record("canvas_item_add_polygon");
		polygon_points[p_item] = _std(p_points);
		commands[p_item].push_back(_text("polygon " + itos(p_points.size()) + " points " + itos(p_colors.size()) + " colors " + itos(p_uvs.size()) + " uvs"));
	}
	void canvas_item_add_mesh(RID p_item, RID p_mesh, RID p_texture, RID p_normal_map) override {
		_record("canvas_item_add_mesh");
		commands[p_item].push_back("mesh");
	}
	// The RID is kept beside the bare word, since the text alone cannot tell two multimeshes
	// apart. The n-th "multimesh" in the list matches the n-th RID.
	void canvas_item_add_multimesh(RID p_item, RID p_multimesh, RID p_texture, RID p_normal_map) override {
		_record("canvas_item_add_multimesh");
		commands[p_item].push_back("multimesh");
		multimesh_rids[p_item].push_back(p_multimesh);
	}
	// Goes into the command list in sequence with the draws, so a test can see which commands come
	// before and after it. item_transform is left as it was.
	void canvas_item_add_set_transform(RID p_item, const Transform2D &p_transform) override {
		_record("canvas_item_add_set_transform");
		commands[p_item].push_back(_text("transform " + String(p_transform)));
	}
};

} // namespace tandu_test
