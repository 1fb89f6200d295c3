/*
 * Lays out, themes and focuses the nodes of a user interface. Anchors and margins are the stored
 * geometry: the layout setters write them and call _size_changed, which derives position and size,
 * applies the minimum size and tells the children. Minimum sizes are cached, cleared up the parent
 * chain and announced by a deferred update. Theme look-ups try the control's overrides, the themes
 * of the owners above, then the default theme. Joining the canvas registers a control with its
 * viewport, which the focus and modal calls rely on. Handlers may free a control, so steps after a
 * call-out often sit inside a CallOutScope.
 */
#include "scene/gui/control.h"

#include "core/class_db.h"
#include "core/engine.h"
#include "core/math/finite.h"
#include "core/math/geometry.h"
#include "core/message_queue.h"
#include "core/near_name.h"
#include "core/os/main_loop.h"
#include "core/project_run_warnings.h"
#include "core/script_call_site.h"
#include "core/script_language.h"
#include "scene/gui/control_theme_reads.h"
#include "scene/main/shown_node.h"
#include "scene/main/viewport.h"
#include "scene/resources/theme.h"
#include "servers/visual_server.h"

#include <cstring>

Control::Data::Data() {}

// Releases the theme, the override resources, the tooltip and the focus
// paths; runs before the canvas item base goes.
Control::Data::~Data() {}

Control::Control() {}

Control::~Control() {}

// Sorts a lower canvas layer first; within one layer p_a comes first when p_b is the greater of
// the two.
bool Control::CComparator::operator()(const Control *p_a, const Control *p_b) const {
	const int layer_a = p_a->get_canvas_layer();
	const int layer_b = p_b->get_canvas_layer();
	if (layer_a != layer_b) {
		return layer_a < layer_b;
	}
	return p_b->is_greater_than(p_a);
}

// Answers true only when a script is attached and the call went through, so a method the script
// lacks reads as false and callers fall back to their built-in answer. Any call that is tried
// overwrites r_ret, a failed one too, so its value counts only after true.
bool Control::_script_call(const StringName &p_method, const Variant **p_args, int p_count, Variant &r_ret) const {
	ScriptInstance *si = get_script_instance();
	if (!si) {
		return false;
	}
	Variant::CallError ce;
	r_ret = si->call(p_method, p_args, p_count, ce);
	return ce.error == Variant::CallError::CALL_OK;
}

/* Layout */

// Geometry from scripts and scene files may be no number or infinite; a
// control refuses it rather than let it reach its rectangle.
static bool _is_finite(float p_value) {
	return is_finite(p_value);
}

static bool _is_finite(const Vector2 &p_value) {
	return is_finite(p_value);
}

static bool _is_horizontal(Margin p_margin) {
	return p_margin == MARGIN_LEFT || p_margin == MARGIN_RIGHT;
}

// In the last step of leaving the tree (the tree's tree_changed) a control
// is still inside it but has no viewport any more: what reads the viewport
// below answers as outside the tree.
Rect2 Control::get_parent_anchorable_rect() const {
	// With an empty rectangle the anchors count for nothing and the edges equal the margins. They
	// are worked out again once the control is in the tree.
	if (!is_inside_tree() || !get_viewport()) {
		return Rect2();
	}
	// Anchors refer to the canvas item above. A top-level control leaves data.parent_canvas_item
	// unset when it joins the canvas, so it is anchored to the viewport's visible rectangle
	// instead.
	if (data.parent_canvas_item) {
		return data.parent_canvas_item->get_anchorable_rect();
	}
	return get_viewport()->get_visible_rect();
}

Size2 Control::get_parent_area_size() const {
	return get_parent_anchorable_rect().size;
}

// Turns anchors and margins into position and size. Besides the setters, the parent's
// "item_rect_changed" and the viewport's "size_changed" run it by name, so a change above travels
// down the branch through this method.
void Control::_size_changed() {
	// A script's _get_minimum_size, the "resized" handlers and the children
	// following may free the control: the free waits until the change is
	// through.
	const CallOutScope scope(this);
	const Size2 area = get_parent_area_size();
	// An edge is its anchor's share of the parent area plus its margin. In an area 800 wide, a
	// left anchor of 0 with margin 10 gives 10, and a right anchor of 1 with margin -20 gives 780,
	// so the control is 770 wide.
	const float edge[4] = {
		data.anchor[MARGIN_LEFT] * area.x + data.margin[MARGIN_LEFT],
		data.anchor[MARGIN_TOP] * area.y + data.margin[MARGIN_TOP],
		data.anchor[MARGIN_RIGHT] * area.x + data.margin[MARGIN_RIGHT],
		data.anchor[MARGIN_BOTTOM] * area.y + data.margin[MARGIN_BOTTOM],
	};
	Point2 new_position(edge[MARGIN_LEFT], edge[MARGIN_TOP]);
	Size2 new_size(edge[MARGIN_RIGHT] - edge[MARGIN_LEFT], edge[MARGIN_BOTTOM] - edge[MARGIN_TOP]);

	const Size2 minimum = get_combined_minimum_size();
	// A rectangle below the minimum grows, and the grow direction says which edge gives way. At x
	// 200 with width 60 and a minimum of 100, GROW_DIRECTION_BEGIN moves x to 160,
	// GROW_DIRECTION_BOTH to 180, and otherwise x stays at 200. The margins are not rewritten, so
	// the control returns to their rectangle when the minimum allows it.
	if (minimum.x > new_size.x) {
		if (data.h_grow == GROW_DIRECTION_BEGIN) {
			new_position.x += new_size.x - minimum.x;
		} else if (data.h_grow == GROW_DIRECTION_BOTH) {
			new_position.x += 0.5 * (new_size.x - minimum.x);
		}
		new_size.x = minimum.x;
	}
	if (minimum.y > new_size.y) {
		if (data.v_grow == GROW_DIRECTION_BEGIN) {
			new_position.y += new_size.y - minimum.y;
		} else if (data.v_grow == GROW_DIRECTION_BOTH) {
			new_position.y += 0.5 * (new_size.y - minimum.y);
		}
		new_size.y = minimum.y;
	}

	// Margins so large that their sums overflow give no rectangle: the
	// last one stays.
	if (!_is_finite(new_position) || !_is_finite(new_size)) {
		REPORT_ERROR("The rectangle from the anchors, margins and minimum size is not finite; the last one is kept.");
		return;
	}

	// Both comparisons must come before the new values are stored, and the values are stored
	// before any notification, so that handlers already read the new rectangle.
	const bool position_changed = new_position != data.position;
	const bool size_changed = new_size != data.size;
	data.position = new_position;
	data.size = new_size;

	// Outside the tree the rectangle is stored without telling anyone; entering the tree works it
	// out again.
	if (!is_inside_tree()) {
		return;
	}
	// The control hears of its new size before its children are moved, so a handler here still
	// finds the children at their old places.
	if (size_changed) {
		notification(NOTIFICATION_RESIZED);
	}
	if (position_changed || size_changed) {
		// Children follow at once.
		item_rect_changed(size_changed);
		_notify_transform();
	}
	// A pure move redraws nothing: the server learns the new place at once.
	if (position_changed && !size_changed) {
		_update_canvas_item_transform();
	}
}

// The edge's place is worked out with the old anchor. Unless p_keep_margin is set, the margin is
// then rewritten so that the edge stays put: in an area 800 wide, moving the left anchor from 0 to
// 0.5 turns a margin of 100 into -300, and 400 - 300 is still 100.
void Control::set_anchor(Margin p_margin, float p_anchor, bool p_keep_margin, bool p_push_opposite_anchor) {
	FAIL_INDEX((int)p_margin, 4);
	const Size2 area = get_parent_area_size();
	const float range = _is_horizontal(p_margin) ? area.x : area.y;
	// Margins are numbered left, top, right, bottom, so two steps on is the facing side: left 0
	// pairs with right 2, top 1 with bottom 3.
	const Margin opposite = Margin((p_margin + 2) % 4);
	const float edge = data.anchor[p_margin] * range + data.margin[p_margin];
	const float opposite_edge = data.anchor[opposite] * range + data.margin[opposite];

	// A value that is no number stays where the anchor was.
	data.anchor[p_margin] = Math::is_nan(p_anchor) ? data.anchor[p_margin] : CLAMP(p_anchor, 0.0f, 1.0f);

	const bool begin_side = p_margin == MARGIN_LEFT || p_margin == MARGIN_TOP;
	// The left or top anchor may not pass the right or bottom one. Setting left to 0.8 while right
	// is 0.5 moves right to 0.8 when pushing is asked for; otherwise left is held at 0.5.
	if ((begin_side && data.anchor[p_margin] > data.anchor[opposite]) || (!begin_side && data.anchor[p_margin] < data.anchor[opposite])) {
		if (p_push_opposite_anchor) {
			data.anchor[opposite] = data.anchor[p_margin];
		} else {
			data.anchor[p_margin] = data.anchor[opposite];
		}
	}

	if (!p_keep_margin) {
		data.margin[p_margin] = edge - data.anchor[p_margin] * range;
		// The facing margin is rewritten even if its anchor did not have to move; the sum then
		// gives back the margin it had.
		if (p_push_opposite_anchor) {
			data.margin[opposite] = opposite_edge - data.anchor[opposite] * range;
		}
	}
	// Outside the tree only the anchors and margins change. The rectangle follows at
	// NOTIFICATION_AFTER_ENTER_TREE.
	if (is_inside_tree()) {
		const CallOutScope call_out(this);
		_size_changed();
		if (call_out.freed()) {
			return;
		}
	}
	update();
}

// The setter behind the four anchor properties, which pass only a side and a value; the two
// switches take set_anchor's defaults.
void Control::_set_anchor(Margin p_margin, float p_anchor) {
	set_anchor(p_margin, p_anchor);
}

float Control::get_anchor(Margin p_margin) const {
	FAIL_INDEX_V((int)p_margin, 4, 0.0);
	return data.anchor[p_margin];
}

void Control::set_margin(Margin p_margin, float p_value) {
	FAIL_INDEX((int)p_margin, 4);
	FAIL_IF(!_is_finite(p_value));
	// Unlike an anchor, a margin updates the rectangle outside the tree too. The parent area is
	// empty there, so position and size come from the margins alone.
	data.margin[p_margin] = p_value;
	_size_changed();
}

float Control::get_margin(Margin p_margin) const {
	FAIL_INDEX_V((int)p_margin, 4, 0);
	return data.margin[p_margin];
}

// p_pos is tested before anything is changed, so a refused margin leaves the anchor alone too. The
// anchor goes first: set_anchor rewrites the margin to hold the edge in place, and set_margin then
// replaces that with p_pos.
void Control::set_anchor_and_margin(Margin p_margin, float p_anchor, float p_pos, bool p_push_opposite_anchor) {
	FAIL_INDEX((int)p_margin, 4);
	FAIL_IF(!_is_finite(p_pos));
	const CallOutScope call_out(this);
	set_anchor(p_margin, p_anchor, false, p_push_opposite_anchor);
	if (!call_out.freed()) {
		set_margin(p_margin, p_pos);
	}
}

// The anchors of each preset: left, top, right, bottom.
static const float preset_anchors[16][4] = {
	{ 0, 0, 0, 0 }, // PRESET_TOP_LEFT
	{ 1, 0, 1, 0 }, // PRESET_TOP_RIGHT
	{ 0, 1, 0, 1 }, // PRESET_BOTTOM_LEFT
	{ 1, 1, 1, 1 }, // PRESET_BOTTOM_RIGHT
	{ 0, 0.5, 0, 0.5 }, // PRESET_CENTER_LEFT
	{ 0.5, 0, 0.5, 0 }, // PRESET_CENTER_TOP
	{ 1, 0.5, 1, 0.5 }, // PRESET_CENTER_RIGHT
	{ 0.5, 1, 0.5, 1 }, // PRESET_CENTER_BOTTOM
	{ 0.5, 0.5, 0.5, 0.5 }, // PRESET_CENTER
	{ 0, 0, 0, 1 }, // PRESET_LEFT_WIDE
	{ 0, 0, 1, 0 }, // PRESET_TOP_WIDE
	{ 1, 0, 1, 1 }, // PRESET_RIGHT_WIDE
	{ 0, 1, 1, 1 }, // PRESET_BOTTOM_WIDE
	{ 0.5, 0, 0.5, 1 }, // PRESET_VCENTER_WIDE
	{ 0, 0.5, 1, 0.5 }, // PRESET_HCENTER_WIDE
	{ 0, 0, 1, 1 }, // PRESET_WIDE
};

// A preset outside the table is ignored without a report. The range test must come before the
// look-up, since p_preset is used as the row index.
void Control::set_anchors_preset(LayoutPreset p_preset, bool p_keep_margins) {
	if (p_preset < 0 || p_preset > PRESET_WIDE) {
		return;
	}
	const CallOutScope call_out(this);
	// Each anchor pushes the facing one, or a preset could be held back by the old anchors. Going
	// from 0, 0, 0, 0 to PRESET_RIGHT_WIDE sets left to 1 first; without the push it would be
	// stopped at the old right anchor, 0.
	for (int m = 0; m < 4 && !call_out.freed(); m++) {
		set_anchor(Margin(m), preset_anchors[p_preset][m], p_keep_margins, true);
	}
}

// Works out the margins that put the control where the preset wants it, whatever the anchors are
// now: each formula takes away the share the current anchor already gives. Set the anchors first,
// as set_anchors_and_margins_preset does, or the margins hold the place only for the present
// parent size.
void Control::set_margins_preset(LayoutPreset p_preset, LayoutPresetMode p_resize_mode, int p_margin) {
	const Size2 min_size = get_minimum_size();
	// Each axis chooses by itself between the present size and the minimum: PRESET_MODE_KEEP_WIDTH
	// keeps the width but takes the minimum height, and PRESET_MODE_KEEP_SIZE keeps both.
	const float w = (p_resize_mode == PRESET_MODE_KEEP_WIDTH || p_resize_mode == PRESET_MODE_KEEP_SIZE) ? data.size.x : min_size.x;
	const float h = (p_resize_mode == PRESET_MODE_KEEP_HEIGHT || p_resize_mode == PRESET_MODE_KEEP_SIZE) ? data.size.y : min_size.y;
	const Rect2 parent = get_parent_anchorable_rect();
	const float px = parent.position.x;
	const float py = parent.position.y;
	const float pw = parent.size.x;
	const float ph = parent.size.y;
	const float d = float(p_margin);
	const float *a = data.anchor;

	// A preset out of range leaves the margins as they are, yet the rectangle is still worked out
	// again below.
	if (p_preset >= 0 && p_preset <= PRESET_WIDE) {
		switch (p_preset) {
			case PRESET_TOP_RIGHT:
			case PRESET_BOTTOM_RIGHT:
			case PRESET_CENTER_RIGHT:
			case PRESET_RIGHT_WIDE:
				// Left edge for presets at the right side. With a parent 800 wide at 0, a width of
				// 100, a distance of 10 and the left anchor at 1, the margin is 0 - 110, which
				// puts the edge at 690. With the anchor still at 0 it would be 690, the same
				// place.
				data.margin[MARGIN_LEFT] = px + pw * (1.0 - a[MARGIN_LEFT]) - (w + d);
				break;
			case PRESET_CENTER_TOP:
			case PRESET_CENTER_BOTTOM:
			case PRESET_CENTER:
			case PRESET_VCENTER_WIDE:
				// Centred: half the width to the left of the middle. The distance p_margin plays
				// no part on a centred axis. With the anchor at 0.5 and a width of 100 the margin
				// is -50.
				data.margin[MARGIN_LEFT] = px + pw * (0.5 - a[MARGIN_LEFT]) - w * 0.5;
				break;
			default:
				// The other presets start at the parent's left edge, p_margin inside it; the wide
				// ones among them get their width from the right edge below.
				data.margin[MARGIN_LEFT] = px + d - pw * a[MARGIN_LEFT];
		}
		switch (p_preset) {
			case PRESET_BOTTOM_LEFT:
			case PRESET_BOTTOM_RIGHT:
			case PRESET_CENTER_BOTTOM:
			case PRESET_BOTTOM_WIDE:
				data.margin[MARGIN_TOP] = py + ph * (1.0 - a[MARGIN_TOP]) - (h + d);
				break;
			case PRESET_CENTER_LEFT:
			case PRESET_CENTER_RIGHT:
			case PRESET_CENTER:
			case PRESET_HCENTER_WIDE:
				data.margin[MARGIN_TOP] = py + ph * (0.5 - a[MARGIN_TOP]) - h * 0.5;
				break;
			default:
				data.margin[MARGIN_TOP] = py + d - ph * a[MARGIN_TOP];
		}
		switch (p_preset) {
			case PRESET_TOP_LEFT:
			case PRESET_BOTTOM_LEFT:
			case PRESET_CENTER_LEFT:
			case PRESET_LEFT_WIDE:
				// Right edge for presets at the left side: a width of 100 and a distance of 10 end
				// at 110 when the anchor is 0 and the parent starts at 0.
				data.margin[MARGIN_RIGHT] = px + (w + d) - pw * a[MARGIN_RIGHT];
				break;
			case PRESET_CENTER_TOP:
			case PRESET_CENTER_BOTTOM:
			case PRESET_CENTER:
			case PRESET_VCENTER_WIDE:
				data.margin[MARGIN_RIGHT] = px + pw * (0.5 - a[MARGIN_RIGHT]) + w * 0.5;
				break;
			default:
				// Right-side and full-width presets end p_margin inside the parent's right edge:
				// with the anchor at 1 and a distance of 10 the margin is -10. Together with a
				// left edge at 690 in a parent 800 wide this gives 690 to 790.
				data.margin[MARGIN_RIGHT] = px - d + pw * (1.0 - a[MARGIN_RIGHT]);
		}
		switch (p_preset) {
			case PRESET_TOP_LEFT:
			case PRESET_TOP_RIGHT:
			case PRESET_CENTER_TOP:
			case PRESET_TOP_WIDE:
				// Top and bottom follow the same three cases as left and right, with height for
				// width: this is the near side, the next case the middle, and the default the far
				// side.
				data.margin[MARGIN_BOTTOM] = py + (h + d) - ph * a[MARGIN_BOTTOM];
				break;
			case PRESET_CENTER_LEFT:
			case PRESET_CENTER_RIGHT:
			case PRESET_CENTER:
			case PRESET_HCENTER_WIDE:
				data.margin[MARGIN_BOTTOM] = py + ph * (0.5 - a[MARGIN_BOTTOM]) + h * 0.5;
				break;
			default:
				data.margin[MARGIN_BOTTOM] = py - d + ph * (1.0 - a[MARGIN_BOTTOM]);
		}
	}
	_size_changed();
}

