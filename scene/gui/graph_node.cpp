/*
 * Stacks the node's child controls as rows under a titled frame, draws the frame with its ports
 * and buttons, and answers where each port is. Rows, slots and drawn ports share one index, the
 * position in _rows(). A sort fills cache_y, which drawing then reads to place the port icons. The
 * connection getters use caches of their own, refilled on demand while connpos_dirty is set; slot
 * changes and sorts set it. Mouse input does not move, close or resize the node, but goes out as
 * signals for the owner to act on. Measuring rows and emitting signals can run handlers that free
 * the node, hence the scope checks after such calls.
 */
#include "scene/gui/graph_node.h"

#include "core/class_db.h"
#include "core/math/finite.h"
#include "core/os/input_event.h"
#include "core/os/keyboard.h"
#include "scene/resources/font.h"
#include "scene/resources/style_box.h"
#include "scene/resources/texture.h"

// The six saved fields of a slot, in the order they are listed.
static const char *const SLOT_KEYS[] = { "left_enabled", "left_type", "left_color", "right_enabled", "right_type", "right_color" };

// The position in this list is the slot number, so children that are no Control or are set as
// toplevel use up no number, while hidden rows still do. The list is a snapshot: callers check
// each row's parent again, since rows may leave while they walk it.
Vector<Control *> GraphNode::_rows() const {
	Vector<Control *> rows;
	for (int i = 0; i < get_child_count(); i++) {
		Control *c = Object::cast_to<Control>(get_child(i));
		if (c && !c->is_set_as_toplevel()) {
			rows.push_back(c);
		}
	}
	return rows;
}

// Handles names such as "slot/2/left_type", which sets the left type of row 2. It reads the stored
// slot, or the defaults, changes the one field and writes the whole slot back, so loading six
// properties one by one builds up the slot.
bool GraphNode::_set(const StringName &p_name, const Variant &p_value) {
	const String name = p_name;
	if (!name.begins_with("slot/")) {
		return false;
	}
	const int idx = name.get_slice("/", 1).to_int();
	const String what = name.get_slice("/", 2);
	Slot si;
	if (slot_info.has(idx)) {
		si = slot_info[idx];
	}
	if (what == "left_enabled") {
		si.enable_left = p_value;
	} else if (what == "left_type") {
		si.type_left = p_value;
	} else if (what == "left_color") {
		si.color_left = p_value;
	} else if (what == "right_enabled") {
		si.enable_right = p_value;
	} else if (what == "right_type") {
		si.type_right = p_value;
	} else if (what == "right_color") {
		si.color_right = p_value;
	} else {
		return false;
	}
	// The custom icons have no property of their own; they are handed back here because set_slot
	// replaces the whole slot and would otherwise drop them.
	set_slot(idx, si.enable_left, si.type_left, si.color_left, si.enable_right, si.type_right, si.color_right, si.custom_slot_left, si.custom_slot_right);
	update();
	return true;
}

bool GraphNode::_get(const StringName &p_name, Variant &r_ret) const {
	const String name = p_name;
	if (!name.begins_with("slot/")) {
		return false;
	}
	const int idx = name.get_slice("/", 1).to_int();
	const String what = name.get_slice("/", 2);
	// A row with no stored slot answers from these defaults, the same values for which set_slot
	// keeps no entry.
	Slot si;
	if (slot_info.has(idx)) {
		si = slot_info[idx];
	}
	if (what == "left_enabled") {
		r_ret = si.enable_left;
	} else if (what == "left_type") {
		r_ret = si.type_left;
	} else if (what == "left_color") {
		r_ret = si.color_left;
	} else if (what == "right_enabled") {
		r_ret = si.enable_right;
	} else if (what == "right_type") {
		r_ret = si.type_right;
	} else if (what == "right_color") {
		r_ret = si.color_right;
	} else {
		return false;
	}
	return true;
}

