#pragma once

#include "core/list.h"
#include "core/set.h"
#include "scene/gui/control.h"

class GraphEditFilter;
class GraphNode;
class HBoxContainer;
class HScrollBar;
class SpinBox;
class ToolButton;
class VScrollBar;

// A zoomable, scrollable canvas of graph node children joined by wires
// between typed ports. It owns the connection list and the rules on which
// port types may be joined, but answers no gesture by editing the list
// itself: connecting, disconnecting, deleting and duplicating are requested
// through signals, and the owner calls connect_node or disconnect_node.
// Nodes sit at offset * zoom - scroll offset, scaled by the zoom; placement
// runs deferred, at most once per message-queue flush.
class GraphEdit : public Control {
	TDCLASS(GraphEdit, Control);

public:
	struct Connection {
		StringName from;
		StringName to;
		int from_port = 0;
		int to_port = 0;
		float activity = 0.0;
	};

private:
	// An ordered pair of port types as one key: the first in the low 32
	// bits, the second in the high ones.
	static uint64_t _conn_type(int p_a, int p_b) { return uint64_t(uint32_t(p_a)) | (uint64_t(uint32_t(p_b)) << 32); }

	// The graph's own parts. A script may free any of them (the getters
	// hand them out), so each is used only while its id still names it.
	ToolButton *zoom_minus = nullptr;
	ToolButton *zoom_reset = nullptr;
	ToolButton *zoom_plus = nullptr;
	ToolButton *snap_button = nullptr;
	SpinBox *snap_amount = nullptr;
	HScrollBar *h_scroll = nullptr;
	VScrollBar *v_scroll = nullptr;
	HBoxContainer *zoom_hb = nullptr;
	GraphEditFilter *top_layer = nullptr;
	Control *connections_layer = nullptr;
	ObjectID zoom_minus_id = 0;
	ObjectID zoom_reset_id = 0;
	ObjectID zoom_plus_id = 0;
	ObjectID snap_button_id = 0;
	ObjectID snap_amount_id = 0;
	ObjectID h_scroll_id = 0;
	ObjectID v_scroll_id = 0;
	ObjectID zoom_hb_id = 0;
	ObjectID top_layer_id = 0;
	ObjectID connections_layer_id = 0;

	float port_grab_distance_horizontal = 0.0;
	float port_grab_distance_vertical = 0.0;

	// Wire drag, on the top layer.
	bool connecting = false;
	String connecting_from;
	bool connecting_out = false;
	int connecting_index = 0;
	int connecting_type = 0;
	Color connecting_color;
	bool connecting_target = false;
	Vector2 connecting_to;
	String connecting_target_to;
	int connecting_target_index = 0;
	bool just_disconnected = false;

	// Node move and box selection, on the graph.
	bool dragging = false;
	bool just_selected = false;
	Vector2 drag_accum;
	Vector2 drag_origin;
	bool box_selecting = false;
	bool box_selection_mode_additive = false;
	Point2 box_selecting_from;
	Point2 box_selecting_to;
	Rect2 box_selecting_rect;
	List<GraphNode *> previus_selected;

	float zoom = 1.0;
	bool setting_scroll_ofs = false;
	bool right_disconnects = false;
	bool updating = false;
	bool awaiting_scroll_offset_update = false;

	List<Connection> connections;
	// Counts the removals from the wire list, which a walk over it checks
	// after anything that may run a script.
	uint32_t connections_removals = 0;
	Set<int> valid_left_disconnect_types;
	Set<int> valid_right_disconnect_types;
	Set<uint64_t> valid_connection_types;