void Control::set_anchors_and_margins_preset(LayoutPreset p_preset, LayoutPresetMode p_resize_mode, int p_margin) {
	const CallOutScope call_out(this);
	// The margins are kept here because set_margins_preset writes all four next; rewriting them to
	// hold the old edges would be lost work.
	set_anchors_preset(p_preset, true);
	if (!call_out.freed()) {
		set_margins_preset(p_preset, p_resize_mode, p_margin);
	}
}

// The point is a pair of margins, that is, offsets from the left and top anchors, and equals the
// position only where both anchors lie at 0. Both are stored before the single _size_changed, so
// no handler sees one new and one old value.
void Control::set_begin(const Point2 &p_point) {
	FAIL_IF(!_is_finite(p_point));
	data.margin[MARGIN_LEFT] = p_point.x;
	data.margin[MARGIN_TOP] = p_point.y;
	_size_changed();
}

Point2 Control::get_begin() const {
	return Point2(data.margin[MARGIN_LEFT], data.margin[MARGIN_TOP]);
}

void Control::set_end(const Point2 &p_point) {
	FAIL_IF(!_is_finite(p_point));
	data.margin[MARGIN_RIGHT] = p_point.x;
	data.margin[MARGIN_BOTTOM] = p_point.y;
	_size_changed();
}

Point2 Control::get_end() const {
	return Point2(data.margin[MARGIN_RIGHT], data.margin[MARGIN_BOTTOM]);
}

// The reverse of the sum in _size_changed: margin = edge - anchor * area. For x 100, width 50, a
// right anchor of 1 and an area 400 wide, the right margin is 150 - 400 = -250. The anchors stay
// as they are.
void Control::_set_margins_from_rect(const Point2 &p_position, const Size2 &p_size) {
	const Size2 area = get_parent_area_size();
	const float margin[4] = {
		p_position.x - data.anchor[MARGIN_LEFT] * area.x,
		p_position.y - data.anchor[MARGIN_TOP] * area.y,
		p_position.x + p_size.x - data.anchor[MARGIN_RIGHT] * area.x,
		p_position.y + p_size.y - data.anchor[MARGIN_BOTTOM] * area.y,
	};
	// A far edge past the float range would store an infinite margin, which
	// a saved scene then keeps.
	if (!is_finite(margin, 4)) {
		REPORT_ERROR("The margins of that rectangle are not finite; the control keeps its margins.");
		return;
	}
	// Stored only after all four have passed, so a refused rectangle leaves no side half changed.
	for (int m = 0; m < 4; m++) {
		data.margin[m] = margin[m];
	}
	_size_changed();
}

void Control::set_position(const Point2 &p_point) {
	FAIL_IF(!_is_finite(p_point));
	// Moves by changing all four margins with the present size. _size_changed then tells the
	// children and the server.
	_set_margins_from_rect(p_point, data.size);
}

void Control::set_size(const Size2 &p_size) {
	FAIL_IF(!_is_finite(p_size));
	Size2 new_size = p_size;
	// A script's _get_minimum_size may free the control: the free waits.
	const CallOutScope scope(this);
	// The size is raised to the minimum before it becomes margins. Otherwise a control growing
	// towards its beginning would move: asked for 50 with a minimum of 80, _size_changed would
	// shift it back by 30.
	const Size2 minimum = get_combined_minimum_size();
	if (new_size.x < minimum.x) {
		new_size.x = minimum.x;
	}
	if (new_size.y < minimum.y) {
		new_size.y = minimum.y;
	}
	_set_margins_from_rect(data.position, new_size);
}

void Control::set_global_position(const Point2 &p_point) {
	Point2 local = p_point;
	// Undoes the parent's global transform, so that a moved, turned or scaled parent still puts
	// the control's position at p_point. Without a canvas item above, the point is taken as it is.
	if (data.parent_canvas_item) {
		local = data.parent_canvas_item->get_global_transform().affine_inverse().xform(p_point);
	}
	set_position(local);
}

Point2 Control::get_global_position() const {
	// The origin of the full transform, with rotation, scale and pivot in it. For a control turned
	// or scaled about a pivot away from its corner this differs from the position that was set.
	return get_global_transform().get_origin();
}

Rect2 Control::get_global_rect() const {
	// The size is the control's own, without rotation or scale, so for a turned or scaled control
	// this is not the area it covers on screen.
	return Rect2(get_global_position(), data.size);
}

Rect2 Control::get_window_rect() const {
	FAIL_IF_V(!is_inside_tree(), Rect2());
	FAIL_IF_V(!get_viewport(), Rect2());
	Rect2 gr = get_global_rect();
	gr.position += get_viewport()->get_visible_rect().position;
	return gr;
}

void Control::set_h_grow_direction(GrowDirection p_direction) {
	// The direction matters only while the minimum size is larger than the rectangle the margins
	// give; the rectangle is worked out anew at once in case it is.
	data.h_grow = p_direction;
	_size_changed();
}

void Control::set_v_grow_direction(GrowDirection p_direction) {
	data.v_grow = p_direction;
	_size_changed();
}

/* Transform */

Transform2D Control::_get_internal_transform() const {
	// Rotation and scale about the pivot, without the position. For a quarter turn with scale (2,
	// 1) the columns are (0, 2) and (-1, 0). A pivot of (10, 0) makes the third column (10, -20),
	// so the pivot maps to (0, 20) + (10, -20), which is (10, 0) again.
	const float c = Math::cos(data.rotation);
	const float s = Math::sin(data.rotation);
	Transform2D xform;
	xform.columns[0] = Vector2(c * data.scale.x, s * data.scale.x);
	xform.columns[1] = Vector2(-s * data.scale.y, c * data.scale.y);
	// About the pivot: T(pivot) R T(-pivot).
	xform.columns[2] = data.pivot_offset - xform.basis_xform(data.pivot_offset);
	return xform;
}

Transform2D Control::get_transform() const {
	Transform2D xform = _get_internal_transform();
	xform.columns[2] += data.position;
	return xform;
}

void Control::_update_canvas_item_transform() {
	Transform2D xform = _get_internal_transform();
	xform.columns[2] += data.position;
	// Controls at a multiple of 45 degrees snap to whole pixels when the
	// viewport asks, so that text and boxes stay sharp.
	if (is_inside_tree() && get_viewport() && Math::abs(Math::sin(data.rotation * 4.0f)) < 0.00001f && get_viewport()->is_snap_controls_to_pixels_enabled()) {
		// Only the transform sent for drawing is rounded. get_transform and data.position keep
		// their fractions, so repeated small moves add up instead of being lost.
		xform.columns[2] = xform.columns[2].round();
	}
	if (DodazoRuzudu *vs = DodazoRuzudu::get_singleton()) {
		vs->canvas_item_set_transform(get_canvas_item(), xform);
	}
}

static void _control_transform_set(Control *p_control) {
	// The redraw this asks for sends the new transform, as NOTIFICATION_DRAW calls
	// _update_canvas_item_transform. The layout is not touched: position, size and margins do not
	// depend on rotation, scale or pivot.
	p_control->update();
}

void Control::set_rotation(float p_radians) {
	FAIL_IF(!_is_finite(p_radians));
	data.rotation = p_radians;
	_control_transform_set(this);
	_notify_transform();
}

void Control::set_rotation_degrees(float p_degrees) {
	// Only the radian value is stored, so degrees read back have been converted twice and may
	// differ in the last digits. Infinity and values that are no number are refused by
	// set_rotation.
	set_rotation(p_degrees * 0.017453292519943295);
}

float Control::get_rotation_degrees() const {
	return data.rotation * 57.29577951308232;
}

void Control::set_scale(const Vector2 &p_scale) {
	FAIL_IF(!_is_finite(p_scale));
	data.scale = p_scale;
	_control_transform_set(this);
	_notify_transform();
}

void Control::set_pivot_offset(const Vector2 &p_pivot) {
	FAIL_IF(!_is_finite(p_pivot));
	data.pivot_offset = p_pivot;
	_control_transform_set(this);
	_notify_transform();
}

/* Minimum size */

Size2 Control::get_minimum_size() const {
	static const StringName method("_get_minimum_size");
	Variant ret;
	// Without a script, or with one that does not define the method, the answer is zero, and the
	// custom minimum size alone counts in get_combined_minimum_size.
	if (_script_call(method, nullptr, 0, ret)) {
		return ret;
	}
	return Size2();
}

// Gives the larger of the measured and the custom minimum on each axis and caches it. Despite
// being const it writes the cache and may run script code, so a caller that goes on using the
// control afterwards needs a CallOutScope.
Size2 Control::get_combined_minimum_size() const {
	if (data.minimum_size_valid) {
		return data.minimum_size_cache;
	}
	Control *self = const_cast<Control *>(this);
	// Freed by its script's _get_minimum_size: the free waits until the
	// answer is cached and handed back.
	const CallOutScope scope(self);
	const int child_count = get_child_count();
	Size2 minimum = get_minimum_size();
	// Each axis is compared by itself: a measured (40, 10) with a custom (30, 25) gives (40, 25).
	minimum.x = MAX(minimum.x, data.custom_minimum_size.x);
	minimum.y = MAX(minimum.y, data.custom_minimum_size.y);
	// A child that left while the children were measured (its script freed
	// it or a sibling) was counted or not by when it went: that answer is
	// not kept, and the next look-up measures again. Only after a removal,
	// so a script that adds a child at every look-up still settles.
	if (scope.freed() || get_child_count() < child_count) {
		// The mark makes _update_minimum_size announce the size even if it equals the last one
		// announced, since it may have been measured from an incomplete set of children.
		self->data.minimum_size_partial = true;
		return minimum;
	}
	// The valid flag is set before minimum_size_changed because that method climbs only while it
	// meets valid caches; with the flag still clear it would stop at once and leave the parents
	// stale. Inside the tree the climb clears this control's flag again, so the next look-up
	// measures once more, finds the same size and then keeps it.
	if (minimum != data.minimum_size_cache) {
		self->data.minimum_size_cache = minimum;
		self->data.minimum_size_valid = true;
		self->minimum_size_changed();
	} else {
		self->data.minimum_size_valid = true;
	}
	return data.minimum_size_cache;
}

// Something was deleted during the measure; most often nothing the pass
// knows (a script's scratch object).
Went Control::_place_edge_scroll_bars(ObjectID p_h_bar, ObjectID p_v_bar) {
	// The bars come in as ids rather than pointers, since measuring or placing one may free the
	// other. A bar that is gone counts as size zero and its steps are skipped.
	const Control *hs = Object::cast_to<Control>(ObjectDB::get_instance(p_h_bar));
	const Control *vs = Object::cast_to<Control>(ObjectDB::get_instance(p_v_bar));
	const Size2 hmin = hs ? hs->get_combined_minimum_size() : Size2();
	const Size2 vmin = vs ? vs->get_combined_minimum_size() : Size2();
	struct Step {
		bool vertical;
		Margin margin;
		float anchor;
		float offset;
	};
	// The vertical bar stands at the right edge over the full height, the horizontal one along the
	// bottom over the full width. A vertical bar with a minimum width of 12 in a control 200 wide
	// gets a left edge at 200 - 12 = 188 and a right edge at 200.
	const Step steps[] = {
		{ true, MARGIN_LEFT, ANCHOR_END, -vmin.x },
		{ true, MARGIN_RIGHT, ANCHOR_END, 0 },
		{ true, MARGIN_TOP, ANCHOR_BEGIN, 0 },
		{ true, MARGIN_BOTTOM, ANCHOR_END, 0 },
		{ false, MARGIN_LEFT, ANCHOR_BEGIN, 0 },
		{ false, MARGIN_RIGHT, ANCHOR_END, 0 },
		{ false, MARGIN_TOP, ANCHOR_END, -hmin.y },
		{ false, MARGIN_BOTTOM, ANCHOR_END, 0 },
	};
	// A bar's handlers may free this control: the free waits until both
	// bars are placed.
	const CallOutScope scope(this);
	for (const Step &step : steps) {
		// Looked up again for each step, because the handlers run by the step before may have
		// freed this bar.
		Control *bar = Object::cast_to<Control>(ObjectDB::get_instance(step.vertical ? p_v_bar : p_h_bar));
		if (!bar) {
			continue;
		}
		bar->set_anchor_and_margin(step.margin, step.anchor, step.offset, true);
	}
	return scope.went();
}

void Control::set_custom_minimum_size(const Size2 &p_custom) {
	FAIL_IF(!_is_finite(p_custom));
	// An unchanged size returns early, so setting the same value again clears no caches and queues
	// no update.
	if (p_custom == data.custom_minimum_size) {
		return;
	}
	data.custom_minimum_size = p_custom;
	minimum_size_changed();
}

// Clears the cached minimum here and in the parents, then queues one update. Call it whenever
// something the minimum depends on has changed. Outside the tree it does nothing, which is why
// entering the tree clears the cache itself.
void Control::minimum_size_changed() {
	if (!is_inside_tree() || data.block_minimum_size_adjust) {
		return;
	}
	Control *invalidate = this;
	// The climb goes on only while it meets valid caches. At a top-level control it ends after
	// clearing that control's own cache, so those above it keep theirs.
	while (invalidate && invalidate->data.minimum_size_valid) {
		invalidate->data.minimum_size_valid = false;
		if (invalidate->is_set_as_toplevel()) {
			break;
		}
		invalidate = invalidate->data.parent;
	}
	// A hidden control has its cache cleared but queues nothing; NOTIFICATION_VISIBILITY_CHANGED
	// measures it when it is shown. The flag keeps many changes before the next flush down to one
	// queued call.
	if (!is_visible_in_tree() || data.updating_last_minimum_size) {
		return;
	}
	// A call the queue refuses leaves the flag clear, so the next change
	// tries again instead of waiting forever for an update that never runs.
	data.updating_last_minimum_size = MessageQueue::get_singleton()->push_call(this, "_update_minimum_size") == OK;
}

