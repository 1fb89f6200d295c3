/*
 * Shows graph nodes joined by wires, lets the user pan, zoom, select and drag them, and turns wire
 * drags into request signals that a handler answers by calling connect_node or disconnect_node.
 * Nodes are ordinary children that keep an unzoomed offset; the two scroll bars hold the view's
 * place, and a deferred pass turns offset, zoom and scroll into positions and scales. Two helper
 * children share the work: the connections layer draws the stored wires, and the top layer draws
 * the dragged wire and the selection box and takes presses on ports. Redrawing the top layer also
 * refreshes the scroll range, which queues the placing pass, so a changed offset reaches the
 * screen by that route. Node scripts can run in the middle of most walks over the children, hence
 * the scopes, the child lists taken beforehand and the repeated parent checks.
 */
#include "scene/gui/graph_edit.h"

#include "core/class_db.h"
#include "core/math/finite.h"
#include "core/object_db.h"
#include "core/message_queue.h"
#include "core/os/input.h"
#include "core/os/input_event.h"
#include "core/os/keyboard.h"
#include "scene/gui/box_container.h"
#include "scene/gui/graph_edit_filter.h"
#include "scene/gui/graph_node.h"
#include "scene/gui/scroll_bar.h"
#include "scene/gui/spin_box.h"
#include "scene/gui/tool_button.h"
#include "scene/resources/style_box.h"
#include "scene/resources/texture.h"

// The scroll bars' range before the first layout.
static const double INITIAL_SCROLL_RANGE = 10000;
// Curve flattening: depths and the bend, in degrees, below which a piece
// counts as straight. A wire has between 2^3 and 2^9 baked points.
static const int WIRE_MIN_DEPTH = 3;
static const int WIRE_MAX_DEPTH = 9;
static const float WIRE_TOLERANCE_DEGREES = 3;
static const float WIRE_WIDTH = 2;
// Every tenth grid line is a major one.
static const int GRID_MAJOR_EVERY = 10;
// The least change of a wire's activity worth a redraw.
static const float ACTIVITY_EPSILON = 0.00001;
// Added to each colour component of a dragged wire resting on a valid port.
static const float WIRE_HOVER_BRIGHTEN = 0.4;

// The wire's cubic curve: Q(t) = (1-t)^3 a + 3(1-t)^2 t (a + out) +
// 3(1-t) t^2 (b + in) + t^3 b.
static Vector2 _bezier(const Vector2 &p_a, const Vector2 &p_out, const Vector2 &p_b, const Vector2 &p_in, float p_t) {
	// The handles are offsets from their own end, not points. At t = 0 only p_a has weight and at
	// t = 1 only p_b; at t = 0.5 the four weights are 1/8, 3/8, 3/8 and 1/8.
	const float u = 1 - p_t;
	return p_a * (u * u * u) + (p_a + p_out) * (3 * u * u * p_t) + (p_b + p_in) * (3 * u * p_t * p_t) + p_b * (p_t * p_t * p_t);
}

// Without an input singleton every key counts as up.
static bool _key_pressed(int p_scancode) {
	return Input::get_singleton() && Input::get_singleton()->is_key_pressed(p_scancode);
}

/* Connections */

Error GraphEdit::connect_node(const StringName &p_from, int p_from_port, const StringName &p_to, int p_to_port) {
	// A wire already there is left alone and still answers OK, so the list holds no duplicates and
	// disconnect_node can stop at its first match. The names are not looked up here: a wire whose
	// ends do not resolve to graph nodes is dropped when the connections layer draws.
	if (is_node_connected(p_from, p_from_port, p_to, p_to_port)) {
		return OK;
	}
	Connection c;
	c.from = p_from;
	c.from_port = p_from_port;
	c.to = p_to;
	c.to_port = p_to_port;
	connections.push_back(c);
	if (Control *top = get_top_layer()) {
		top->update();
	}
	update();
	if (Control *layer = get_connections_layer()) {
		layer->update();
	}
	return OK;
}

bool GraphEdit::is_node_connected(const StringName &p_from, int p_from_port, const StringName &p_to, int p_to_port) {
	for (List<Connection>::Element *E = connections.front(); E; E = E->next()) {
		// All four parts must match, so direction counts: a wire from A to B is not found by
		// asking for B to A.
		if (E->get().from == p_from && E->get().from_port == p_from_port && E->get().to == p_to && E->get().to_port == p_to_port) {
			return true;
		}
	}
	return false;
}

void GraphEdit::disconnect_node(const StringName &p_from, int p_from_port, const StringName &p_to, int p_to_port) {
	for (List<Connection>::Element *E = connections.front(); E; E = E->next()) {
		if (E->get().from == p_from && E->get().from_port == p_from_port && E->get().to == p_to && E->get().to_port == p_to_port) {
			connections.erase(E);
			// Tells a running _connections_layer_draw that the list changed under it. That walk
			// holds pointers to list elements, which an erase leaves dangling; a new path that
			// removes wires must raise this count too.
			connections_removals++;
			if (Control *top = get_top_layer()) {
				top->update();
			}
			update();
			if (Control *layer = get_connections_layer()) {
				layer->update();
			}
			// Leaves at once because E was just erased and its next() may not be read.
			return;
		}
	}
}

void GraphEdit::set_connection_activity(const StringName &p_from, int p_from_port, const StringName &p_to, int p_to_port, float p_activity) {
	for (List<Connection>::Element *E = connections.front(); E; E = E->next()) {
		if (E->get().from == p_from && E->get().from_port == p_from_port && E->get().to == p_to && E->get().to_port == p_to_port) {
			// The value is stored in either case; the comparison only saves redraws. Going from
			// 0.5 to 0.500004 is kept but not drawn, going to 0.51 redraws. A wire that is not in
			// the list is ignored without a report.
			if (Math::abs(E->get().activity - p_activity) >= ACTIVITY_EPSILON) {
				if (Control *top = get_top_layer()) {
					top->update();
				}
				if (Control *layer = get_connections_layer()) {
					layer->update();
				}
			}
			E->get().activity = p_activity;
			return;
		}
	}
}

void GraphEdit::clear_connections() {
	connections.clear();
	// Raised even when the list was empty; a drawing under way then merely stops and asks to be
	// run again.
	connections_removals++;
	update();
	if (Control *layer = get_connections_layer()) {
		layer->update();
	}
}

// Replaces whatever the caller's list held. The pointer is used unchecked, so it must not be null.
void GraphEdit::get_connection_list(List<Connection> *r_connections) const {
	*r_connections = connections;
}

// The form scripts get: one dictionary per wire, with the names as strings. The activity is not
// included.
Array GraphEdit::_get_connection_list() const {
	Array arr;
	for (const List<Connection>::Element *E = connections.front(); E; E = E->next()) {
		Dictionary d;
		d["from"] = String(E->get().from);
		d["from_port"] = E->get().from_port;
		d["to"] = String(E->get().to);
		d["to_port"] = E->get().to_port;
		arr.push_back(d);
	}
	return arr;
}

// The pair is ordered as given. A wire drag asks with the type of the port under the pointer first
// and the type of the dragged wire second; equal types match without any entry here.
void GraphEdit::add_valid_connection_type(int p_type, int p_with_type) {
	valid_connection_types.insert(_conn_type(p_type, p_with_type));
}

void GraphEdit::remove_valid_connection_type(int p_type, int p_with_type) {
	valid_connection_types.erase(_conn_type(p_type, p_with_type));
}

bool GraphEdit::is_valid_connection_type(int p_type, int p_with_type) const {
	return valid_connection_types.has(_conn_type(p_type, p_with_type));
}

// Concerns input ports: pressing one of this type picks up a wire that ends there instead of
// starting a new one. Setting right_disconnects grants the same to inputs of every type.
void GraphEdit::add_valid_right_disconnect_type(int p_type) {
	valid_right_disconnect_types.insert(p_type);
}

void GraphEdit::remove_valid_right_disconnect_type(int p_type) {
	valid_right_disconnect_types.erase(p_type);
}

// The counterpart for output ports, which have no switch covering every type.
void GraphEdit::add_valid_left_disconnect_type(int p_type) {
	valid_left_disconnect_types.insert(p_type);
}

void GraphEdit::remove_valid_left_disconnect_type(int p_type) {
	valid_left_disconnect_types.erase(p_type);
}

/* Children */

// A script may free a part it got from a getter (or through the children):
// each part is used only while its id still names it.
template <class T>
static T *_graph_part(T *p_part, ObjectID p_id) {
	// The stored pointer is only compared, never followed, so it may already dangle. The id lookup
	// yields the living object or null, and the caller gets null once the part is gone.
	return ObjectDB::get_instance(p_id) == p_part ? p_part : nullptr;
}

static void _graph_bar_set(ScrollBar *p_bar, double p_value) {
	if (p_bar) {
		p_bar->set_value(p_value);
	}
}