	bool _port_at(const Vector2 &p_point, GraphNode **r_node, int *r_port, bool *r_output, Vector2 *r_pos);
	void _bake_segment2d(Vector<Vector2> &r_points, Vector<Color> &r_colors, float p_begin, float p_end, const Vector2 &p_a, const Vector2 &p_out, const Vector2 &p_b, const Vector2 &p_in, int p_depth, int p_min_depth, int p_max_depth, float p_tol, const Color &p_color, const Color &p_to_color, int &r_lines) const;
	void _draw_cos_line(CanvasItem *p_where, const Vector2 &p_from, const Vector2 &p_to, const Color &p_color, const Color &p_to_color);
	void _graph_node_raised(Node *p_gn);
	void _graph_node_moved(Node *p_gn);
	void _update_scroll();
	void _update_scroll_offset();
	void _scroll_moved(double);
	void _top_layer_input(const Ref<InputEvent> &p_ev);
	void _top_layer_draw();
	void _connections_layer_draw();
	void _zoom_minus();
	void _zoom_reset();
	void _zoom_plus();
	void _snap_toggled();
	void _snap_value_changed(double);
	// The answer in r_hot, r_clickable. Not ON when a control's has_point
	// script freed something the check walks: the answer is false then, and
	// nothing of it may be read. is_in_hot_zone says FREED only when this
	// graph went; _check_clickable_control when p_control or one under it
	// did.
	Went is_in_hot_zone(const Vector2 &p_pos, const Vector2 &p_mouse_pos, bool &r_hot);
	Went _check_clickable_control(Control *p_control, const Vector2 &p_pos, bool &r_clickable);
	Array _get_connection_list() const;
	void _draw_grid();

protected:
	void _notification(int p_what);
	static void _bind_methods();
	void add_child_notify(Node *p_child) override;
	void remove_child_notify(Node *p_child) override;

public:
	// The zoom limits and step, as doubles; the stored zoom is a float.
	static constexpr double ZOOM_SCALE = 1.2;
	static constexpr double MIN_ZOOM = (1 / ZOOM_SCALE) * (1 / ZOOM_SCALE) * (1 / ZOOM_SCALE);
	static constexpr double MAX_ZOOM = ZOOM_SCALE * ZOOM_SCALE * ZOOM_SCALE;
	static constexpr int DEFAULT_SNAP = 20;

	bool _filter_input(const Point2 &p_point);
	void _gui_input(const Ref<InputEvent> &p_ev);
	bool clips_input() const override { return true; }

	Error connect_node(const StringName &p_from, int p_from_port, const StringName &p_to, int p_to_port);
	bool is_node_connected(const StringName &p_from, int p_from_port, const StringName &p_to, int p_to_port);
	void disconnect_node(const StringName &p_from, int p_from_port, const StringName &p_to, int p_to_port);
	void clear_connections();
	void set_connection_activity(const StringName &p_from, int p_from_port, const StringName &p_to, int p_to_port, float p_activity);
	void get_connection_list(List<Connection> *r_connections) const;

	void add_valid_connection_type(int p_type, int p_with_type);
	void remove_valid_connection_type(int p_type, int p_with_type);
	bool is_valid_connection_type(int p_type, int p_with_type) const;
	void add_valid_right_disconnect_type(int p_type);
	void remove_valid_right_disconnect_type(int p_type);
	void add_valid_left_disconnect_type(int p_type);
	void remove_valid_left_disconnect_type(int p_type);

	void set_zoom(float p_zoom);
	void set_zoom_custom(float p_zoom, const Vector2 &p_center);
	float get_zoom() const { return zoom; }

	void set_scroll_ofs(const Vector2 &p_ofs);
	Vector2 get_scroll_ofs() const;

	void set_selected(Node *p_child);
	void set_use_snap(bool p_enable);
	bool is_using_snap() const;
	int get_snap() const;
	void set_snap(int p_snap);
	void set_right_disconnects(bool p_enable) { right_disconnects = p_enable; }
	bool is_right_disconnects_enabled() const { return right_disconnects; }

	// Each null once freed.
	HBoxContainer *get_zoom_hbox() const;
	ToolButton *get_zoom_minus_button() const;
	ToolButton *get_zoom_plus_button() const;
	HScrollBar *get_h_scroll() const;
	VScrollBar *get_v_scroll() const;
	Control *get_connections_layer() const;
	Control *get_top_layer() const;

	GraphEdit();
};
