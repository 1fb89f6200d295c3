#pragma once

#include "core/map.h"
#include "scene/gui/container.h"

class Texture;

// The box standing for one node of a graph inside a graph edit: its child
// controls are stacked in a titled frame, and each row may carry an input
// port on the left edge and an output port on the right, described by a
// slot (enable flag, integer type and colour per side). The node never moves
// itself; the graph edit drags, selects and connects it. Port positions are
// computed lazily, in local coordinates scaled by the node's scale (the
// graph edit's zoom).
class GraphNode : public Container {
	TDCLASS(GraphNode, Container);

public:
	enum Overlay : uint32_t {
		OVERLAY_DISABLED,
		OVERLAY_BREAKPOINT,
		OVERLAY_POSITION
	};

private:
	struct Slot {
		bool enable_left = false;
		int type_left = 0;
		Color color_left = Color(1, 1, 1, 1);
		bool enable_right = false;
		int type_right = 0;
		Color color_right = Color(1, 1, 1, 1);
		Ref<Texture> custom_slot_left;
		Ref<Texture> custom_slot_right;
	};

	struct ConnCache {
		Vector2 pos;
		int type = 0;
		Color color;
	};

	String title;
	bool show_close = false;
	Vector2 offset;
	bool comment = false;
	bool resizable = false;
	bool resizing = false;
	Vector2 resizing_from;
	Vector2 resizing_from_size;
	Rect2 close_rect;    // Where the close button was last drawn.
	Vector<int> cache_y; // Row centres below the content's top.
	Vector<ConnCache> conn_input_cache;
	Vector<ConnCache> conn_output_cache;
	Map<int, Slot> slot_info; // Only rows whose slot differs from the defaults.
	bool connpos_dirty = true;
	Vector2 drag_from;
	bool selected = false;
	Overlay overlay = OVERLAY_DISABLED;

	Vector<Control *> _rows() const;
	void _resort();
	// A row's script may free this node while it is measured; one that
	// frees rows ends the placing part-way (ENDED).
	Went _connpos_update();
	// Places the ports if they are out of date.
	Went _ports_placed();
	void _draw();

protected:
	void _notification(int p_what);
	static void _bind_methods();

	bool _set(const StringName &p_name, const Variant &p_value);
	bool _get(const StringName &p_name, Variant &r_ret) const;
	void _get_property_list(List<PropertyInfo> *p_list) const;

public:
	void _gui_input(const Ref<InputEvent> &p_ev);
	bool has_point(const Point2 &p_point) const override;
	Size2 get_minimum_size() const override;

	void set_slot(int p_idx, bool p_enable_left, int p_type_left, const Color &p_color_left, bool p_enable_right, int p_type_right, const Color &p_color_right, const Ref<Texture> &p_custom_left = Ref<Texture>(), const Ref<Texture> &p_custom_right = Ref<Texture>());
	void clear_slot(int p_idx);
	void clear_all_slots();
	bool is_slot_enabled_left(int p_idx) const;
	int get_slot_type_left(int p_idx) const;
	Color get_slot_color_left(int p_idx) const;
	bool is_slot_enabled_right(int p_idx) const;
	int get_slot_type_right(int p_idx) const;
	Color get_slot_color_right(int p_idx) const;

	void set_title(const String &p_title);
	String get_title() const { return title; }
	void set_offset(const Vector2 &p_offset);
	Vector2 get_offset() const { return offset; }
	void set_selected(bool p_selected);
	bool is_selected() const { return selected; }
	void set_drag(bool p_drag);
	Vector2 get_drag_from() const { return drag_from; }
	void set_show_close_button(bool p_enable);
	bool is_close_button_visible() const { return show_close; }
	void set_comment(bool p_enable);
	bool is_comment() const { return comment; }
	void set_resizable(bool p_enable);
	bool is_resizable() const { return resizable; }
	void set_overlay(Overlay p_overlay);
	Overlay get_overlay() const { return overlay; }
	// A resize drag is in progress; the graph edit leaves such a node alone.
	bool is_resizing() const { return resizing; }

	int get_connection_input_count();
	int get_connection_output_count();
	Vector2 get_connection_input_position(int p_idx);
	int get_connection_input_type(int p_idx);
	Color get_connection_input_color(int p_idx);
	Vector2 get_connection_output_position(int p_idx);
	int get_connection_output_type(int p_idx);
	Color get_connection_output_color(int p_idx);

	GraphNode();
};
