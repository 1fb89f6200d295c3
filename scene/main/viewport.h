#pragma once

#include "core/math/rect2.h"
#include "core/math/transform_2d.h"
#include "core/list.h"
#include "core/set.h"
#include "scene/main/node.h"

class Camera;
class CanvasItem;
class CollisionObject;
class CanvasLayer;
class Control;
class InputEvent;
class InputEventGesture;
class InputEventMouseButton;
class InputEventMouseMotion;
class InputEventScreenDrag;
class InputEventScreenTouch;
class ViewportTexture;
class Listener;
class World;
class World2D;

// The node that owns a rendering-server viewport and what a subtree needs to
// be drawn into it: the 2D and 3D worlds, the canvas layers, the size with
// its override and stretch, and the canvas transforms. The root of every
// scene tree is one; a nested one renders its own subtree.
//
// Every setting is mirrored: the node keeps a copy and forwards each change
// to the rendering server through its viewport handle.
//
// Each viewport keeps one GUI: its root controls and subwindows in drawing
// order, keyboard focus, the modal stack, the pointer capture, drag and drop
// and tooltips. Events reach "_input", then the GUI, then "_unhandled_input"
// and "_unhandled_key_input".
//
// The viewport keeps the 3D cameras and listeners registered below it, with
// the current one of each, and its canvas layers.
//
// With physics picking on, input nothing else took is queued and handed to
// the 2D and 3D collision objects under the pointer at the next physics
// step.
class Viewport : public Node {
	TDCLASS(Viewport, Node);

public:
	// The largest side a viewport takes. Every whole number up to it is
	// exact in a float, and it lies far past any GPU's largest texture, so
	// the server (which knows that limit) gets a size it can judge.
	static const int MAX_SIZE = 1 << 24;

	// The values are the server's own.
	enum UpdateMode : uint32_t {
		UPDATE_DISABLED,
		UPDATE_ONCE,
		UPDATE_WHEN_VISIBLE,
		UPDATE_ALWAYS,
	};

	enum ShadowAtlasQuadrantSubdiv : uint32_t {
		SHADOW_ATLAS_QUADRANT_SUBDIV_DISABLED,
		SHADOW_ATLAS_QUADRANT_SUBDIV_1,
		SHADOW_ATLAS_QUADRANT_SUBDIV_4,
		SHADOW_ATLAS_QUADRANT_SUBDIV_16,
		SHADOW_ATLAS_QUADRANT_SUBDIV_64,
		SHADOW_ATLAS_QUADRANT_SUBDIV_256,
		SHADOW_ATLAS_QUADRANT_SUBDIV_1024,
		SHADOW_ATLAS_QUADRANT_SUBDIV_MAX,
	};

	enum RenderInfo : uint32_t {
		RENDER_INFO_OBJECTS_IN_FRAME,
		RENDER_INFO_VERTICES_IN_FRAME,
		RENDER_INFO_MATERIAL_CHANGES_IN_FRAME,
		RENDER_INFO_SHADER_CHANGES_IN_FRAME,
		RENDER_INFO_SURFACE_CHANGES_IN_FRAME,
		RENDER_INFO_DRAW_CALLS_IN_FRAME,
		RENDER_INFO_MAX,
	};

	enum DebugDraw : uint32_t {
		DEBUG_DRAW_DISABLED,
		DEBUG_DRAW_UNSHADED,
		DEBUG_DRAW_OVERDRAW,
		DEBUG_DRAW_WIREFRAME,
	};

	enum MSAA : uint32_t {
		MSAA_DISABLED,
		MSAA_2X,
		MSAA_4X,
		MSAA_8X,
		MSAA_16X,
	};

	enum Usage : uint32_t {
		USAGE_2D,
		USAGE_2D_NO_SAMPLING,
		USAGE_3D,
		USAGE_3D_NO_EFFECTS,
	};

	enum ClearMode : uint32_t {
		CLEAR_MODE_ALWAYS,
		CLEAR_MODE_NEVER,
		CLEAR_MODE_ONLY_NEXT_FRAME,
	};

private:
	friend class ViewportTexture;
	friend class Control;