// How many deferred updates in a row, in one frame, may each announce a new
// minimum size. A size that settles needs a few (its parent answers and
// measures it again); one that differs on every look-up would otherwise fill
// the message queue each frame, starving every other deferred call.
static const int MAX_UNSETTLED_MINIMUM_SIZE_UPDATES = 256;

// Runs from the message queue: measures, grows the control if it has become too small, then
// announces a changed minimum so that the parent can lay out again. A container answers the signal
// with minimum_size_changed of its own, so a change climbs the tree one update at a time.
void Control::_update_minimum_size() {
	if (!is_inside_tree()) {
		data.updating_last_minimum_size = false;
		return;
	}
	// The measure, the resize and the listeners may free the control: the
	// free waits until the update is through.
	const CallOutScope scope(this);
	const Size2 minimum = get_combined_minimum_size();
	// Only a minimum larger than the present size changes the rectangle here. A minimum that
	// shrank is merely announced.
	if (minimum.x > data.size.x || minimum.y > data.size.y) {
		_size_changed();
	}
	// Cleared after measuring and resizing, so that the minimum_size_changed call made inside the
	// measure queues no second update, but before the signal, so that a listener's change can
	// queue one.
	data.updating_last_minimum_size = false;
	if (minimum == data.last_minimum_size && !data.minimum_size_partial) {
		data.unsettled_updates = 0;
		return;
	}
	data.minimum_size_partial = false;
	const uint64_t frame = Engine::get_singleton() ? Engine::get_singleton()->get_idle_frames() : 0;
	// The count covers one frame and starts again with the next, or as soon as a measured size
	// equals the last one announced. Without an engine object the frame number is always 0.
	if (frame != data.unsettled_frame) {
		data.unsettled_frame = frame;
		data.unsettled_updates = 0;
	}
	if (data.unsettled_updates >= MAX_UNSETTLED_MINIMUM_SIZE_UPDATES) {
		// Reported once per control, as nothing here clears the flag, so an unstable size does not
		// fill the log each frame.
		if (!data.unsettled_reported) {
			data.unsettled_reported = true;
			REPORT_ERROR("The minimum size of " + String(get_path()) + " changed on each of " + itos(MAX_UNSETTLED_MINIMUM_SIZE_UPDATES) + " updates in one frame; further changes are announced from the next frame on.");
		}
		return;
	}
	data.unsettled_updates++;
	// Stored before the signal, so that an update run on a listener's behalf compares with the
	// size being announced. When the limit above is reached it is not stored, so the next update
	// still sees a change.
	data.last_minimum_size = minimum;
	emit_signal("minimum_size_changed");
}

/* Size flags and drawing switches */

void Control::set_h_size_flags(int p_flags) {
	// Equal flags are not announced, as each signal makes a parent container queue another layout:
	// Container connects "size_flags_changed" to queue_sort.
	if (data.h_size_flags == p_flags) {
		return;
	}
	data.h_size_flags = p_flags;
	emit_signal("size_flags_changed");
}

void Control::set_v_size_flags(int p_flags) {
	if (data.v_size_flags == p_flags) {
		return;
	}
	data.v_size_flags = p_flags;
	emit_signal("size_flags_changed");
}

void Control::set_stretch_ratio(float p_ratio) {
	// No number never equals the stored one, so it would also announce a
	// change on every call.
	FAIL_IF(!_is_finite(p_ratio));
	if (data.stretch_ratio == p_ratio) {
		return;
	}
	data.stretch_ratio = p_ratio;
	emit_signal("size_flags_changed");
}

void Control::set_clip_contents(bool p_clip) {
	data.clip_contents = p_clip;
	update();
}

void Control::set_disable_visibility_clip(bool p_ignore) {
	// Takes effect at the next draw, where the control's rectangle is handed over as the custom
	// rectangle only while this is off.
	data.disable_visibility_clip = p_ignore;
	update();
}

// Climbs the canvas items and remembers the last control seen, so plain canvas items in between
// are passed over. It stops early at a control registered as a root or modal, or at a top-level
// one; a control with none above it answers itself.
Control *Control::get_root_parent_control() const {
	const CanvasItem *ci = this;
	const Control *root = this;
	while (ci) {
		if (const Control *c = Object::cast_to<Control>(ci)) {
			root = c;
			if (c->data.RI || c->data.MI || c->is_toplevel_control()) {
				break;
			}
		}
		ci = ci->get_parent_item();
	}
	return const_cast<Control *>(root);
}

/* Editing hooks */

Dictionary Control::_edit_get_state() const {
	// Position and size are left out: they follow from the anchors and margins, which
	// _edit_set_state puts back before it works out the rectangle.
	Dictionary s;
	s["rotation"] = get_rotation();
	s["scale"] = get_scale();
	s["pivot"] = get_pivot_offset();
	Array anchors;
	Array margins;
	for (int m = 0; m < 4; m++) {
		anchors.push_back(data.anchor[m]);
		margins.push_back(data.margin[m]);
	}
	s["anchors"] = anchors;
	s["margins"] = margins;
	return s;
}

void Control::_edit_set_state(const Dictionary &p_state) {
	FAIL_IF(p_state.empty() || !p_state.has("rotation") || !p_state.has("scale") || !p_state.has("pivot") || !p_state.has("anchors") || !p_state.has("margins"));
	const Array anchors = p_state["anchors"];
	const Array margins = p_state["margins"];
	// Short arrays would be read past their end.
	FAIL_IF(anchors.size() < 4 || margins.size() < 4);
	// All eight numbers are tested before any is applied, so a bad margin in the state does not
	// leave the control with half of it.
	for (int m = 0; m < 4; m++) {
		FAIL_IF(!_is_finite(float(anchors[m])) || !_is_finite(float(margins[m])));
	}
	set_rotation(p_state["rotation"]);
	set_scale(p_state["scale"]);
	set_pivot_offset(p_state["pivot"]);
	for (int m = 0; m < 4; m++) {
		// Written straight to the data rather than through set_anchor, which would push or hold
		// back the facing anchor according to the order of the calls and rewrite margins. One
		// _size_changed afterwards covers all eight values.
		data.anchor[m] = anchors[m];
		data.margin[m] = margins[m];
	}
	_size_changed();
}

void Control::_edit_set_position(const Point2 &p_position) {
	set_position(p_position);
}

Point2 Control::_edit_get_position() const {
	return get_position();
}

void Control::_edit_set_scale(const Size2 &p_scale) {
	set_scale(p_scale);
}

Size2 Control::_edit_get_scale() const {
	return data.scale;
}

void Control::_edit_set_rotation(float p_rotation) {
	set_rotation(p_rotation);
}

float Control::_edit_get_rotation() const {
	return get_rotation();
}

void Control::_edit_set_rect(const Rect2 &p_edit_rect) {
	// p_edit_rect is in the control's own space, so its corner is turned and scaled before it is
	// added to the position; both corner and size go to whole pixels. At position (100, 50),
	// unturned and unscaled, a corner of (-10.4, 0) gives 89.6, snapped to 90.
	const Transform2D xform = get_transform();
	const Point2 moved = (data.position + xform.basis_xform(p_edit_rect.position)).snapped(Vector2(1, 1));
	const CallOutScope call_out(this);
	// The move comes first with the old size, because set_size builds its margins from
	// data.position and would otherwise use the old place.
	_set_margins_from_rect(moved, data.size);
	if (!call_out.freed()) {
		set_size(p_edit_rect.size.snapped(Vector2(1, 1)));
	}
}

Rect2 Control::_edit_get_rect() const {
	return Rect2(Point2(), data.size);
}

Size2 Control::_edit_get_minimum_size() const {
	return get_combined_minimum_size();
}

void Control::_edit_set_pivot(const Point2 &p_pivot) {
	// Moving the pivot of a turned control would make it jump, so the position makes up for it:
	// the shift is the turned pivot change minus the change itself. For a quarter turn and a pivot
	// moved by (10, 0) the position moves by (-10, 10), and at scale 1 the control stays where it
	// was on screen.
	const Vector2 delta_pivot = p_pivot - data.pivot_offset;
	const float c = Math::cos(data.rotation);
	const float s = Math::sin(data.rotation);
	const Vector2 move((c - 1.0) * delta_pivot.x - s * delta_pivot.y, s * delta_pivot.x + (c - 1.0) * delta_pivot.y);
	const CallOutScope call_out(this);
	_set_margins_from_rect(data.position + move, data.size);
	if (!call_out.freed()) {
		set_pivot_offset(p_pivot);
	}
}

Point2 Control::_edit_get_pivot() const {
	return data.pivot_offset;
}

/* Tree, canvas and notifications */

void Control::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_AFTER_ENTER_TREE:
			// Outside the tree minimum_size_changed does nothing, so a cache filled there may be
			// out of date and must not be used for the first rectangle.
			data.minimum_size_valid = false;
			_size_changed();
			break;

		case NOTIFICATION_ENTER_CANVAS: {
			// Kept until NOTIFICATION_EXIT_CANVAS. grab_focus uses this pointer rather than
			// get_viewport() to tell whether the viewport still holds the control.
			gui_viewport = get_viewport();
			// Null when the direct parent is no control, even if a control stands further up. The
			// minimum size climb follows this link and so ends there.
			data.parent = Object::cast_to<Control>(get_parent());

			// A top-level control does not follow its parent's rectangle: it registers as a
			// subwindow and leaves without setting data.parent_canvas_item or connecting to any
			// size signal.
			if (is_set_as_toplevel()) {
				data.SI = gui_viewport->_gui_add_subwindow_control(this);
				_inherit_theme_owner_at_canvas_entry();
				_check_pending_theme_overrides();
				break;
			}

			// Only the top control of a branch registers: as a subwindow
			// below a top-level canvas item, else as a root.
			bool climb_ended = false;
			// A control above means that one, or one above it, has registered, and this one does
			// not. Plain canvas items are climbed through. A node that is no canvas item, or the
			// top of the tree, ends the loop with climb_ended false, and the control becomes a
			// root.
			for (Node *parent = get_parent(); parent; parent = parent->get_parent()) {
				if (Object::cast_to<Control>(parent)) {
					climb_ended = true;
					break;
				}
				CanvasItem *ci = Object::cast_to<CanvasItem>(parent);
				if (!ci) {
					break;
				}
				if (ci->is_set_as_toplevel()) {
					data.SI = gui_viewport->_gui_add_subwindow_control(this);
					climb_ended = true;
					break;
				}
			}
			if (!climb_ended) {
				data.RI = gui_viewport->_gui_add_root_control(this);
			}
			// Listening before the theme reaches the branch: its handlers may
			// free this control or take it out, and its exit stops the
			// listening.
			data.parent_canvas_item = get_parent_item();
			// With a canvas item above, the control follows that item's rectangle; without one it
			// follows the viewport's size. NOTIFICATION_EXIT_CANVAS undoes the same choice, so the
			// two must stay matched.
			if (data.parent_canvas_item) {
				data.parent_canvas_item->connect("item_rect_changed", this, "_size_changed");
			} else {
				gui_viewport->connect("size_changed", this, "_size_changed");
			}
			_inherit_theme_owner_at_canvas_entry();
			_check_pending_theme_overrides();
		} break;

		case NOTIFICATION_EXIT_CANVAS: {
			if (data.parent_canvas_item) {
				if (data.parent_canvas_item->is_connected("item_rect_changed", this, "_size_changed")) {
					data.parent_canvas_item->disconnect("item_rect_changed", this, "_size_changed");
				}
				data.parent_canvas_item = nullptr;
			} else if (!is_set_as_toplevel() && gui_viewport && gui_viewport->is_connected("size_changed", this, "_size_changed")) {
				gui_viewport->disconnect("size_changed", this, "_size_changed");
			}
			// Each registration is handed back and its pointer cleared, or the viewport would keep
			// an entry for a control that may soon be freed. The next canvas entry registers
			// afresh.
			if (gui_viewport) {
				if (data.MI) {
					gui_viewport->_gui_remove_modal_control(data.MI);
					data.MI = nullptr;
				}
				if (data.SI) {
					gui_viewport->_gui_remove_subwindow_control(data.SI);
					data.SI = nullptr;
				}
				if (data.RI) {
					gui_viewport->_gui_remove_root_control(data.RI);
					data.RI = nullptr;
				}
			}
			data.parent = nullptr;
			data.parent_canvas_item = nullptr;
			// Out of the canvas the viewport has let go of the control: it
			// takes no focus until it is back (see grab_focus).
			gui_viewport = nullptr;
			// An inherited owner may be freed while this control lives on
			// outside its branch; the next canvas entry inherits afresh.
			if (data.theme.is_null()) {
				data.theme_owner = nullptr;
			}
		} break;

		case NOTIFICATION_MOVED_IN_PARENT:
			// The order among siblings decides what is drawn over what, so the parent is redrawn
			// as well, and the viewport is told that its own lists of subwindows and roots need a
			// new order.
			if (data.parent) {
				data.parent->update();
			}
			update();
			if (gui_viewport && data.SI) {
				gui_viewport->_gui_set_subwindow_order_dirty();
			}
			if (gui_viewport && data.RI) {
				gui_viewport->_gui_set_root_order_dirty();
			}
			break;

		case NOTIFICATION_DRAW: {
			// Rotation, scale and pivot setters send nothing themselves but ask for a redraw, so
			// their new transform reaches the server here.
			_update_canvas_item_transform();
			if (DodazoRuzudu *vs = DodazoRuzudu::get_singleton()) {
				vs->canvas_item_set_custom_rect(get_canvas_item(), !data.disable_visibility_clip, Rect2(Point2(), data.size));
				vs->canvas_item_set_clip(get_canvas_item(), data.clip_contents);
			}
		} break;

		case NOTIFICATION_VISIBILITY_CHANGED:
			// Hidden, the control is dropped by the viewport and leaves the modal stack. The tree
			// test is needed because _modal_stack_remove reports an error outside the tree.
			if (!is_visible_in_tree()) {
				if (get_viewport()) {
					get_viewport()->_gui_hid_control(this);
				}
				if (is_inside_tree()) {
					_modal_stack_remove();
				}
			} else {
				// While the control was hidden its changes queued no update, so on showing it
				// measures afresh and takes a rectangle that fits.
				data.minimum_size_valid = false;
				_size_changed();
			}
			break;

		case NOTIFICATION_EXIT_TREE:
			if (get_viewport()) {
				get_viewport()->_gui_remove_control(this);
			}
			break;

		case MainLoop::NOTIFICATION_WM_UNFOCUS_REQUEST:
			if (get_viewport()) {
				get_viewport()->_gui_unfocus_control(this);
			}
			break;

		case NOTIFICATION_RESIZED:
			emit_signal("resized");
			break;
		case NOTIFICATION_MOUSE_ENTER:
			emit_signal("mouse_entered");
			break;
		case NOTIFICATION_MOUSE_EXIT:
			emit_signal("mouse_exited");
			break;
		case NOTIFICATION_FOCUS_ENTER:
		case NOTIFICATION_FOCUS_EXIT: {
			// A focus handler may well free the control, for instance by closing its dialog; the
			// scope lets the redraw request be skipped then.
			const CallOutScope call_out(this);
			emit_signal(p_what == NOTIFICATION_FOCUS_ENTER ? "focus_entered" : "focus_exited");
			if (!call_out.freed()) {
				update();
			}
		} break;
		case NOTIFICATION_THEME_CHANGED:
			update();
			break;
		case NOTIFICATION_MODAL_CLOSE:
			emit_signal("modal_closed");
			break;
	}
}

/* Themes */

