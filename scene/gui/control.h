#pragma once

#include "core/hash_map.h"
#include "core/list.h"
#include "core/string_name.h"
#include "scene/2d/canvas_item.h"

class Font;
class Shader;
class StyleBox;
class Theme;

// The base of the GUI: a rectangle in its parent's space that takes pointer
// and keyboard input through its viewport's GUI, which keeps the roots,
// subwindows, focus and modal stack and routes events to controls.
//
// The rectangle is never stored as such: every layout refresh derives it from
// four anchors (fractions of the parent's anchorable rectangle) and four
// margins (pixel offsets from those anchors), then grows it to the combined
// minimum size. Minimum-size changes travel up lazily: caches are cleared at
// once, and one deferred update per control is queued on the message queue.
//
// Drawing items (icons, style boxes, fonts, colours, constants) are looked up
// by name each time: the control's overrides first, then the themes of the
// controls above it, then the default theme.
class Control : public CanvasItem {
	TDCLASS(Control, CanvasItem);

public:
	enum Anchor {
		ANCHOR_BEGIN = 0,
		ANCHOR_END = 1,
	};

	enum GrowDirection : uint32_t {
		GROW_DIRECTION_BEGIN,
		GROW_DIRECTION_END,
		GROW_DIRECTION_BOTH,
	};

	enum FocusMode : uint32_t {
		FOCUS_NONE,
		FOCUS_CLICK,
		FOCUS_ALL,
	};

	enum SizeFlags {
		SIZE_FILL = 1,
		SIZE_EXPAND = 2,
		SIZE_EXPAND_FILL = SIZE_EXPAND | SIZE_FILL,
		SIZE_SHRINK_CENTER = 4,
		SIZE_SHRINK_END = 8,
	};

	enum MouseFilter : uint32_t {
		MOUSE_FILTER_STOP,
		MOUSE_FILTER_PASS,
		MOUSE_FILTER_IGNORE,
	};

	// The values are the OS's cursor shapes.
	enum CursorShape : uint32_t {
		CURSOR_ARROW,
		CURSOR_IBEAM,
		CURSOR_POINTING_HAND,
		CURSOR_CROSS,
		CURSOR_WAIT,
		CURSOR_BUSY,
		CURSOR_DRAG,
		CURSOR_CAN_DROP,
		CURSOR_FORBIDDEN,
		CURSOR_VSIZE,
		CURSOR_HSIZE,
		CURSOR_BDIAGSIZE,
		CURSOR_FDIAGSIZE,
		CURSOR_MOVE,
		CURSOR_VSPLIT,
		CURSOR_HSPLIT,
		CURSOR_HELP,
	};

	enum LayoutPreset : uint32_t {
		PRESET_TOP_LEFT,
		PRESET_TOP_RIGHT,
		PRESET_BOTTOM_LEFT,
		PRESET_BOTTOM_RIGHT,
		PRESET_CENTER_LEFT,
		PRESET_CENTER_TOP,
		PRESET_CENTER_RIGHT,
		PRESET_CENTER_BOTTOM,
		PRESET_CENTER,
		PRESET_LEFT_WIDE,
		PRESET_TOP_WIDE,
		PRESET_RIGHT_WIDE,
		PRESET_BOTTOM_WIDE,
		PRESET_VCENTER_WIDE,
		PRESET_HCENTER_WIDE,
		PRESET_WIDE,
	};

	enum LayoutPresetMode : uint32_t {
		PRESET_MODE_MINSIZE,
		PRESET_MODE_KEEP_WIDTH,
		PRESET_MODE_KEEP_HEIGHT,
		PRESET_MODE_KEEP_SIZE,
	};

	enum {
		NOTIFICATION_RESIZED = 40,
		NOTIFICATION_MOUSE_ENTER = 41,
		NOTIFICATION_MOUSE_EXIT = 42,
		NOTIFICATION_FOCUS_ENTER = 43,
		NOTIFICATION_FOCUS_EXIT = 44,
		NOTIFICATION_THEME_CHANGED = 45,
		NOTIFICATION_MODAL_CLOSE = 46,
		NOTIFICATION_SCROLL_BEGIN = 47,
		NOTIFICATION_SCROLL_END = 48,
	};

	// Orders controls by canvas layer, then by tree order: the last one is
	// drawn on top.
	struct CComparator {
		bool operator()(const Control *p_a, const Control *p_b) const;
	};

private:
	friend class Viewport;