// Lists six properties per present row, so three rows give "slot/0/left_enabled" up to
// "slot/2/right_color". A slot stored for a row that does not exist stays in slot_info but is not
// listed.
void GraphNode::_get_property_list(List<PropertyInfo> *p_list) const {
	// Runs parallel to SLOT_KEYS: a change in the order or number of one needs the same change in
	// the other and in the loop bound below.
	const Variant::Type types[] = { Variant::BOOL, Variant::INT, Variant::COLOR, Variant::BOOL, Variant::INT, Variant::COLOR };
	const int rows = _rows().size();
	for (int i = 0; i < rows; i++) {
		const String base = "slot/" + itos(i) + "/";
		for (int k = 0; k < 6; k++) {
			p_list->push_back(PropertyInfo(types[k], base + SLOT_KEYS[k]));
		}
	}
}

// Gives each row its minimum height and the full width inside the frame, from top to bottom. With
// a separation of 4 and rows 20 and 30 high, the rows start at 0 and 24, and cache_y becomes 10
// and 39, both without the top margin.
void GraphNode::_resort() {
	const int sep = get_constant("separation");
	Ref<StyleBox> sb = get_stylebox("frame");
	const float left = sb.is_valid() ? sb->get_margin(MARGIN_LEFT) : 0;
	const float top = sb.is_valid() ? sb->get_margin(MARGIN_TOP) : 0;
	cache_y.clear();
	int vofs = 0;
	const int w = int(get_size().x - (sb.is_valid() ? sb->get_minimum_size().x : 0));
	// A row's script or "resized" handlers may free rows, or this node: a
	// row that left is passed over, as a pass over the rows left would.
	const CallOutScope scope(this);
	const Vector<Control *> rows = _rows();
	for (int i = 0; i < rows.size(); i++) {
		Control *row = rows[i];
		// An earlier row's handlers may have taken this one out since the snapshot.
		if (row->get_parent() != this) {
			continue;
		}
		// Measuring may run the row's script, so both the node and the row's parent are checked
		// again before either is used.
		const Size2 minsize = row->get_combined_minimum_size();
		if (scope.freed()) {
			return;
		}
		if (row->get_parent() != this) {
			continue;
		}
		const int h = int(minsize.y);
		// Leading rows of no height get no separation after them.
		const int y = vofs > 0 ? vofs + sep : vofs;
		// Resizing the row can run handlers as well. FREED means no member may be touched any
		// more; ENDED means this row is out but the others still need placing.
		const Went placed = _fit_child(row, Rect2(left, top + y, w, h));
		if (placed == Went::FREED) {
			return;
		}
		if (placed == Went::ENDED) {
			continue;
		}
		// Only rows that were really placed are recorded, so the indices of cache_y match the rows
		// left, and vofs moves on only for them.
		cache_y.push_back(int(y + h * 0.5));
		vofs = y + h;
	}
	update();
	// The rows may have moved and the width, which output ports hang from, may have changed.
	connpos_dirty = true;
}

// A comment node takes the mouse only on its title strip and at the resizer corner, so that nodes
// lying over or behind its body can still be reached. At 200 by 100 with a top margin of 24 and a
// 16 by 16 resizer, that is y from 0 to 24, and the corner from (184, 84).
bool GraphNode::has_point(const Point2 &p_point) const {
	if (!comment) {
		return Control::has_point(p_point);
	}
	Ref<StyleBox> comment_box = get_stylebox("comment");
	Ref<Texture> resizer = get_icon("resizer");
	const Size2 size = get_size();
	// A missing icon gives an empty rectangle, which contains no point.
	const Size2 resizer_size = resizer.is_valid() ? resizer->get_size() : Size2();
	if (Rect2(size - resizer_size, resizer_size).has_point(p_point)) {
		return true;
	}
	const float title_h = comment_box.is_valid() ? comment_box->get_margin(MARGIN_TOP) : 0;
	return Rect2(0, 0, size.x, title_h).has_point(p_point);
}