// A missing bar reads as 0, so its axis simply stays unscrolled.
static double _graph_bar_value(const ScrollBar *p_bar) {
	return p_bar ? p_bar->get_value() : 0;
}

// A missing bar has a page of 0, which makes the wheel and pan steps computed from it 0 as well.
static double _graph_bar_page(const ScrollBar *p_bar) {
	return p_bar ? p_bar->get_page() : 0;
}

// This getter and the ones below may return null, and a handler can free a part between two calls.
// Code here therefore asks again at each use instead of keeping the pointer across a call that may
// run scripts.
HScrollBar *GraphEdit::get_h_scroll() const {
	return _graph_part(h_scroll, h_scroll_id);
}

VScrollBar *GraphEdit::get_v_scroll() const {
	return _graph_part(v_scroll, v_scroll_id);
}

HBoxContainer *GraphEdit::get_zoom_hbox() const {
	return _graph_part(zoom_hb, zoom_hb_id);
}

ToolButton *GraphEdit::get_zoom_minus_button() const {
	return _graph_part(zoom_minus, zoom_minus_id);
}

ToolButton *GraphEdit::get_zoom_plus_button() const {
	return _graph_part(zoom_plus, zoom_plus_id);
}

Control *GraphEdit::get_connections_layer() const {
	return _graph_part(connections_layer, connections_layer_id);
}

Control *GraphEdit::get_top_layer() const {
	return _graph_part(top_layer, top_layer_id);
}

void GraphEdit::add_child_notify(Node *p_child) {
	Control::add_child_notify(p_child);
	if (Control *top = get_top_layer()) {
		// Keeps the top layer the last child, above a node just added. It is deferred so that the
		// order changes only after the adding is done.
		top->call_deferred("raise");
	}
	GraphNode *gn = Object::cast_to<GraphNode>(p_child);
	if (gn) {
		// A node added while the graph is zoomed must match its neighbours at once; the placing
		// pass corrects the scale only when it next runs.
		gn->set_scale(Vector2(zoom, zoom));
		// The node is bound as an extra argument because the handler has to know which node spoke.
		// Each connection made here has its counterpart in remove_child_notify.
		gn->connect("offset_changed", this, "_graph_node_moved", varray(gn));
		gn->connect("raise_request", this, "_graph_node_raised", varray(gn));
		if (Control *layer = get_connections_layer()) {
			gn->connect("item_rect_changed", layer, "update");
		}
		_graph_node_moved(gn);
		// Lets mouse events the node does not use go on to the graph, whose _gui_input does the
		// selecting and dragging.
		gn->set_mouse_filter(MOUSE_FILTER_PASS);
	}
}

void GraphEdit::remove_child_notify(Node *p_child) {
	Control::remove_child_notify(p_child);
	// Outside the tree there is no drawing order to restore, so no call is queued.
	if (is_inside_tree() && get_top_layer()) {
		get_top_layer()->call_deferred("raise");
	}
	GraphNode *gn = Object::cast_to<GraphNode>(p_child);
	if (gn) {
		// While the graph is freed its layers may already be gone, and
		// their connections with them.
		if (gn->is_connected("offset_changed", this, "_graph_node_moved")) {
			gn->disconnect("offset_changed", this, "_graph_node_moved");
		}
		if (gn->is_connected("raise_request", this, "_graph_node_raised")) {
			gn->disconnect("raise_request", this, "_graph_node_raised");
		}
		Control *layer = get_connections_layer();
		if (layer && gn->is_connected("item_rect_changed", layer, "update")) {
			gn->disconnect("item_rect_changed", layer, "update");
		}
	}
}

// Does not place the node itself. Redrawing the top layer runs _update_scroll, which queues
// _update_scroll_offset, and that pass sets the position from the new offset. It takes a Node
// because it is reached through a signal, and the cast rejects anything else.
void GraphEdit::_graph_node_moved(Node *p_gn) {
	GraphNode *gn = Object::cast_to<GraphNode>(p_gn);
	FAIL_IF(!gn);
	if (Control *top = get_top_layer()) {
		top->update();
	}
	update();
	if (Control *layer = get_connections_layer()) {
		layer->update();
	}
}

// Keeps the children in drawing order: comments first, then the connections layer, then the other
// nodes, and the top layer last. Raising node1 in [comment, layer, node1, node2, top] gives
// [comment, layer, node2, node1, top]. Wires thus run over comments but under the other nodes.
void GraphEdit::_graph_node_raised(Node *p_gn) {
	GraphNode *gn = Object::cast_to<GraphNode>(p_gn);
	FAIL_IF(!gn);
	if (gn->is_comment()) {
		move_child(gn, 0);
	} else {
		gn->raise();
	}
	// Stays 0 when all graph nodes are comments, which puts the connections layer before them.
	int first_not_comment = 0;
	for (int i = 0; i < get_child_count(); i++) {
		GraphNode *child = Object::cast_to<GraphNode>(get_child(i));
		if (child && !child->is_comment()) {
			first_not_comment = i;
			break;
		}
	}
	// Moving the layer forward shifts the node back by one.
	if (Control *layer = get_connections_layer()) {
		if (layer->get_index() < first_not_comment) {
			first_not_comment--;
		}
		move_child(layer, first_not_comment);
	}
	// Must come after the node's own raise, which put the node behind everything else in the list
	// and so above the top layer.
	if (Control *top = get_top_layer()) {
		top->raise();
	}
	emit_signal("node_selected", p_gn);
}

// Makes p_child the only selected node. Null, or a child that is no graph node, matches nothing
// and so clears the selection.
void GraphEdit::set_selected(Node *p_child) {
	for (int i = get_child_count() - 1; i >= 0; i--) {
		GraphNode *gn = Object::cast_to<GraphNode>(get_child(i));
		if (gn) {
			gn->set_selected(gn == p_child);
		}
	}
}

/* Snap */

void GraphEdit::set_use_snap(bool p_enable) {
	// Snapping lives in the tool bar's controls: without them the graph
	// does not snap, setting it reports and reading it is no fault.
	ToolButton *toggle = _graph_part(snap_button, snap_button_id);
	FAIL_NULL(toggle);
	toggle->set_pressed(p_enable);
	update();
}

bool GraphEdit::is_using_snap() const {
	const ToolButton *toggle = _graph_part(snap_button, snap_button_id);
	// The button's pressed state is the only record of snapping; no separate flag has to be kept
	// in step with it.
	return toggle && toggle->is_pressed();
}

int GraphEdit::get_snap() const {
	const SpinBox *amount = _graph_part(snap_amount, snap_amount_id);
	// The fallback is a usable distance rather than 0, since the grid and the node drag divide by
	// this value.
	return amount ? int(amount->get_value()) : DEFAULT_SNAP;
}

void GraphEdit::set_snap(int p_snap) {
	// The lower limit equals the minimum the constructor gives the spin box. Larger numbers are
	// left to that box, whose maximum is 100.
	FAIL_IF(p_snap < 5);
	SpinBox *amount = _graph_part(snap_amount, snap_amount_id);
	FAIL_NULL(amount);
	amount->set_value(p_snap);
	update();
}

// Nothing to store, as the button holds the state; the redraw shows or hides the grid.
void GraphEdit::_snap_toggled() {
	update();
}

void GraphEdit::_snap_value_changed(double) {
	update();
}

/* Zoom and scrolling */

void GraphEdit::set_zoom(float p_zoom) {
	// Zooms about the middle of the view, so what is centred stays centred.
	set_zoom_custom(p_zoom, get_size() / 2);
}

void GraphEdit::set_zoom_custom(float p_zoom, const Vector2 &p_center) {
	// Limits hold any number, but a zoom that is no number passes a clamp and
	// would scale every node and wire; a centre that is no number would send
	// the scroll offset with it.
	FAIL_IF(Math::is_nan(p_zoom));
	FAIL_IF(!is_finite(p_center));
	// Clamped as double and then narrowed, so the stored zoom at a limit equals float(MIN_ZOOM) or
	// float(MAX_ZOOM). The button tests below compare with the narrowed limits for that reason.
	const float new_zoom = float(CLAMP(double(p_zoom), MIN_ZOOM, MAX_ZOOM));
	if (new_zoom == zoom) {
		return;
	}
	// The graph point under the centre, in unzoomed units. It has to be taken before zoom changes.
	// With zoom 1, scroll 100 and centre 50 it is 150; at zoom 2 the scroll becomes 150 * 2 - 50 =
	// 250, and (250 + 50) / 2 is 150 again, so the point stays under the pointer.
	const Vector2 sbofs = (get_scroll_ofs() + p_center) / zoom;
	zoom = new_zoom;
	if (ToolButton *minus = get_zoom_minus_button()) {
		minus->set_disabled(zoom == float(MIN_ZOOM));
	}
	if (ToolButton *plus = get_zoom_plus_button()) {
		plus->set_disabled(zoom == float(MAX_ZOOM));
	}
	if (Control *top = get_top_layer()) {
		top->update();
	}
	// Comes before the bars are set below: their limits must already fit the new zoom, or the new
	// offset could be cut to the old range.
	_update_scroll();
	if (Control *layer = get_connections_layer()) {
		layer->update();
	}
	if (is_visible_in_tree()) {
		const Vector2 ofs = sbofs * zoom - p_center;
		_graph_bar_set(get_h_scroll(), ofs.x);
		_graph_bar_set(get_v_scroll(), ofs.y);
	}
	update();
}