void Control::_inherit_theme_owner_at_canvas_entry() {
	// With a theme of its own the control is its own owner already, set by set_theme, and inherits
	// nothing.
	if (data.theme.is_valid()) {
		return;
	}
	Control *from = nullptr;
	if (is_set_as_toplevel()) {
		from = Object::cast_to<Control>(get_parent());
	} else {
		// Looks for the nearest control, passing over plain canvas items. A node that is no canvas
		// item, or a top-level canvas item, cuts the branch off from themes above. One control is
		// enough, as it holds a link to its own owner.
		for (Node *parent = get_parent(); parent; parent = parent->get_parent()) {
			if (Control *c = Object::cast_to<Control>(parent)) {
				from = c;
				break;
			}
			CanvasItem *ci = Object::cast_to<CanvasItem>(parent);
			if (!ci || ci->is_set_as_toplevel()) {
				break;
			}
		}
	}
	if (from && from->data.theme_owner) {
		data.theme_owner = from->data.theme_owner;
		// Sent only when an owner was found. Without one, the look-ups go on using the default
		// theme.
		notification(NOTIFICATION_THEME_CHANGED);
	}
}

// Walks a branch to tell it of a theme change and, with p_assign, to set its theme owner. The
// children are done before the control itself, so a parent's handler finds them already switched.
void Control::_propagate_theme_changed(CanvasItem *p_at, Control *p_owner, bool p_assign) {
	Control *c = Object::cast_to<Control>(p_at);
	// A control with its own theme is the owner for everything below it, so the whole branch under
	// it is skipped. p_owner is let through, as it carries the very theme that changed.
	if (c && c != p_owner && c->data.theme.is_valid()) {
		return;
	}
	// A THEME_CHANGED handler below may free this branch (its control, or
	// one above it, closing a panel): each level's free waits until the
	// pass has left that level.
	const CallOutScope scope(p_at);
	// The walk goes over a list taken now, since handlers may add or remove children on the way; a
	// child that has meanwhile gone to another parent is passed over. Children that are no canvas
	// items are not entered.
	const Vector<Node *> children = p_at->get_children_now();
	for (int i = 0; i < children.size() && !scope.freed(); i++) {
		CanvasItem *child = Object::cast_to<CanvasItem>(children[i]);
		if (child && child->get_parent() == p_at) {
			_propagate_theme_changed(child, p_owner, p_assign);
		}
	}
	if (c) {
		if (p_assign) {
			c->data.theme_owner = p_owner;
		}
		c->notification(NOTIFICATION_THEME_CHANGED);
	}
}

void Control::_theme_changed() {
	// The theme resource was edited, not replaced: the owners stay as they are and only the
	// notification goes down the branch.
	_propagate_theme_changed(this, this, false);
}

void Control::_override_changed() {
	// An override such as a font can change the minimum size too, so a new layout is asked for
	// after the notification. The scope keeps the control alive for that second call.
	const CallOutScope scope(this);
	notification(NOTIFICATION_THEME_CHANGED);
	minimum_size_changed();
}

void Control::set_theme(const Ref<Theme> &p_theme) {
	// The same theme again changes nothing, and returning here also keeps its "changed" signal
	// from being connected a second time.
	if (data.theme == p_theme) {
		return;
	}
	if (data.theme.is_valid()) {
		data.theme->disconnect("changed", this, "_theme_changed");
	}
	data.theme = p_theme;
	// Without a theme the control falls back to its parent's owner. If the parent is no control
	// the owner becomes null, and look-ups go to the default theme.
	Control *owner = nullptr;
	if (p_theme.is_valid()) {
		owner = this;
	} else if (Control *parent = Object::cast_to<Control>(get_parent())) {
		owner = parent->data.theme_owner;
	}
	const CallOutScope scope(this);
	_propagate_theme_changed(this, owner);
	if (data.theme.is_valid()) {
		data.theme->connect("changed", this, "_theme_changed");
	}
}

Ref<Theme> Control::get_theme() const {
	return data.theme;
}

void Control::add_child_notify(Node *p_child) {
	Control *child = Object::cast_to<Control>(p_child);
	if (!child) {
		return;
	}
	// A child with its own theme keeps it. Any other takes this control's owner, together with its
	// whole branch, as soon as it is added.
	if (child->data.theme.is_null() && data.theme_owner) {
		_propagate_theme_changed(child, data.theme_owner);
	}
}

void Control::remove_child_notify(Node *p_child) {
	Control *child = Object::cast_to<Control>(p_child);
	if (!child) {
		return;
	}
	// An inherited owner lies above the child and may be freed once the child is no longer below
	// it, so the link is dropped on removal. A child with its own theme keeps itself as owner.
	if (child->data.theme_owner && child->data.theme.is_null()) {
		_propagate_theme_changed(child, nullptr);
	}
}

// Resource overrides hold one counted connection each, so a resource held
// under two names is connected once and released after both go.
template <class T>
static void _add_resource_override(Control *p_control, HashMap<StringName, Ref<T>> &r_map, const StringName &p_name, const Ref<T> &p_value) {
	// The old resource is let go before its entry is overwritten, or its changes would go on
	// reaching the control. Setting the same resource again takes one count off and puts one on.
	if (Ref<T> *held = r_map.getptr(p_name)) {
		(*held)->disconnect("changed", p_control, "_override_changed");
	}
	r_map[p_name] = p_value;
	// p_value must not be null here; the public add methods refuse null before they call this. An
	// edit to the resource then runs _override_changed, which refreshes the control.
	const_cast<T *>(p_value.ptr())->connect("changed", p_control, "_override_changed", Vector<Variant>(), Object::CONNECT_REFERENCE_COUNTED);
	p_control->notification(Control::NOTIFICATION_THEME_CHANGED);
}

// Sends no notification itself: _set sends one after it has removed an override of any kind.
template <class T>
static void _remove_resource_override(Control *p_control, HashMap<StringName, Ref<T>> &r_map, const StringName &p_name) {
	if (Ref<T> *held = r_map.getptr(p_name)) {
		(*held)->disconnect("changed", p_control, "_override_changed");
		r_map.erase(p_name);
	}
}

void Control::add_icon_override(const StringName &p_name, const Ref<Texture> &p_icon) {
	// Null does not remove an override but is refused; removal goes through _set with a nil value.
	FAIL_IF(p_icon.is_null());
	_add_resource_override(this, data.icon_override, p_name, p_icon);
}

void Control::add_shader_override(const StringName &p_name, const Ref<Shader> &p_shader) {
	FAIL_IF(p_shader.is_null());
	_add_resource_override(this, data.shader_override, p_name, p_shader);
}

void Control::add_style_override(const StringName &p_name, const Ref<StyleBox> &p_style) {
	FAIL_IF(p_style.is_null());
	_add_resource_override(this, data.style_override, p_name, p_style);
}

void Control::add_font_override(const StringName &p_name, const Ref<Font> &p_font) {
	FAIL_IF(p_font.is_null());
	_add_resource_override(this, data.font_override, p_name, p_font);
}

void Control::add_color_override(const StringName &p_name, const Color &p_color) {
	// A colour is a plain value that cannot change by itself, so there is nothing to connect to,
	// and one notification is enough.
	data.color_override[p_name] = p_color;
	notification(NOTIFICATION_THEME_CHANGED);
}

void Control::add_constant_override(const StringName &p_name, int p_constant) {
	data.constant_override[p_name] = p_constant;
	notification(NOTIFICATION_THEME_CHANGED);
}

// The class chain of a look-up's type, gathered once per look-up rather
// than once per owner: each step asks the class registry under its lock.
// Chains deeper than this are cut (engine classes stay far below it).
static const int MAX_THEME_CLASS_CHAIN = 32;

// Holds a class and its bases, the most derived first: for ColorRect it starts with ColorRect,
// then Control. An empty type gives a count of 0, so nothing is probed.
struct ControlThemeClassChain {
	StringName classes[MAX_THEME_CLASS_CHAIN];
	int count = 0;

	explicit ControlThemeClassChain(const StringName &p_type) {
		for (StringName class_name = p_type; class_name != StringName() && count < MAX_THEME_CLASS_CHAIN; class_name = ClassDB::get_parent_class_nocheck(class_name)) {
			classes[count++] = class_name;
		}
	}
};

// The owners' walk of every look-up: for each theme owner, the type and its
// base classes in turn; then the owner's next owner above. p_probe answers
// whether (theme, type) has the item and fetches it; p_owner_fallback gets a
// last word per owner (fonts: the theme's own default font).
template <class Probe, class OwnerFallback>
bool Control::_walk_theme_owners(const StringName &p_type, Probe p_probe, OwnerFallback p_owner_fallback) const {
	// No owner means no theme anywhere above, and callers then turn to the default theme.
	Control *owner = data.theme_owner;
	if (!owner) {
		return false;
	}
	const ControlThemeClassChain chain(p_type);
	// Every owner is this control or a node above it. A branch detached
	// outside the tree below a node that is not a control keeps its owner
	// link, and that owner may since have been freed: an owner that is not
	// met climbing from here (compared by address, never read) ends the walk.
	const Node *above = this;
	while (owner) {
		// above is not set back between owners: each next owner lies higher, so the climb goes on
		// from where it stopped and the nodes above are passed at most once.
		while (above && above != owner) {
			above = above->get_parent();
		}
		if (!above) {
			break;
		}
		if (const Theme *theme = owner->data.theme.ptr()) {
			// All classes are tried within one theme before the next owner's turn. An item for a
			// base class in the nearest theme therefore wins over one for the exact class in a
			// theme further up.
			for (int i = 0; i < chain.count; i++) {
				if (p_probe(theme, chain.classes[i])) {
					return true;
				}
			}
			if (p_owner_fallback(theme)) {
				return true;
			}
		}
		// The next owner is the one the owner's parent has, so all controls between two themes are
		// skipped in one step. A parent that is no control ends the walk.
		Control *parent = Object::cast_to<Control>(owner->get_parent());
		owner = parent ? parent->data.theme_owner : nullptr;
	}
	return false;
}

static bool _no_owner_fallback(const Theme *) {
	return false;
}

// Defines the getter for one kind of item. Overrides count only when no type is given, so naming
// the control's own class skips them. After that come the owners' themes, then the default theme,
// and m_fallback is the answer if there is no default theme either.
#define CONTROL_THEME_GET(m_kind, m_type, m_override, m_fallback)                                                     \
	m_type Control::get_##m_kind(const StringName &p_name, const StringName &p_type) const {                         \
		if (p_type == StringName() || p_type == "") {                                                                 \
			if (const m_type *o = data.m_override.getptr(p_name)) {                                                   \
				return *o;                                                                                            \
			}                                                                                                         \
		}                                                                                                             \
		const StringName type = (p_type == StringName() || p_type == "") ? get_class_name() : p_type;                 \
		m_type found = m_fallback;                                                                                    \
		if (_walk_theme_owners(                                                                                       \
					type,                                                                                             \
					[&](const Theme *t, const StringName &c) {                                                        \
						if (t->has_##m_kind(p_name, c)) {                                                             \
							found = t->get_##m_kind(p_name, c);                                                       \
							return true;                                                                              \
						}                                                                                             \
						return false;                                                                                 \
					},                                                                                                \
					_no_owner_fallback)) {                                                                            \
			return found;                                                                                             \
		}                                                                                                             \
		const Ref<Theme> default_theme = Theme::get_default();                                                        \
		return default_theme.is_valid() ? default_theme->get_##m_kind(p_name, type) : m_fallback;                     \
	}

// The last argument is the answer when no default theme exists: null resources, opaque black and
// the number 0.
CONTROL_THEME_GET(icon, Ref<Texture>, icon_override, Ref<Texture>())
CONTROL_THEME_GET(shader, Ref<Shader>, shader_override, Ref<Shader>())
CONTROL_THEME_GET(color, Color, color_override, Color(0, 0, 0, 1))
CONTROL_THEME_GET(constant, int, constant_override, 0)

Ref<StyleBox> Control::get_stylebox(const StringName &p_name, const StringName &p_type) const {
	// Written out instead of using the macro because the search in the default theme differs:
	// style boxes are looked for under each base class in turn, and without a default theme there
	// is still a default style to hand out.
	const bool no_type = p_type == StringName() || p_type == "";
	if (no_type) {
		if (const Ref<StyleBox> *o = data.style_override.getptr(p_name)) {
			return *o;
		}
	}
	const StringName type = no_type ? get_class_name() : p_type;
	Ref<StyleBox> found;
	if (_walk_theme_owners(
				type,
				[&](const Theme *t, const StringName &c) {
					if (t->has_stylebox(p_name, c)) {
						found = t->get_stylebox(p_name, c);
						return true;
					}
					return false;
				},
				_no_owner_fallback)) {
		return found;
	}
	const Ref<Theme> default_theme = Theme::get_default();
	if (default_theme.is_null()) {
		return Theme::get_default_style();
	}
	// This walk over the default theme asks for the parent class step by step and is not cut at
	// MAX_THEME_CLASS_CHAIN. If no class has the box, the line after the loop lets the default
	// theme give its own answer for a missing one.
	for (StringName class_name = type; class_name != StringName(); class_name = ClassDB::get_parent_class_nocheck(class_name)) {
		if (default_theme->has_stylebox(p_name, class_name)) {
			return default_theme->get_stylebox(p_name, class_name);
		}
	}
	return default_theme->get_stylebox(p_name, type);
}

Ref<Font> Control::get_font(const StringName &p_name, const StringName &p_type) const {
	// Written out because fonts have one more source: each owner's theme may carry a default font,
	// which the owner fallback below supplies.
	const bool no_type = p_type == StringName() || p_type == "";
	if (no_type) {
		if (const Ref<Font> *o = data.font_override.getptr(p_name)) {
			return *o;
		}
	}
	const StringName type = no_type ? get_class_name() : p_type;
	Ref<Font> found;
	if (_walk_theme_owners(
				type,
				[&](const Theme *t, const StringName &c) {
					if (t->has_font(p_name, c)) {
						found = t->get_font(p_name, c);
						return true;
					}
					return false;
				},
				[&](const Theme *t) {
					// Asked after all classes of this owner's theme have failed but before the
					// next owner. The default font of a near theme therefore wins over a font set
					// by name in a theme further up.
					if (t->get_default_theme_font().is_valid()) {
						found = t->get_default_theme_font();
						return true;
					}
					return false;
				})) {
		return found;
	}
	const Ref<Theme> default_theme = Theme::get_default();
	if (default_theme.is_null()) {
		return Theme::get_process_default_font();
	}
	return default_theme->get_font(p_name, type);
}

// Defines two tests for each kind: one for an override alone, the other along the getter's path of
// overrides, owners and default theme. Fallbacks do not count, so has_font can be false where
// get_font still returns a theme's default font.
#define CONTROL_THEME_HAS(m_kind, m_override)                                                                      \
	bool Control::has_##m_kind##_override(const StringName &p_name) const {                                        \
		return data.m_override.has(p_name);                                                                        \
	}                                                                                                              \
	bool Control::has_##m_kind(const StringName &p_name, const StringName &p_type) const {                         \
		const bool no_type = p_type == StringName() || p_type == "";                                               \
		if (no_type && data.m_override.has(p_name)) {                                                              \
			return true;                                                                                           \
		}                                                                                                          \
		const StringName type = no_type ? get_class_name() : p_type;                                               \
		if (_walk_theme_owners(                                                                                    \
					type,                                                                                          \
					[&](const Theme *t, const StringName &c) { return t->has_##m_kind(p_name, c); },               \
					_no_owner_fallback)) {                                                                         \
			return true;                                                                                           \
		}                                                                                                          \
		const Ref<Theme> default_theme = Theme::get_default();                                                     \
		return default_theme.is_valid() && default_theme->has_##m_kind(p_name, type);                              \
	}

CONTROL_THEME_HAS(icon, icon_override)
CONTROL_THEME_HAS(shader, shader_override)
CONTROL_THEME_HAS(stylebox, style_override)
CONTROL_THEME_HAS(font, font_override)
CONTROL_THEME_HAS(color, color_override)
CONTROL_THEME_HAS(constant, constant_override)

// The override properties: prefix, item kind.
enum ControlOverrideKind {
	// The numbers index THEME_ITEM_KIND_NAMES, THEME_ITEM_KIND_WORDS and override_prefixes, so a
	// new kind needs an entry at the same place in each, and a case in the switches.
	// OVERRIDE_KIND_COUNT must stay last, as it gives the tables their size.
	OVERRIDE_ICON,
	OVERRIDE_SHADER,
	OVERRIDE_STYLE,
	OVERRIDE_FONT,
	OVERRIDE_COLOR,
	OVERRIDE_CONSTANT,
	OVERRIDE_KIND_COUNT,
};

