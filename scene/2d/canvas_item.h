#pragma once

#include "core/color.h"
#include "core/list.h"
#include "core/direct_call_runs.h"
#include "core/math/rect2.h"
#include "core/math/transform_2d.h"
#include "core/prefetch.h"
#include "core/self_list.h"
#include "scene/main/node.h"
#include "scene/resources/texture.h"

class CanvasLayer;
class Font;
class InputEvent;
class Material;
class Mesh;
class MultiMesh;
class StyleBox;
class World2D;

// The base of every 2D node and GUI control: owns one canvas item of the
// rendering server and records drawing commands into it when redrawn.
//
// An item joins the canvas of its parent item, or, when it is top-level or
// its parent is no canvas item, the canvas of the nearest canvas layer or of
// its viewport's 2D world. Transform changes are batched: the item queues
// itself in the scene tree's list and is told at the tree's transform flush.
// Redraws are deferred: `update` queues one call on the message queue, and
// the drawing operations work only while that redraw runs (meshes and
// multimeshes excepted: their commands may be added at any time).
class CanvasItem : public Node {
	TDCLASS(CanvasItem, Node);
	// The draw index follows the node's order among its siblings, which a
	// sibling leaving before it does not change (see get_sibling_order).
	TD_MOVED_IN_PARENT_HEED(CanvasItem, Object::MOVED_HEED_ORDER);

public:
	enum {
		NOTIFICATION_TRANSFORM_CHANGED = 29,
		NOTIFICATION_DRAW = 30,
		NOTIFICATION_VISIBILITY_CHANGED = 31,
		NOTIFICATION_ENTER_CANVAS = 32,
		NOTIFICATION_EXIT_CANVAS = 33,
		NOTIFICATION_LOCAL_TRANSFORM_CHANGED = 35,
	};

	enum BlendMode {
		BLEND_MODE_MIX,
		BLEND_MODE_ADD,
		BLEND_MODE_SUB,
		BLEND_MODE_MUL,
		BLEND_MODE_PREMULT_ALPHA,
		BLEND_MODE_DISABLED,
	};

private:
	// First, right after the node's tree flag: what a redraw request reads
	// (the flags and ticket), then what its run reads too, in as few cache
	// lines as the allocator allows.
	bool first_draw = false;
	bool visible = true;
	bool pending_update = false;
	bool toplevel = false;
	bool drawing = false;
	// is_visible_in_tree kept, so that a redraw reads one byte instead of
	// walking up the parent items: set on entering the tree, once linked to
	// the parent item, and kept by every change of visibility or top-level
	// of the item or an ancestor (through children_items). WALK outside the
	// tree and while not linked (entering, leaving): the walk answers then.
	enum : uint8_t {
		TREE_VISIBILITY_WALK,
		TREE_VISIBILITY_HIDDEN,
		TREE_VISIBILITY_SHOWN,
	};
	uint8_t tree_visibility = TREE_VISIBILITY_WALK;
	// Where the pending redraw waits in the message queue, withdrawn when
	// the item is freed before it runs.
	DirectCallRuns::DirectCallTicket redraw_ticket;
	RID canvas_item;
	// The parent as a canvas item, or null; set on entering the tree, where
	// the parent stays the same until the item leaves. Read only inside it.
	CanvasItem *tree_parent_item = nullptr;

	// The queue's index of _run_update_callback once registered, -1 before.
	static std::atomic<int> redraw_direct_call;

	mutable SelfList<Node> xform_change;

	String group;

	CanvasLayer *canvas_layer = nullptr;

	Color modulate = Color(1, 1, 1, 1);
	Color self_modulate = Color(1, 1, 1, 1);

	List<CanvasItem *> children_items;
	List<CanvasItem *>::Element *C = nullptr;

	int light_mask = 1;

	bool block_transform_notify = false;
	bool behind = false;
	bool use_parent_material = false;
	bool notify_local_transform = false;
	bool notify_transform = false;

	Ref<Material> material;

	mutable Transform2D global_transform;
	mutable bool global_invalid = true;

	static CanvasItem *current_item_drawn;

	void _toplevel_raise_self();
	void _propagate_visibility_changed(bool p_visible);
	bool _walk_visible_in_tree() const;
	uint8_t _compute_tree_visibility() const;
	// Recomputes the kept flag of a linked item, and of its descendants
	// when it changes.
	void _update_tree_visibility();
	void _update_callback();
	// update's slow path: registers the direct call and pushes the request.
	void _queue_update();
	// The message queue's direct call of _update_callback.
	static void _run_update_callback(Object *p_item);
	static void _prefetch_update_callback(const Object *p_item);
	static const StringName &_update_callback_name();
	void _enter_canvas();
	void _exit_canvas();
	void _enter_tree_item();
	void _moved_in_parent();
	void _exit_tree_item();
	void _notify_transform(CanvasItem *p_node);
	void _set_on_top(bool p_on_top) { set_draw_behind_parent(!p_on_top); }
	bool _is_on_top() const { return !is_draw_behind_parent_enabled(); }
	// Reports the failure and answers false outside a redraw.
	bool _check_drawing() const;

protected:
	_FORCE_INLINE_ void _notify_transform() {
		if (!is_inside_tree()) {
			return;
		}
		_notify_transform(this);
		if (!block_transform_notify && notify_local_transform) {
			notification(NOTIFICATION_LOCAL_TRANSFORM_CHANGED);
		}
	}