void GraphEdit::_zoom_minus() {
	// One step divides by the factor that _zoom_plus multiplies by, so a step out undoes a step
	// in, short of the limits and rounding.
	set_zoom_custom(float(zoom / ZOOM_SCALE), get_size() / 2);
}

void GraphEdit::_zoom_reset() {
	set_zoom_custom(1, get_size() / 2);
}

void GraphEdit::_zoom_plus() {
	set_zoom_custom(float(zoom * ZOOM_SCALE), get_size() / 2);
}

Vector2 GraphEdit::get_scroll_ofs() const {
	return Vector2(_graph_bar_value(get_h_scroll()), _graph_bar_value(get_v_scroll()));
}

// Moves the view without emitting "scroll_offset_changed". The flag also spans _update_scroll,
// because new limits can shift a bar's value too. Changes made by the wheel, panning or zooming
// run without the flag and are announced.
void GraphEdit::set_scroll_ofs(const Vector2 &p_ofs) {
	setting_scroll_ofs = true;
	_graph_bar_set(get_h_scroll(), p_ofs.x);
	_graph_bar_set(get_v_scroll(), p_ofs.y);
	_update_scroll();
	setting_scroll_ofs = false;
}

void GraphEdit::_scroll_moved(double) {
	// One placing pass serves any number of bar moves made before it runs, for instance the x and
	// y bars set one after the other.
	if (!awaiting_scroll_offset_update) {
		call_deferred("_update_scroll_offset");
		awaiting_scroll_offset_update = true;
	}
	if (Control *top = get_top_layer()) {
		top->update();
	}
	update();
	if (!setting_scroll_ofs) {
		// Sent at once, while the nodes still stand at their old places: they move in the deferred
		// pass.
		emit_signal("scroll_offset_changed", get_scroll_ofs());
	}
}

void GraphEdit::_update_scroll_offset() {
	// A node's handlers ("item_rect_changed", its script's notices) may
	// free or take away nodes, or free this graph.
	const CallOutScope scope(this);
	// Minimum size updates are held back while the nodes move and let go at the end. The early
	// returns skip the release because the graph itself is going then.
	set_block_minimum_size_adjust(true);
	// A list taken beforehand, since handlers may change the children during the walk. A node that
	// has since left fails the parent check.
	const Vector<Node *> children = get_children_now();
	for (int i = 0; i < children.size(); i++) {
		GraphNode *gn = Object::cast_to<GraphNode>(children[i]);
		if (!gn || gn->get_parent() != this) {
			continue;
		}
		// For an offset of (100, 50), zoom 2 and scroll (30, 0) the position is (170, 100).
		gn->set_position(gn->get_offset() * zoom - get_scroll_ofs());
		if (scope.freed()) {
			return;
		}
		// The move just made may have taken the node out, so the parent is checked again.
		// Comparing the scale first spares the node a pointless change notice.
		if (gn->get_parent() == this && gn->get_scale() != Vector2(zoom, zoom)) {
			gn->set_scale(Vector2(zoom, zoom));
			if (scope.freed()) {
				return;
			}
		}
	}
	if (Control *layer = get_connections_layer()) {
		// The layer shifts as a whole, so its wires can be drawn at offset * zoom without the
		// scroll, and plain scrolling needs no new curves.
		layer->set_position(-get_scroll_ofs());
	}
	set_block_minimum_size_adjust(false);
	awaiting_scroll_offset_update = false;
}

void GraphEdit::_update_scroll() {
	// Changing the bars below can lead back here through their handlers; the inner call leaves,
	// and the outer one finishes with its own figures.
	if (updating) {
		return;
	}
	updating = true;
	set_block_minimum_size_adjust(true);

	// Starts as an empty rectangle at the origin, and merging keeps that point, so the graph's
	// origin stays reachable wherever the nodes are.
	Rect2 screen;
	for (int i = 0; i < get_child_count(); i++) {
		GraphNode *gn = Object::cast_to<GraphNode>(get_child(i));
		if (!gn) {
			continue;
		}
		screen = screen.merge(Rect2(gn->get_offset() * zoom, gn->get_size() * zoom));
	}
	const Size2 size = get_size();
	// Adds one view size on each side, so the nodes can be scrolled right to the edge of the view.
	// With a view 800 wide and one node from 100 to 300, the merged span 0 to 300 becomes -800 to
	// 1100; with a page of 800 the furthest scroll value is 300.
	screen.position -= size;
	screen.size += size * 2.0;

	if (HScrollBar *hs = get_h_scroll()) {
		hs->set_min(screen.position.x);
		hs->set_max(screen.position.x + screen.size.x);
		hs->set_page(size.x);
		// Hidden when the whole range fits into one page.
		hs->set_visible(!(hs->get_max() - hs->get_min() <= hs->get_page()));
	}
	if (VScrollBar *vs = get_v_scroll()) {
		vs->set_min(screen.position.y);
		vs->set_max(screen.position.y + screen.size.y);
		vs->set_page(size.y);
		vs->set_visible(!(vs->get_max() - vs->get_min() <= vs->get_page()));
	}

	set_block_minimum_size_adjust(false);
	// Queued even if neither bar moved, because nodes may have new offsets or a new zoom to be
	// placed by.
	if (!awaiting_scroll_offset_update) {
		call_deferred("_update_scroll_offset");
		awaiting_scroll_offset_update = true;
	}
	updating = false;
}

/* Drawing */

void GraphEdit::_bake_segment2d(Vector<Vector2> &r_points, Vector<Color> &r_colors, float p_begin, float p_end, const Vector2 &p_a, const Vector2 &p_out, const Vector2 &p_b, const Vector2 &p_in, int p_depth, int p_min_depth, int p_max_depth, float p_tol, const Color &p_color, const Color &p_to_color, int &r_lines) const {
	// Halves the stretch of curve and compares the directions of the two halves. A small enough
	// angle ends the splitting, so bends get more points than straight runs; the depth limit ends
	// it in any case.
	const float mp = p_begin + (p_end - p_begin) * 0.5;
	const Vector2 beg = _bezier(p_a, p_out, p_b, p_in, p_begin);
	const Vector2 mid = _bezier(p_a, p_out, p_b, p_in, mp);
	const Vector2 end = _bezier(p_a, p_out, p_b, p_in, p_end);
	const Vector2 na = (mid - beg).normalized();
	const Vector2 nb = (end - mid).normalized();
	// Rounding can push the dot product of two unit vectors just past 1.
	const float dp = Math::rad2deg(Math::acos(CLAMP(na.dot(nb), -1.0f, 1.0f)));
	if (p_depth >= p_min_depth && (dp < p_tol || p_depth >= p_max_depth)) {
		// Adds the middle of the chord, not its ends. The wire's two end points are therefore
		// missing from the result, and _draw_cos_line supplies them.
		r_points.push_back((beg + end) * 0.5);
		r_colors.push_back(p_color.linear_interpolate(p_to_color, mp));
		r_lines++;
	} else {
		// The earlier half goes first, which keeps the points in order along the wire as the
		// polyline needs.
		_bake_segment2d(r_points, r_colors, p_begin, mp, p_a, p_out, p_b, p_in, p_depth + 1, p_min_depth, p_max_depth, p_tol, p_color, p_to_color, r_lines);
		_bake_segment2d(r_points, r_colors, mp, p_end, p_a, p_out, p_b, p_in, p_depth + 1, p_min_depth, p_max_depth, p_tol, p_color, p_to_color, r_lines);
	}
}