	// What the GUI keeps between events. Controls are held by plain pointer
	// and leave every field as they leave the tree; the click-focus request
	// and the drag preview are held by instance id, since nothing clears
	// them when their control goes away.
	struct GUI {
		bool event_accepted = false;
		Control *mouse_focus = nullptr;
		Control *last_pressed_control = nullptr;
		ObjectID pending_click_focus = 0;
		int pressed_button_mask = 0;
		Control *focus_owner = nullptr;
		Control *hovered_control = nullptr;
		Control *tooltip_target = nullptr;
		Control *tooltip_popup = nullptr;
		Control *tooltip_label = nullptr;
		Point2 tooltip_position;
		Point2 last_motion_position;
		Point2 drag_distance;
		bool drag_tried = false;
		Variant drag_data;
		ObjectID drag_preview = 0;
		float tooltip_countdown = -1;
		float tooltip_delay = 0.7;
		List<Control *> modal_stack;
		Transform2D mouse_focus_inverse;
		bool subwindow_order_dirty = false;
		bool subwindow_visibility_dirty = false;
		List<Control *> visible_subwindows;
		List<Control *> registered_subwindows;
		bool root_order_dirty = false;
		List<Control *> root_controls;
		bool dragging = false;
	} gui;

	Viewport *parent_viewport = nullptr;
	Set<CanvasLayer *> canvas_layers;

	RID viewport_rid;
	RID attached_canvas;

	bool audio_listener = false;
	bool audio_listener_2d = false;
	// Registries keyed by address; cameras and listeners unregister as they
	// leave their world, so the current entries are always registered ones.
	Camera *camera = nullptr;
	Set<Camera *> cameras;
	Listener *listener = nullptr;
	Set<Listener *> listeners;

	Transform2D canvas_transform;
	Transform2D global_canvas_transform;
	Transform2D stretch_transform;

	Size2 size;
	Rect2 to_screen_rect;
	// to_screen_rect as the window's coordinates see it (not turned for a
	// landscape panel); empty where they are the same.
	Rect2 to_window_rect;
	bool size_override = false;
	bool size_override_stretch = false;
	Size2 size_override_size = Size2(1, 1);
	Size2 size_override_margin;

	bool arvr = false;
	bool transparent_bg = false;
	bool vflip = false;
	ClearMode clear_mode = CLEAR_MODE_ALWAYS;
	UpdateMode update_mode = UPDATE_WHEN_VISIBLE;
	bool disable_3d = false;
	bool keep_3d_linear = false;
	Usage usage = USAGE_3D;
	DebugDraw debug_draw = DEBUG_DRAW_DISABLED;
	int shadow_atlas_size = 0;
	ShadowAtlasQuadrantSubdiv shadow_atlas_quadrant_subdiv[4];

	// The render target's texture, and the flags last given to it through a
	// viewport texture: all textures bound here share them.
	RID viewport_texture_rid;
	uint32_t viewport_texture_flags = 0;
	Ref<ViewportTexture> default_texture;
	Set<ViewportTexture *> viewport_textures;

	bool snap_controls_to_pixels = true;
	bool physics_object_picking = false;
	// The picking queue and what picking keeps between steps; see
	// viewport_picking.cpp.
	struct PhysicsPicking;
	PhysicsPicking *picking = nullptr;
	bool handle_input_locally = true;
	bool local_input_handled = false;
	bool disable_input = false;

	Ref<World2D> world_2d;
	Ref<World> world;
	Ref<World> own_world;

	// The groups of the nodes below that take input, named after this
	// viewport's instance id so that nested viewports keep theirs apart.
	StringName input_group;
	StringName unhandled_input_group;
	StringName unhandled_key_input_group;

	bool hdr = true;
	MSAA msaa = MSAA_DISABLED;

	// Draw order handed to the canvas items that join the world canvas
	// directly; reset when one joins, then counted up in tree order.
	int canvas_sort_index = 0;

	void _update_stretch_transform();
	void _push_global_canvas_transform();
	void _update_canvas_items(Node *p_node);
	void _propagate_enter_world(Node *p_node);
	void _propagate_exit_world(Node *p_node);
	void _propagate_world_notification(Node *p_node, int p_what);
	void _change_world(const Ref<World> *p_world, bool p_own);