void GraphNode::_draw() {
	// Rows are laid out by the margins of "frame" in every state, so the drawn ports meet their
	// rows only if the style chosen here has the same top margin.
	Ref<StyleBox> sb = get_stylebox(comment ? (selected ? "commentfocus" : "comment") : (selected ? "selectedframe" : "frame"));
	Ref<Texture> port = get_icon("port");
	Ref<Texture> close = get_icon("close");
	Ref<Texture> resizer = get_icon("resizer");
	Ref<Font> title_font = get_font("title_font");
	// One missing theme item is enough to draw nothing, which lets the code below use all five
	// without further checks.
	if (sb.is_null() || port.is_null() || close.is_null() || resizer.is_null() || title_font.is_null()) {
		return;
	}
	const RID ci = get_canvas_item();
	const Size2 size = get_size();
	const int close_offset = get_constant("close_offset");
	const int close_h_offset = get_constant("close_h_offset");
	const int title_offset = get_constant("title_offset");
	const int title_h_offset = get_constant("title_h_offset");
	const int port_offset = get_constant("port_offset");
	const Color close_color = get_color("close_color");
	const Color title_color = get_color("title_color");

	const int icon_x = int(-port->get_width() * 0.5);
	// cache_y leaves out the top margin, so it is added here, along with half the icon's height to
	// centre it. A port 11 high under a margin of 30 gives -5 + 30 = 25, so a row centre of 10
	// puts the icon's top at 35.
	const int icon_y = int(int(-port->get_height() * 0.5) + sb->get_margin(MARGIN_TOP));

	sb->draw(ci, Rect2(Point2(), size));
	// The overlay goes over the frame but under the title, buttons and ports, which are drawn
	// later.
	if (overlay == OVERLAY_BREAKPOINT) {
		Ref<StyleBox> box = get_stylebox("breakpoint");
		if (box.is_valid()) {
			box->draw(ci, Rect2(Point2(), size));
		}
	} else if (overlay == OVERLAY_POSITION) {
		Ref<StyleBox> box = get_stylebox("position");
		if (box.is_valid()) {
			box->draw(ci, Rect2(Point2(), size));
		}
	}

	// The title's room is the width inside the frame less the close button. At 200 wide with 10 of
	// margin per side and a 16 wide button it is 164, which puts the button at 174 before its
	// offset and ends it at the right margin.
	int title_w = int(size.x - sb->get_minimum_size().x);
	if (show_close) {
		title_w -= close->get_width();
	}
	title_font->draw(ci, Point2(sb->get_margin(MARGIN_LEFT) + title_h_offset, -title_font->get_height() + title_font->get_ascent() + title_offset), title, title_color, title_w);
	if (show_close) {
		const Vector2 cpos(sb->get_margin(MARGIN_LEFT) + title_w + close_h_offset, -close->get_height() + close_offset);
		close->draw(ci, cpos, close_color);
		// Kept for the hit test in _gui_input, so a click is matched against the button as last
		// drawn.
		close_rect = Rect2(cpos, close->get_size());
	} else {
		// An empty size tells _gui_input that there is no button to hit.
		close_rect = Rect2();
	}

	for (Map<int, Slot>::Element *E = slot_info.front(); E; E = E->next()) {
		// A slot can be set before its row exists and outlives a row that is removed, and cache_y
		// is empty until the first sort.
		if (E->key() < 0 || E->key() >= cache_y.size()) {
			continue;
		}
		const Slot &s = E->get();
		const int row_y = cache_y[E->key()];
		if (s.enable_left) {
			// A custom icon replaces only the picture: its top left corner is still worked out
			// from the theme's port icon.
			Ref<Texture> p = s.custom_slot_left.is_valid() ? s.custom_slot_left : port;
			p->draw(ci, Point2(icon_x + port_offset, icon_y + row_y), s.color_left);
		}
		if (s.enable_right) {
			Ref<Texture> p = s.custom_slot_right.is_valid() ? s.custom_slot_right : port;
			// Mirrors the left port: port_offset is measured inwards from the right edge.
			p->draw(ci, Point2(icon_x + int(size.x - port_offset), icon_y + row_y), s.color_right);
		}
	}

	if (resizable) {
		resizer->draw(ci, size - resizer->get_size());
	}
}

