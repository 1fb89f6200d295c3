#pragma once

#include "core/list.h"
#include "scene/2d/canvas_item.h"

// The base of the GUI: a rectangle in its parent's space that takes pointer
// and keyboard input through its viewport's GUI, which keeps the roots,
// subwindows, focus and modal stack and routes events to controls.
//
// Least form: position and size only (no anchors, margins, themes, size
// flags or growth), a tooltip text, a default cursor shape and no focus
// neighbours; drag and drop and tooltips ask script methods or subclasses.
// The full control replaces it.
class Control : public CanvasItem {
	TDCLASS(Control, CanvasItem);

public:
	enum FocusMode {
		FOCUS_NONE,
		FOCUS_CLICK,
		FOCUS_ALL,
	};

	enum MouseFilter {
		MOUSE_FILTER_STOP,
		MOUSE_FILTER_PASS,
		MOUSE_FILTER_IGNORE,
	};

	// The values are the OS's cursor shapes.
	enum CursorShape {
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

	Point2 position;
	Size2 size;

	MouseFilter mouse_filter = MOUSE_FILTER_STOP;
	FocusMode focus_mode = FOCUS_NONE;
	CursorShape default_cursor = CURSOR_ARROW;
	bool clip_contents = false;
	String tooltip;

	bool modal_exclusive = false;
	uint64_t modal_frame = 0;
	bool pass_on_modal_close_click = true;
	ObjectID modal_prev_focus_owner = 0;

	// The elements of the viewport's lists this control sits in, handed
	// back to leave them.
	List<Control *>::Element *RI = nullptr;
	List<Control *>::Element *SI = nullptr;
	List<Control *>::Element *MI = nullptr;
	Viewport *gui_viewport = nullptr;

	void _register_in_viewport();
	void _unregister_from_viewport();
	Control *_find_focus(bool p_next) const;

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	Transform2D get_transform() const override;

	void set_position(const Point2 &p_position);
	Point2 get_position() const { return position; }
	void set_global_position(const Point2 &p_position);
	Point2 get_global_position() const;
	void set_size(const Size2 &p_size);
	Size2 get_size() const { return size; }
	Rect2 get_rect() const { return Rect2(position, size); }
	virtual Size2 get_minimum_size() const { return Size2(); }

	void set_mouse_filter(MouseFilter p_filter) { mouse_filter = p_filter; }
	MouseFilter get_mouse_filter() const { return mouse_filter; }
	void set_focus_mode(FocusMode p_mode);
	FocusMode get_focus_mode() const { return focus_mode; }
	void set_clip_contents(bool p_clip) { clip_contents = p_clip; }
	bool is_clipping_contents() const { return clip_contents; }
	void set_default_cursor_shape(CursorShape p_shape) { default_cursor = p_shape; }
	CursorShape get_default_cursor_shape() const { return default_cursor; }
	void set_tooltip(const String &p_tooltip) { tooltip = p_tooltip; }

	// Queries in the control's own coordinates.
	virtual bool has_point(const Point2 &p_point) const;
	virtual bool clips_input() const { return clip_contents; }
	virtual CursorShape get_cursor_shape(const Point2 &p_pos = Point2()) const { return default_cursor; }
	virtual String get_tooltip(const Point2 &p_pos) const { return tooltip; }
	// A new control to show as tooltip, or null for the default panel.
	virtual Control *make_custom_tooltip(const String &p_text) const;
	virtual Variant get_drag_data(const Point2 &p_point);
	virtual bool can_drop_data(const Point2 &p_point, const Variant &p_data) const;
	virtual void drop_data(const Point2 &p_point, const Variant &p_data);

	void accept_event();
	void grab_focus();
	void release_focus();
	bool has_focus() const;
	Control *get_focus_owner() const;
	void grab_click_focus();
	void force_drag(const Variant &p_data, Control *p_control);
	void set_drag_preview(Control *p_control);
	bool is_window_modal_on_top() const;
	void warp_mouse(const Point2 &p_to_pos);

	// Shows the control above the others, closing on a click outside it
	// unless exclusive. It must be inside the tree and a subwindow.
	void show_modal(bool p_exclusive = false);
	void _modal_stack_remove();
	void _modal_set_prev_focus_owner(ObjectID p_prev) { modal_prev_focus_owner = p_prev; }
	void set_pass_on_modal_close_click(bool p_pass) { pass_on_modal_close_click = p_pass; }
	bool pass_on_modal_close_click_enabled() const { return pass_on_modal_close_click; }

	// The next and previous controls in tree order that take focus from the
	// keyboard, wrapping round; null when none.
	Control *find_next_valid_focus() const;
	Control *find_prev_valid_focus() const;
	// Least form: no neighbours are searched.
	Control *_get_focus_neighbour(Margin p_margin, int p_count = 0) { return nullptr; }

	Control *get_parent_control() const;
	Control *get_root_parent_control() const;

	Control() {}
};