// Whether p_theme has an item of the kind under p_type, and the names of its
// items of the kind under p_type.
static bool _theme_has_item(const Theme *p_theme, int p_kind, const StringName &p_name, const StringName &p_type) {
	switch (p_kind) {
		case OVERRIDE_ICON:
			return p_theme->has_icon(p_name, p_type);
		case OVERRIDE_SHADER:
			return p_theme->has_shader(p_name, p_type);
		case OVERRIDE_STYLE:
			return p_theme->has_stylebox(p_name, p_type);
		case OVERRIDE_FONT:
			return p_theme->has_font(p_name, p_type);
		case OVERRIDE_COLOR:
			return p_theme->has_color(p_name, p_type);
		default:
			return p_theme->has_constant(p_name, p_type);
	}
}

// Covers one class only; a caller that wants inherited items goes through the class chain itself,
// as _tell_unknown_theme_item does.
static void _theme_item_names(const Theme *p_theme, int p_kind, const StringName &p_type, List<StringName> *r_names) {
	switch (p_kind) {
		case OVERRIDE_ICON:
			p_theme->get_icon_list(p_type, r_names);
			break;
		case OVERRIDE_SHADER:
			p_theme->get_shader_list(p_type, r_names);
			break;
		case OVERRIDE_STYLE:
			p_theme->get_stylebox_list(p_type, r_names);
			break;
		case OVERRIDE_FONT:
			p_theme->get_font_list(p_type, r_names);
			break;
		case OVERRIDE_COLOR:
			p_theme->get_color_list(p_type, r_names);
			break;
		default:
			p_theme->get_constant_list(p_type, r_names);
	}
}

// These are the words shown in warnings, which is why "style box" is two words here and one word
// in the table below, whose entries are compared with strcmp.
static const char *const THEME_ITEM_KIND_NAMES[OVERRIDE_KIND_COUNT] = { "icon", "shader", "style box", "font", "color", "constant" };
// The kinds as the table of items read without a default names them.
static const char *const THEME_ITEM_KIND_WORDS[OVERRIDE_KIND_COUNT] = { "icon", "shader", "stylebox", "font", "color", "constant" };

// Adds the names of the items of the kind that the classes of the chain read
// though the default theme has no value for them; true when p_name is one.
static bool _read_without_default(const ControlThemeClassChain &p_chain, int p_kind, const StringName &p_name, Vector<String> *r_names) {
	// Goes on after a match, because r_names must get every name the classes read and not just
	// those up to p_name. The break leaves only the inner loop, so a table row adds its name once.
	bool found = false;
	for (int i = 0; i < CONTROL_THEME_READS_WITHOUT_DEFAULT_COUNT; i++) {
		const ControlThemeRead &read = CONTROL_THEME_READS_WITHOUT_DEFAULT[i];
		if (strcmp(read.kind, THEME_ITEM_KIND_WORDS[p_kind]) != 0) {
			continue;
		}
		for (int j = 0; j < p_chain.count; j++) {
			if (p_chain.classes[j] == read.type) {
				found = found || p_name == read.name;
				if (r_names) {
					r_names->push_back(read.name);
				}
				break;
			}
		}
	}
	return found;
}

// A name is known when the control's class or a class it is made from
// reads it (held by the default theme or not), or its owners' themes have
// it. An override of a name near none of the class's items is the game's
// own, which its scripts read back, and is not told either: only a
// misspelling of an item the class reads is.
void Control::_warn_of_unknown_theme_item(int p_kind, const StringName &p_name, const StringName &p_type, bool p_override) const {
	// Tested first because everything after it is work done only for the warning. Nothing here
	// changes what the look-up or the override does.
	if (!ProjectRunWarnings::is_enabled()) {
		return;
	}
	const StringName type = (p_type == StringName() || p_type == "") ? get_class_name() : p_type;
	if (_walk_theme_owners(
				type, [&](const Theme *t, const StringName &c) { return _theme_has_item(t, p_kind, p_name, c); }, _no_owner_fallback)) {
		return;
	}
	const Ref<Theme> default_theme = Theme::get_default();
	const ControlThemeClassChain chain(type);
	// The default theme is asked under each base class too, so an item that belongs to Control is
	// known for every class derived from it.
	for (int i = 0; i < chain.count; i++) {
		if (default_theme.is_valid() && _theme_has_item(default_theme.ptr(), p_kind, p_name, chain.classes[i])) {
			return;
		}
	}
	if (_read_without_default(chain, p_kind, p_name, nullptr)) {
		return;
	}
	// A scene file sets overrides before its node is in the tree, and a
	// script may too: the themes above are not known yet.
	if (p_override && !is_inside_tree()) {
		// The place of the call is taken down now, while the script or scene file line is still
		// being run; by the time the control joins the canvas it could no longer be found out.
		// _check_pending_theme_overrides finishes the check.
		Data::PendingThemeCheck pending;
		pending.kind = p_kind;
		pending.name = p_name;
		pending.site = value_set_site();
		data.pending_theme_checks.push_back(pending);
		return;
	}
	// An override may come from a scene file as well as from a script and so is named by
	// value_set_site; a look-up has only the script's place.
	_tell_unknown_theme_item(p_kind, p_name, type, p_override, p_override ? value_set_site() : script_call_site());
}

bool Control::_has_override_of_kind(int p_kind, const StringName &p_name) const {
	switch (p_kind) {
		case OVERRIDE_ICON:
			return data.icon_override.has(p_name);
		case OVERRIDE_SHADER:
			return data.shader_override.has(p_name);
		case OVERRIDE_STYLE:
			return data.style_override.has(p_name);
		case OVERRIDE_FONT:
			return data.font_override.has(p_name);
		case OVERRIDE_COLOR:
			return data.color_override.has(p_name);
		// The switch has no case for constants: they are the default, as in the other switches
		// over the kinds that end this way.
		default:
			return data.constant_override.has(p_name);
	}
}

void Control::_check_pending_theme_overrides() {
	if (data.pending_theme_checks.empty()) {
		return;
	}
	// The list is copied and cleared before the checks, so each entry is dealt with once even if
	// the method runs again at a later canvas entry.
	const Vector<Data::PendingThemeCheck> pending = data.pending_theme_checks;
	data.pending_theme_checks.clear();
	const StringName type = get_class_name();
	for (int i = 0; i < pending.size(); i++) {
		const Data::PendingThemeCheck &p = pending[i];
		if (!_has_override_of_kind(p.kind, p.name)) {
			// Removed again before it was checked: nothing to tell.
			continue;
		}
		// Only the owners' themes are asked again. The default theme and the items the class reads
		// do not depend on the tree and were already tried when the override was set.
		const bool known = _walk_theme_owners(
				type, [&](const Theme *t, const StringName &c) { return _theme_has_item(t, p.kind, p.name, c); }, _no_owner_fallback);
		if (!known) {
			_tell_unknown_theme_item(p.kind, p.name, type, true, p.site);
		}
	}
}

// The warning for a name that neither the themes above nor the class know.
void Control::_tell_unknown_theme_item(int p_kind, const StringName &p_name, const StringName &p_type, bool p_override, const String &p_site) const {
	const StringName &type = p_type;
	const Ref<Theme> default_theme = Theme::get_default();
	const ControlThemeClassChain chain(type);
	// Asked once per name: what follows compares it with every item.
	const String kind = THEME_ITEM_KIND_NAMES[p_kind];
	// The key holds the kind, the class and the name, so ten buttons with the same misspelling
	// give one warning, while the same name on another class gives its own.
	if (!ProjectRunWarnings::first_time("theme item name " + kind + " " + String(type) + " " + String(p_name))) {
		return;
	}
	// Gathers every name of this kind that the class or its bases could have meant, as the stock
	// for the suggestion. The items without a default value are added after those of the default
	// theme.
	Vector<String> known;
	if (default_theme.is_valid()) {
		for (int i = 0; i < chain.count; i++) {
			List<StringName> names;
			_theme_item_names(default_theme.ptr(), p_kind, chain.classes[i], &names);
			for (const List<StringName>::Element *E = names.front(); E; E = E->next()) {
				known.push_back(E->get());
			}
		}
	}
	// Called for the names it adds; its answer is not needed, since the caller already knows that
	// p_name is not among them.
	_read_without_default(chain, p_kind, p_name, &known);
	const String near = did_you_mean(p_name, known);
	// An override that resembles nothing is taken for the game's own and stays quiet. A look-up is
	// told even without a suggestion, because it gets a fallback value instead of what it asked
	// for.
	if (p_override && near.empty()) {
		return;
	}
	// A scene file sets a node's overrides before its name: its line names it.
	const String shown = (is_inside_tree() || get_name() != StringName()) ? shown_node(this) : get_class();
	// For a Button and the colour "font_colr" this reads: overrides the color "font_colr", which
	// neither Button nor its theme has. The place and the ending follow, then the suggestion.
	String text = shown + " " + (p_override ? "overrides" : "asks for") + " the " + kind + " \"" + String(p_name) + "\", which neither " + String(type) + " nor its theme has";
	// An override may come from a scene file's line as well as a script's.
	if (!p_site.empty()) {
		text += ", at " + p_site;
	}
	text += p_override ? "; nothing reads the override." : "; it gets the fallback.";
	REPORT_WARNING(text + near);
}

// The form that scripts call. It adds the check for misspelled names; engine code calls
// add_icon_override itself and skips it. The methods for the other kinds are paired in the same
// way.
void Control::_add_icon_override_bind(const StringName &p_name, const Ref<Texture> &p_icon) {
	_warn_of_unknown_theme_item(OVERRIDE_ICON, p_name, StringName(), true);
	add_icon_override(p_name, p_icon);
}

void Control::_add_shader_override_bind(const StringName &p_name, const Ref<Shader> &p_shader) {
	// The default theme holds no shaders: any name may be one a class reads.
	add_shader_override(p_name, p_shader);
}

void Control::_add_style_override_bind(const StringName &p_name, const Ref<StyleBox> &p_style) {
	_warn_of_unknown_theme_item(OVERRIDE_STYLE, p_name, StringName(), true);
	add_style_override(p_name, p_style);
}

void Control::_add_font_override_bind(const StringName &p_name, const Ref<Font> &p_font) {
	_warn_of_unknown_theme_item(OVERRIDE_FONT, p_name, StringName(), true);
	add_font_override(p_name, p_font);
}

void Control::_add_color_override_bind(const StringName &p_name, const Color &p_color) {
	_warn_of_unknown_theme_item(OVERRIDE_COLOR, p_name, StringName(), true);
	add_color_override(p_name, p_color);
}

void Control::_add_constant_override_bind(const StringName &p_name, int p_constant) {
	_warn_of_unknown_theme_item(OVERRIDE_CONSTANT, p_name, StringName(), true);
	add_constant_override(p_name, p_constant);
}

// A name the control overrides is one it knows, whatever its themes hold.
Ref<Texture> Control::_get_icon_bind(const StringName &p_name, const StringName &p_type) const {
	// The control's own override makes the name known even when p_type names another class, though
	// get_icon then does not use that override.
	if (!data.icon_override.has(p_name)) {
		_warn_of_unknown_theme_item(OVERRIDE_ICON, p_name, p_type, false);
	}
	return get_icon(p_name, p_type);
}

Ref<StyleBox> Control::_get_stylebox_bind(const StringName &p_name, const StringName &p_type) const {
	if (!data.style_override.has(p_name)) {
		_warn_of_unknown_theme_item(OVERRIDE_STYLE, p_name, p_type, false);
	}
	return get_stylebox(p_name, p_type);
}

Ref<Font> Control::_get_font_bind(const StringName &p_name, const StringName &p_type) const {
	if (!data.font_override.has(p_name)) {
		_warn_of_unknown_theme_item(OVERRIDE_FONT, p_name, p_type, false);
	}
	return get_font(p_name, p_type);
}

Color Control::_get_color_bind(const StringName &p_name, const StringName &p_type) const {
	if (!data.color_override.has(p_name)) {
		_warn_of_unknown_theme_item(OVERRIDE_COLOR, p_name, p_type, false);
	}
	return get_color(p_name, p_type);
}

int Control::_get_constant_bind(const StringName &p_name, const StringName &p_type) const {
	if (!data.constant_override.has(p_name)) {
		_warn_of_unknown_theme_item(OVERRIDE_CONSTANT, p_name, p_type, false);
	}
	return get_constant(p_name, p_type);
}

// Indexed by ControlOverrideKind. Each ends in the slash that sets the prefix apart from the item
// name; _override_kind splits at it and _get_property_list puts the two together.
static const char *const override_prefixes[OVERRIDE_KIND_COUNT] = {
	"custom_icons/",
	"custom_shaders/",
	"custom_styles/",
	"custom_fonts/",
	"custom_colors/",
	"custom_constants/",
};

// Whether a value set as an override of a resource kind is not of the
// kind's class, so that the add operation is given null.
static bool _misfits_resource_override(int p_kind, const Variant &p_value) {
	// A value that holds no object also fails the cast and counts as a misfit. Colours and
	// constants are never misfits, since the variant converts them.
	Object *object = p_value;
	switch (p_kind) {
		case OVERRIDE_ICON:
			return !Object::cast_to<Texture>(object);
		case OVERRIDE_SHADER:
			return !Object::cast_to<Shader>(object);
		case OVERRIDE_STYLE:
			return !Object::cast_to<StyleBox>(object);
		case OVERRIDE_FONT:
			return !Object::cast_to<Font>(object);
		default:
			return false;
	}
}

// The kind a property name overrides, and its item name; -1 for none.
static int _override_kind(const String &p_name, StringName &r_item) {
	// A quick way out, as this is asked for each property name that reaches _set or _get and few
	// of them are overrides.
	if (!p_name.begins_with("custom")) {
		return -1;
	}
	for (int k = 0; k < OVERRIDE_KIND_COUNT; k++) {
		if (p_name.begins_with(override_prefixes[k])) {
			// "custom_colors/font_color" gives OVERRIDE_COLOR and the item "font_color". Only the
			// part between the first and second slash is used.
			r_item = p_name.get_slicec('/', 1);
			return k;
		}
	}
	return -1;
}

// Handles the override properties: nil removes an override and other values add one. False means
// the name is no override property and is left to others; true is returned even if there was
// nothing to remove.
bool Control::_set(const StringName &p_name, const Variant &p_value) {
	StringName item;
	const int kind = _override_kind(p_name, item);
	if (kind < 0) {
		return false;
	}
	if (p_value.get_type() == Variant::NIL) {
		switch (kind) {
			case OVERRIDE_ICON:
				_remove_resource_override(this, data.icon_override, item);
				break;
			case OVERRIDE_SHADER:
				_remove_resource_override(this, data.shader_override, item);
				break;
			case OVERRIDE_STYLE:
				_remove_resource_override(this, data.style_override, item);
				break;
			case OVERRIDE_FONT:
				_remove_resource_override(this, data.font_override, item);
				break;
			case OVERRIDE_COLOR:
				data.color_override.erase(item);
				break;
			case OVERRIDE_CONSTANT:
				data.constant_override.erase(item);
				break;
		}
		// One notification serves all six kinds, since neither erasing an entry nor
		// _remove_resource_override sends any.
		notification(NOTIFICATION_THEME_CHANGED);
		return true;
	}
	// A scene file's override is checked as a script's is (the default
	// theme holds no shaders, so any shader name may be read).
	if (kind != OVERRIDE_SHADER) {
		_warn_of_unknown_theme_item(kind, item, StringName(), true);
	}
	// A value of another type reaches the add operation as null, and its
	// report names the place a script's call has; a scene file's line (named
	// for the value alone) is made that place too, so the report names it.
	String scene_site;
	if (_misfits_resource_override(kind, p_value) && script_call_site().empty()) {
		scene_site = value_set_site();
	}
	const CallSiteScope site_scope(scene_site.empty() ? nullptr : &scene_site);
	switch (kind) {
		case OVERRIDE_ICON:
			// A value of another class becomes a null reference here, which add_icon_override
			// refuses, so the earlier override stays in place. The other resource kinds work the
			// same way.
			add_icon_override(item, Ref<Texture>(Object::cast_to<Texture>((Object *)p_value)));
			break;
		case OVERRIDE_SHADER:
			add_shader_override(item, Ref<Shader>(Object::cast_to<Shader>((Object *)p_value)));
			break;
		case OVERRIDE_STYLE:
			add_style_override(item, Ref<StyleBox>(Object::cast_to<StyleBox>((Object *)p_value)));
			break;
		case OVERRIDE_FONT:
			add_font_override(item, Ref<Font>(Object::cast_to<Font>((Object *)p_value)));
			break;
		case OVERRIDE_COLOR:
			add_color_override(item, p_value);
			break;
		case OVERRIDE_CONSTANT:
			add_constant_override(item, p_value);
			break;
	}
	return true;
}