void GraphNode::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_DRAW: {
			_draw();
		} break;
		case NOTIFICATION_SORT_CHILDREN: {
			_resort();
		} break;
		case NOTIFICATION_THEME_CHANGED: {
			// The title font, separation, close icon and frame margins all feed get_minimum_size.
			minimum_size_changed();
		} break;
	}
}

// Replaces the whole slot of a row, which need not exist yet; a negative index is refused. If all
// six saved fields have their default values the entry is erased instead, even when icons are
// given.
void GraphNode::set_slot(int p_idx, bool p_enable_left, int p_type_left, const Color &p_color_left, bool p_enable_right, int p_type_right, const Color &p_color_right, const Ref<Texture> &p_custom_left, const Ref<Texture> &p_custom_right) {
	FAIL_IF(p_idx < 0);
	// Custom icons alone do not keep a slot.
	if (!p_enable_left && p_type_left == 0 && p_color_left == Color(1, 1, 1, 1) && !p_enable_right && p_type_right == 0 && p_color_right == Color(1, 1, 1, 1)) {
		slot_info.erase(p_idx);
		update();
		// Dropping a slot can remove ports and renumber the later ones, so the cached ports are
		// out of date.
		connpos_dirty = true;
		return;
	}
	Slot s;
	s.enable_left = p_enable_left;
	s.type_left = p_type_left;
	s.color_left = p_color_left;
	s.enable_right = p_enable_right;
	s.type_right = p_type_right;
	s.color_right = p_color_right;
	s.custom_slot_left = p_custom_left;
	s.custom_slot_right = p_custom_right;
	slot_info[p_idx] = s;
	update();
	connpos_dirty = true;
}

// Ports are numbered over enabled sides only. With left ports on rows 0 and 2, row 2 is input 1;
// clearing slot 0 makes it input 0.
void GraphNode::clear_slot(int p_idx) {
	slot_info.erase(p_idx);
	update();
	connpos_dirty = true;
}

void GraphNode::clear_all_slots() {
	slot_info.clear();
	update();
	connpos_dirty = true;
}

// This and the five getters below take a row index, not a port index, and answer the default for a
// row with no stored slot.
bool GraphNode::is_slot_enabled_left(int p_idx) const {
	return slot_info.has(p_idx) ? slot_info[p_idx].enable_left : false;
}

int GraphNode::get_slot_type_left(int p_idx) const {
	return slot_info.has(p_idx) ? slot_info[p_idx].type_left : 0;
}

Color GraphNode::get_slot_color_left(int p_idx) const {
	return slot_info.has(p_idx) ? slot_info[p_idx].color_left : Color(1, 1, 1, 1);
}

bool GraphNode::is_slot_enabled_right(int p_idx) const {
	return slot_info.has(p_idx) ? slot_info[p_idx].enable_right : false;
}

int GraphNode::get_slot_type_right(int p_idx) const {
	return slot_info.has(p_idx) ? slot_info[p_idx].type_right : 0;
}

Color GraphNode::get_slot_color_right(int p_idx) const {
	return slot_info.has(p_idx) ? slot_info[p_idx].color_right : Color(1, 1, 1, 1);
}

