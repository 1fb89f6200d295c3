#include "scene/gui/scroll_bar.h"

#include "core/class_db.h"
#include "core/os/input_event.h"
#include "core/os/os.h"
#include "scene/resources/style_box.h"
#include "scene/resources/texture.h"

#include <cmath>

namespace {

// Smooth page jumps run at this many value units per second.
const double SCROLL_SMOOTH_SPEED = 500;
// A drag node's fling slows by this many value units per second, each second.
const double SCROLL_INERTIA_DECELERATION = 1000;
// The drag node's speed is sampled at most this often, in seconds.
const float SCROLL_SPEED_SAMPLE_INTERVAL = 0.1f;

float scroll_icon_axis(const Ref<Texture> &p_icon, Orientation p_orientation) {
	if (p_icon.is_null()) {
		return 0;
	}
	return p_orientation == HORIZONTAL ? p_icon->get_width() : p_icon->get_height();
}

} // namespace

bool ScrollBar::focus_by_default = false;

double ScrollBar::get_grabber_min_size() const {
	const Ref<StyleBox> grabber = get_stylebox("grabber");
	if (grabber.is_null()) {
		return 0;
	}
	return _axis(grabber->get_minimum_size() + grabber->get_center_size());
}

double ScrollBar::get_area_size() const {
	const Ref<StyleBox> bg = get_stylebox("scroll");
	const float track_margins = bg.is_valid() ? _axis(bg->get_minimum_size()) : 0;
	return _axis(get_size()) - track_margins - scroll_icon_axis(get_icon("increment"), orientation) - scroll_icon_axis(get_icon("decrement"), orientation) - get_grabber_min_size();
}

double ScrollBar::get_grabber_size() const {
	const float range = get_max() - get_min();
	if (range <= 0) {
		return 0;
	}
	const float page = get_page() > 0 ? get_page() : 0;
	float share = page / range;
	// A page or a span past the float range (inf / inf, or inf over a
	// finite span) is shared out in doubles instead: a NaN grabber was
	// drawn and took every click in the track as a page jump. A share past
	// the float range even so is a page far wider than the range: its
	// grabber fills the track.
	if (!std::isfinite(share)) {
		const float wide = float(double(get_page() > 0 ? get_page() : 0) / (get_max() - get_min()));
		share = std::isfinite(wide) ? wide : 1.0f;
	}
	return get_area_size() * share + get_grabber_min_size();
}

double ScrollBar::get_grabber_offset() const {
	return get_area_size() * get_as_ratio();
}

Size2 ScrollBar::get_minimum_size() const {
	const Ref<Texture> incr = get_icon("increment");
	const Ref<Texture> decr = get_icon("decrement");
	const Ref<StyleBox> bg = get_stylebox("scroll");
	const Size2 track = bg.is_valid() ? bg->get_minimum_size() + bg->get_center_size() : Size2();
	const Size2 track_min = bg.is_valid() ? bg->get_minimum_size() : Size2();
	const Size2 incr_size = incr.is_valid() ? incr->get_size() : Size2();
	const Size2 decr_size = decr.is_valid() ? decr->get_size() : Size2();
	Size2 size;
	if (orientation == HORIZONTAL) {
		size.y = MAX(incr_size.y, track.y);
		size.x = incr_size.x + decr_size.x + track_min.x + get_grabber_min_size();
	} else {
		size.x = MAX(incr_size.x, track.x);
		size.y = incr_size.y + decr_size.y + track_min.y + get_grabber_min_size();
	}
	return size;
}

void ScrollBar::_page(float p_direction) {
	const double base = scrolling ? target_scroll : get_value();
	double target = base + p_direction * get_page();
	if (target < get_min()) {
		target = get_min();
	} else if (target > get_max() - get_page()) {
		target = get_max() - get_page();
	}
	target_scroll = target;
	if (smooth_scroll_enabled) {
		scrolling = true;
		set_physics_process_internal(true);
	} else {
		set_value(target);
	}
}