// Expects the output end in p_from and the input end in p_to: the handles point right from the
// first and left from the second, so the wire leaves and arrives sideways. Swapped ends would draw
// it looping the wrong way.
void GraphEdit::_draw_cos_line(CanvasItem *p_where, const Vector2 &p_from, const Vector2 &p_to, const Color &p_color, const Color &p_to_color) {
	const float diff = p_to.x - p_from.x;
	const float pos_len = get_constant("bezier_len_pos");
	const float neg_len = get_constant("bezier_len_neg");
	float cp_offset;
	// Chooses how far the handles reach. Taking lengths of 80 and 160 for the two constants, a
	// diff of 100 gives min(80, 50) = 50. A backward wire needs more room: -100 gives max(min(180,
	// 160), 50) = 160, and -400 gives max(160, 200) = 200.
	if (diff > 0) {
		cp_offset = MIN(pos_len, diff * 0.5);
	} else {
		cp_offset = MAX(MIN(pos_len - diff, neg_len), -diff * 0.5);
	}
	const Vector2 c1 = Vector2(cp_offset * zoom, 0);
	const Vector2 c2 = Vector2(-cp_offset * zoom, 0);

	int lines = 0;
	Vector<Vector2> points;
	Vector<Color> colors;
	// Points and colours are pushed in pairs throughout, so both lists have the same length, here
	// and after the copy into the pools.
	points.push_back(p_from);
	colors.push_back(p_color);
	_bake_segment2d(points, colors, 0, 1, p_from, c1, p_to, c2, 0, WIRE_MIN_DEPTH, WIRE_MAX_DEPTH, WIRE_TOLERANCE_DEGREES, p_color, p_to_color, lines);
	points.push_back(p_to);
	colors.push_back(p_to_color);

	PoolVector<Vector2> pool_points;
	PoolVector<Color> pool_colors;
	for (int i = 0; i < points.size(); i++) {
		pool_points.push_back(points[i]);
		pool_colors.push_back(colors[i]);
	}
	p_where->draw_polyline_colors(pool_points, pool_colors, WIRE_WIDTH, true);
}

void GraphEdit::_connections_layer_draw() {
	const Color activity_color = get_color("activity");
	// Each port read may free the graph, or either end: the frees wait, the
	// ends' until their wire is read, the graph's until the drawing is over.
	const CallOutScope scope(this);
	// Compared after each wire's port reads. A difference means elements may have been erased, so
	// neither E nor the entries of to_erase may be touched any more.
	const uint32_t removals = connections_removals;
	// Erasing is put off until the walk is done, so that E->next() stays valid. If the walk is cut
	// short the list is simply dropped, as the next drawing finds the same dangling wires again.
	List<List<Connection>::Element *> to_erase;
	for (List<Connection>::Element *E = connections.front(); E; E = E->next()) {
		GraphNode *gfrom = Object::cast_to<GraphNode>(get_node_or_null(NodePath(E->get().from)));
		GraphNode *gto = Object::cast_to<GraphNode>(get_node_or_null(NodePath(E->get().to)));
		if (!gfrom || !gto) {
			to_erase.push_back(E);
			continue;
		}
		// Copied: the reads may also take this wire away.
		const int from_port = E->get().from_port;
		const int to_port = E->get().to_port;
		Vector2 frompos;
		Color color;
		Vector2 topos;
		Color tocolor;
		// A wire that loses an end dangles.
		bool lost_end;
		{
			const CallOutScope from_scope(gfrom);
			const CallOutScope to_scope(gto);
			frompos = gfrom->get_connection_output_position(from_port);
			// Uses the zoomed offset rather than the node's position: this layer is itself moved
			// by the scroll, and the position has the scroll already taken off.
			frompos += gfrom->get_offset() * zoom;
			color = gfrom->get_connection_output_color(from_port);
			topos = gto->get_connection_input_position(to_port);
			topos += gto->get_offset() * zoom;
			tocolor = gto->get_connection_input_color(to_port);
			lost_end = from_scope.freed() || to_scope.freed();
		}
		// A row's script took wires away (this one, maybe, or one to be
		// dropped): the walk ends, and the wires left are drawn again once
		// this drawing is over (a request now would be lost in it).
		if (connections_removals != removals) {
			connections_layer->call_deferred("update");
			return;
		}
		if (lost_end) {
			to_erase.push_back(E);
			continue;
		}
		if (E->get().activity > 0) {
			// Blends by the activity's share: 0.25 goes a quarter of the way to the theme's
			// activity colour, 1 reaches it. At 0 the port colours stay as they are.
			color = color.linear_interpolate(activity_color, E->get().activity);
			tocolor = tocolor.linear_interpolate(activity_color, E->get().activity);
		}
		_draw_cos_line(connections_layer, frompos, topos, color, tocolor);
	}
	for (List<List<Connection>::Element *>::Element *E = to_erase.front(); E; E = E->next()) {
		// Does not raise the removal count, as the walk it protects is already over.
		connections.erase(E->get());
	}
}

void GraphEdit::_top_layer_draw() {
	// Its rows may free the wire's origin or this graph: the frees wait
	// until the layer is drawn, and the drag ends with its origin, as when a
	// handler frees it.
	const CallOutScope scope(this);
	// This is how moved or resized nodes come to affect the scroll range: whatever asks the top
	// layer to redraw also refreshes the bars and queues the placing pass.
	_update_scroll();
	if (connecting) {
		// The origin is kept by name and looked up on each drawing, so no pointer to a node has to
		// outlive an event.
		Node *fromn = get_node_or_null(NodePath(connecting_from));
		FAIL_IF(!fromn);
		GraphNode *from = Object::cast_to<GraphNode>(fromn);
		FAIL_IF(!from);
		const CallOutScope from_scope(from);
		Vector2 pos = connecting_out ? from->get_connection_output_position(connecting_index) : from->get_connection_input_position(connecting_index);
		if (from_scope.freed()) {
			connecting = false;
			return;
		}
		// The node's position fits here, unlike in the connections layer: the top layer does not
		// scroll, and connecting_to is in its coordinates.
		pos += from->get_position();
		Vector2 topos = connecting_to;
		Color col = connecting_color;
		if (connecting_target) {
			col.r += WIRE_HOVER_BRIGHTEN;
			col.g += WIRE_HOVER_BRIGHTEN;
			col.b += WIRE_HOVER_BRIGHTEN;
		}
		if (!connecting_out) {
			// A wire dragged from an input has its origin at the receiving end, so the points
			// trade places to give _draw_cos_line the output end first.
			SWAP(pos, topos);
		}
		_draw_cos_line(top_layer, pos, topos, col, col);
	}
	if (box_selecting) {
		top_layer->draw_rect(box_selecting_rect, get_color("accent_color", "Editor") * Color(1, 1, 1, 0.375));
	}
}

void GraphEdit::_draw_grid() {
	const Size2 size = get_size();
	const int snap = get_snap();
	const Vector2 offset = get_scroll_ofs() / zoom;
	const Size2 view = size / zoom;
	const Point2 from_pos = (offset / float(snap)).floor();
	const Point2 len = (view / float(snap)).floor() + Vector2(1, 1);
	const Color grid_minor = get_color("grid_minor");
	const Color grid_major = get_color("grid_major");
	for (int i = int(from_pos.x); i < int(from_pos.x + len.x); i++) {
		// The number counts from the graph's origin, not from the view's edge, so major lines keep
		// their place in the graph while it scrolls.
		const Color color = ABS(i) % GRID_MAJOR_EVERY == 0 ? grid_major : grid_minor;
		const float base_ofs = i * snap - offset.x;
		draw_line(Vector2(base_ofs * zoom, 0), Vector2(base_ofs * zoom, size.y), color);
	}
	for (int i = int(from_pos.y); i < int(from_pos.y + len.y); i++) {
		const Color color = ABS(i) % GRID_MAJOR_EVERY == 0 ? grid_major : grid_minor;
		const float base_ofs = i * snap - offset.y;
		draw_line(Vector2(0, base_ofs * zoom), Vector2(size.x, base_ofs * zoom), color);
	}
}

void GraphEdit::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_ENTER_TREE:
		case NOTIFICATION_THEME_CHANGED: {
			// Kept in fields because is_in_hot_zone reads them for every port it tests; reading
			// them again on a theme change keeps them current.
			port_grab_distance_horizontal = get_constant("port_grab_distance_horizontal");
			port_grab_distance_vertical = get_constant("port_grab_distance_vertical");
		} break;
		case NOTIFICATION_READY: {
			// Each step may run a bar's handlers, which may free this graph:
			// the placing ends there.
			if (_place_edge_scroll_bars(h_scroll_id, v_scroll_id) == Went::FREED) {
				return;
			}
			const struct {
				ToolButton *button;
				const char *icon;
			} icons[] = {
				{ get_zoom_minus_button(), "minus" },
				{ _graph_part(zoom_reset, zoom_reset_id), "reset" },
				{ get_zoom_plus_button(), "more" },
				{ _graph_part(snap_button, snap_button_id), "snap" },
			};
			for (const auto &icon : icons) {
				if (icon.button) {
					icon.button->set_button_icon(get_icon(icon.icon));
				}
			}
		} break;
		case NOTIFICATION_DRAW: {
			Ref<StyleBox> bg = get_stylebox("bg");
			if (bg.is_valid()) {
				bg->draw(get_canvas_item(), Rect2(Point2(), get_size()));
			}
			// Drawn by the graph itself and so beneath its children: the grid lies under wires and
			// nodes.
			if (is_using_snap()) {
				_draw_grid();
			}
		} break;
		case NOTIFICATION_RESIZED: {
			// The view size sets both the bars' page and the margin around the nodes.
			_update_scroll();
			if (Control *top = get_top_layer()) {
				top->update();
			}
		} break;
	}
}