// The width is the larger of the title line and the widest row; the height is the rows with their
// separations; the frame's margins are added last. A title 80 wide, a separation of 4 and a 16
// wide close button need 100; rows of 120 by 20 and 60 by 30 make that 120 by 54. The title adds
// no height, as it is drawn outside the row area.
Size2 GraphNode::get_minimum_size() const {
	Ref<Font> title_font = get_font("title_font");
	const int sep = get_constant("separation");
	Ref<StyleBox> sb = get_stylebox("frame");
	Size2 minsize;
	minsize.x = title_font.is_valid() ? title_font->get_string_size(title).x : 0;
	if (show_close) {
		Ref<Texture> close = get_icon("close");
		minsize.x += sep + (close.is_valid() ? close->get_width() : 0);
	}
	// A row's script may free it, another row or this node.
	const CallOutScope scope(const_cast<GraphNode *>(this));
	const Vector<Control *> rows = _rows();
	int counted = 0;
	for (int i = 0; i < rows.size(); i++) {
		Control *row = rows[i];
		if (row->get_parent() != this) {
			continue;
		}
		const Size2 size = row->get_combined_minimum_size();
		if (scope.freed()) {
			return Size2();
		}
		if (row->get_parent() != this) {
			continue;
		}
		// Truncated in the same way as in _resort, so that the sum matches the heights given out
		// there.
		minsize.y += int(size.y);
		minsize.x = MAX(minsize.x, float(int(size.x)));
		// Counts the rows measured rather than the loop index, so a row that left adds no
		// separation.
		if (counted > 0) {
			minsize.y += sep;
		}
		counted++;
	}
	return minsize + (sb.is_valid() ? sb->get_minimum_size() : Size2());
}

void GraphNode::set_title(const String &p_title) {
	if (title == p_title) {
		return;
	}
	title = p_title;
	update();
	// The title's width is part of the minimum width.
	minimum_size_changed();
}

// The scope is opened before the signal because a handler may free the node while update() is
// still to come. The signal goes out even if the offset is the same as before.
void GraphNode::set_offset(const Vector2 &p_offset) {
	const CallOutScope call_out(this);
	// The graph places and sizes its nodes from their offsets: one that is no
	// number would reach every placement.
	FAIL_IF(!is_finite(p_offset));
	offset = p_offset;
	emit_signal("offset_changed");
	update();
}

void GraphNode::set_selected(bool p_selected) {
	selected = p_selected;
	update();
}

// Called in pairs: true at the start of a drag notes the offset, false at the end reports the old
// and new offsets in "dragged". Without a fresh true, the report starts from the offset noted
// last.
void GraphNode::set_drag(bool p_drag) {
	if (p_drag) {
		drag_from = get_offset();
	} else {
		emit_signal("dragged", drag_from, get_offset());
	}
}

void GraphNode::set_show_close_button(bool p_enable) {
	show_close = p_enable;
	update();
}

// Changes more than the look: has_point then leaves the body of the node to whatever is behind it.
void GraphNode::set_comment(bool p_enable) {
	comment = p_enable;
	update();
}

// Governs both the drawn corner icon and whether a press there starts a resize.
void GraphNode::set_resizable(bool p_enable) {
	resizable = p_enable;
	update();
}

void GraphNode::set_overlay(Overlay p_overlay) {
	overlay = p_overlay;
	update();
}