	Ref<InputEvent> _make_input_local(const Ref<InputEvent> &p_event);
	void _picking_init();
	void _picking_finish();
	void _unbind_textures();
	void _picking_queue(const Ref<InputEvent> &p_event);
	void _process_picking();
	void _collision_object_input_event(CollisionObject *p_object, Camera *p_camera, const Ref<InputEvent> &p_input_event, const Vector3 &p_pos, const Vector3 &p_normal, int p_shape);
	void _vp_input(const Ref<InputEvent> &p_event);
	void _vp_unhandled_input(const Ref<InputEvent> &p_event);
	void _vp_input_text(const String &p_text);

	/* GUI */

	void _gui_input_event(Ref<InputEvent> p_event);
	void _gui_input_mouse_button(Ref<InputEventMouseButton> p_button);
	void _gui_input_mouse_motion(Ref<InputEventMouseMotion> p_motion);
	void _gui_input_touch(Ref<InputEventScreenTouch> p_touch);
	void _gui_input_gesture(Ref<InputEventGesture> p_gesture);
	void _gui_input_drag(Ref<InputEventScreenDrag> p_drag);
	void _gui_input_action(const Ref<InputEvent> &p_event);
	void _gui_call_input(Control *p_control, const Ref<InputEvent> &p_input);
	void _gui_call_notification(Control *p_control, int p_what);
	Control *_gui_find_control(const Point2 &p_global);
	// The control under p_global in p_node's branch into r_found (null: none).
	Went _gui_find_control_at_pos(CanvasItem *p_node, const Point2 &p_global, const Transform2D &p_xform, Transform2D &r_inv_xform, Control *&r_found);
	void _gui_prepare_subwindows();
	void _gui_sort_subwindows();
	void _gui_sort_roots();
	void _gui_sort_modal_stack();
	bool _gui_drop(Control *p_at_control, Point2 p_at_pos, bool p_just_check);
	void _drop_mouse_focus();
	void _post_gui_grab_click_focus();
	void _subwindow_visibility_changed();
	Control *_gui_drag_preview() const;
	void _gui_delete_drag_preview();
	void _gui_end_drag();

	void _gui_cancel_tooltip();
	void _gui_process_tooltip(float p_delta);
	String _gui_get_tooltip(Control *p_control, const Vector2 &p_pos, Control **r_which = nullptr);
	void _gui_show_tooltip();
	// A tooltip answer may free p_over (FREED, this viewport maybe with it).
	Went _gui_tooltip_motion(Control *p_over, const Point2 &p_mpos);

	List<Control *>::Element *_gui_add_root_control(Control *p_control);
	void _gui_remove_root_control(List<Control *>::Element *p_element);
	List<Control *>::Element *_gui_add_subwindow_control(Control *p_control);
	void _gui_remove_subwindow_control(List<Control *>::Element *p_element);
	void _gui_set_subwindow_order_dirty() { gui.subwindow_order_dirty = true; }
	void _gui_set_root_order_dirty() { gui.root_order_dirty = true; }
	List<Control *>::Element *_gui_show_modal(Control *p_control);
	void _gui_remove_from_modal_stack(List<Control *>::Element *p_element, ObjectID p_prev_focus_owner);
	void _gui_remove_modal_control(List<Control *>::Element *p_element);
	void _gui_control_grab_focus(Control *p_control);
	void _gui_remove_focus();
	void _gui_unfocus_control(Control *p_control);
	void _gui_hid_control(Control *p_control);
	void _gui_remove_control(Control *p_control);
	void _gui_accept_event();
	void _gui_grab_click_focus(Control *p_control);
	void _gui_set_drag_preview(Control *p_base, Control *p_control);
	void _gui_force_drag(Control *p_base, const Variant &p_data, Control *p_control);

protected:
	void _notification(int p_what);
	void _validate_property(PropertyInfo &r_property) const override;
	static void _bind_methods();

public:
	// Registers the default tooltip's panel and label classes.
	static void _gui_register_types();

	RID get_viewport_rid() const { return viewport_rid; }

	// Worlds: an assigned or private 3D world, else the parent viewport's.
	void set_world(const Ref<World> &p_world);
	Ref<World> get_world() const;
	Ref<World> find_world() const;
	void set_use_own_world(bool p_enable);
	bool is_using_own_world() const { return own_world.is_valid(); }