/* Input */

Went GraphEdit::is_in_hot_zone(const Vector2 &p_pos, const Vector2 &p_mouse_pos, bool &r_hot) {
	// Tells through r_hot whether a point takes hold of the port at p_pos: it must lie in the grab
	// zone and not on a clickable control inside a node. Set to false first, so each early return
	// reports a miss. The return value says only whether the graph is still there.
	r_hot = false;
	// The theme values are half extents: 10 and 5 make a zone 20 wide and 10 high, centred on the
	// port.
	const Vector2 half(port_grab_distance_horizontal, port_grab_distance_vertical);
	if (!Rect2(p_pos - half, half * 2).has_point(p_mouse_pos)) {
		return Went::ON;
	}
	// A control's has_point script may free it, its node, another node or
	// this graph: what left is passed over.
	const CallOutScope scope(this);
	const Vector<Node *> children = get_children_now();
	for (int i = 0; i < children.size(); i++) {
		Control *child = Object::cast_to<Control>(children[i]);
		if (!child || child->get_parent() != this || !Rect2(child->get_position(), child->get_size()).has_point(p_mouse_pos)) {
			continue;
		}
		const Vector<Node *> subchildren = child->get_children_now();
		for (int j = 0; j < subchildren.size(); j++) {
			Control *subchild = Object::cast_to<Control>(subchildren[j]);
			if (!subchild || subchild->get_parent() != child) {
				continue;
			}
			bool clickable = false;
			// The point is carried into the subchild's own coordinates by taking off both
			// positions.
			const Went checked = _check_clickable_control(subchild, p_mouse_pos - child->get_position() - subchild->get_position(), clickable);
			if (scope.freed()) {
				return Went::FREED;
			}
			if (child->get_parent() != this) {
				break;
			}
			if (checked == Went::ON && clickable) {
				// Leaves r_hot false: a button or field near a port keeps its click.
				return Went::ON;
			}
		}
	}
	r_hot = true;
	return Went::ON;
}

Went GraphEdit::_check_clickable_control(Control *p_control, const Vector2 &p_pos, bool &r_clickable) {
	r_clickable = false;
	// A hidden or top level control is passed over with everything below it.
	if (p_control->is_set_as_toplevel() || !p_control->is_visible()) {
		return Went::ON;
	}
	// Its has_point script, or one below it, may free it or more (its node,
	// this graph): a control under it that left is passed over.
	const CallOutScope scope(p_control);
	const bool hit = p_control->has_point(p_pos);
	if (scope.freed()) {
		return Went::FREED;
	}
	// A control that ignores the mouse does not count itself, but its children are still asked, as
	// they may accept clicks.
	if (hit && p_control->get_mouse_filter() != MOUSE_FILTER_IGNORE) {
		r_clickable = true;
		return Went::ON;
	}
	const Vector<Node *> children = p_control->get_children_now();
	for (int i = 0; i < children.size(); i++) {
		Control *subchild = Object::cast_to<Control>(children[i]);
		if (!subchild || subchild->get_parent() != p_control) {
			continue;
		}
		const Went went = _check_clickable_control(subchild, p_pos - subchild->get_position(), r_clickable);
		if (scope.freed()) {
			r_clickable = false;
			return Went::FREED;
		}
		if (went == Went::ON && r_clickable) {
			return Went::ON;
		}
		r_clickable = false;
	}
	return Went::ON;
}

// The first port, last child first and outputs before inputs, whose grab
// zone holds the point. A row's script may free a node, a row or this
// graph while the ports are placed or the controls under the point are
// asked: a node that left, or whose rows changed (its ports with them), is
// passed over, and the search ends with nothing found when this graph was
// freed.
bool GraphEdit::_port_at(const Vector2 &p_point, GraphNode **r_node, int *r_port, bool *r_output, Vector2 *r_pos) {
	const CallOutScope scope(this);
	const Vector<Node *> children = get_children_now();
	// Later children are drawn above earlier ones, so going backwards lets the topmost node win
	// where ports overlap.
	for (int i = children.size() - 1; i >= 0; i--) {
		GraphNode *gn = Object::cast_to<GraphNode>(children[i]);
		if (!gn || gn->get_parent() != this) {
			continue;
		}
		// Remembered to notice a script that adds or removes rows. The count of ports and the
		// index j would no longer fit the node then.
		const int rows = gn->get_child_count();
		for (int pass = 0; pass < 2 && gn->get_parent() == this; pass++) {
			const bool output = pass == 0;
			const int count = output ? gn->get_connection_output_count() : gn->get_connection_input_count();
			if (scope.freed()) {
				return false;
			}
			for (int j = 0; j < count && gn->get_parent() == this && gn->get_child_count() == rows; j++) {
				Vector2 pos = output ? gn->get_connection_output_position(j) : gn->get_connection_input_position(j);
				if (scope.freed()) {
					return false;
				}
				if (gn->get_parent() != this) {
					break;
				}
				// Port positions are relative to their node; adding the node's position brings
				// them into the space of p_point.
				pos += gn->get_position();
				bool hot = false;
				if (is_in_hot_zone(pos, p_point, hot) == Went::FREED) {
					return false;
				}
				if (gn->get_parent() != this || gn->get_child_count() != rows) {
					break;
				}
				if (hot) {
					*r_node = gn;
					*r_port = j;
					*r_output = output;
					*r_pos = pos;
					// The four results are written on this path only. After false the caller must
					// not read them.
					return true;
				}
			}
		}
	}
	return false;
}

bool GraphEdit::_filter_input(const Point2 &p_point) {
	GraphNode *gn;
	int port;
	bool output;
	Vector2 pos;
	// Asks only whether a port is there and throws away which one. _gui_input uses it to leave
	// such presses to _top_layer_input.
	return _port_at(p_point, &gn, &port, &output, &pos);
}