void ScrollBar::_gui_input(const Ref<InputEvent> &p_event) {
	if (p_event.is_null()) {
		return;
	}
	// A handler of "scrolling" or "value_changed" may free the bar.
	const CallOutScope scope(this);
	const InputEventMouseMotion *mm = Object::cast_to<InputEventMouseMotion>(p_event.ptr());
	if (!mm || drag.active) {
		emit_signal("scrolling");
		if (scope.freed()) {
			return;
		}
	}
	const float decr_size = scroll_icon_axis(get_icon("decrement"), orientation);
	const float incr_size = scroll_icon_axis(get_icon("increment"), orientation);
	const float total = _axis(get_size());

	const InputEventMouseButton *mb = Object::cast_to<InputEventMouseButton>(p_event.ptr());
	if (mb) {
		accept_event();
		if (mb->get_button_index() == BUTTON_WHEEL_DOWN && mb->is_pressed()) {
			set_value(get_value() + get_page() / 4.0);
			if (scope.freed()) {
				return;
			}
			accept_event();
		}
		if (mb->get_button_index() == BUTTON_WHEEL_UP && mb->is_pressed()) {
			set_value(get_value() - get_page() / 4.0);
			if (scope.freed()) {
				return;
			}
			accept_event();
		}
		if (mb->get_button_index() != BUTTON_LEFT) {
			return;
		}
		if (mb->is_pressed()) {
			const float ofs = _axis(mb->get_position());
			if (ofs < decr_size) {
				set_value(get_value() - _arrow_step());
				return;
			}
			if (ofs > total - incr_size) {
				set_value(get_value() + _arrow_step());
				return;
			}
			const float in_track = ofs - decr_size;
			const float grabber_ofs = get_grabber_offset();
			if (in_track < grabber_ofs) {
				_page(-1);
			} else if (in_track - grabber_ofs < get_grabber_size()) {
				// Over a track with no room to move the grabber there is
				// nothing to drag: a drag would divide by that room.
				if (get_area_size() > 0) {
					drag.active = true;
					drag.pos_at_click = grabber_ofs + (in_track - grabber_ofs);
					drag.value_at_click = get_as_ratio();
					update();
				}
			} else {
				_page(1);
			}
		} else {
			drag.active = false;
			update();
		}
	}

	if (mm) {
		accept_event();
		const float ofs = _axis(mm->get_position());
		if (drag.active) {
			const double area = get_area_size();
			if (area > 0) {
				set_as_ratio((ofs - decr_size - drag.pos_at_click) / area + drag.value_at_click);
			}
		} else {
			const HighlightStatus over = ofs < decr_size ? HIGHLIGHT_DECREMENT : (ofs > total - incr_size ? HIGHLIGHT_INCREMENT : HIGHLIGHT_RANGE);
			if (over != highlight) {
				highlight = over;
				update();
			}
		}
	}

	if (!p_event->is_pressed()) {
		return;
	}
	if (p_event->is_action("ui_left")) {
		if (orientation == HORIZONTAL) {
			set_value(get_value() - _arrow_step());
		}
	} else if (p_event->is_action("ui_right")) {
		if (orientation == HORIZONTAL) {
			set_value(get_value() + _arrow_step());
		}
	} else if (p_event->is_action("ui_up")) {
		if (orientation == VERTICAL) {
			set_value(get_value() - _arrow_step());
		}
	} else if (p_event->is_action("ui_down")) {
		if (orientation == VERTICAL) {
			set_value(get_value() + _arrow_step());
		}
	} else if (p_event->is_action("ui_home")) {
		set_value(get_min());
	} else if (p_event->is_action("ui_end")) {
		set_value(get_max());
	}
}