bool Control::_get(const StringName &p_name, Variant &r_ret) const {
	StringName item;
	const int kind = _override_kind(p_name, item);
	if (kind < 0) {
		return false;
	}
	// An override that is not set reads as nil but still answers true: the property exists, and
	// nil is also the value that _set takes as removal.
	r_ret = Variant();
	switch (kind) {
		case OVERRIDE_ICON:
			if (const Ref<Texture> *v = data.icon_override.getptr(item)) {
				r_ret = *v;
			}
			break;
		case OVERRIDE_SHADER:
			if (const Ref<Shader> *v = data.shader_override.getptr(item)) {
				r_ret = *v;
			}
			break;
		case OVERRIDE_STYLE:
			if (const Ref<StyleBox> *v = data.style_override.getptr(item)) {
				r_ret = *v;
			}
			break;
		case OVERRIDE_FONT:
			if (const Ref<Font> *v = data.font_override.getptr(item)) {
				r_ret = *v;
			}
			break;
		case OVERRIDE_COLOR:
			if (const Color *v = data.color_override.getptr(item)) {
				r_ret = *v;
			}
			break;
		case OVERRIDE_CONSTANT:
			if (const int *v = data.constant_override.getptr(item)) {
				r_ret = *v;
			}
			break;
	}
	return true;
}

// Lists an override property for each item the default theme has under the control's exact class.
// Overrides of other names work as well, but are not listed here and so are not stored through
// this list.
void Control::_get_property_list(List<PropertyInfo> *p_list) const {
	const Ref<Theme> default_theme = Theme::get_default();
	if (default_theme.is_null()) {
		return;
	}
	const StringName type = get_class_name();
	// Only overridden entries are stored with a scene.
	const uint32_t unset = PROPERTY_USAGE_EDITOR | PROPERTY_USAGE_CHECKABLE;
	// A set override adds storage and a ticked box to what an unset one has. An unset one is shown
	// in the editor with an empty box and leaves nothing in the scene file.
	const uint32_t set = PROPERTY_USAGE_STORAGE | PROPERTY_USAGE_EDITOR | PROPERTY_USAGE_CHECKABLE | PROPERTY_USAGE_CHECKED;
	List<StringName> names;

	default_theme->get_icon_list(type, &names);
	for (const List<StringName>::Element *E = names.front(); E; E = E->next()) {
		p_list->push_back(PropertyInfo(Variant::OBJECT, String(override_prefixes[OVERRIDE_ICON]) + E->get(), PROPERTY_HINT_RESOURCE_TYPE, "Texture", data.icon_override.has(E->get()) ? set : unset));
	}
	names.clear();
	default_theme->get_shader_list(type, &names);
	for (const List<StringName>::Element *E = names.front(); E; E = E->next()) {
		p_list->push_back(PropertyInfo(Variant::OBJECT, String(override_prefixes[OVERRIDE_SHADER]) + E->get(), PROPERTY_HINT_RESOURCE_TYPE, "Shader,VisualShader", data.shader_override.has(E->get()) ? set : unset));
	}
	names.clear();
	default_theme->get_stylebox_list(type, &names);
	for (const List<StringName>::Element *E = names.front(); E; E = E->next()) {
		p_list->push_back(PropertyInfo(Variant::OBJECT, String(override_prefixes[OVERRIDE_STYLE]) + E->get(), PROPERTY_HINT_RESOURCE_TYPE, "StyleBox", data.style_override.has(E->get()) ? set : unset));
	}
	names.clear();
	default_theme->get_font_list(type, &names);
	for (const List<StringName>::Element *E = names.front(); E; E = E->next()) {
		p_list->push_back(PropertyInfo(Variant::OBJECT, String(override_prefixes[OVERRIDE_FONT]) + E->get(), PROPERTY_HINT_RESOURCE_TYPE, "Font", data.font_override.has(E->get()) ? set : unset));
	}
	names.clear();
	default_theme->get_color_list(type, &names);
	for (const List<StringName>::Element *E = names.front(); E; E = E->next()) {
		p_list->push_back(PropertyInfo(Variant::COLOR, String(override_prefixes[OVERRIDE_COLOR]) + E->get(), PROPERTY_HINT_NONE, "", data.color_override.has(E->get()) ? set : unset));
	}
	names.clear();
	default_theme->get_constant_list(type, &names);
	for (const List<StringName>::Element *E = names.front(); E; E = E->next()) {
		p_list->push_back(PropertyInfo(Variant::INT, String(override_prefixes[OVERRIDE_CONSTANT]) + E->get(), PROPERTY_HINT_RANGE, "-16384,16384", data.constant_override.has(E->get()) ? set : unset));
	}
}

void Control::get_argument_options(const StringName &p_function, int p_idx, List<String> *r_options) const {
	Node::get_argument_options(p_function, p_idx, r_options);
	const Ref<Theme> default_theme = Theme::get_default();
	// Only the first argument of the theme methods is an item name, so the others get no
	// suggestions beyond those from Node.
	if (p_idx != 0 || default_theme.is_null()) {
		return;
	}
	const String f = p_function;
	List<StringName> names;
	if (f == "add_color_override" || f == "has_color" || f == "has_color_override" || f == "get_color") {
		default_theme->get_color_list(get_class(), &names);
	} else if (f == "add_style_override" || f == "has_style" || f == "has_style_override" || f == "get_style") {
		default_theme->get_stylebox_list(get_class(), &names);
	} else if (f == "add_font_override" || f == "has_font" || f == "has_font_override" || f == "get_font") {
		default_theme->get_font_list(get_class(), &names);
	} else if (f == "add_constant_override" || f == "has_constant" || f == "has_constant_override" || f == "get_constant") {
		default_theme->get_constant_list(get_class(), &names);
	}
	// Sorted by their letters, so that the list does not depend on the order in which the theme
	// holds its items.
	names.sort_custom<StringName::AlphCompare>();
	for (const List<StringName>::Element *E = names.front(); E; E = E->next()) {
		// Put in quotes so that the chosen option can go into a script as a finished string.
		r_options->push_back("\"" + String(E->get()) + "\"");
	}
}

/* Focus */

void Control::set_focus_mode(FocusMode p_focus_mode) {
	// A control that is set to take no focus gives up the focus it holds. This happens before the
	// new mode is stored, and only on a real change to FOCUS_NONE.
	if (is_inside_tree() && p_focus_mode == FOCUS_NONE && data.focus_mode != FOCUS_NONE && has_focus()) {
		release_focus();
	}
	data.focus_mode = p_focus_mode;
}

bool Control::has_focus() const {
	return is_inside_tree() && get_viewport() && get_viewport()->_gui_control_has_focus(this);
}

void Control::grab_focus() {
	FAIL_IF(!is_inside_tree());
	// A control that takes no focus gives a warning rather than an error, and the present owner
	// keeps the focus.
	if (data.focus_mode == FOCUS_NONE) {
		REPORT_WARNING("This control can't grab focus. Use set_focus_mode() to allow a control to get focus.");
		return;
	}
	// The handlers of the last steps of the control's exit (the tree's
	// node_removed and tree_changed) find it still inside the tree, after
	// the viewport let go of it: given focus there, it would be held after
	// it is freed.
	if (!gui_viewport) {
		REPORT_ERROR("Can't give focus to a control that is leaving the tree.");
		return;
	}
	gui_viewport->_gui_control_grab_focus(this);
}

void Control::release_focus() {
	FAIL_IF(!is_inside_tree());
	// Without this test a control could take the focus away from another one, as the viewport call
	// below names no control.
	if (!has_focus()) {
		return;
	}
	const CallOutScope call_out(this);
	get_viewport()->_gui_remove_focus();
	if (!call_out.freed()) {
		update();
	}
}

Control *Control::get_focus_owner() const {
	FAIL_IF_V(!is_inside_tree(), NULL);
	// None in the last steps of leaving the tree.
	FAIL_IF_V(!get_viewport(), NULL);
	return get_viewport()->_gui_get_focus_owner();
}

void Control::grab_click_focus() {
	FAIL_IF(!is_inside_tree());
	FAIL_IF(!get_viewport());
	get_viewport()->_gui_grab_click_focus(this);
}

void Control::set_focus_neighbour(Margin p_margin, const NodePath &p_neighbour) {
	FAIL_INDEX((int)p_margin, 4);
	// Only the path is stored. It is resolved at each search, so it may be set before the node it
	// names exists.
	data.focus_neighbour[p_margin] = p_neighbour;
}

NodePath Control::get_focus_neighbour(Margin p_margin) const {
	FAIL_INDEX_V((int)p_margin, 4, NodePath());
	return data.focus_neighbour[p_margin];
}

// A control the walks may enter: shown, and laid out inside its parent.
static bool _focus_walk_enters(Node *p_node) {
	Control *c = Object::cast_to<Control>(p_node);
	return c && c->is_visible_in_tree() && !c->is_set_as_toplevel();
}

// The explicit focus target of a path, or null; r_failed when the path
// names no control (the walk then answers null).
Control *Control::_get_focus_neighbour_explicit(const NodePath &p_path, bool *r_failed) const {
	*r_failed = true;
	// r_failed stays true on both early exits. A path that leads nowhere answers null here; a node
	// that is no control is reported as well. A null pointer and a true flag always go together,
	// so callers may use the result once they have tested the flag.
	Node *n = get_node(p_path);
	if (!n) {
		return nullptr;
	}
	Control *c = Object::cast_to<Control>(n);
	if (!c) {
		FAIL_NOW_V(NULL);
	}
	*r_failed = false;
	return c;
}

// Walks the branch depth first: children, then the next sibling, then the next sibling of a
// parent. If B and C share a parent, C holds D, and E follows that parent, the order is B, C, D,
// E. After the last control it wraps to the top of the window.
Control *Control::find_next_valid_focus() const {
	Control *from = const_cast<Control *>(this);
	// A walk from a control it never meets again (a hidden one) would
	// circle its window for ever: it stops at a control already passed.
	Vector<const Control *> passed;

	if (!data.focus_next.is_empty()) {
		bool failed;
		Control *c = _get_focus_neighbour_explicit(data.focus_next, &failed);
		if (failed) {
			return nullptr;
		}
		// An explicit target may have any focus mode but FOCUS_NONE, so FOCUS_CLICK will do, while
		// the walk below accepts FOCUS_ALL alone. An unsuitable target is not returned, but the
		// walk starts from it.
		if (c->is_visible() && c->get_focus_mode() != FOCUS_NONE) {
			return c;
		}
		from = c;
	}

	while (true) {
		Control *next_child = nullptr;
		for (int i = 0; i < from->get_child_count(); i++) {
			if (_focus_walk_enters(from->get_child(i))) {
				next_child = Object::cast_to<Control>(from->get_child(i));
				break;
			}
		}

		if (!next_child) {
			// No child to enter: climbs until some parent has a later sibling that can be entered.
			// A top-level control ends the climb, so the walk does not leave its window.
			Control *x = from;
			while (x && !x->is_set_as_toplevel()) {
				Control *parent = Object::cast_to<Control>(x->get_parent());
				if (!parent) {
					break;
				}
				for (int i = x->get_index() + 1; i < parent->get_child_count(); i++) {
					if (_focus_walk_enters(parent->get_child(i))) {
						next_child = Object::cast_to<Control>(parent->get_child(i));
						break;
					}
				}
				if (next_child) {
					break;
				}
				x = parent;
			}
		}

		if (!next_child) {
			// Off the end of the window: wrap to its top control.
			const Control *c = this;
			while (c) {
				if (c->is_set_as_toplevel()) {
					next_child = const_cast<Control *>(c);
					break;
				}
				Control *parent = Object::cast_to<Control>(c->get_parent());
				if (!parent) {
					break;
				}
				c = parent;
			}
			if (!next_child) {
				// Not inside a top-level control: the wrap goes to the nearest control registered
				// with the viewport, followed through data.parent. Without one there is nothing to
				// wrap to, and the search ends with null.
				for (const Control *w = this; w; w = w->data.parent) {
					if (w->data.SI || w->data.RI) {
						next_child = const_cast<Control *>(w);
						break;
					}
				}
			}
			if (!next_child) {
				return nullptr;
			}
		}

		// Back at the start, so no other control takes focus. The control is its own successor if
		// it has FOCUS_ALL; otherwise the answer is null.
		if (next_child == this) {
			return data.focus_mode == FOCUS_ALL ? next_child : nullptr;
		}
		if (next_child->get_focus_mode() == FOCUS_ALL) {
			return next_child;
		}
		if (passed.find(next_child) >= 0) {
			return nullptr;
		}
		passed.push_back(next_child);
		from = next_child;
	}
}

// The last control of a branch in walk order.
static Control *_last_focus_descendant(Control *p_at) {
	// Goes to the last child that can be entered, then to that one's last child, and so on. A
	// control without such children is its own answer, so the result is never null for a valid
	// start.
	Control *at = p_at;
	while (true) {
		Control *last = nullptr;
		for (int i = at->get_child_count() - 1; i >= 0; i--) {
			if (_focus_walk_enters(at->get_child(i))) {
				last = Object::cast_to<Control>(at->get_child(i));
				break;
			}
		}
		if (!last) {
			return at;
		}
		at = last;
	}
}

// The exact reverse of find_next_valid_focus: the last descendant of the previous sibling, or the
// parent if there is no previous sibling. With the order B, C, D, E from there, E leads back to D,
// then C, then B.
Control *Control::find_prev_valid_focus() const {
	Control *from = const_cast<Control *>(this);
	Vector<const Control *> passed;

	if (!data.focus_prev.is_empty()) {
		bool failed;
		Control *c = _get_focus_neighbour_explicit(data.focus_prev, &failed);
		if (failed) {
			return nullptr;
		}
		if (c->is_visible() && c->get_focus_mode() != FOCUS_NONE) {
			return c;
		}
		from = c;
	}

	while (true) {
		Control *prev_child = nullptr;
		Control *parent = Object::cast_to<Control>(from->get_parent());
		// The top of the window has nothing before it, so the walk wraps to the last control of
		// its branch.
		if (from->is_set_as_toplevel() || !parent) {
			prev_child = _last_focus_descendant(from);
		} else {
			for (int i = from->get_index() - 1; i >= 0; i--) {
				if (_focus_walk_enters(parent->get_child(i))) {
					prev_child = _last_focus_descendant(Object::cast_to<Control>(parent->get_child(i)));
					break;
				}
			}
			if (!prev_child) {
				prev_child = parent;
			}
		}

		// The same ending as in the forward walk: meeting the start again means that nothing else
		// takes focus.
		if (prev_child == this) {
			return data.focus_mode == FOCUS_ALL ? prev_child : nullptr;
		}
		if (prev_child->get_focus_mode() == FOCUS_ALL) {
			return prev_child;
		}
		if (passed.find(prev_child) >= 0) {
			return nullptr;
		}
		passed.push_back(prev_child);
		from = prev_child;
	}
}

Control *Control::_get_window_base() const {
	// The nearest control, this one included, that is registered as a subwindow or a root. Nodes
	// of other kinds are climbed through. The neighbour search starts from it and so stays inside
	// one window.
	for (Node *n = const_cast<Control *>(this); n; n = n->get_parent()) {
		Control *c = Object::cast_to<Control>(n);
		if (c && (c->data.SI || c->data.RI)) {
			return c;
		}
	}
	return nullptr;
}

