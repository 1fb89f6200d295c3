/*
 * Turns presses, drags, wheel turns and actions into changes of the inherited range's value, and
 * paints the track, fill, ticks and grabber from its ratio. A left press records a position and a
 * ratio in the grab state, and later motion is measured from that pair until the release. Input
 * and drawing both treat the slider's length minus the grabber's as the travel, so a change to one
 * needs the same change in the other.
 */
#include "scene/gui/slider.h"

#include "core/class_db.h"
#include "core/math/math_funcs.h"
#include "core/os/input_event.h"
#include "scene/resources/style_box.h"
#include "scene/resources/texture.h"

namespace {

// Tick i of the count sits at i * area / (ticks - 1) + offset, truncated. A
// count above the track's length in pixels would only draw over the same
// pixels again, and a stored count of billions would stall every redraw:
// such a count draws one tick at each whole pixel from the first tick's
// place to the last's.
template <class F>
void slider_draw_ticks(int p_ticks, int p_first, int p_last, float p_area, int p_offset, F p_draw) {
	// Five ticks over an area of 100 with offset 4 put index 1 at 1 * 100 / 4 + 4 = 29. The
	// division needs at least two ticks, which both callers check.
	auto at = [&](int p_index) { return int(p_index * p_area / (p_ticks - 1) + p_offset); };
	// Two ticks without the border ones leave an empty range, first and last both being 1.
	if (p_last <= p_first) {
		return;
	}
	// The area is negative when the grabber is longer than the slider, hence the absolute value.
	// An area of 100 allows up to 101 separate ticks.
	if (double(p_last - p_first) <= Math::abs(double(p_area)) + 1) {
		for (int i = p_first; i < p_last; i++) {
			p_draw(at(i));
		}
		return;
	}
	const int from = at(p_first);
	const int to = at(p_last - 1);
	// With a negative area the positions run backwards, so the step follows their direction;
	// otherwise the loop would never meet its end pixel.
	const int step = to >= from ? 1 : -1;
	for (int pixel = from;; pixel += step) {
		p_draw(pixel);
		if (pixel == to) {
			break;
		}
	}
}

} // namespace

Size2 Slider::get_minimum_size() const {
	const Ref<StyleBox> style = get_stylebox("slider");
	if (style.is_null()) {
		return Size2();
	}
	// Only the track's style counts here; the grabber and tick icons do not enlarge the minimum.
	const Size2 size = style->get_minimum_size() + style->get_center_size();
	return Size2(int(size.x), int(size.y));
}