// Repeats the stacking of _resort from the rows' minimum heights instead of reading their
// rectangles, so ports can be asked for before a sort has run. The two must stay in step. With a
// top margin of 30, a separation of 4 and rows 20 and 30 high, the second port is at 30 + 24 + 15
// = 69, the same as 30 plus the 39 in cache_y.
Went GraphNode::_connpos_update() {
	const int edgeofs = get_constant("port_offset");
	const int sep = get_constant("separation");
	Ref<StyleBox> sb = get_stylebox("frame");
	const float top = sb.is_valid() ? sb->get_margin(MARGIN_TOP) : 0;
	conn_input_cache.clear();
	conn_output_cache.clear();
	int vofs = 0;
	// A row's script may free rows or this node. The ports are numbered by
	// row, so a row that left ends the placing part-way (the ports stay to
	// be placed again over the rows left).
	const CallOutScope scope(this);
	const int child_count = get_child_count();
	const Vector<Control *> rows = _rows();
	for (int idx = 0; idx < rows.size(); idx++) {
		const Size2 minsize = rows[idx]->get_combined_minimum_size();
		if (scope.freed()) {
			return Went::FREED;
		}
		// The child count also catches a row already passed that has left, which would shift the
		// numbers of all rows after it.
		if (rows[idx]->get_parent() != this || get_child_count() < child_count) {
			return Went::ENDED;
		}
		const int h = int(minsize.y);
		// As in _resort, leading rows of no height are followed by no separation.
		if (vofs > 0) {
			vofs += sep;
		}
		// Inputs and outputs are collected in separate lists in row order, so a port's index is
		// its place among the enabled ports of its side, not its row.
		if (slot_info.has(idx)) {
			const Slot &s = slot_info[idx];
			const int y = int(top + vofs);
			if (s.enable_left) {
				ConnCache cc;
				cc.pos = Point2(edgeofs, y + h / 2);
				cc.type = s.type_left;
				cc.color = s.color_left;
				conn_input_cache.push_back(cc);
			}
			if (s.enable_right) {
				ConnCache cc;
				cc.pos = Point2(int(get_size().x - edgeofs), y + h / 2);
				cc.type = s.type_right;
				cc.color = s.color_right;
				conn_output_cache.push_back(cc);
			}
		}
		vofs += h;
	}
	// Reached only when every row was measured; the early returns leave the flag set so that the
	// next query places the ports again.
	connpos_dirty = false;
	return scope.went();
}

// Each connection getter calls this before it reads a cache, and returns a plain default on FREED
// because the caches are members of the node that has gone. It costs nothing while the ports are
// up to date.
Went GraphNode::_ports_placed() {
	// A row's script that frees rows ends the placing part-way; placed once
	// more over the rows left, the answer is whole. Twice at most: a script
	// that frees a row at every look-up gets the part-way answer.
	for (int tries = 0; tries < 2 && connpos_dirty; tries++) {
		if (_connpos_update() == Went::FREED) {
			return Went::FREED;
		}
	}
	// After two part-way attempts the caches hold the ports found so far and connpos_dirty is
	// still set.
	return Went::ON;
}

int GraphNode::get_connection_input_count() {
	if (_ports_placed() == Went::FREED) {
		return 0;
	}
	return conn_input_cache.size();
}

int GraphNode::get_connection_output_count() {
	if (_ports_placed() == Went::FREED) {
		return 0;
	}
	return conn_output_cache.size();
}

// Takes an input index from 0 to the input count less one; any other index gives a zero vector.
Vector2 GraphNode::get_connection_input_position(int p_idx) {
	if (_ports_placed() == Went::FREED) {
		return Vector2();
	}
	FAIL_INDEX_V(p_idx, conn_input_cache.size(), Vector2());
	Vector2 pos = conn_input_cache[p_idx].pos;
	// The cache holds unscaled positions, so a change of zoom needs no new placing. At a scale of
	// 0.5 a cached y of 69 is returned as 34.5.
	pos.x *= get_scale().x;
	pos.y *= get_scale().y;
	return pos;
}

int GraphNode::get_connection_input_type(int p_idx) {
	if (_ports_placed() == Went::FREED) {
		return 0;
	}
	FAIL_INDEX_V(p_idx, conn_input_cache.size(), 0);
	return conn_input_cache[p_idx].type;
}

Color GraphNode::get_connection_input_color(int p_idx) {
	if (_ports_placed() == Went::FREED) {
		return Color();
	}
	FAIL_INDEX_V(p_idx, conn_input_cache.size(), Color());
	return conn_input_cache[p_idx].color;
}