// How many explicit neighbours a search follows: a chain that loops back
// or never reaches a focusable control ends here.
static const int MAX_NEIGHBOUR_SEARCH_COUNT = 512;

Control *Control::_get_focus_neighbour(Margin p_margin, int p_count) {
	FAIL_INDEX_V((int)p_margin, 4, NULL);
	if (p_count >= MAX_NEIGHBOUR_SEARCH_COUNT) {
		return nullptr;
	}
	// An explicit neighbour wins over the search by distance. If it is hidden or takes no focus,
	// the question goes on to its own neighbour on the same side, so a row of linked buttons skips
	// a hidden one.
	if (!data.focus_neighbour[p_margin].is_empty()) {
		bool failed;
		Control *c = _get_focus_neighbour_explicit(data.focus_neighbour[p_margin], &failed);
		if (failed) {
			return nullptr;
		}
		if (c->is_visible() && c->get_focus_mode() != FOCUS_NONE) {
			return c;
		}
		return c->_get_focus_neighbour(p_margin, p_count + 1);
	}

	// Indexed by Margin: left, top, right, bottom, with y growing downwards.
	static const Vector2 directions[4] = { Vector2(-1, 0), Vector2(0, -1), Vector2(1, 0), Vector2(0, 1) };
	const Vector2 dir = directions[p_margin];
	const Transform2D xform = get_global_transform();
	const Point2 points[4] = {
		xform.xform(Point2()),
		xform.xform(Point2(data.size.x, 0)),
		xform.xform(data.size),
		xform.xform(Point2(0, data.size.y)),
	};
	// How far the control reaches in the search direction, measured along it. For a control from x
	// 100 to 150 the reach to the right is 150, and to the left it is -100, since the dot product
	// with (-1, 0) turns the sign.
	float far_edge = -1e7;
	for (int i = 0; i < 4; i++) {
		far_edge = MAX(far_edge, dir.dot(points[i]));
	}

	Control *base = _get_window_base();
	if (!base) {
		return nullptr;
	}
	// Also the limit of the search, since a candidate must be closer than this to be taken.
	float closest_dist = 1e7;
	Control *result = nullptr;
	_window_find_focus_neighbour(dir, base, points, far_edge, closest_dist, &result);
	return result;
}

void Control::_window_find_focus_neighbour(const Vector2 &p_dir, Node *p_at, const Point2 *p_points, float p_min, float &r_closest_dist, Control **r_closest) {
	// A nested viewport has its own focus and its own coordinates, so its controls are no
	// candidates.
	if (Object::cast_to<Viewport>(p_at)) {
		return;
	}
	Control *c = Object::cast_to<Control>(p_at);
	if (c && c != this && c->get_focus_mode() == FOCUS_ALL && c->is_visible_in_tree()) {
		const Transform2D xform = c->get_global_transform();
		const Point2 points[4] = {
			xform.xform(Point2()),
			xform.xform(Point2(c->data.size.x, 0)),
			xform.xform(c->data.size),
			xform.xform(Point2(0, c->data.size.y)),
		};
		float near_edge = 1e7;
		for (int i = 0; i < 4; i++) {
			near_edge = MIN(near_edge, p_dir.dot(points[i]));
		}
		// The candidate must lie wholly beyond the far edge. Searching to the right from a reach
		// of 150, one that starts at 160 counts and one that starts at 140 does not. The small
		// allowance lets controls that share an edge pass.
		if (near_edge > p_min - 0.00001f) {
			// Compares each side of one control with each side of the other, 16 pairs, and keeps
			// the smallest distance. The test is strict, so of two equally near controls the first
			// one met stays.
			for (int i = 0; i < 4; i++) {
				const Vector2 la = p_points[i];
				const Vector2 lb = p_points[(i + 1) % 4];
				for (int j = 0; j < 4; j++) {
					Vector2 ca, cb;
					const float d = Geometry::get_closest_points_between_segments(la, lb, points[j], points[(j + 1) % 4], ca, cb);
					if (d < r_closest_dist) {
						r_closest_dist = d;
						*r_closest = c;
					}
				}
			}
		}
	}
	for (int i = 0; i < p_at->get_child_count(); i++) {
		Node *child = p_at->get_child(i);
		Control *child_c = Object::cast_to<Control>(child);
		// A subwindow and everything in it is left out: it is a window of its own. A control that
		// is unsuitable itself is still searched for children.
		if (child_c && child_c->data.SI) {
			continue;
		}
		_window_find_focus_neighbour(p_dir, child, p_points, p_min, r_closest_dist, r_closest);
	}
}

/* Input */

void Control::set_mouse_filter(MouseFilter p_filter) {
	// Refuses any value but the three filters, since a script can pass any number.
	FAIL_INDEX(p_filter, 3);
	data.mouse_filter = p_filter;
}

void Control::accept_event() {
	if (is_inside_tree() && get_viewport()) {
		get_viewport()->_gui_accept_event();
	}
}

void Control::warp_mouse(const Point2 &p_to_pos) {
	FAIL_IF(!is_inside_tree());
	FAIL_IF(!get_viewport());
	// p_to_pos is in the control's own space; the global transform takes it to the viewport's,
	// rotation and scale included.
	get_viewport()->warp_mouse(get_global_transform().xform(p_to_pos));
}

// p_point is in the control's own space, so a plain rectangle from (0, 0) is right for turned
// controls as well. A script can define the method to give the control another shape.
bool Control::has_point(const Point2 &p_point) const {
	static const StringName method("has_point");
	const Variant point = p_point;
	const Variant *args[1] = { &point };
	Variant ret;
	if (_script_call(method, args, 1, ret)) {
		return ret;
	}
	return Rect2(Point2(), data.size).has_point(p_point);
}

bool Control::clips_input() const {
	static const StringName method("_clips_input");
	Variant ret;
	// The success of the call is not looked at: if the script has no such method, the empty answer
	// reads as false, the same as without a script.
	if (get_script_instance()) {
		_script_call(method, nullptr, 0, ret);
		return ret;
	}
	return false;
}

void Control::set_drag_forwarding(Control *p_target) {
	// The id is kept rather than the pointer, so that a target freed later is noticed at the
	// look-up. Null turns forwarding off.
	data.drag_owner = p_target ? p_target->get_instance_id() : 0;
}

// A forwarding target is asked first and gets this control as its last argument, so one target can
// serve several controls. If the target has been freed, the control's own script is asked, as
// without forwarding.
Variant Control::get_drag_data(const Point2 &p_point) {
	if (data.drag_owner) {
		if (Object *target = ObjectDB::get_instance(data.drag_owner)) {
			return target->call("get_drag_data_fw", p_point, this);
		}
	}
	static const StringName method("get_drag_data");
	const Variant point = p_point;
	const Variant *args[1] = { &point };
	Variant ret;
	if (_script_call(method, args, 1, ret)) {
		return ret;
	}
	return Variant();
}

bool Control::can_drop_data(const Point2 &p_point, const Variant &p_data) const {
	if (data.drag_owner) {
		if (Object *target = ObjectDB::get_instance(data.drag_owner)) {
			// The target's answer is final: the control's own script is not asked after it, even
			// if the answer is false.
			return target->call("can_drop_data_fw", p_point, p_data, const_cast<Control *>(this));
		}
	}
	static const StringName method("can_drop_data");
	const Variant point = p_point;
	const Variant *args[2] = { &point, &p_data };
	Variant ret;
	if (_script_call(method, args, 2, ret)) {
		return ret;
	}
	return false;
}

void Control::drop_data(const Point2 &p_point, const Variant &p_data) {
	if (data.drag_owner) {
		if (Object *target = ObjectDB::get_instance(data.drag_owner)) {
			target->call("drop_data_fw", p_point, p_data, this);
			// Leaves here so that the control's own script does not handle the same drop a second
			// time.
			return;
		}
	}
	static const StringName method("drop_data");
	const Variant point = p_point;
	const Variant *args[2] = { &point, &p_data };
	Variant ret;
	_script_call(method, args, 2, ret);
}

void Control::force_drag(const Variant &p_data, Control *p_control) {
	FAIL_IF(!is_inside_tree());
	FAIL_IF(!get_viewport());
	// Nil is refused because it is what get_drag_data answers when there is nothing to drag.
	FAIL_IF(p_data.get_type() == Variant::NIL);
	get_viewport()->_gui_force_drag(this, p_data, p_control);
}

void Control::set_drag_preview(Control *p_control) {
	FAIL_IF(!is_inside_tree());
	FAIL_IF(!get_viewport());
	// A preview belongs to a running drag, so this is called from the script's get_drag_data or
	// later and not beforehand.
	FAIL_IF(!get_viewport()->gui_is_dragging());
	get_viewport()->_gui_set_drag_preview(this, p_control);
}

Control *Control::make_custom_tooltip(const String &p_text) const {
	static const StringName method("_make_custom_tooltip");
	const Variant text = p_text;
	const Variant *args[1] = { &text };
	Variant ret;
	// Null means that the script offers no tooltip control of its own. An answer that is no
	// control also ends up as null, through the cast.
	if (!_script_call(method, args, 1, ret)) {
		return nullptr;
	}
	return Object::cast_to<Control>((Object *)ret);
}

/* Modality */

void Control::show_modal(bool p_exclusive) {
	FAIL_IF(!is_inside_tree());
	// Only a control registered as a subwindow can be modal; that happens at canvas entry for
	// top-level controls and those below a top-level canvas item.
	FAIL_IF(!data.SI);
	// A "popup_hide", "hide" or "visibility_changed" handler may free the
	// control (the free waits until it is shown) or take it out of the
	// tree: then there is nothing to show.
	const CallOutScope scope(this);
	// A control that is already shown is hidden first. That takes it off the modal stack through
	// NOTIFICATION_VISIBILITY_CHANGED, so it can be put on top again without being entered twice.
	if (is_visible_in_tree()) {
		hide();
		if (!is_inside_tree()) {
			return;
		}
	}
	FAIL_IF(data.MI != NULL);
	show();
	if (!is_inside_tree()) {
		return;
	}
	// Raised only after show(), whose handlers could still move things, and before it joins the
	// modal stack, so that it is drawn over its siblings.
	raise();
	data.modal_exclusive = p_exclusive;
	data.MI = get_viewport()->_gui_show_modal(this);
	// A popup shown during the frame being drawn swallows the click that
	// led to it.
	data.modal_frame = Engine::get_singleton() ? Engine::get_singleton()->get_frames_drawn() : 0;
}

void Control::_modal_stack_remove() {
	FAIL_IF(!is_inside_tree());
	if (!data.MI) {
		return;
	}
	// The entry is copied and cleared before the viewport is called. If giving the focus back
	// hides this control again, the second call finds no entry and returns.
	List<Control *>::Element *element = data.MI;
	data.MI = nullptr;
	get_viewport()->_gui_remove_from_modal_stack(element, data.modal_prev_focus_owner);
	// The earlier focus owner was handed over for this one closing; cleared, it is not used again
	// when the control is next shown.
	data.modal_prev_focus_owner = 0;
}

bool Control::is_window_modal_on_top() const {
	if (!is_inside_tree() || !get_viewport()) {
		return false;
	}
	return get_viewport()->_gui_is_modal_on_top(this);
}

bool Control::is_toplevel_control() const {
	// Being set as top-level is not enough: the control must be in the tree with neither a canvas
	// item it follows nor a registration as a root.
	return is_inside_tree() && !data.parent_canvas_item && !data.RI && is_set_as_toplevel();
}

/* Script interface */

// Restricts a path to nodes of the classes in the hint string.
static const PropertyHint HINT_NODE_PATH_VALID_TYPES = PropertyHint(35);