void ScrollBar::_physics_step(float p_delta) {
	// A "value_changed" handler may free the bar: each step that sets the
	// value asks after it whether the bar was freed.
	const CallOutScope scope(this);
	if (scrolling) {
		const double before = get_value();
		if (before == target_scroll) {
			scrolling = false;
			set_physics_process_internal(false);
			return;
		}
		const double distance = target_scroll - before;
		const double v = (distance / std::fabs(distance)) * SCROLL_SMOOTH_SPEED * p_delta;
		if (std::fabs(v) >= std::fabs(distance)) {
			set_value(target_scroll);
			if (scope.freed()) {
				return;
			}
			scrolling = false;
			set_physics_process_internal(false);
			return;
		}
		set_value(before + v);
		if (scope.freed()) {
			return;
		}
		// Snapping to the step can swallow each increment: then the target
		// is taken at once, and the scroll ends even if the step keeps the
		// value off it.
		if (get_value() == before) {
			set_value(target_scroll);
			if (scope.freed()) {
				return;
			}
			scrolling = false;
			set_physics_process_internal(false);
		}
		return;
	}
	if (!drag_node_touching) {
		return;
	}
	if (!drag_node_touching_deaccel) {
		if (time_since_motion == 0 || time_since_motion > SCROLL_SPEED_SAMPLE_INTERVAL) {
			drag_node_speed = (drag_node_accum - last_drag_node_accum) / p_delta;
			last_drag_node_accum = drag_node_accum;
		}
		time_since_motion += p_delta;
		return;
	}
	const int axis = orientation == HORIZONTAL ? 0 : 1;
	// A speed that is no number (motions past the float range sampled as
	// inf - inf) moves nothing and never slows: the fling ends at once,
	// where it kept the bar processing every step for good.
	bool stop = std::isnan(drag_node_speed[axis]);
	double pos = stop ? get_value() : get_value() + drag_node_speed[axis] * p_delta;
	if (pos < 0) {
		pos = 0;
		stop = true;
	}
	if (pos > get_max() - get_page()) {
		pos = get_max() - get_page();
		stop = true;
	}
	set_value(pos);
	if (scope.freed()) {
		return;
	}
	const float speed = drag_node_speed[axis];
	const float sign = speed < 0 ? -1 : 1;
	const float magnitude = std::fabs(speed) - SCROLL_INERTIA_DECELERATION * p_delta;
	if (magnitude < 0) {
		stop = true;
	}
	drag_node_speed[axis] = sign * magnitude;
	if (stop) {
		set_physics_process_internal(false);
		drag_node_touching = false;
		drag_node_touching_deaccel = false;
	}
}

void ScrollBar::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_DRAW: {
			const RID ci = get_canvas_item();
			const Ref<Texture> decr = get_icon(highlight == HIGHLIGHT_DECREMENT ? "decrement_highlight" : "decrement");
			const Ref<Texture> incr = get_icon(highlight == HIGHLIGHT_INCREMENT ? "increment_highlight" : "increment");
			const Ref<StyleBox> bg = get_stylebox(has_focus() ? "scroll_focus" : "scroll");
			const Ref<StyleBox> grabber = get_stylebox(drag.active ? "grabber_pressed" : (highlight == HIGHLIGHT_RANGE ? "grabber_highlight" : "grabber"));
			const Size2 decr_size = decr.is_valid() ? decr->get_size() : Size2();
			const Size2 incr_size = incr.is_valid() ? incr->get_size() : Size2();
			Point2 ofs;
			if (decr.is_valid()) {
				decr->draw(ci, Point2());
			}
			ofs[orientation] += decr_size[orientation];
			Size2 track = get_size();
			track[orientation] -= incr_size[orientation] + decr_size[orientation];
			if (bg.is_valid()) {
				bg->draw(ci, Rect2(ofs, track));
			}
			ofs[orientation] += track[orientation];
			if (incr.is_valid()) {
				incr->draw(ci, ofs);
			}
			if (grabber.is_valid()) {
				// Drawn one track margin further on than the hit test takes it.
				Rect2 grabber_rect;
				grabber_rect.size = get_size();
				const float margin = bg.is_valid() ? bg->get_margin(orientation == HORIZONTAL ? MARGIN_LEFT : MARGIN_TOP) : 0;
				grabber_rect.position[orientation] = get_grabber_offset() + decr_size[orientation] + margin;
				grabber_rect.size[orientation] = get_grabber_size();
				grabber->draw(ci, grabber_rect);
			}
		} break;
		case NOTIFICATION_ENTER_TREE:
			_connect_drag_node();
			break;
		case NOTIFICATION_EXIT_TREE:
			_disconnect_drag_node();
			break;
		case NOTIFICATION_INTERNAL_PHYSICS_PROCESS:
			_physics_step(get_physics_process_delta_time());
			break;
		case NOTIFICATION_MOUSE_EXIT:
			highlight = HIGHLIGHT_NONE;
			update();
			break;
	}
}