	// Never empty: an empty world is replaced by a new one.
	void set_world_2d(const Ref<World2D> &p_world_2d);
	Ref<World2D> get_world_2d() const;
	Ref<World2D> find_world_2d() const;

	// Floored to whole pixels.
	// True, with one report, when a position, motion or factor the event
	// carries is no finite number: the scene tree and the viewports then
	// drop it where it enters.
	static bool _refuse_input_not_finite(const Ref<InputEvent> &p_event);

	void set_size(const Size2 &p_size);
	Size2 get_size() const { return size; }

	// A negative p_size keeps the previous override size.
	void set_size_override(bool p_enable, const Size2 &p_size = Size2(-1, -1), const Vector2 &p_margin = Vector2());
	Size2 get_size_override() const { return size_override_size; }
	bool is_size_override_enabled() const { return size_override; }
	void set_size_override_stretch(bool p_enable);
	bool is_size_override_stretch_enabled() const { return size_override_stretch; }

	// The window rectangle the viewport's image is drawn into; all zero means
	// not attached.
	void set_attach_to_screen_rect(const Rect2 &p_rect);
	Rect2 get_attach_to_screen_rect() const { return to_screen_rect; }
	// The same rectangle in window coordinates, which a script's events
	// use (InputEvent::is_in_window_coordinates); set by the scene tree.
	void set_attach_to_window_rect(const Rect2 &p_rect) { to_window_rect = p_rect; }

	void set_canvas_transform(const Transform2D &p_transform);
	Transform2D get_canvas_transform() const { return canvas_transform; }
	void set_global_canvas_transform(const Transform2D &p_transform);
	Transform2D get_global_canvas_transform() const { return global_canvas_transform; }
	Transform2D get_stretch_transform() const { return stretch_transform; }
	Transform2D get_final_transform() const;

	// (0, 0) and the size, the window's when the size is zero, or the
	// override size when that is on.
	Rect2 get_visible_rect() const;
	// Maps window coordinates into this viewport's: the inverse of the final
	// transform after the screen rectangle's offset and scale.
	// With p_in_window, for a point in window coordinates.
	Transform2D _get_input_pre_xform(bool p_in_window = false) const;
	Transform2D _get_local_transform(bool p_in_window = false) const;
	Vector2 get_mouse_position() const;

	Vector2 get_camera_coords(const Vector2 &p_viewport_coords) const;
	Vector2 get_camera_rect_size() const { return size; }

	void set_snap_controls_to_pixels(bool p_enable) { snap_controls_to_pixels = p_enable; }
	bool is_snap_controls_to_pixels_enabled() const { return snap_controls_to_pixels; }

	// False for the tree's root, whose input comes from the tree.
	void set_handle_input_locally(bool p_enable) { handle_input_locally = p_enable; }
	bool is_handling_input_locally() const { return handle_input_locally; }

	// Only stored: the positional audio players read them.
	void set_as_audio_listener(bool p_enable) { audio_listener = p_enable; }
	bool is_audio_listener() const { return audio_listener; }
	void set_as_audio_listener_2d(bool p_enable) { audio_listener_2d = p_enable; }
	bool is_audio_listener_2d() const { return audio_listener_2d; }

	// Cameras and listeners register as they enter their world; the add
	// calls answer whether the entry is now the only one.
	bool _camera_add(Camera *p_camera);
	void _camera_remove(Camera *p_camera);
	// Attaches the camera to the server viewport and tells the old and the
	// new current camera, when a 3D world is resolved.
	void _camera_set(Camera *p_camera);
	void _camera_make_next_current(Camera *p_exclude);
	void _camera_transform_changed_notify() {}
	Camera *get_camera() const { return camera; }

	// The listener that hears 3D sound in place of the current camera.
	bool _listener_add(Listener *p_listener);
	void _listener_remove(Listener *p_listener);
	void _listener_set(Listener *p_listener);
	void _listener_make_next_current(Listener *p_exclude);
	void _listener_transform_changed_notify() {}
	Listener *get_listener() const { return listener; }