// Runs a wire drag in three steps that share the connecting fields: a press on a port sets the
// origin, motion looks for a matching port, and release emits a request. The stored wires are not
// changed here; that is up to the handlers of the signals.
void GraphEdit::_top_layer_input(const Ref<InputEvent> &p_ev) {
	// The nodes' rows may free this graph: the free waits until the event
	// is handled.
	const CallOutScope scope(this);
	Ref<InputEventMouseButton> mb = p_ev;
	if (mb.is_valid() && mb->get_button_index() == BUTTON_LEFT && mb->is_pressed()) {
		GraphNode *gn;
		int j;
		bool output;
		Vector2 pos;
		if (!_port_at(mb->get_position(), &gn, &j, &output, &pos)) {
			return;
		}
		// Reading a port may free the node, another node or this graph
		// (a row's script): the frees wait, and the press is dropped when a
		// node read goes.
		const CallOutScope gn_scope(gn);
		const int type = output ? gn->get_connection_output_type(j) : gn->get_connection_input_type(j);
		if (gn_scope.freed()) {
			return;
		}
		const bool picks_up = output ? valid_left_disconnect_types.has(type) : (right_disconnects || valid_right_disconnect_types.has(type));
		if (picks_up) {
			for (List<Connection>::Element *E = connections.front(); E; E = E->next()) {
				// Copied because a handler of "disconnection_request" may well erase this element
				// before the last use.
				const Connection c = E->get();
				// Looks for a wire that ends at the pressed port. The first match in the list is
				// taken, so with several wires on one port the one connected earliest is picked
				// up.
				if (output ? (c.from != gn->get_name() || c.from_port != j) : (c.to != gn->get_name() || c.to_port != j)) {
					continue;
				}
				GraphNode *other = Object::cast_to<GraphNode>(get_node_or_null(NodePath(output ? c.to : c.from)));
				if (!other) {
					continue;
				}
				const CallOutScope other_scope(other);
				const int other_type = output ? other->get_connection_input_type(c.to_port) : other->get_connection_output_type(c.from_port);
				const Color other_color = output ? other->get_connection_input_color(c.to_port) : other->get_connection_output_color(c.from_port);
				if (gn_scope.freed() || other_scope.freed()) {
					return;
				}
				// The drag goes on from the wire's far end. Pressing input 1 of B on a wire from
				// output 0 of A makes A the origin, with index 0 and connecting_out true, as if
				// the wire had been pulled out of A and not yet dropped.
				connecting_from = output ? c.to : c.from;
				connecting_index = output ? c.to_port : c.from_port;
				connecting_out = !output;
				connecting_type = other_type;
				connecting_color = other_color;
				connecting_target = false;
				connecting_to = pos;
				// Keeps a picked up wire that is dropped on nothing from also emitting
				// "connection_to_empty".
				just_disconnected = true;
				emit_signal("disconnection_request", c.from, c.from_port, c.to, c.to_port);
				// A handler may have freed the origin.
				connecting = Object::cast_to<GraphNode>(get_node_or_null(NodePath(connecting_from))) != nullptr;
				return;
			}
		}
		// Read before any field is set, so a press dropped because the node went leaves no half
		// started drag.
		const Color color = output ? gn->get_connection_output_color(j) : gn->get_connection_input_color(j);
		if (gn_scope.freed()) {
			return;
		}
		connecting = true;
		connecting_from = gn->get_name();
		connecting_index = j;
		connecting_out = output;
		connecting_type = type;
		connecting_color = color;
		connecting_target = false;
		connecting_to = pos;
		// A new wire from an input dropped on nothing asks for nothing.
		just_disconnected = !output;
		return;
	}

	Ref<InputEventMouseMotion> mm = p_ev;
	if (mm.is_valid() && connecting) {
		connecting_to = mm->get_position();
		// Cleared on each motion, so moving off a port gives it up; the search below sets it again
		// if one is near.
		connecting_target = false;
		if (Control *top = get_top_layer()) {
			top->update();
		}
		// A row's script may free a node or this graph while the ports are
		// placed: a node that left is passed over, and the search ends with
		// none when this graph was freed.
		const Vector<Node *> children = get_children_now();
		for (int i = children.size() - 1; i >= 0; i--) {
			GraphNode *gn = Object::cast_to<GraphNode>(children[i]);
			if (!gn || gn->get_parent() != this) {
				continue;
			}
			const int rows = gn->get_child_count();
			// Only the opposite side is searched: a wire from an output looks for inputs and the
			// other way round.
			const int count = connecting_out ? gn->get_connection_input_count() : gn->get_connection_output_count();
			if (scope.freed()) {
				return;
			}
			for (int j = 0; j < count && gn->get_parent() == this && gn->get_child_count() == rows; j++) {
				Vector2 pos = connecting_out ? gn->get_connection_input_position(j) : gn->get_connection_output_position(j);
				if (scope.freed()) {
					return;
				}
				pos += gn->get_position();
				const int type = connecting_out ? gn->get_connection_input_type(j) : gn->get_connection_output_type(j);
				if (scope.freed()) {
					return;
				}
				if (gn->get_parent() != this) {
					break;
				}
				if (type != connecting_type && !valid_connection_types.has(_conn_type(type, connecting_type))) {
					continue;
				}
				bool hot = false;
				if (is_in_hot_zone(pos, mm->get_position(), hot) == Went::FREED) {
					return;
				}
				if (gn->get_parent() != this || gn->get_child_count() != rows) {
					break;
				}
				if (hot) {
					connecting_target = true;
					// The loose end jumps from the pointer to the port, showing where the wire
					// would go.
					connecting_to = pos;
					connecting_target_to = gn->get_name();
					connecting_target_index = j;
					return;
				}
			}
		}
		return;
	}

	if (mb.is_valid() && mb->get_button_index() == BUTTON_LEFT && !mb->is_pressed() && connecting) {
		if (connecting_target) {
			String from = connecting_from;
			int from_slot = connecting_index;
			String to = connecting_target_to;
			int to_slot = connecting_target_index;
			// The signal names the output end first. A drag from input 1 of B to output 0 of A is
			// turned round and reported as A, 0, B, 1.
			if (!connecting_out) {
				SWAP(from, to);
				SWAP(from_slot, to_slot);
			}
			emit_signal("connection_request", from, from_slot, to, to_slot);
		} else if (!just_disconnected) {
			// Reached only by a new wire drawn from an output and released away from a matching
			// port.
			emit_signal("connection_to_empty", connecting_from, connecting_index, mb->get_position());
		}
		connecting = false;
		if (Control *top = get_top_layer()) {
			top->update();
		}
		update();
		if (Control *layer = get_connections_layer()) {
			layer->update();
		}
	}
}