	// Everything the control keeps, in one record destroyed before the
	// canvas item base. Plain pointers are not owned: `parent` and
	// `parent_canvas_item` hold only inside the tree, `theme_owner` only
	// while the owner serves this control (it is cleared when the control
	// leaves the canvas, so a look-up never reaches a freed owner).
	struct Data {
		Point2 position;
		Size2 size;
		Size2 minimum_size_cache;
		bool minimum_size_valid = false;
		Size2 last_minimum_size;
		bool updating_last_minimum_size = false;
		// Deferred updates in a row that each announced a new minimum size,
		// within the idle frame they count: a minimum size that changes on
		// every look-up would keep its listeners measuring it again for ever.
		uint64_t unsettled_frame = 0;
		int unsettled_updates = 0;
		bool unsettled_reported = false;
		// A part-way minimum size was handed out (a child's script freed a
		// child while it was measured): the next update announces the whole
		// one even if it is the last one announced, so that whoever got the
		// part-way one asks again.
		bool minimum_size_partial = false;

		float margin[4] = { 0, 0, 0, 0 };
		float anchor[4] = { ANCHOR_BEGIN, ANCHOR_BEGIN, ANCHOR_BEGIN, ANCHOR_BEGIN };
		FocusMode focus_mode = FOCUS_NONE;
		GrowDirection h_grow = GROW_DIRECTION_END;
		GrowDirection v_grow = GROW_DIRECTION_END;

		float rotation = 0;
		Vector2 scale = Vector2(1, 1);
		Vector2 pivot_offset;

		int h_size_flags = SIZE_FILL;
		int v_size_flags = SIZE_FILL;
		float stretch_ratio = 1.0;
		Point2 custom_minimum_size;

		bool pass_on_modal_close_click = true;
		MouseFilter mouse_filter = MOUSE_FILTER_STOP;
		bool clip_contents = false;
		bool block_minimum_size_adjust = false;
		bool disable_visibility_clip = false;

		Control *parent = nullptr;
		ObjectID drag_owner = 0;
		bool modal_exclusive = false;
		uint64_t modal_frame = 0;
		Ref<Theme> theme;
		Control *theme_owner = nullptr;
		// Overrides set outside the tree with names the class does not
		// know: only the themes above, known once it is in the tree, can
		// tell a game's item from a misspelling. Each keeps the place that
		// set it for the warning.
		struct PendingThemeCheck {
			int kind = 0;
			StringName name;
			String site;
		};
		mutable Vector<PendingThemeCheck> pending_theme_checks;
		String tooltip;
		CursorShape default_cursor = CURSOR_ARROW;

		// The elements of the viewport's lists this control sits in, handed
		// back to leave them.
		List<Control *>::Element *MI = nullptr;
		List<Control *>::Element *SI = nullptr;
		List<Control *>::Element *RI = nullptr;

		CanvasItem *parent_canvas_item = nullptr;
		ObjectID modal_prev_focus_owner = 0;

		NodePath focus_neighbour[4];
		NodePath focus_next;
		NodePath focus_prev;

		HashMap<StringName, Ref<Texture>> icon_override;
		HashMap<StringName, Ref<Shader>> shader_override;
		HashMap<StringName, Ref<StyleBox>> style_override;
		HashMap<StringName, Ref<Font>> font_override;
		HashMap<StringName, Color> color_override;
		HashMap<StringName, int> constant_override;

		Data();
		~Data();
	} data;

	// The viewport the control registered with at canvas entry, for leaving
	// its lists at canvas exit.
	Viewport *gui_viewport = nullptr;

	void _set_anchor(Margin p_margin, float p_anchor);
	void _set_margins_from_rect(const Point2 &p_position, const Size2 &p_size);
	void _update_canvas_item_transform();
	Transform2D _get_internal_transform() const;

	void _propagate_theme_changed(CanvasItem *p_at, Control *p_owner, bool p_assign = true);
	// Used only by the look-ups in control.cpp.
	template <class Probe, class OwnerFallback>
	bool _walk_theme_owners(const StringName &p_type, Probe p_probe, OwnerFallback p_owner_fallback) const;
	void _theme_changed();
	void _override_changed();
	void _inherit_theme_owner_at_canvas_entry();