void Slider::_gui_input(const Ref<InputEvent> &p_event) {
	if (!editable || p_event.is_null()) {
		return;
	}
	const InputEventMouseButton *mb = Object::cast_to<InputEventMouseButton>(p_event.ptr());
	if (mb) {
		if (mb->get_button_index() == BUTTON_LEFT) {
			if (mb->is_pressed()) {
				const Ref<Texture> grabber = get_icon(mouse_inside || has_focus() ? "grabber_highlight" : "grabber");
				const Size2 g = grabber.is_valid() ? grabber->get_size() : Size2();
				grab.pos = int(_axis(mb->get_position()));
				const double area = _axis(get_size()) - _axis(g);
				// With no travel the grabber cannot follow the pointer.
				if (area <= 0) {
					return;
				}
				// Puts the grabber's middle under the pointer: length 116, grabber 16 and a press
				// at 58 give (58 - 8) / 100 = 0.5. A press within half a grabber of either end
				// gives a ratio outside 0 to 1.
				const double ratio = (grab.pos - _axis(g) / 2) / area;
				// A "value_changed" handler may free the slider.
				const CallOutScope scope(this);
				// Positions grow downwards while a vertical slider grows upwards, so its ratio is
				// flipped.
				set_as_ratio(orientation == HORIZONTAL ? ratio : 1 - ratio);
				if (scope.freed()) {
					return;
				}
				grab.active = true;
				// Read back after the change, so the drag starts from the ratio the range really
				// took.
				grab.uvalue = get_as_ratio();
			} else {
				grab.active = false;
			}
		} else if (scrollable && mb->is_pressed()) {
			// The wheel uses the range's own step; the custom step applies to the direction
			// actions only.
			if (mb->get_button_index() == BUTTON_WHEEL_UP) {
				set_value(get_value() + get_step());
			} else if (mb->get_button_index() == BUTTON_WHEEL_DOWN) {
				set_value(get_value() - get_step());
			}
		}
		return;
	}
	const InputEventMouseMotion *mm = Object::cast_to<InputEventMouseMotion>(p_event.ptr());
	if (mm) {
		if (grab.active) {
			const Ref<Texture> grabber = get_icon("grabber");
			const Size2 g = grabber.is_valid() ? grabber->get_size() : Size2();
			const Size2 size(int(get_size().x), int(get_size().y));
			// Measured from the press, not from the last motion, so rounding cannot build up. On a
			// vertical slider with travel 100, going from 58 to 38 gives -20, flipped to 20, which
			// adds 0.2 to the starting ratio.
			float motion = _axis(mm->get_position()) - grab.pos;
			if (orientation == VERTICAL) {
				motion = -motion;
			}
			const float area = _axis(size) - _axis(g);
			if (area <= 0) {
				return;
			}
			set_as_ratio(grab.uvalue + motion / area);
		}
		return;
	}
	if (!p_event->is_pressed()) {
		return;
	}
	// Any negative custom step, as by default, means the range's step; zero counts as a custom
	// step and moves nothing.
	const float s = custom_step >= 0 ? custom_step : get_step();
	// The first action the event matches decides, even on the wrong axis.
	struct Move {
		const char *action;
		int orientation; // -1: either.
		int direction; // 2: to min, 3: to max.
	};
	static const Move moves[] = {
		{ "ui_left", HORIZONTAL, -1 },
		{ "ui_right", HORIZONTAL, 1 },
		{ "ui_up", VERTICAL, 1 },
		{ "ui_down", VERTICAL, -1 },
		{ "ui_home", -1, 2 },
		{ "ui_end", -1, 3 },
	};
	for (const Move &m : moves) {
		if (!p_event->is_action(m.action)) {
			continue;
		}
		// An action for the other axis ends the search without being accepted, and the value stays
		// as it is.
		if (m.orientation >= 0 && m.orientation != orientation) {
			return;
		}
		const CallOutScope scope(this);
		if (m.direction == 2) {
			set_value(get_min());
		} else if (m.direction == 3) {
			set_value(get_max());
		} else {
			set_value(get_value() + m.direction * s);
		}
		// Accepting the event touches the slider, so it has to wait for this check.
		if (!scope.freed()) {
			accept_event();
		}
		return;
	}
}