// The cached x follows the node's width at the time of placing; the sort that comes with a new
// width marks it out of date.
Vector2 GraphNode::get_connection_output_position(int p_idx) {
	if (_ports_placed() == Went::FREED) {
		return Vector2();
	}
	FAIL_INDEX_V(p_idx, conn_output_cache.size(), Vector2());
	Vector2 pos = conn_output_cache[p_idx].pos;
	pos.x *= get_scale().x;
	pos.y *= get_scale().y;
	return pos;
}

int GraphNode::get_connection_output_type(int p_idx) {
	if (_ports_placed() == Went::FREED) {
		return 0;
	}
	FAIL_INDEX_V(p_idx, conn_output_cache.size(), 0);
	return conn_output_cache[p_idx].type;
}

Color GraphNode::get_connection_output_color(int p_idx) {
	if (_ports_placed() == Went::FREED) {
		return Color();
	}
	FAIL_INDEX_V(p_idx, conn_output_cache.size(), Color());
	return conn_output_cache[p_idx].color;
}

// A left press is tried on the close button, then on the resizer corner, and only then raises the
// node. The first two accept the event and return, so closing or resizing does not also raise it.
void GraphNode::_gui_input(const Ref<InputEvent> &p_ev) {
	const CallOutScope call_out(this);
	Ref<InputEventMouseButton> mb = p_ev;
	if (mb.is_valid()) {
		FAIL_IF(get_parent_control() == NULL);
		if (mb->is_pressed() && mb->get_button_index() == BUTTON_LEFT) {
			const Vector2 mpos = mb->get_position();
			if (close_rect.size != Size2() && close_rect.has_point(mpos)) {
				// Only a request: the node stays until a handler removes it, which may happen
				// during this call.
				emit_signal("close_request");
				accept_event();
				return;
			}
			Ref<Texture> resizer = get_icon("resizer");
			const Size2 resizer_size = resizer.is_valid() ? resizer->get_size() : Size2();
			// The comparisons are strict, so with no resizer icon no point inside the node
			// matches.
			if (resizable && mpos.x > get_size().x - resizer_size.x && mpos.y > get_size().y - resizer_size.y) {
				resizing = true;
				resizing_from = mpos;
				resizing_from_size = get_size();
				accept_event();
				return;
			}
			emit_signal("raise_request");
			// Its handlers and the graph edit's selection may free the node
			// or the graph edit, or take the node out.
			if (call_out.freed() || !is_inside_tree() || !get_parent_control()) {
				return;
			}
			// The graph edit behind it selects and drags the node.
			get_parent_control()->grab_focus();
		}
		// Ends the resize wherever the button is released, as the position is not tested.
		if (!mb->is_pressed() && mb->get_button_index() == BUTTON_LEFT) {
			resizing = false;
		}
	}

	Ref<InputEventMouseMotion> mm = p_ev;
	if (resizing && mm.is_valid()) {
		// Adds the mouse's whole movement since the press to the size at the press, so nothing
		// builds up from event to event. From 200 by 100, a press at (195, 95) dragged to (215,
		// 105) asks for 220 by 110. The handler has to apply the size.
		emit_signal("resize_request", resizing_from_size + (mm->get_position() - resizing_from));
	}
}