	Control *_get_focus_neighbour_explicit(const NodePath &p_path, bool *r_failed) const;
	void _window_find_focus_neighbour(const Vector2 &p_dir, Node *p_at, const Point2 *p_points, float p_min, float &r_closest_dist, Control **r_closest);
	Control *_get_window_base() const;

	String _get_tooltip() const { return data.tooltip; }

	// Calls a method the control's script defines; false when there is no
	// script or the call failed.
	bool _script_call(const StringName &p_method, const Variant **p_args, int p_count, Variant &r_ret) const;

	// The theme item forms scripts call: each first warns, once per name,
	// of a name that none of the items of its kind the control's class (or
	// the type asked) and its themes know, with the script's line and the
	// near name among the class's items. Engine code asks only for items its
	// classes have and calls the plain forms.
	void _warn_of_unknown_theme_item(int p_kind, const StringName &p_name, const StringName &p_type, bool p_override) const;
	void _tell_unknown_theme_item(int p_kind, const StringName &p_name, const StringName &p_type, bool p_override, const String &p_site) const;
	void _check_pending_theme_overrides();
	bool _has_override_of_kind(int p_kind, const StringName &p_name) const;
	void _add_icon_override_bind(const StringName &p_name, const Ref<Texture> &p_icon);
	void _add_shader_override_bind(const StringName &p_name, const Ref<Shader> &p_shader);
	void _add_style_override_bind(const StringName &p_name, const Ref<StyleBox> &p_style);
	void _add_font_override_bind(const StringName &p_name, const Ref<Font> &p_font);
	void _add_color_override_bind(const StringName &p_name, const Color &p_color);
	void _add_constant_override_bind(const StringName &p_name, int p_constant);
	Ref<Texture> _get_icon_bind(const StringName &p_name, const StringName &p_type = StringName()) const;
	Ref<StyleBox> _get_stylebox_bind(const StringName &p_name, const StringName &p_type = StringName()) const;
	Ref<Font> _get_font_bind(const StringName &p_name, const StringName &p_type = StringName()) const;
	Color _get_color_bind(const StringName &p_name, const StringName &p_type = StringName()) const;
	int _get_constant_bind(const StringName &p_name, const StringName &p_type = StringName()) const;

protected:
	void add_child_notify(Node *p_child) override;
	void remove_child_notify(Node *p_child) override;

	bool _set(const StringName &p_name, const Variant &p_value);
	bool _get(const StringName &p_name, Variant &r_ret) const;
	void _get_property_list(List<PropertyInfo> *p_list) const;

	void _notification(int p_what);
	static void _bind_methods();

	// Puts the vertical bar p_v_bar along the right edge and the horizontal
	// p_h_bar along the bottom, each as thick as its minimum size. Each step
	// may run a bar's handlers (its script, "resized"): a bar freed before or
	// by a step is skipped, found by its id each time. The handlers may
	// free this control.
	Went _place_edge_scroll_bars(ObjectID p_h_bar, ObjectID p_v_bar);


public:
	/* Editing hooks */
	Dictionary _edit_get_state() const override;
	void _edit_set_state(const Dictionary &p_state) override;
	void _edit_set_position(const Point2 &p_position) override;
	Point2 _edit_get_position() const override;
	void _edit_set_scale(const Size2 &p_scale) override;
	Size2 _edit_get_scale() const override;
	bool _edit_use_rotation() const override { return true; }
	void _edit_set_rotation(float p_rotation) override;
	float _edit_get_rotation() const override;
	bool _edit_use_rect() const override { return true; }
	void _edit_set_rect(const Rect2 &p_edit_rect) override;
	Rect2 _edit_get_rect() const override;
	Size2 _edit_get_minimum_size() const override;
	bool _edit_use_pivot() const override { return true; }
	void _edit_set_pivot(const Point2 &p_pivot) override;
	Point2 _edit_get_pivot() const override;

	/* Layout */
	void set_anchor(Margin p_margin, float p_anchor, bool p_keep_margin = false, bool p_push_opposite_anchor = true);
	float get_anchor(Margin p_margin) const;
	void set_margin(Margin p_margin, float p_value);
	float get_margin(Margin p_margin) const;
	void set_anchor_and_margin(Margin p_margin, float p_anchor, float p_pos, bool p_push_opposite_anchor = false);