void Slider::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_MOUSE_ENTER:
			mouse_inside = true;
			update();
			break;
		case NOTIFICATION_MOUSE_EXIT:
			mouse_inside = false;
			update();
			break;
		case NOTIFICATION_VISIBILITY_CHANGED:
		case NOTIFICATION_EXIT_TREE:
			// The release may not arrive once the slider is hidden or out of the tree; a grab left
			// active would let later motion go on dragging.
			mouse_inside = false;
			grab.active = false;
			break;
		case NOTIFICATION_DRAW: {
			const RID ci = get_canvas_item();
			const Size2 size(int(get_size().x), int(get_size().y));
			const Ref<StyleBox> style = get_stylebox("slider");
			const Ref<StyleBox> grabber_area = get_stylebox("grabber_area");
			const Ref<Texture> grabber = get_icon(!editable ? "grabber_disabled" : (mouse_inside || has_focus() ? "grabber_highlight" : "grabber"));
			const Ref<Texture> tick = get_icon("tick");
			double ratio = get_as_ratio();
			// A NaN ratio has no valid conversion to a pixel position, so it is drawn as the
			// minimum.
			if (Math::is_nan(ratio)) {
				ratio = 0;
			}
			const Size2 g = grabber.is_valid() ? grabber->get_size() : Size2();
			const Size2 tick_size = tick.is_valid() ? tick->get_size() : Size2();
			const Size2 track = style.is_valid() ? style->get_minimum_size() + style->get_center_size() : Size2();
			// Without border ticks, a count of 5 draws indexes 1 to 3. The spacing still uses the
			// full count, so the inner ticks stay in place either way.
			const int first_tick = ticks_on_borders ? 0 : 1;
			const int last_tick = ticks_on_borders ? ticks : ticks - 1;
			if (orientation == HORIZONTAL) {
				const int t = int(track.y);
				const int y0 = (int(size.y) - t) / 2;
				const float area = size.x - g.x;
				if (style.is_valid()) {
					style->draw(ci, Rect2(0, y0, size.x, t));
				}
				if (grabber_area.is_valid()) {
					// The fill ends under the grabber's middle: ratio 0.5, travel 100 and grabber
					// 16 give 58.
					grabber_area->draw(ci, Rect2(0, y0, int(ratio * area + g.x / 2), t));
				}
				if (ticks > 1 && tick.is_valid()) {
					// Centres each tick on the place the grabber's middle takes at that ratio:
					// grabber 16 and tick 4 give an offset of 6.
					const int o = int(g.x / 2 - int(tick_size.x) / 2);
					slider_draw_ticks(ticks, first_tick, last_tick, area, o, [&](int p_at) { tick->draw(ci, Point2(p_at, y0)); });
				}
				if (grabber.is_valid()) {
					grabber->draw(ci, Point2(int(ratio * area), int(int(size.y) / 2 - g.y / 2)));
				}
			} else {
				const int t = int(track.x);
				const int x0 = (int(size.x) - t) / 2;
				const float area = size.y - g.y;
				if (style.is_valid()) {
					style->draw(ci, Rect2(int(size.x) / 2 - t / 2, 0, t, size.y));
				}
				if (grabber_area.is_valid()) {
					// Filled from the bottom: height 116, grabber 16 and ratio 0.25 give a top of
					// 116 - 25 - 8 = 83 and a height of 33, ending at 116.
					grabber_area->draw(ci, Rect2(x0, int(size.y - ratio * area - g.y / 2), t, int(ratio * area + g.y / 2)));
				}
				if (ticks > 1 && tick.is_valid()) {
					const int o = int(g.y / 2 - int(tick_size.y) / 2);
					slider_draw_ticks(ticks, first_tick, last_tick, area, o, [&](int p_at) { tick->draw(ci, Point2(x0, p_at)); });
				}
				if (grabber.is_valid()) {
					// With the same numbers the grabber's top is at 75, which puts its middle at
					// 83, where the fill begins.
					grabber->draw(ci, Point2(int(int(size.x) / 2 - g.x / 2), int(size.y - ratio * area - g.y)));
				}
			}
		} break;
	}
}

void Slider::set_ticks(int p_count) {
	// Stored unchecked, since drawing skips counts below 2 and limits the work for huge ones.
	ticks = p_count;
	update();
}

void Slider::set_ticks_on_borders(bool p_on) {
	ticks_on_borders = p_on;
	update();
}

void Slider::set_editable(bool p_editable) {
	editable = p_editable;
	update();
}

void Slider::_bind_methods() {
	ClassDB::bind_method("_gui_input", &Slider::_gui_input);
	ClassDB::bind_method("set_ticks", &Slider::set_ticks);
	ClassDB::bind_method("get_ticks", &Slider::get_ticks);
	ClassDB::bind_method("get_ticks_on_borders", &Slider::get_ticks_on_borders);
	ClassDB::bind_method("set_ticks_on_borders", &Slider::set_ticks_on_borders);
	ClassDB::bind_method("set_editable", &Slider::set_editable);
	ClassDB::bind_method("is_editable", &Slider::is_editable);
	ClassDB::bind_method("set_scrollable", &Slider::set_scrollable);
	ClassDB::bind_method("is_scrollable", &Slider::is_scrollable);

	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "editable"), "set_editable", "is_editable");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "scrollable"), "set_scrollable", "is_scrollable");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "tick_count", PROPERTY_HINT_RANGE, "0,4096,1"), "set_ticks", "get_ticks");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "ticks_on_borders"), "set_ticks_on_borders", "get_ticks_on_borders");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "focus_mode", PROPERTY_HINT_ENUM, "None,Click,All"), "set_focus_mode", "get_focus_mode");
}

Slider::Slider(Orientation p_orientation) :
		orientation(p_orientation) {
	set_focus_mode(FOCUS_ALL);
}

HSlider::HSlider() :
		Slider(HORIZONTAL) {
	// Without size flags on the cross axis, a container does not stretch the slider's thickness.
	set_v_size_flags(0);
}

VSlider::VSlider() :
		Slider(VERTICAL) {
	set_h_size_flags(0);
}