	// Render-target settings, each forwarded to the server.
	void set_use_arvr(bool p_use_arvr);
	bool use_arvr() const { return arvr; }
	void set_transparent_background(bool p_enable);
	bool has_transparent_background() const { return transparent_bg; }
	void set_vflip(bool p_enable);
	bool get_vflip() const { return vflip; }
	void set_clear_mode(ClearMode p_mode);
	ClearMode get_clear_mode() const { return clear_mode; }
	void set_update_mode(UpdateMode p_mode);
	UpdateMode get_update_mode() const { return update_mode; }
	void set_disable_3d(bool p_disable);
	bool is_3d_disabled() const { return disable_3d; }
	void set_keep_3d_linear(bool p_keep);
	bool get_keep_3d_linear() const { return keep_3d_linear; }
	void set_usage(Usage p_usage);
	Usage get_usage() const { return usage; }
	void set_debug_draw(DebugDraw p_debug_draw);
	DebugDraw get_debug_draw() const { return debug_draw; }
	int get_render_info(RenderInfo p_info);

	// These three send only changes.
	void set_hdr(bool p_hdr);
	bool get_hdr() const { return hdr; }
	// A value outside MSAA_DISABLED..MSAA_16X is refused.
	void set_msaa(MSAA p_msaa);
	MSAA get_msaa() const { return msaa; }
	void set_shadow_atlas_size(int p_size);
	int get_shadow_atlas_size() const { return shadow_atlas_size; }
	void set_shadow_atlas_quadrant_subdiv(int p_quadrant, ShadowAtlasQuadrantSubdiv p_subdiv);
	ShadowAtlasQuadrantSubdiv get_shadow_atlas_quadrant_subdiv(int p_quadrant) const;

	// What this viewport renders, as a texture.
	Ref<ViewportTexture> get_texture() const;

	// Switching picking off drops the events waiting to be picked.
	void set_physics_object_picking(bool p_enable);
	bool get_physics_object_picking() const { return physics_object_picking; }

	// Canvas layers drawing into this viewport; the null entry stands for the
	// viewport's own canvas and is always first.
	void _canvas_layer_add(CanvasLayer *p_layer);
	void _canvas_layer_remove(CanvasLayer *p_layer);
	const Set<CanvasLayer *> &get_canvas_layers() const { return canvas_layers; }

	bool gui_has_modal_stack() const { return !gui.modal_stack.empty(); }
	Control *get_modal_stack_top() const { return gui.modal_stack.empty() ? nullptr : gui.modal_stack.back()->get(); }
	bool _gui_is_modal_on_top(const Control *p_control) const { return !gui.modal_stack.empty() && gui.modal_stack.back()->get() == p_control; }
	bool gui_is_dragging() const { return gui.dragging; }
	Variant gui_get_drag_data() const { return gui.drag_data; }
	Control *_gui_get_hovered_control() const { return gui.hovered_control; }
	Control *_gui_get_mouse_focus() const { return gui.mouse_focus; }
	bool _gui_control_has_focus(const Control *p_control) const { return gui.focus_owner == p_control; }
	Control *_gui_get_focus_owner() const { return gui.focus_owner; }

	void gui_reset_canvas_sort_index() { canvas_sort_index = 0; }
	int gui_get_canvas_sort_index() { return canvas_sort_index++; }

	// Delivers an event, in this viewport's coordinates, to the nodes below
	// that take input ("_input"), or to those that take unhandled input and
	// then unhandled key input.
	void input(const Ref<InputEvent> &p_event);
	void unhandled_input(const Ref<InputEvent> &p_event);

	// A viewport with input disabled, or not shown on screen, takes no events
	// from the tree.
	void set_disable_input(bool p_disable) { disable_input = p_disable; }
	bool is_input_disabled() const { return disable_input; }
	// Handled locally, the flag stops this viewport's GUI pass only.
	void set_input_as_handled();
	bool is_input_handled() const;
	void warp_mouse(const Vector2 &p_position);

	// Asks every canvas item below, not inside a nested viewport, to redraw.
	void update_canvas_items();
	// Feeds the worlds' visibility indexes with what this viewport shows and
	// runs their passes; the tree calls it every physics and idle step.
	void update_worlds();

	// Sends p_what to p_node and every descendant outside nested viewports.
	void _propagate_viewport_notification(Node *p_node, int p_what);
	Vector2 _get_window_offset() const;

	Viewport();
	~Viewport();
};