	void set_anchors_preset(LayoutPreset p_preset, bool p_keep_margins = false);
	void set_margins_preset(LayoutPreset p_preset, LayoutPresetMode p_resize_mode = PRESET_MODE_MINSIZE, int p_margin = 0);
	void set_anchors_and_margins_preset(LayoutPreset p_preset, LayoutPresetMode p_resize_mode = PRESET_MODE_MINSIZE, int p_margin = 0);

	void set_begin(const Point2 &p_point);
	Point2 get_begin() const;
	void set_end(const Point2 &p_point);
	Point2 get_end() const;

	void set_position(const Point2 &p_point);
	Point2 get_position() const { return data.position; }
	void set_global_position(const Point2 &p_point);
	Point2 get_global_position() const;
	void set_size(const Size2 &p_size);
	Size2 get_size() const { return data.size; }
	Rect2 get_rect() const { return Rect2(data.position, data.size); }
	Rect2 get_global_rect() const;
	Rect2 get_window_rect() const;
	Rect2 get_anchorable_rect() const override { return Rect2(Point2(), data.size); }
	Rect2 get_parent_anchorable_rect() const;
	Size2 get_parent_area_size() const;

	void set_h_grow_direction(GrowDirection p_direction);
	GrowDirection get_h_grow_direction() const { return data.h_grow; }
	void set_v_grow_direction(GrowDirection p_direction);
	GrowDirection get_v_grow_direction() const { return data.v_grow; }

	void set_rotation(float p_radians);
	void set_rotation_degrees(float p_degrees);
	float get_rotation() const { return data.rotation; }
	float get_rotation_degrees() const;
	void set_scale(const Vector2 &p_scale);
	Vector2 get_scale() const { return data.scale; }
	void set_pivot_offset(const Vector2 &p_pivot);
	Vector2 get_pivot_offset() const { return data.pivot_offset; }

	Transform2D get_transform() const override;

	// The layout refresh: the rectangle from the anchors and margins over
	// the parent's rectangle, grown to the minimum size.
	void _size_changed();

	/* Minimum size */
	virtual Size2 get_minimum_size() const;
	virtual Size2 get_combined_minimum_size() const;
	void set_custom_minimum_size(const Size2 &p_custom);
	Size2 get_custom_minimum_size() const { return data.custom_minimum_size; }
	void minimum_size_changed();
	void _update_minimum_size();
	void set_block_minimum_size_adjust(bool p_block) { data.block_minimum_size_adjust = p_block; }
	bool is_minimum_size_adjust_blocked() const { return data.block_minimum_size_adjust; }

	/* Size flags, read by containers */
	void set_h_size_flags(int p_flags);
	int get_h_size_flags() const { return data.h_size_flags; }
	void set_v_size_flags(int p_flags);
	int get_v_size_flags() const { return data.v_size_flags; }
	void set_stretch_ratio(float p_ratio);
	float get_stretch_ratio() const { return data.stretch_ratio; }

	void set_clip_contents(bool p_clip);
	bool is_clipping_contents() const { return data.clip_contents; }
	void set_disable_visibility_clip(bool p_ignore);
	bool is_visibility_clip_disabled() const { return data.disable_visibility_clip; }

	Control *get_parent_control() const { return data.parent; }
	Control *get_root_parent_control() const;

	/* Themes */
	void set_theme(const Ref<Theme> &p_theme);
	Ref<Theme> get_theme() const;

	void add_icon_override(const StringName &p_name, const Ref<Texture> &p_icon);
	void add_shader_override(const StringName &p_name, const Ref<Shader> &p_shader);
	void add_style_override(const StringName &p_name, const Ref<StyleBox> &p_style);
	void add_font_override(const StringName &p_name, const Ref<Font> &p_font);
	void add_color_override(const StringName &p_name, const Color &p_color);
	void add_constant_override(const StringName &p_name, int p_constant);

	Ref<Texture> get_icon(const StringName &p_name, const StringName &p_type = StringName()) const;
	Ref<Shader> get_shader(const StringName &p_name, const StringName &p_type = StringName()) const;
	Ref<StyleBox> get_stylebox(const StringName &p_name, const StringName &p_type = StringName()) const;
	Ref<Font> get_font(const StringName &p_name, const StringName &p_type = StringName()) const;
	Color get_color(const StringName &p_name, const StringName &p_type = StringName()) const;
	int get_constant(const StringName &p_name, const StringName &p_type = StringName()) const;