// Makes the class known to scripts and the editor. The names are also used inside the engine:
// signals connected by name and calls pushed to the message queue find their method only if it is
// bound under that very name.
void Control::_bind_methods() {
	// Bound for the signals and the message queue rather than for scripts: _size_changed is
	// connected to the parent or viewport, and _update_minimum_size is pushed as a deferred call.
	ClassDB::bind_method("_size_changed", &Control::_size_changed);
	ClassDB::bind_method("_update_minimum_size", &Control::_update_minimum_size);

	ClassDB::bind_method("accept_event", &Control::accept_event);
	ClassDB::bind_method("get_minimum_size", &Control::get_minimum_size);
	ClassDB::bind_method("get_combined_minimum_size", &Control::get_combined_minimum_size);
	// Values after the method pointer are defaults for its last parameters; here false is the
	// default for p_keep_margins.
	ClassDB::bind_method("set_anchors_preset", &Control::set_anchors_preset, false);
	ClassDB::bind_method("set_margins_preset", &Control::set_margins_preset, PRESET_MODE_MINSIZE, 0);
	ClassDB::bind_method("set_anchors_and_margins_preset", &Control::set_anchors_and_margins_preset, PRESET_MODE_MINSIZE, 0);
	ClassDB::bind_method("set_anchor", &Control::set_anchor, false, true);
	ClassDB::bind_method("_set_anchor", &Control::_set_anchor);
	ClassDB::bind_method("get_anchor", &Control::get_anchor);
	ClassDB::bind_method("set_margin", &Control::set_margin);
	ClassDB::bind_method("set_anchor_and_margin", &Control::set_anchor_and_margin, false);
	ClassDB::bind_method("set_begin", &Control::set_begin);
	ClassDB::bind_method("set_end", &Control::set_end);
	ClassDB::bind_method("set_position", &Control::set_position);
	ClassDB::bind_method("set_size", &Control::set_size);
	ClassDB::bind_method("set_custom_minimum_size", &Control::set_custom_minimum_size);
	ClassDB::bind_method("set_global_position", &Control::set_global_position);
	ClassDB::bind_method("set_rotation", &Control::set_rotation);
	ClassDB::bind_method("set_rotation_degrees", &Control::set_rotation_degrees);
	ClassDB::bind_method("set_scale", &Control::set_scale);
	ClassDB::bind_method("set_pivot_offset", &Control::set_pivot_offset);
	ClassDB::bind_method("get_margin", &Control::get_margin);
	ClassDB::bind_method("get_begin", &Control::get_begin);
	ClassDB::bind_method("get_end", &Control::get_end);
	ClassDB::bind_method("get_position", &Control::get_position);
	ClassDB::bind_method("get_size", &Control::get_size);
	ClassDB::bind_method("get_rotation", &Control::get_rotation);
	ClassDB::bind_method("get_rotation_degrees", &Control::get_rotation_degrees);
	ClassDB::bind_method("get_scale", &Control::get_scale);
	ClassDB::bind_method("get_pivot_offset", &Control::get_pivot_offset);
	ClassDB::bind_method("get_custom_minimum_size", &Control::get_custom_minimum_size);
	ClassDB::bind_method("get_parent_area_size", &Control::get_parent_area_size);
	ClassDB::bind_method("get_global_position", &Control::get_global_position);
	ClassDB::bind_method("get_rect", &Control::get_rect);
	ClassDB::bind_method("get_global_rect", &Control::get_global_rect);
	ClassDB::bind_method("show_modal", &Control::show_modal, false);
	ClassDB::bind_method("set_focus_mode", &Control::set_focus_mode);
	ClassDB::bind_method("get_focus_mode", &Control::get_focus_mode);
	ClassDB::bind_method("has_focus", &Control::has_focus);
	ClassDB::bind_method("grab_focus", &Control::grab_focus);
	ClassDB::bind_method("release_focus", &Control::release_focus);
	ClassDB::bind_method("get_focus_owner", &Control::get_focus_owner);
	ClassDB::bind_method("set_h_size_flags", &Control::set_h_size_flags);
	ClassDB::bind_method("get_h_size_flags", &Control::get_h_size_flags);
	ClassDB::bind_method("set_stretch_ratio", &Control::set_stretch_ratio);
	ClassDB::bind_method("get_stretch_ratio", &Control::get_stretch_ratio);
	ClassDB::bind_method("set_v_size_flags", &Control::set_v_size_flags);
	ClassDB::bind_method("get_v_size_flags", &Control::get_v_size_flags);
	ClassDB::bind_method("set_theme", &Control::set_theme);
	ClassDB::bind_method("get_theme", &Control::get_theme);
	// Scripts get the forms with the check for misspelled names, under the plain names. Binding
	// add_icon_override itself would silence those warnings.
	ClassDB::bind_method("add_icon_override", &Control::_add_icon_override_bind);
	ClassDB::bind_method("add_shader_override", &Control::_add_shader_override_bind);
	ClassDB::bind_method("add_stylebox_override", &Control::_add_style_override_bind);
	ClassDB::bind_method("add_font_override", &Control::_add_font_override_bind);
	ClassDB::bind_method("add_color_override", &Control::_add_color_override_bind);
	ClassDB::bind_method("add_constant_override", &Control::_add_constant_override_bind);
	ClassDB::bind_method("get_icon", &Control::_get_icon_bind, StringName());
	ClassDB::bind_method("get_stylebox", &Control::_get_stylebox_bind, StringName());
	ClassDB::bind_method("get_font", &Control::_get_font_bind, StringName());
	ClassDB::bind_method("get_color", &Control::_get_color_bind, StringName());
	ClassDB::bind_method("get_constant", &Control::_get_constant_bind, StringName());
	ClassDB::bind_method("has_icon_override", &Control::has_icon_override);
	ClassDB::bind_method("has_shader_override", &Control::has_shader_override);
	ClassDB::bind_method("has_stylebox_override", &Control::has_stylebox_override);
	ClassDB::bind_method("has_font_override", &Control::has_font_override);
	ClassDB::bind_method("has_color_override", &Control::has_color_override);
	ClassDB::bind_method("has_constant_override", &Control::has_constant_override);
	ClassDB::bind_method("has_icon", &Control::has_icon, StringName());
	ClassDB::bind_method("has_stylebox", &Control::has_stylebox, StringName());
	ClassDB::bind_method("has_font", &Control::has_font, StringName());
	ClassDB::bind_method("has_color", &Control::has_color, StringName());
	ClassDB::bind_method("has_constant", &Control::has_constant, StringName());
	ClassDB::bind_method("get_parent_control", &Control::get_parent_control);
	ClassDB::bind_method("set_h_grow_direction", &Control::set_h_grow_direction);
	ClassDB::bind_method("get_h_grow_direction", &Control::get_h_grow_direction);
	ClassDB::bind_method("set_v_grow_direction", &Control::set_v_grow_direction);
	ClassDB::bind_method("get_v_grow_direction", &Control::get_v_grow_direction);
	ClassDB::bind_method("set_tooltip", &Control::set_tooltip);
	ClassDB::bind_method("get_tooltip", &Control::get_tooltip, Point2());
	ClassDB::bind_method("_get_tooltip", &Control::_get_tooltip);
	ClassDB::bind_method("set_default_cursor_shape", &Control::set_default_cursor_shape);
	ClassDB::bind_method("get_default_cursor_shape", &Control::get_default_cursor_shape);
	ClassDB::bind_method("get_cursor_shape", &Control::get_cursor_shape, Point2());
	ClassDB::bind_method("set_focus_neighbour", &Control::set_focus_neighbour);
	ClassDB::bind_method("get_focus_neighbour", &Control::get_focus_neighbour);
	ClassDB::bind_method("set_focus_next", &Control::set_focus_next);
	ClassDB::bind_method("get_focus_next", &Control::get_focus_next);
	ClassDB::bind_method("set_focus_previous", &Control::set_focus_previous);
	ClassDB::bind_method("get_focus_previous", &Control::get_focus_previous);
	ClassDB::bind_method("force_drag", &Control::force_drag);
	ClassDB::bind_method("set_mouse_filter", &Control::set_mouse_filter);
	ClassDB::bind_method("get_mouse_filter", &Control::get_mouse_filter);
	ClassDB::bind_method("set_clip_contents", &Control::set_clip_contents);
	ClassDB::bind_method("is_clipping_contents", &Control::is_clipping_contents);
	ClassDB::bind_method("grab_click_focus", &Control::grab_click_focus);
	ClassDB::bind_method("set_drag_forwarding", &Control::set_drag_forwarding);
	ClassDB::bind_method("set_drag_preview", &Control::set_drag_preview);
	ClassDB::bind_method("warp_mouse", &Control::warp_mouse);
	ClassDB::bind_method("minimum_size_changed", &Control::minimum_size_changed);
	// Needed by the "changed" signals: _theme_changed is connected to the control's theme, and
	// _override_changed to each resource used as an override.
	ClassDB::bind_method("_theme_changed", &Control::_theme_changed);
	ClassDB::bind_method("_override_changed", &Control::_override_changed);

	ADD_GROUP("Anchor", "anchor_");
	// One setter and getter pair serves all four sides; the last argument is the side handed to it
	// with each call.
	ADD_PROPERTYI(PropertyInfo(Variant::REAL, "anchor_left", PROPERTY_HINT_RANGE, "0,1,0.01"), "_set_anchor", "get_anchor", MARGIN_LEFT);
	ADD_PROPERTYI(PropertyInfo(Variant::REAL, "anchor_top", PROPERTY_HINT_RANGE, "0,1,0.01"), "_set_anchor", "get_anchor", MARGIN_TOP);
	ADD_PROPERTYI(PropertyInfo(Variant::REAL, "anchor_right", PROPERTY_HINT_RANGE, "0,1,0.01"), "_set_anchor", "get_anchor", MARGIN_RIGHT);
	ADD_PROPERTYI(PropertyInfo(Variant::REAL, "anchor_bottom", PROPERTY_HINT_RANGE, "0,1,0.01"), "_set_anchor", "get_anchor", MARGIN_BOTTOM);

	ADD_GROUP("Margin", "margin_");
	ADD_PROPERTYI(PropertyInfo(Variant::INT, "margin_left", PROPERTY_HINT_RANGE, "-4096,4096"), "set_margin", "get_margin", MARGIN_LEFT);
	ADD_PROPERTYI(PropertyInfo(Variant::INT, "margin_top", PROPERTY_HINT_RANGE, "-4096,4096"), "set_margin", "get_margin", MARGIN_TOP);
	ADD_PROPERTYI(PropertyInfo(Variant::INT, "margin_right", PROPERTY_HINT_RANGE, "-4096,4096"), "set_margin", "get_margin", MARGIN_RIGHT);
	ADD_PROPERTYI(PropertyInfo(Variant::INT, "margin_bottom", PROPERTY_HINT_RANGE, "-4096,4096"), "set_margin", "get_margin", MARGIN_BOTTOM);

	ADD_GROUP("Grow Direction", "grow_");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "grow_horizontal", PROPERTY_HINT_ENUM, "Begin,End,Both"), "set_h_grow_direction", "get_h_grow_direction");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "grow_vertical", PROPERTY_HINT_ENUM, "Begin,End,Both"), "set_v_grow_direction", "get_v_grow_direction");

	ADD_GROUP("Rect", "rect_");
	// Position and size can be edited but are not stored, because the anchors and margins give
	// them back. Stored as well, they could contradict those on loading.
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR2, "rect_position", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_EDITOR), "set_position", "get_position");
	// With no usage flags the property is neither stored nor shown in the editor, and can only be
	// reached from code.
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR2, "rect_global_position", PROPERTY_HINT_NONE, "", 0), "set_global_position", "get_global_position");
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR2, "rect_size", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_EDITOR), "set_size", "get_size");
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR2, "rect_min_size"), "set_custom_minimum_size", "get_custom_minimum_size");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "rect_rotation", PROPERTY_HINT_RANGE, "-1080,1080,0.01"), "set_rotation_degrees", "get_rotation_degrees");
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR2, "rect_scale"), "set_scale", "get_scale");
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR2, "rect_pivot_offset"), "set_pivot_offset", "get_pivot_offset");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "rect_clip_content"), "set_clip_contents", "is_clipping_contents");

	ADD_GROUP("Hint", "hint_");
	// Read through _get_tooltip, since get_tooltip takes a point as well, which a property getter
	// is not given.
	ADD_PROPERTY(PropertyInfo(Variant::STRING, "hint_tooltip", PROPERTY_HINT_MULTILINE_TEXT), "set_tooltip", "_get_tooltip");

	ADD_GROUP("Focus", "focus_");
	ADD_PROPERTYI(PropertyInfo(Variant::NODE_PATH, "focus_neighbour_left", HINT_NODE_PATH_VALID_TYPES, "Control"), "set_focus_neighbour", "get_focus_neighbour", MARGIN_LEFT);
	ADD_PROPERTYI(PropertyInfo(Variant::NODE_PATH, "focus_neighbour_top", HINT_NODE_PATH_VALID_TYPES, "Control"), "set_focus_neighbour", "get_focus_neighbour", MARGIN_TOP);
	ADD_PROPERTYI(PropertyInfo(Variant::NODE_PATH, "focus_neighbour_right", HINT_NODE_PATH_VALID_TYPES, "Control"), "set_focus_neighbour", "get_focus_neighbour", MARGIN_RIGHT);
	ADD_PROPERTYI(PropertyInfo(Variant::NODE_PATH, "focus_neighbour_bottom", HINT_NODE_PATH_VALID_TYPES, "Control"), "set_focus_neighbour", "get_focus_neighbour", MARGIN_BOTTOM);
	ADD_PROPERTY(PropertyInfo(Variant::NODE_PATH, "focus_next", HINT_NODE_PATH_VALID_TYPES, "Control"), "set_focus_next", "get_focus_next");
	ADD_PROPERTY(PropertyInfo(Variant::NODE_PATH, "focus_previous", HINT_NODE_PATH_VALID_TYPES, "Control"), "set_focus_previous", "get_focus_previous");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "focus_mode", PROPERTY_HINT_ENUM, "None,Click,All"), "set_focus_mode", "get_focus_mode");

	ADD_GROUP("Mouse", "mouse_");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "mouse_filter", PROPERTY_HINT_ENUM, "Stop,Pass,Ignore"), "set_mouse_filter", "get_mouse_filter");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "mouse_default_cursor_shape", PROPERTY_HINT_ENUM, "Arrow,Ibeam,Pointing hand,Cross,Wait,Busy,Drag,Can drop,Forbidden,Vertical resize,Horizontal resize,Secondary diagonal resize,Main diagonal resize,Move,Vertical split,Horizontal split,Help"), "set_default_cursor_shape", "get_default_cursor_shape");

	ADD_GROUP("Size Flags", "size_flags_");
	// The names stand for successive bits, so their order must agree with the values of the size
	// flag constants bound below.
	ADD_PROPERTY(PropertyInfo(Variant::INT, "size_flags_horizontal", PROPERTY_HINT_FLAGS, "Fill,Expand,Shrink Center,Shrink End"), "set_h_size_flags", "get_h_size_flags");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "size_flags_vertical", PROPERTY_HINT_FLAGS, "Fill,Expand,Shrink Center,Shrink End"), "set_v_size_flags", "get_v_size_flags");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "size_flags_stretch_ratio", PROPERTY_HINT_RANGE, "0,128,0.01"), "set_stretch_ratio", "get_stretch_ratio");

	ADD_GROUP("Theme", "");
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "theme", PROPERTY_HINT_RESOURCE_TYPE, "Theme"), "set_theme", "get_theme");
	ADD_GROUP("", "");

	BIND_CONSTANT(FOCUS_NONE);
	BIND_CONSTANT(FOCUS_CLICK);
	BIND_CONSTANT(FOCUS_ALL);

	BIND_CONSTANT(NOTIFICATION_RESIZED);
	BIND_CONSTANT(NOTIFICATION_MOUSE_ENTER);
	BIND_CONSTANT(NOTIFICATION_MOUSE_EXIT);
	BIND_CONSTANT(NOTIFICATION_FOCUS_ENTER);
	BIND_CONSTANT(NOTIFICATION_FOCUS_EXIT);
	BIND_CONSTANT(NOTIFICATION_THEME_CHANGED);
	BIND_CONSTANT(NOTIFICATION_MODAL_CLOSE);
	BIND_CONSTANT(NOTIFICATION_SCROLL_BEGIN);
	BIND_CONSTANT(NOTIFICATION_SCROLL_END);

	BIND_CONSTANT(CURSOR_ARROW);
	BIND_CONSTANT(CURSOR_IBEAM);
	BIND_CONSTANT(CURSOR_POINTING_HAND);
	BIND_CONSTANT(CURSOR_CROSS);
	BIND_CONSTANT(CURSOR_WAIT);
	BIND_CONSTANT(CURSOR_BUSY);
	BIND_CONSTANT(CURSOR_DRAG);
	BIND_CONSTANT(CURSOR_CAN_DROP);
	BIND_CONSTANT(CURSOR_FORBIDDEN);
	BIND_CONSTANT(CURSOR_VSIZE);
	BIND_CONSTANT(CURSOR_HSIZE);
	BIND_CONSTANT(CURSOR_BDIAGSIZE);
	BIND_CONSTANT(CURSOR_FDIAGSIZE);
	BIND_CONSTANT(CURSOR_MOVE);
	BIND_CONSTANT(CURSOR_VSPLIT);
	BIND_CONSTANT(CURSOR_HSPLIT);
	BIND_CONSTANT(CURSOR_HELP);

	BIND_CONSTANT(PRESET_TOP_LEFT);
	BIND_CONSTANT(PRESET_TOP_RIGHT);
	BIND_CONSTANT(PRESET_BOTTOM_LEFT);
	BIND_CONSTANT(PRESET_BOTTOM_RIGHT);
	BIND_CONSTANT(PRESET_CENTER_LEFT);
	BIND_CONSTANT(PRESET_CENTER_TOP);
	BIND_CONSTANT(PRESET_CENTER_RIGHT);
	BIND_CONSTANT(PRESET_CENTER_BOTTOM);
	BIND_CONSTANT(PRESET_CENTER);
	BIND_CONSTANT(PRESET_LEFT_WIDE);
	BIND_CONSTANT(PRESET_TOP_WIDE);
	BIND_CONSTANT(PRESET_RIGHT_WIDE);
	BIND_CONSTANT(PRESET_BOTTOM_WIDE);
	BIND_CONSTANT(PRESET_VCENTER_WIDE);
	BIND_CONSTANT(PRESET_HCENTER_WIDE);
	BIND_CONSTANT(PRESET_WIDE);

	BIND_CONSTANT(PRESET_MODE_MINSIZE);
	BIND_CONSTANT(PRESET_MODE_KEEP_WIDTH);
	BIND_CONSTANT(PRESET_MODE_KEEP_HEIGHT);
	BIND_CONSTANT(PRESET_MODE_KEEP_SIZE);

	BIND_CONSTANT(SIZE_FILL);
	BIND_CONSTANT(SIZE_EXPAND);
	BIND_CONSTANT(SIZE_EXPAND_FILL);
	BIND_CONSTANT(SIZE_SHRINK_CENTER);
	BIND_CONSTANT(SIZE_SHRINK_END);

	BIND_CONSTANT(MOUSE_FILTER_STOP);
	BIND_CONSTANT(MOUSE_FILTER_PASS);
	BIND_CONSTANT(MOUSE_FILTER_IGNORE);

	BIND_CONSTANT(GROW_DIRECTION_BEGIN);
	BIND_CONSTANT(GROW_DIRECTION_END);
	BIND_CONSTANT(GROW_DIRECTION_BOTH);

	BIND_CONSTANT(ANCHOR_BEGIN);
	BIND_CONSTANT(ANCHOR_END);

	// "size_flags_changed" and "minimum_size_changed" are what a Container connects to on each
	// child, so a renamed signal would stop containers from laying out again. "resized" and the
	// mouse, focus and modal signals are sent from _notification.
	ADD_SIGNAL(MethodInfo("resized"));
	ADD_SIGNAL(MethodInfo("gui_input", PropertyInfo(Variant::OBJECT, "event", PROPERTY_HINT_RESOURCE_TYPE, "InputEvent")));
	ADD_SIGNAL(MethodInfo("mouse_entered"));
	ADD_SIGNAL(MethodInfo("mouse_exited"));
	ADD_SIGNAL(MethodInfo("focus_entered"));
	ADD_SIGNAL(MethodInfo("focus_exited"));
	ADD_SIGNAL(MethodInfo("size_flags_changed"));
	ADD_SIGNAL(MethodInfo("minimum_size_changed"));
	ADD_SIGNAL(MethodInfo("modal_closed"));
}