	void item_rect_changed(bool p_size_changed = true);

	// Asks for the memory a redraw of this item reads, without waiting (a
	// hint: the queue's run of redraws calls it a few items ahead).
	// Subclasses that draw from fields of their own add those.
	virtual void _prefetch_draw_state() const;
	// What CanvasItem's _prefetch_draw_state asks for, inline for the
	// overrides: from the node's tree flag, which ends the node just before
	// the fields a redraw reads, to the parent item: under 64 bytes, so at
	// most two lines.
	_FORCE_INLINE_ void _prefetch_item_state() const {
		prefetch_hint(reinterpret_cast<const char *>(&first_draw) - 16);
		prefetch_hint(&tree_parent_item);
	}

	// Inline: a redraw's notification, sent to every item it draws, is none
	// of the cases, and the call is spared.
	_FORCE_INLINE_ void _notification(int p_what) {
		if (p_what != NOTIFICATION_DRAW) {
			_notification_cases(p_what);
		}
	}
	void _notification_cases(int p_what);
	static void _bind_methods();

public:
	// Editing hooks, overridden by the subclasses.
	virtual bool _edit_is_selected_on_click(const Point2 &p_point, double p_tolerance) const;
	virtual void _edit_set_state(const Dictionary &p_state) {}
	virtual Dictionary _edit_get_state() const;
	virtual void _edit_set_position(const Point2 &p_position) {}
	virtual Point2 _edit_get_position() const { return Point2(); }
	virtual void _edit_set_scale(const Size2 &p_scale) {}
	virtual Size2 _edit_get_scale() const { return Size2(); }
	virtual bool _edit_use_rotation() const { return false; }
	virtual void _edit_set_rotation(float p_rotation) {}
	virtual float _edit_get_rotation() const { return 0; }
	virtual bool _edit_use_rect() const { return false; }
	virtual void _edit_set_rect(const Rect2 &p_rect) {}
	virtual Rect2 _edit_get_rect() const { return Rect2(); }
	virtual Size2 _edit_get_minimum_size() const { return Size2(-1, -1); }
	virtual bool _edit_use_pivot() const { return false; }
	virtual void _edit_set_pivot(const Point2 &p_pivot) {}
	virtual Point2 _edit_get_pivot() const { return Point2(); }

	RID get_canvas_item() const { return canvas_item; }

	void set_visible(bool p_visible);
	bool is_visible() const { return visible; }
	bool is_visible_in_tree() const;
	void show();
	void hide();

	// Queues one redraw for this frame; further calls until it runs do nothing.
	// Every item asks every frame: joining the queue's open run of redraws
	// is inline and takes no call, and the rest (the first request of a
	// flush, another thread, a full table) goes out of line.
	_FORCE_INLINE_ void update() {
		if (!is_inside_tree() || pending_update) {
			return;
		}
		DirectCallRuns *queue = DirectCallRuns::get_runs();
		if (queue && queue->join_direct_run(this, redraw_direct_call.load(std::memory_order_relaxed), redraw_ticket)) {
			pending_update = true;
			return;
		}
		_queue_update();
	}

	virtual void set_light_mask(int p_light_mask);
	int get_light_mask() const { return light_mask; }

	void set_modulate(const Color &p_modulate);
	Color get_modulate() const { return modulate; }
	void set_self_modulate(const Color &p_self_modulate);
	Color get_self_modulate() const { return self_modulate; }

	void set_draw_behind_parent(bool p_enable);
	bool is_draw_behind_parent_enabled() const { return behind; }

	virtual void set_material(const Ref<Material> &p_material);
	Ref<Material> get_material() const;
	virtual void set_use_parent_material(bool p_use_parent_material);
	bool get_use_parent_material() const { return use_parent_material; }

	/* Drawing: valid only while the item's redraw runs. */