// The slot properties are not registered here, since their number depends on the rows;
// _get_property_list supplies them. set_drag, get_drag_from and is_resizing are left unbound and
// serve C++ callers only.
void GraphNode::_bind_methods() {
	ClassDB::bind_method("set_title", &GraphNode::set_title);
	ClassDB::bind_method("get_title", &GraphNode::get_title);
	ClassDB::bind_method("_gui_input", &GraphNode::_gui_input);
	// The two empty textures are defaults for the last arguments, matching the header, so scripts
	// can leave out the custom icons.
	ClassDB::bind_method("set_slot", &GraphNode::set_slot, Ref<Texture>(), Ref<Texture>());
	ClassDB::bind_method("clear_slot", &GraphNode::clear_slot);
	ClassDB::bind_method("clear_all_slots", &GraphNode::clear_all_slots);
	ClassDB::bind_method("is_slot_enabled_left", &GraphNode::is_slot_enabled_left);
	ClassDB::bind_method("get_slot_type_left", &GraphNode::get_slot_type_left);
	ClassDB::bind_method("get_slot_color_left", &GraphNode::get_slot_color_left);
	ClassDB::bind_method("is_slot_enabled_right", &GraphNode::is_slot_enabled_right);
	ClassDB::bind_method("get_slot_type_right", &GraphNode::get_slot_type_right);
	ClassDB::bind_method("get_slot_color_right", &GraphNode::get_slot_color_right);
	ClassDB::bind_method("set_offset", &GraphNode::set_offset);
	ClassDB::bind_method("get_offset", &GraphNode::get_offset);
	ClassDB::bind_method("set_comment", &GraphNode::set_comment);
	ClassDB::bind_method("is_comment", &GraphNode::is_comment);
	ClassDB::bind_method("set_resizable", &GraphNode::set_resizable);
	ClassDB::bind_method("is_resizable", &GraphNode::is_resizable);
	ClassDB::bind_method("set_selected", &GraphNode::set_selected);
	ClassDB::bind_method("is_selected", &GraphNode::is_selected);
	ClassDB::bind_method("get_connection_output_count", &GraphNode::get_connection_output_count);
	ClassDB::bind_method("get_connection_input_count", &GraphNode::get_connection_input_count);
	ClassDB::bind_method("get_connection_output_position", &GraphNode::get_connection_output_position);
	ClassDB::bind_method("get_connection_output_type", &GraphNode::get_connection_output_type);
	ClassDB::bind_method("get_connection_output_color", &GraphNode::get_connection_output_color);
	ClassDB::bind_method("get_connection_input_position", &GraphNode::get_connection_input_position);
	ClassDB::bind_method("get_connection_input_type", &GraphNode::get_connection_input_type);
	ClassDB::bind_method("get_connection_input_color", &GraphNode::get_connection_input_color);
	ClassDB::bind_method("set_show_close_button", &GraphNode::set_show_close_button);
	ClassDB::bind_method("is_close_button_visible", &GraphNode::is_close_button_visible);
	ClassDB::bind_method("set_overlay", &GraphNode::set_overlay);
	ClassDB::bind_method("get_overlay", &GraphNode::get_overlay);

	ADD_PROPERTY(PropertyInfo(Variant::STRING, "title"), "set_title", "get_title");
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR2, "offset"), "set_offset", "get_offset");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "show_close"), "set_show_close_button", "is_close_button_visible");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "resizable"), "set_resizable", "is_resizable");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "selected"), "set_selected", "is_selected");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "comment"), "set_comment", "is_comment");
	// The names in the hint stand for 0, 1 and 2 and must keep the order of the Overlay enum.
	ADD_PROPERTY(PropertyInfo(Variant::INT, "overlay", PROPERTY_HINT_ENUM, "Disabled,Breakpoint,Position"), "set_overlay", "get_overlay");

	ADD_SIGNAL(MethodInfo("offset_changed"));
	ADD_SIGNAL(MethodInfo("dragged", PropertyInfo(Variant::VECTOR2, "from"), PropertyInfo(Variant::VECTOR2, "to")));
	ADD_SIGNAL(MethodInfo("raise_request"));
	ADD_SIGNAL(MethodInfo("close_request"));
	ADD_SIGNAL(MethodInfo("resize_request", PropertyInfo(Variant::VECTOR2, "new_minsize")));

	BIND_ENUM_CONSTANT(OVERLAY_DISABLED);
	BIND_ENUM_CONSTANT(OVERLAY_BREAKPOINT);
	BIND_ENUM_CONSTANT(OVERLAY_POSITION);
}

GraphNode::GraphNode() {
	// Keeps clicks on the node from falling through to controls behind it; where has_point answers
	// false, as in a comment's body, they still do.
	set_mouse_filter(MOUSE_FILTER_STOP);
}