// Handles what the top layer leaves over: panning, dragging nodes, box selection, the wheel,
// shortcuts and gestures. The dragging and box_selecting flags carry state from press through
// motion to release.
void GraphEdit::_gui_input(const Ref<InputEvent> &p_ev) {
	// The nodes' scripts may free this graph: the free waits until the event
	// is handled.
	const CallOutScope scope(this);
	Ref<InputEventMouseMotion> mm = p_ev;
	if (mm.is_valid() && ((mm->get_button_mask() & BUTTON_MASK_MIDDLE) || ((mm->get_button_mask() & BUTTON_MASK_LEFT) && _key_pressed(KEY_SPACE)))) {
		// Subtracting the motion makes the graph follow the pointer, as if the sheet itself were
		// pulled.
		_graph_bar_set(get_h_scroll(), _graph_bar_value(get_h_scroll()) - mm->get_relative().x);
		_graph_bar_set(get_v_scroll(), _graph_bar_value(get_v_scroll()) - mm->get_relative().y);
	}
	if (mm.is_valid() && dragging) {
		// Marks that this press became a drag, so releasing it with Ctrl held does not deselect
		// the node.
		just_selected = true;
		// The whole distance since the press, not the last step. Each motion starts afresh from
		// the node's drag origin, so snapping cannot add up rounding errors.
		drag_accum = get_local_mouse_position() - drag_origin;
		// An "offset_changed" handler may free or take away nodes, or free
		// this graph.
		const Vector<Node *> children = get_children_now();
		for (int i = children.size() - 1; i >= 0; i--) {
			GraphNode *gn = Object::cast_to<GraphNode>(children[i]);
			if (!gn || gn->get_parent() != this || !gn->is_selected()) {
				continue;
			}
			// The pointer's way is in screen pixels and the offset in graph units. From 100 at
			// zoom 2, a move of 30 gives (200 + 30) / 2 = 115; with snap 20, floor(5.75 + 0.5) = 6
			// makes it 120.
			Vector2 pos = (gn->get_drag_from() * zoom + drag_accum) / zoom;
			if (is_using_snap()) {
				const float snap = get_snap();
				pos = Vector2(Math::floor(pos.x / snap + 0.5) * snap, Math::floor(pos.y / snap + 0.5) * snap);
			}
			gn->set_offset(pos);
			if (scope.freed()) {
				return;
			}
		}
	}
	if (mm.is_valid() && box_selecting) {
		box_selecting_to = get_local_mouse_position();
		// Taking the smaller corner and the absolute distance gives a rectangle of positive size
		// whichever way the box is pulled.
		box_selecting_rect = Rect2(MIN(box_selecting_from.x, box_selecting_to.x), MIN(box_selecting_from.y, box_selecting_to.y), ABS(box_selecting_from.x - box_selecting_to.x), ABS(box_selecting_from.y - box_selecting_to.y));
		for (int i = get_child_count() - 1; i >= 0; i--) {
			GraphNode *gn = Object::cast_to<GraphNode>(get_child(i));
			if (!gn) {
				continue;
			}
			const Rect2 r(gn->get_position(), gn->get_size() * zoom);
			// Worked out anew on each motion: a node inside is selected, or deselected when Shift
			// started the box, and a node outside returns to its state before the box. The
			// remembered pointers are only compared, never followed.
			gn->set_selected(box_selecting_rect.intersects(r) ? box_selection_mode_additive : previus_selected.find(gn) != nullptr);
		}
		if (Control *top = get_top_layer()) {
			top->update();
		}
	}

	Ref<InputEventMouseButton> b = p_ev;
	if (b.is_valid()) {
		// A right press cancels whatever is going on, and asks for the popup only if nothing was.
		if (b->get_button_index() == BUTTON_RIGHT && b->is_pressed()) {
			if (box_selecting) {
				box_selecting = false;
				for (int i = get_child_count() - 1; i >= 0; i--) {
					GraphNode *gn = Object::cast_to<GraphNode>(get_child(i));
					if (gn) {
						// Puts back the selection remembered at the start. After a box begun
						// without Ctrl or Shift that list is empty, so nothing stays selected.
						gn->set_selected(previus_selected.find(gn) != nullptr);
					}
				}
				if (Control *top = get_top_layer()) {
					top->update();
				}
			} else if (connecting) {
				connecting = false;
				if (Control *top = get_top_layer()) {
					top->update();
				}
			} else {
				emit_signal("popup_request", b->get_global_position());
			}
		}

		if (b->get_button_index() == BUTTON_LEFT && !b->is_pressed() && dragging) {
			// A Ctrl click on a node that was already selected, with no movement, takes it out of
			// the selection. It waits for the release because only then is it known that no drag
			// followed.
			if (!just_selected && drag_accum == Vector2() && _key_pressed(KEY_CONTROL)) {
				for (int i = get_child_count() - 1; i >= 0; i--) {
					GraphNode *gn = Object::cast_to<GraphNode>(get_child(i));
					if (gn && Rect2(gn->get_position(), gn->get_size() * zoom).has_point(get_local_mouse_position())) {
						gn->set_selected(false);
					}
				}
			}
			if (drag_accum != Vector2()) {
				// The two signals enclose all the nodes' own drag notices, so a listener can treat
				// a move of many nodes as one. A press without movement emits neither.
				emit_signal("_begin_node_move");
				if (scope.freed()) {
					return;
				}
				// A "dragged" handler may free or take away nodes, or free
				// this graph.
				const Vector<Node *> children = get_children_now();
				for (int i = children.size() - 1; i >= 0; i--) {
					GraphNode *gn = Object::cast_to<GraphNode>(children[i]);
					if (gn && gn->get_parent() == this && gn->is_selected()) {
						gn->set_drag(false);
						if (scope.freed()) {
							return;
						}
					}
				}
				emit_signal("_end_node_move");
				if (scope.freed()) {
					return;
				}
			}
			dragging = false;
			if (Control *top = get_top_layer()) {
				top->update();
			}
			update();
			if (Control *layer = get_connections_layer()) {
				layer->update();
			}
		}

		if (b->get_button_index() == BUTTON_LEFT && b->is_pressed()) {
			GraphNode *gn = nullptr;
			// Its has_point script may free it, another node or this graph:
			// a node that left is passed over, and the press is dropped when
			// this graph went.
			const Vector<Node *> children = get_children_now();
			for (int i = children.size() - 1; i >= 0; i--) {
				GraphNode *gn_selected = Object::cast_to<GraphNode>(children[i]);
				// A node being resized needs the pointer for itself and must not start to move as
				// well.
				if (!gn_selected || gn_selected->get_parent() != this || gn_selected->is_resizing()) {
					continue;
				}
				const bool hit = gn_selected->has_point(gn_selected->get_local_mouse_position());
				if (scope.freed()) {
					return;
				}
				if (gn_selected->get_parent() != this) {
					continue;
				}
				if (hit) {
					gn = gn_selected;
					break;
				}
			}
			if (gn) {
				// Looking for a port may free the node or this graph (a
				// row's script): the frees wait, and the press is dropped.
				const CallOutScope gn_scope(gn);
				if (_filter_input(b->get_position()) || gn_scope.freed()) {
					return;
				}
				dragging = true;
				drag_accum = Vector2();
				drag_origin = get_local_mouse_position();
				// Remembers whether this press did the selecting, so a Ctrl click that just added
				// a node does not remove it again on release. It must be read before the selection
				// changes below.
				just_selected = !gn->is_selected();
				// Pressing an unselected node without Ctrl drops the others. Pressing one already
				// selected leaves the selection alone, so a whole group can be dragged by any of
				// its nodes.
				if (!gn->is_selected() && !_key_pressed(KEY_CONTROL)) {
					for (int i = 0; i < get_child_count(); i++) {
						GraphNode *o_gn = Object::cast_to<GraphNode>(get_child(i));
						if (o_gn) {
							o_gn->set_selected(o_gn == gn);
						}
					}
				}
				gn->set_selected(true);
				for (int i = 0; i < get_child_count(); i++) {
					GraphNode *o_gn = Object::cast_to<GraphNode>(get_child(i));
					if (o_gn && o_gn->is_selected()) {
						o_gn->set_drag(true);
					}
				}
			} else {
				// Space with the left button pans, so it must not start a box too.
				if (_filter_input(b->get_position()) || scope.freed() || _key_pressed(KEY_SPACE)) {
					return;
				}
				box_selecting = true;
				box_selecting_from = get_local_mouse_position();
				previus_selected.clear();
				if (b->get_control() || b->get_shift()) {
					// With both keys held Ctrl wins and the box adds; Shift alone makes it remove.
					box_selection_mode_additive = b->get_control();
					for (int i = get_child_count() - 1; i >= 0; i--) {
						GraphNode *gn2 = Object::cast_to<GraphNode>(get_child(i));
						if (gn2 && gn2->is_selected()) {
							previus_selected.push_back(gn2);
						}
					}
				} else {
					box_selection_mode_additive = true;
					for (int i = get_child_count() - 1; i >= 0; i--) {
						GraphNode *gn2 = Object::cast_to<GraphNode>(get_child(i));
						if (gn2) {
							gn2->set_selected(false);
						}
					}
				}
			}
		}

		if (b->get_button_index() == BUTTON_LEFT && !b->is_pressed() && box_selecting) {
			// Nothing is left to apply: the motions have already set each node's state.
			box_selecting = false;
			previus_selected.clear();
			if (Control *top = get_top_layer()) {
				top->update();
			}
		}

		const int button = b->get_button_index();
		if (button == BUTTON_WHEEL_UP || button == BUTTON_WHEEL_DOWN || button == BUTTON_WHEEL_LEFT || button == BUTTON_WHEEL_RIGHT) {
			const bool shift = _key_pressed(KEY_SHIFT);
			// A wheel notch moves an eighth of the visible page: 100 for a page of 800 and a
			// factor of 1.
			const double vstep = _graph_bar_page(get_v_scroll()) * b->get_factor() / 8;
			const double hstep = _graph_bar_page(get_h_scroll()) * b->get_factor() / 8;
			// Shift turns the vertical wheel sideways, down to the right and up to the left. The
			// order of the branches matters: the third gets a down step only with Shift, and the
			// last is left with the left wheel and a shifted up step.
			if (button == BUTTON_WHEEL_UP && !shift) {
				_graph_bar_set(get_v_scroll(), _graph_bar_value(get_v_scroll()) - vstep);
			} else if (button == BUTTON_WHEEL_DOWN && !shift) {
				_graph_bar_set(get_v_scroll(), _graph_bar_value(get_v_scroll()) + vstep);
			} else if (button == BUTTON_WHEEL_RIGHT || button == BUTTON_WHEEL_DOWN) {
				_graph_bar_set(get_h_scroll(), _graph_bar_value(get_h_scroll()) + hstep);
			} else {
				_graph_bar_set(get_h_scroll(), _graph_bar_value(get_h_scroll()) - hstep);
			}
		}
	}

	Ref<InputEventKey> k = p_ev;
	if (k.is_valid() && k->is_pressed()) {
		if (k->get_scancode() == KEY_D && k->get_command()) {
			// Only a request, as with deletion below: the graph neither copies nor removes nodes
			// itself. Accepting the event keeps it from being handled further.
			emit_signal("duplicate_nodes_request");
			accept_event();
		}
		if (k->get_scancode() == KEY_DELETE) {
			emit_signal("delete_nodes_request");
			accept_event();
		}
	}

	Ref<InputEventMagnifyGesture> magnify = p_ev;
	if (magnify.is_valid()) {
		// Zooms about the gesture's position, so the spot between the fingers stays in place.
		set_zoom_custom(zoom * magnify->get_factor(), magnify->get_position());
	}
	Ref<InputEventPanGesture> pan = p_ev;
	if (pan.is_valid()) {
		_graph_bar_set(get_h_scroll(), _graph_bar_value(get_h_scroll()) + _graph_bar_page(get_h_scroll()) * pan->get_delta().x / 8);
		_graph_bar_set(get_v_scroll(), _graph_bar_value(get_v_scroll()) + _graph_bar_page(get_v_scroll()) * pan->get_delta().y / 8);
	}
}