	void draw_line(const Point2 &p_from, const Point2 &p_to, const Color &p_color, float p_width = 1.0, bool p_antialiased = false);
	void draw_polyline(const PoolVector<Vector2> &p_points, const Color &p_color, float p_width = 1.0, bool p_antialiased = false);
	void draw_polyline_colors(const PoolVector<Vector2> &p_points, const PoolVector<Color> &p_colors, float p_width = 1.0, bool p_antialiased = false);
	void draw_multiline(const PoolVector<Vector2> &p_points, const Color &p_color, float p_width = 1.0, bool p_antialiased = false);
	void draw_multiline_colors(const PoolVector<Vector2> &p_points, const PoolVector<Color> &p_colors, float p_width = 1.0, bool p_antialiased = false);
	void draw_rect(const Rect2 &p_rect, const Color &p_color, bool p_filled = true);
	void draw_circle(const Point2 &p_pos, float p_radius, const Color &p_color);
	void draw_string(const Ref<Font> &p_font, const Point2 &p_pos, const String &p_text, const Color &p_modulate = Color(1, 1, 1), int p_clip_w = -1);
	float draw_char(const Ref<Font> &p_font, const Point2 &p_pos, const String &p_char, const String &p_next = "", const Color &p_modulate = Color(1, 1, 1));
	void draw_texture(const Ref<Texture> &p_texture, const Point2 &p_pos, const Color &p_modulate = Color(1, 1, 1, 1), const Ref<Texture> &p_normal_map = Ref<Texture>());
	void draw_texture_rect(const Ref<Texture> &p_texture, const Rect2 &p_rect, bool p_tile = false, const Color &p_modulate = Color(1, 1, 1), bool p_transpose = false, const Ref<Texture> &p_normal_map = Ref<Texture>());
	void draw_texture_rect_region(const Ref<Texture> &p_texture, const Rect2 &p_rect, const Rect2 &p_src_rect, const Color &p_modulate = Color(1, 1, 1), bool p_transpose = false, const Ref<Texture> &p_normal_map = Ref<Texture>(), bool p_clip_uv = true);
	void draw_style_box(const Ref<StyleBox> &p_style_box, const Rect2 &p_rect);
	void draw_primitive(const PoolVector<Vector2> &p_points, const PoolVector<Color> &p_colors, const PoolVector<Vector2> &p_uvs, const Ref<Texture> &p_texture = Ref<Texture>(), float p_width = 1, const Ref<Texture> &p_normal_map = Ref<Texture>());
	void draw_polygon(const PoolVector<Vector2> &p_points, const PoolVector<Color> &p_colors, const PoolVector<Vector2> &p_uvs = PoolVector<Vector2>(), const Ref<Texture> &p_texture = Ref<Texture>(), const Ref<Texture> &p_normal_map = Ref<Texture>(), bool p_antialiased = false);
	void draw_colored_polygon(const PoolVector<Vector2> &p_points, const Color &p_color, const PoolVector<Vector2> &p_uvs = PoolVector<Vector2>(), const Ref<Texture> &p_texture = Ref<Texture>(), const Ref<Texture> &p_normal_map = Ref<Texture>(), bool p_antialiased = false);
	// Accepted at any time: the command stays until the next redraw.
	void draw_mesh(const Ref<Mesh> &p_mesh, const Ref<Texture> &p_texture, const Ref<Texture> &p_normal_map = Ref<Texture>());
	void draw_multimesh(const Ref<MultiMesh> &p_multimesh, const Ref<Texture> &p_texture, const Ref<Texture> &p_normal_map = Ref<Texture>());
	void draw_set_transform(const Point2 &p_offset, float p_rot, const Size2 &p_scale);
	void draw_set_transform_matrix(const Transform2D &p_matrix);

	static CanvasItem *get_current_item_drawn() { return current_item_drawn; }

	/* Hierarchy and canvas */

	CanvasItem *get_parent_item() const;
	CanvasItem *get_toplevel() const;

	void set_as_toplevel(bool p_toplevel);
	bool is_set_as_toplevel() const { return toplevel; }

	void set_block_transform_notify(bool p_enable) { block_transform_notify = p_enable; }
	bool is_block_transform_notify_enabled() const { return block_transform_notify; }

	int get_canvas_layer() const;
	ObjectID get_canvas_layer_instance_id() const;

	// The local transform, supplied by the subclass.
	virtual Transform2D get_transform() const = 0;
	virtual Transform2D get_global_transform() const;
	virtual Transform2D get_global_transform_with_canvas() const;

	CanvasItem *get_toplevel_item() const { return get_toplevel(); }
	Rect2 get_viewport_rect() const;
	RID get_viewport_rid() const;
	RID get_canvas() const;
	Transform2D get_canvas_transform() const;
	Transform2D get_viewport_transform() const;
	Ref<World2D> get_world_2d() const;

	virtual Rect2 get_anchorable_rect() const { return Rect2(); }

	void set_notify_local_transform(bool p_enable) { notify_local_transform = p_enable; }
	bool is_local_transform_notification_enabled() const { return notify_local_transform; }
	void set_notify_transform(bool p_enable);
	bool is_transform_notification_enabled() const { return notify_transform; }
	void force_update_transform();

	Vector2 make_canvas_position_local(const Vector2 &p_pos) const;
	Ref<InputEvent> make_input_local(const Ref<InputEvent> &p_event) const;

	Point2 get_global_mouse_position() const;
	Point2 get_local_mouse_position() const;

	CanvasItem();
	~CanvasItem();
};