void ScrollBar::_connect_drag_node() {
	if (!is_inside_tree() || drag_node_path.is_empty()) {
		return;
	}
	drag_node = Object::cast_to<Control>(get_node_or_null(drag_node_path));
	if (drag_node) {
		drag_node->connect("gui_input", this, "_drag_node_input");
		drag_node->connect("tree_exiting", this, "_drag_node_exit", Vector<Variant>(), CONNECT_ONESHOT);
	}
}

void ScrollBar::_disconnect_drag_node() {
	if (is_inside_tree() && drag_node) {
		drag_node->disconnect("gui_input", this, "_drag_node_input");
		drag_node->disconnect("tree_exiting", this, "_drag_node_exit");
	}
	drag_node = nullptr;
}

void ScrollBar::_drag_node_exit() {
	if (drag_node) {
		drag_node->disconnect("gui_input", this, "_drag_node_input");
	}
	drag_node = nullptr;
}

void ScrollBar::_drag_node_input(const Ref<InputEvent> &p_event) {
	const InputEventMouseButton *mb = Object::cast_to<InputEventMouseButton>(p_event.ptr());
	if (mb) {
		if (mb->get_button_index() != BUTTON_LEFT) {
			return;
		}
		if (mb->is_pressed()) {
			drag_node_speed = Vector2();
			drag_node_accum = Vector2();
			last_drag_node_accum = Vector2();
			drag_node_from = orientation == HORIZONTAL ? Vector2(get_value(), 0) : Vector2(0, get_value());
			drag_node_touching = OS::get_singleton()->has_touchscreen_ui_hint();
			drag_node_touching_deaccel = false;
			time_since_motion = 0;
			if (drag_node_touching) {
				set_physics_process_internal(true);
			}
		} else if (drag_node_touching) {
			if (drag_node_speed == Vector2()) {
				drag_node_touching_deaccel = false;
				drag_node_touching = false;
				set_physics_process_internal(false);
			} else {
				drag_node_touching_deaccel = true;
			}
		}
		return;
	}
	const InputEventMouseMotion *mm = Object::cast_to<InputEventMouseMotion>(p_event.ptr());
	if (mm && drag_node_touching && !drag_node_touching_deaccel) {
		// A motion that carries the drag past the float range is ignored:
		// the value would refuse it, and the drag could not come back.
		const Vector2 accum = drag_node_accum - mm->get_relative();
		if (!std::isfinite(accum.x) || !std::isfinite(accum.y)) {
			return;
		}
		drag_node_accum = accum;
		const Vector2 diff = drag_node_from + drag_node_accum;
		// A "value_changed" handler may free the bar: the free waits for the
		// motion to be taken in.
		const CallOutScope call_out(this);
		set_value(orientation == HORIZONTAL ? diff.x : diff.y);
		time_since_motion = 0;
	}
}

void ScrollBar::set_drag_node(const NodePath &p_path) {
	_disconnect_drag_node();
	drag_node_path = p_path;
	_connect_drag_node();
}

void ScrollBar::set_custom_step(float p_step) {
	custom_step = p_step;
}

void ScrollBar::_bind_methods() {
	ClassDB::bind_method("_gui_input", &ScrollBar::_gui_input);
	ClassDB::bind_method("set_custom_step", &ScrollBar::set_custom_step);
	ClassDB::bind_method("get_custom_step", &ScrollBar::get_custom_step);
	ClassDB::bind_method("_drag_node_input", &ScrollBar::_drag_node_input);
	ClassDB::bind_method("_drag_node_exit", &ScrollBar::_drag_node_exit);

	ADD_SIGNAL(MethodInfo("scrolling"));

	ADD_PROPERTY(PropertyInfo(Variant::REAL, "custom_step", PROPERTY_HINT_RANGE, "-1,4096"), "set_custom_step", "get_custom_step");
}

ScrollBar::ScrollBar(Orientation p_orientation) :
		orientation(p_orientation) {
	if (focus_by_default) {
		set_focus_mode(FOCUS_ALL);
	}
	set_step(0);
}

ScrollBar::~ScrollBar() {
}

HScrollBar::HScrollBar() :
		ScrollBar(HORIZONTAL) {
	set_v_size_flags(0);
}

HScrollBar::~HScrollBar() {
}

VScrollBar::VScrollBar() :
		ScrollBar(VERTICAL) {
	set_h_size_flags(0);
}

VScrollBar::~VScrollBar() {
}