// The methods with a leading underscore are registered because signals and deferred calls reach
// them by name. Renaming one means changing the string here and at each connect or call_deferred.
void GraphEdit::_bind_methods() {
	ClassDB::bind_method("connect_node", &GraphEdit::connect_node);
	ClassDB::bind_method("is_node_connected", &GraphEdit::is_node_connected);
	ClassDB::bind_method("disconnect_node", &GraphEdit::disconnect_node);
	ClassDB::bind_method("set_connection_activity", &GraphEdit::set_connection_activity);
	// Scripts get the array form under the public name, since the C++ version fills a List through
	// a pointer.
	ClassDB::bind_method("get_connection_list", &GraphEdit::_get_connection_list);
	ClassDB::bind_method("clear_connections", &GraphEdit::clear_connections);
	ClassDB::bind_method("get_scroll_ofs", &GraphEdit::get_scroll_ofs);
	ClassDB::bind_method("set_scroll_ofs", &GraphEdit::set_scroll_ofs);
	ClassDB::bind_method("add_valid_right_disconnect_type", &GraphEdit::add_valid_right_disconnect_type);
	ClassDB::bind_method("remove_valid_right_disconnect_type", &GraphEdit::remove_valid_right_disconnect_type);
	ClassDB::bind_method("add_valid_left_disconnect_type", &GraphEdit::add_valid_left_disconnect_type);
	ClassDB::bind_method("remove_valid_left_disconnect_type", &GraphEdit::remove_valid_left_disconnect_type);
	ClassDB::bind_method("add_valid_connection_type", &GraphEdit::add_valid_connection_type);
	ClassDB::bind_method("remove_valid_connection_type", &GraphEdit::remove_valid_connection_type);
	ClassDB::bind_method("is_valid_connection_type", &GraphEdit::is_valid_connection_type);
	ClassDB::bind_method("set_zoom", &GraphEdit::set_zoom);
	ClassDB::bind_method("get_zoom", &GraphEdit::get_zoom);
	ClassDB::bind_method("set_snap", &GraphEdit::set_snap);
	ClassDB::bind_method("get_snap", &GraphEdit::get_snap);
	ClassDB::bind_method("set_use_snap", &GraphEdit::set_use_snap);
	ClassDB::bind_method("is_using_snap", &GraphEdit::is_using_snap);
	ClassDB::bind_method("set_right_disconnects", &GraphEdit::set_right_disconnects);
	ClassDB::bind_method("is_right_disconnects_enabled", &GraphEdit::is_right_disconnects_enabled);
	ClassDB::bind_method("_graph_node_moved", &GraphEdit::_graph_node_moved);
	ClassDB::bind_method("_graph_node_raised", &GraphEdit::_graph_node_raised);
	ClassDB::bind_method("_top_layer_input", &GraphEdit::_top_layer_input);
	ClassDB::bind_method("_top_layer_draw", &GraphEdit::_top_layer_draw);
	ClassDB::bind_method("_scroll_moved", &GraphEdit::_scroll_moved);
	ClassDB::bind_method("_zoom_minus", &GraphEdit::_zoom_minus);
	ClassDB::bind_method("_zoom_reset", &GraphEdit::_zoom_reset);
	ClassDB::bind_method("_zoom_plus", &GraphEdit::_zoom_plus);
	ClassDB::bind_method("_snap_toggled", &GraphEdit::_snap_toggled);
	ClassDB::bind_method("_snap_value_changed", &GraphEdit::_snap_value_changed);
	ClassDB::bind_method("_gui_input", &GraphEdit::_gui_input);
	ClassDB::bind_method("_update_scroll_offset", &GraphEdit::_update_scroll_offset);
	ClassDB::bind_method("_connections_layer_draw", &GraphEdit::_connections_layer_draw);
	ClassDB::bind_method("get_zoom_hbox", &GraphEdit::get_zoom_hbox);
	ClassDB::bind_method("set_selected", &GraphEdit::set_selected);

	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "right_disconnects"), "set_right_disconnects", "is_right_disconnects_enabled");
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR2, "scroll_offset"), "set_scroll_ofs", "get_scroll_ofs");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "snap_distance"), "set_snap", "get_snap");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "use_snap"), "set_use_snap", "is_using_snap");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "zoom"), "set_zoom", "get_zoom");

	// For both wire requests the first pair is the output end and the second the input end,
	// whichever end the user dragged.
	ADD_SIGNAL(MethodInfo("connection_request", PropertyInfo(Variant::STRING, "from"), PropertyInfo(Variant::INT, "from_slot"), PropertyInfo(Variant::STRING, "to"), PropertyInfo(Variant::INT, "to_slot")));
	ADD_SIGNAL(MethodInfo("disconnection_request", PropertyInfo(Variant::STRING, "from"), PropertyInfo(Variant::INT, "from_slot"), PropertyInfo(Variant::STRING, "to"), PropertyInfo(Variant::INT, "to_slot")));
	ADD_SIGNAL(MethodInfo("popup_request", PropertyInfo(Variant::VECTOR2, "position")));
	ADD_SIGNAL(MethodInfo("duplicate_nodes_request"));
	ADD_SIGNAL(MethodInfo("node_selected", PropertyInfo(Variant::OBJECT, "node", PROPERTY_HINT_RESOURCE_TYPE, "Node")));
	ADD_SIGNAL(MethodInfo("connection_to_empty", PropertyInfo(Variant::STRING, "from"), PropertyInfo(Variant::INT, "from_slot"), PropertyInfo(Variant::VECTOR2, "release_position")));
	ADD_SIGNAL(MethodInfo("delete_nodes_request"));
	ADD_SIGNAL(MethodInfo("_begin_node_move"));
	ADD_SIGNAL(MethodInfo("_end_node_move"));
	ADD_SIGNAL(MethodInfo("scroll_offset_changed", PropertyInfo(Variant::VECTOR2, "ofs")));
}

GraphEdit::GraphEdit() {
	set_focus_mode(FOCUS_ALL);

	top_layer = memnew(GraphEditFilter(this));
	// The id has to be stored before add_child: that call leads to add_child_notify, which already
	// looks the top layer up through its id.
	top_layer_id = top_layer->get_instance_id();
	add_child(top_layer);
	top_layer->set_mouse_filter(MOUSE_FILTER_PASS);
	// Covers the whole graph, so its local coordinates are the graph's own and port positions need
	// no conversion in _top_layer_input.
	top_layer->set_anchors_and_margins_preset(Control::PRESET_WIDE);
	top_layer->connect("draw", this, "_top_layer_draw");
	top_layer->connect("gui_input", this, "_top_layer_input");

	connections_layer = memnew(Control);
	connections_layer_id = connections_layer->get_instance_id();
	add_child(connections_layer);
	connections_layer->connect("draw", this, "_connections_layer_draw");
	connections_layer->set_name("CLAYER");
	// Wires reach far outside this layer's own rectangle, and without this they could be left out
	// of the drawing.
	connections_layer->set_disable_visibility_clip(true);
	// The layer lies above the comments and must not take clicks meant for them.
	connections_layer->set_mouse_filter(MOUSE_FILTER_IGNORE);

	h_scroll = memnew(HScrollBar);
	h_scroll_id = h_scroll->get_instance_id();
	h_scroll->set_name("_h_scroll");
	// Being children of the top layer, the bars and the tool box stay above the nodes and are not
	// moved by the placing pass.
	top_layer->add_child(h_scroll);
	v_scroll = memnew(VScrollBar);
	v_scroll_id = v_scroll->get_instance_id();
	v_scroll->set_name("_v_scroll");
	top_layer->add_child(v_scroll);
	for (Range *bar : { (Range *)h_scroll, (Range *)v_scroll }) {
		bar->set_min(-INITIAL_SCROLL_RANGE);
		bar->set_max(INITIAL_SCROLL_RANGE);
		// Connected after the limits are set, so the setup itself causes no scroll handling.
		bar->connect("value_changed", this, "_scroll_moved");
	}

	zoom_hb = memnew(HBoxContainer);
	zoom_hb_id = zoom_hb->get_instance_id();
	top_layer->add_child(zoom_hb);
	zoom_hb->set_position(Vector2(10, 10));

	zoom_minus = memnew(ToolButton);
	zoom_minus_id = zoom_minus->get_instance_id();
	zoom_hb->add_child(zoom_minus);
	zoom_minus->set_tooltip(RTR("Zoom Out"));
	zoom_minus->connect("pressed", this, "_zoom_minus");
	zoom_minus->set_focus_mode(FOCUS_NONE);

	zoom_reset = memnew(ToolButton);
	zoom_reset_id = zoom_reset->get_instance_id();
	zoom_hb->add_child(zoom_reset);
	zoom_reset->set_tooltip(RTR("Zoom Reset"));
	zoom_reset->connect("pressed", this, "_zoom_reset");
	zoom_reset->set_focus_mode(FOCUS_NONE);

	zoom_plus = memnew(ToolButton);
	zoom_plus_id = zoom_plus->get_instance_id();
	zoom_hb->add_child(zoom_plus);
	zoom_plus->set_tooltip(RTR("Zoom In"));
	zoom_plus->connect("pressed", this, "_zoom_plus");
	zoom_plus->set_focus_mode(FOCUS_NONE);

	snap_button = memnew(ToolButton);
	snap_button_id = snap_button->get_instance_id();
	snap_button->set_toggle_mode(true);
	snap_button->set_tooltip(RTR("Enable snap and show grid."));
	snap_button->connect("pressed", this, "_snap_toggled");
	// Snapping starts switched on. Toggle mode is set before this, as the pressed state has a
	// lasting meaning only for a toggle.
	snap_button->set_pressed(true);
	snap_button->set_focus_mode(FOCUS_NONE);
	zoom_hb->add_child(snap_button);

	snap_amount = memnew(SpinBox);
	snap_amount_id = snap_amount->get_instance_id();
	snap_amount->set_min(5);
	snap_amount->set_max(100);
	snap_amount->set_step(1);
	// The limits come first so that the default is measured against them, and the handler is
	// connected afterwards so that setting it asks for no redraw.
	snap_amount->set_value(DEFAULT_SNAP);
	snap_amount->connect("value_changed", this, "_snap_value_changed");
	zoom_hb->add_child(snap_amount);

	// Nodes and wires scrolled past the edge must not be drawn over the controls around the graph.
	set_clip_contents(true);
}