	bool has_icon_override(const StringName &p_name) const;
	bool has_shader_override(const StringName &p_name) const;
	bool has_stylebox_override(const StringName &p_name) const;
	bool has_font_override(const StringName &p_name) const;
	bool has_color_override(const StringName &p_name) const;
	bool has_constant_override(const StringName &p_name) const;

	bool has_icon(const StringName &p_name, const StringName &p_type = StringName()) const;
	bool has_shader(const StringName &p_name, const StringName &p_type = StringName()) const;
	bool has_stylebox(const StringName &p_name, const StringName &p_type = StringName()) const;
	bool has_font(const StringName &p_name, const StringName &p_type = StringName()) const;
	bool has_color(const StringName &p_name, const StringName &p_type = StringName()) const;
	bool has_constant(const StringName &p_name, const StringName &p_type = StringName()) const;

	// The control whose theme serves this one, or null.
	Control *get_theme_owner() const { return data.theme_owner; }

	void get_argument_options(const StringName &p_function, int p_idx, List<String> *r_options) const override;

	/* Focus */
	void set_focus_mode(FocusMode p_focus_mode);
	FocusMode get_focus_mode() const { return data.focus_mode; }
	bool has_focus() const;
	void grab_focus();
	void release_focus();
	Control *get_focus_owner() const;
	void grab_click_focus();

	void set_focus_neighbour(Margin p_margin, const NodePath &p_neighbour);
	NodePath get_focus_neighbour(Margin p_margin) const;
	void set_focus_next(const NodePath &p_next) { data.focus_next = p_next; }
	NodePath get_focus_next() const { return data.focus_next; }
	void set_focus_previous(const NodePath &p_prev) { data.focus_prev = p_prev; }
	NodePath get_focus_previous() const { return data.focus_prev; }

	// The next and previous controls that take focus from the keyboard in
	// this control's window, wrapping round; null when none.
	Control *find_next_valid_focus() const;
	Control *find_prev_valid_focus() const;
	// The nearest control on one side that takes focus from the keyboard.
	Control *_get_focus_neighbour(Margin p_margin, int p_count = 0);

	/* Input */
	void set_mouse_filter(MouseFilter p_filter);
	MouseFilter get_mouse_filter() const { return data.mouse_filter; }
	void set_default_cursor_shape(CursorShape p_shape) { data.default_cursor = p_shape; }
	CursorShape get_default_cursor_shape() const { return data.default_cursor; }
	void accept_event();
	void warp_mouse(const Point2 &p_to_pos);

	// Queries in the control's own coordinates.
	virtual bool has_point(const Point2 &p_point) const;
	virtual bool clips_input() const;
	virtual void set_drag_forwarding(Control *p_target);
	virtual Variant get_drag_data(const Point2 &p_point);
	virtual bool can_drop_data(const Point2 &p_point, const Variant &p_data) const;
	virtual void drop_data(const Point2 &p_point, const Variant &p_data);
	virtual String get_tooltip(const Point2 &p_pos = Point2()) const { return data.tooltip; }
	// A new control to show as tooltip, or null for the default panel.
	virtual Control *make_custom_tooltip(const String &p_text) const;
	virtual CursorShape get_cursor_shape(const Point2 &p_pos = Point2()) const { return data.default_cursor; }
	virtual bool is_text_field() const { return false; }

	void force_drag(const Variant &p_data, Control *p_control);
	void set_drag_preview(Control *p_control);

	void set_tooltip(const String &p_tooltip) { data.tooltip = p_tooltip; }

	/* Modality */
	// Shows the control above the others, closing on a click outside it
	// unless exclusive. It must be inside the tree and a subwindow.
	void show_modal(bool p_exclusive = false);
	void _modal_stack_remove();
	void _modal_set_prev_focus_owner(ObjectID p_prev) { data.modal_prev_focus_owner = p_prev; }
	bool is_window_modal_on_top() const;
	uint64_t get_modal_frame() const { return data.modal_frame; }
	void set_pass_on_modal_close_click(bool p_pass) { data.pass_on_modal_close_click = p_pass; }
	bool pass_on_modal_close_click() const { return data.pass_on_modal_close_click; }
	bool pass_on_modal_close_click_enabled() const { return data.pass_on_modal_close_click; }
	bool is_toplevel_control() const;

	Control();
	~Control();
};
