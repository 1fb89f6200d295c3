#include "scene/gui/scroll_container.h"

#include "core/class_db.h"
#include "core/object_db.h"
#include "core/os/input_event.h"
#include "core/os/os.h"
#include "core/project_settings.h"
#include "scene/gui/scroll_bar.h"
#include "scene/resources/style_box.h"

// The setting every new container takes its drag dead zone from.
static const char *DEFAULT_SCROLL_DEADZONE = "gui/common/default_scroll_deadzone";

// How fast inertia slows a fling, in pixels per second squared.
static const float SCROLL_DECELERATION = 1000;

// Drag speed is resampled every step while the finger moves; once it rests,
// the last speed holds for this long (seconds) before it is sampled again.
static const float SCROLL_SPEED_HOLD = 0.1;

bool ScrollContainer::_is_content(Control *p_child) const {
	// By id: a freed bar's address may come back as a content child's.
	return p_child && !p_child->is_set_as_toplevel() && p_child->get_instance_id() != h_scroll_id && p_child->get_instance_id() != v_scroll_id;
}

HScrollBar *ScrollContainer::_h_bar() const {
	return ObjectDB::get_instance(h_scroll_id) == h_scroll ? h_scroll : nullptr;
}

VScrollBar *ScrollContainer::_v_bar() const {
	return ObjectDB::get_instance(v_scroll_id) == v_scroll ? v_scroll : nullptr;
}

static bool _bar_shown(const ScrollBar *p_bar) {
	return p_bar && p_bar->is_visible();
}

static bool _bar_shown_in_tree(const ScrollBar *p_bar) {
	return p_bar && p_bar->is_visible_in_tree();
}

static float _bar_value(const ScrollBar *p_bar) {
	return p_bar ? float(p_bar->get_value()) : 0.0f;
}

// Moves p_bar by p_pages of its page; a freed bar moves nothing.
static void _bar_step(ScrollBar *p_bar, float p_pages) {
	if (p_bar) {
		p_bar->set_value(p_bar->get_value() + p_bar->get_page() * p_pages);
	}
}

// The style box is optional: without one nothing is drawn or reserved.
static Size2 _scroll_bg_minimum(const Ref<StyleBox> &p_bg) {
	return p_bg.is_valid() ? p_bg->get_minimum_size() : Size2();
}

Size2 ScrollContainer::get_minimum_size() const {
	Ref<StyleBox> sb = get_stylebox("bg");
	Size2 min_size;
	// A child's script may free it, a sibling or this container.
	const CallOutScope scope(const_cast<ScrollContainer *>(this));
	const Vector<Node *> children = get_children_now();
	for (int i = 0; i < children.size(); i++) {
		Control *c = Object::cast_to<Control>(children[i]);
		if (!c || c->get_parent() != this || !_is_content(c)) {
			continue;
		}
		const Size2 minsize = c->get_combined_minimum_size();
		if (scope.freed()) {
			return Size2();
		}
		if (c->get_parent() != this) {
			continue;
		}
		if (!scroll_h) {
			min_size.x = MAX(min_size.x, minsize.x);
		}
		if (!scroll_v) {
			min_size.y = MAX(min_size.y, minsize.y);
		}
	}
	const HScrollBar *hs = _h_bar();
	if (_bar_shown_in_tree(hs)) {
		min_size.y += hs->get_minimum_size().y;
	}
	const VScrollBar *vs = _v_bar();
	if (_bar_shown_in_tree(vs)) {
		min_size.x += vs->get_minimum_size().x;
	}
	return min_size + _scroll_bg_minimum(sb);
}

void ScrollContainer::_cancel_drag() {
	const CallOutScope call_out(this);
	set_physics_process_internal(false);
	drag_touching_deaccel = false;
	drag_touching = false;
	drag_speed = Vector2();
	drag_accum = Vector2();
	last_drag_accum = Vector2();
	drag_from = Vector2();
	if (beyond_deadzone) {
		emit_signal("scroll_ended");
		propagate_notification(NOTIFICATION_SCROLL_END);
		beyond_deadzone = false;
	}
}

void ScrollContainer::_gui_input(const Ref<InputEvent> &p_event) {
	const CallOutScope call_out(this);
	Ref<InputEventMouseButton> mb = p_event;
	if (mb.is_valid()) {
		HScrollBar *hs = _h_bar();
		VScrollBar *vs = _v_bar();
		const float step = mb->get_factor() / 8;
		if (mb->get_button_index() == BUTTON_WHEEL_UP && mb->is_pressed()) {
			// Only horizontal content: the vertical wheel moves it.
			if (_bar_shown(hs) && !_bar_shown(vs)) {
				_bar_step(hs, -step);
			} else if (_bar_shown_in_tree(vs)) {
				_bar_step(vs, -step);
			}
		}
		if (mb->get_button_index() == BUTTON_WHEEL_DOWN && mb->is_pressed()) {
			if (_bar_shown(hs) && !_bar_shown(vs)) {
				_bar_step(hs, step);
			} else if (_bar_shown(vs)) {
				_bar_step(vs, step);
			}
		}
		if (mb->get_button_index() == BUTTON_WHEEL_LEFT && mb->is_pressed()) {
			if (_bar_shown_in_tree(hs)) {
				_bar_step(hs, -step);
			}
		}
		if (mb->get_button_index() == BUTTON_WHEEL_RIGHT && mb->is_pressed()) {
			if (_bar_shown_in_tree(hs)) {
				_bar_step(hs, step);
			}
		}

		if (!OS::get_singleton()->has_touchscreen_ui_hint()) {
			return;
		}
		if (mb->get_button_index() != BUTTON_LEFT) {
			return;
		}
		if (mb->is_pressed()) {
			if (drag_touching) {
				_cancel_drag();
			}
			drag_speed = Vector2();
			drag_accum = Vector2();
			last_drag_accum = Vector2();
			drag_from = Vector2(_bar_value(_h_bar()), _bar_value(_v_bar()));
			drag_touching = OS::get_singleton()->has_touchscreen_ui_hint();
			drag_touching_deaccel = false;
			beyond_deadzone = false;
			time_since_motion = 0;
			if (drag_touching) {
				set_physics_process_internal(true);
			}
		} else if (drag_touching) {
			if (drag_speed == Vector2()) {
				_cancel_drag();
			} else {
				drag_touching_deaccel = true;
			}
		}
	}

	Ref<InputEventMouseMotion> mm = p_event;
	if (mm.is_valid() && drag_touching && !drag_touching_deaccel) {
		const Vector2 motion = Vector2(mm->get_relative().x, mm->get_relative().y);
		drag_accum -= motion;
		if (beyond_deadzone || (scroll_h && Math::abs(drag_accum.x) > deadzone) || (scroll_v && Math::abs(drag_accum.y) > deadzone)) {
			if (!beyond_deadzone) {
				propagate_notification(NOTIFICATION_SCROLL_BEGIN);
				emit_signal("scroll_started");
				beyond_deadzone = true;
				// Start from this motion, so the content does not jump by the
				// dead zone.
				drag_accum = -motion;
			}
			const Vector2 diff = drag_from + drag_accum;
			if (scroll_h) {
				if (HScrollBar *hs = _h_bar()) {
					hs->set_value(diff.x);
				}
			} else {
				drag_accum.x = 0;
			}
			if (scroll_v) {
				if (VScrollBar *vs = _v_bar()) {
					vs->set_value(diff.y);
				}
			} else {
				drag_accum.y = 0;
			}
			time_since_motion = 0;
		}
	}

	Ref<InputEventPanGesture> pan = p_event;
	if (pan.is_valid()) {
		// The first bar's handlers may free the second: each is looked up
		// when used.
		if (_bar_shown_in_tree(_h_bar())) {
			_bar_step(_h_bar(), pan->get_delta().x / 8);
		}
		if (_bar_shown_in_tree(_v_bar())) {
			_bar_step(_v_bar(), pan->get_delta().y / 8);
		}
	}
}

void ScrollContainer::_update_scrollbar_position() {
	// Runs deferred, and each step may run a bar's handlers (its script,
	// "resized"): a freed bar is skipped, a freed container ends the placing.
	// The free of a container that a bar's handler freed waits for the
	// placing to end.
	const CallOutScope call_out(this);
	if (_place_edge_scroll_bars(h_scroll_id, v_scroll_id) == Went::FREED) {
		return;
	}
	if (HScrollBar *h = _h_bar()) {
		h->raise();
	}
	if (VScrollBar *v = _v_bar()) {
		v->raise();
	}
}

void ScrollContainer::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_ENTER_TREE:
		case NOTIFICATION_THEME_CHANGED:
			call_deferred("_update_scrollbar_position");
			break;
		case NOTIFICATION_SORT_CHILDREN: {
			child_max_size = Size2();
			Ref<StyleBox> sb = get_stylebox("bg");
			Size2 size = get_size() - _scroll_bg_minimum(sb);
			const Point2 ofs = sb.is_valid() ? sb->get_offset() : Point2();

			const HScrollBar *hs = _h_bar();
			const VScrollBar *vs = _v_bar();
			const bool h_shown = _bar_shown_in_tree(hs);
			const bool v_shown = _bar_shown_in_tree(vs);
			if (h_shown && hs->get_parent() == this) {
				size.y -= hs->get_minimum_size().y;
			}
			if (v_shown && vs->get_parent() == this) {
				size.x -= vs->get_minimum_size().x;
			}

			// The children's scripts and "resized" handlers may free or
			// take away children, or free this container.
			const CallOutScope scope(this);
			const Vector<Node *> children = get_children_now();
			for (int i = 0; i < children.size(); i++) {
				Control *c = Object::cast_to<Control>(children[i]);
				if (!c || c->get_parent() != this || !_is_content(c)) {
					continue;
				}
				const Size2 minsize = c->get_combined_minimum_size();
				if (scope.freed()) {
					return;
				}
				if (c->get_parent() != this) {
					continue;
				}
				child_max_size.x = MAX(child_max_size.x, minsize.x);
				child_max_size.y = MAX(child_max_size.y, minsize.y);

				Rect2 r(-scroll, minsize);
				if (!scroll_h || (!h_shown && c->get_h_size_flags() & SIZE_EXPAND)) {
					r.position.x = 0;
					r.size.x = (c->get_h_size_flags() & SIZE_EXPAND) ? MAX(size.x, minsize.x) : minsize.x;
				}
				if (!scroll_v || (!v_shown && c->get_v_size_flags() & SIZE_EXPAND)) {
					r.position.y = 0;
					r.size.y = (c->get_v_size_flags() & SIZE_EXPAND) ? MAX(size.y, minsize.y) : minsize.y;
				}
				r.position += ofs;
				if (_fit_child(c, r) == Went::FREED) {
					return;
				}
			}
			update();
		} break;
		case NOTIFICATION_DRAW: {
			Ref<StyleBox> sb = get_stylebox("bg");
			if (sb.is_valid()) {
				sb->draw(get_canvas_item(), Rect2(Point2(), get_size()));
			}
			_update_scrollbars();
		} break;
		case NOTIFICATION_INTERNAL_PHYSICS_PROCESS: {
			if (!drag_touching) {
				break;
			}
			const float dt = get_physics_process_delta_time();
			if (drag_touching_deaccel) {
				HScrollBar *hs = _h_bar();
				VScrollBar *vs = _v_bar();
				if (!hs || !vs) {
					// A bar was freed: the fling has nothing to move on that
					// axis, and stops.
					_cancel_drag();
					break;
				}
				Vector2 pos = Vector2(hs->get_value(), vs->get_value());
				pos += drag_speed * dt;

				bool turnoff_h = false;
				bool turnoff_v = false;
				if (pos.x < 0) {
					pos.x = 0;
					turnoff_h = true;
				}
				if (pos.x > (hs->get_max() - hs->get_page())) {
					pos.x = hs->get_max() - hs->get_page();
					turnoff_h = true;
				}
				if (pos.y < 0) {
					pos.y = 0;
					turnoff_v = true;
				}
				if (pos.y > (vs->get_max() - vs->get_page())) {
					pos.y = vs->get_max() - vs->get_page();
					turnoff_v = true;
				}
				if (scroll_h) {
					hs->set_value(pos.x);
				}
				// The first bar's handlers may free the second.
				if (scroll_v && _v_bar()) {
					vs->set_value(pos.y);
				}

				float sgn_x = drag_speed.x < 0 ? -1 : 1;
				float val_x = Math::abs(drag_speed.x) - SCROLL_DECELERATION * dt;
				if (val_x < 0) {
					turnoff_h = true;
				}
				float sgn_y = drag_speed.y < 0 ? -1 : 1;
				float val_y = Math::abs(drag_speed.y) - SCROLL_DECELERATION * dt;
				if (val_y < 0) {
					turnoff_v = true;
				}
				drag_speed = Vector2(val_x < 0 ? 0 : sgn_x * val_x, val_y < 0 ? 0 : sgn_y * val_y);

				if (turnoff_h && turnoff_v) {
					_cancel_drag();
				}
			} else {
				if (time_since_motion == 0 || time_since_motion > SCROLL_SPEED_HOLD) {
					const Vector2 diff = drag_accum - last_drag_accum;
					last_drag_accum = drag_accum;
					drag_speed = diff / dt;
				}
				time_since_motion += dt;
			}
		} break;
	}
}

void ScrollContainer::_update_scrollbars() {
	Ref<StyleBox> sb = get_stylebox("bg");
	const Size2 size = get_size() - _scroll_bg_minimum(sb);
	const HScrollBar *h = _h_bar();
	const VScrollBar *v = _v_bar();
	const Size2 hmin = scroll_h && h ? h->get_combined_minimum_size() : Size2();
	const Size2 vmin = scroll_v && v ? v->get_combined_minimum_size() : Size2();
	const Size2 min = child_max_size;

	// Showing, hiding and ranging a bar run its handlers (its script,
	// "visibility_changed", "changed", "value_changed"), which may free
	// this container or the other bar: the container's free waits for the
	// update to end, which goes on without a freed bar. An axis whose bar
	// was freed does not scroll.
	const CallOutScope call_out(this);
	VScrollBar *vs = _v_bar();
	if (!vs) {
		scroll.y = 0;
	} else if (!scroll_v || min.y <= size.y - hmin.y) {
		vs->hide();
		if (_v_bar()) {
			vs->set_max(0);
		}
		scroll.y = 0;
	} else {
		vs->show();
		if (!_v_bar()) {
			return;
		}
		vs->set_max(min.y);
		if (!_v_bar()) {
			return;
		}
		vs->set_page(size.y - hmin.y);
		if (!_v_bar()) {
			return;
		}
		scroll.y = vs->get_value();
	}

	HScrollBar *hs = _h_bar();
	if (!hs) {
		scroll.x = 0;
	} else if (!scroll_h || min.x <= size.x - vmin.x) {
		hs->hide();
		if (_h_bar()) {
			hs->set_max(0);
		}
		scroll.x = 0;
	} else {
		hs->show();
		if (!_h_bar()) {
			return;
		}
		hs->set_max(min.x);
		if (!_h_bar()) {
			return;
		}
		hs->set_page(size.x - vmin.x);
		if (!_h_bar()) {
			return;
		}
		scroll.x = hs->get_value();
	}
}

void ScrollContainer::_scroll_moved(float) {
	scroll.x = _bar_value(_h_bar());
	scroll.y = _bar_value(_v_bar());
	queue_sort();
	update();
}

void ScrollContainer::set_enable_h_scroll(bool p_enable) {
	scroll_h = p_enable;
	queue_sort();
}

void ScrollContainer::set_enable_v_scroll(bool p_enable) {
	scroll_v = p_enable;
	queue_sort();
}

// Content past the int range scrolls past what these positions hold: they
// saturate rather than wrap.
int ScrollContainer::get_h_scroll() const {
	return Math::truncate_to_int(_bar_value(_h_bar()));
}

int ScrollContainer::get_v_scroll() const {
	return Math::truncate_to_int(_bar_value(_v_bar()));
}

// Without its bar an axis stays at 0; setting it is no fault (saved scenes
// set both).
void ScrollContainer::set_h_scroll(int p_pos) {
	if (HScrollBar *hs = _h_bar()) {
		hs->set_value(p_pos);
	}
	_cancel_drag();
}

void ScrollContainer::set_v_scroll(int p_pos) {
	if (VScrollBar *vs = _v_bar()) {
		vs->set_value(p_pos);
	}
	_cancel_drag();
}

HScrollBar *ScrollContainer::get_h_scrollbar() const {
	return _h_bar();
}

VScrollBar *ScrollContainer::get_v_scrollbar() const {
	return _v_bar();
}

String ScrollContainer::get_configuration_warning() const {
	return String();
}

void ScrollContainer::_bind_methods() {
	ClassDB::bind_method("_scroll_moved", &ScrollContainer::_scroll_moved);
	ClassDB::bind_method("_gui_input", &ScrollContainer::_gui_input);
	ClassDB::bind_method("set_enable_h_scroll", &ScrollContainer::set_enable_h_scroll);
	ClassDB::bind_method("is_h_scroll_enabled", &ScrollContainer::is_h_scroll_enabled);
	ClassDB::bind_method("set_enable_v_scroll", &ScrollContainer::set_enable_v_scroll);
	ClassDB::bind_method("is_v_scroll_enabled", &ScrollContainer::is_v_scroll_enabled);
	ClassDB::bind_method("_update_scrollbar_position", &ScrollContainer::_update_scrollbar_position);
	ClassDB::bind_method("set_h_scroll", &ScrollContainer::set_h_scroll);
	ClassDB::bind_method("get_h_scroll", &ScrollContainer::get_h_scroll);
	ClassDB::bind_method("set_v_scroll", &ScrollContainer::set_v_scroll);
	ClassDB::bind_method("get_v_scroll", &ScrollContainer::get_v_scroll);
	ClassDB::bind_method("set_deadzone", &ScrollContainer::set_deadzone);
	ClassDB::bind_method("get_deadzone", &ScrollContainer::get_deadzone);
	ClassDB::bind_method("get_h_scrollbar", &ScrollContainer::get_h_scrollbar);
	ClassDB::bind_method("get_v_scrollbar", &ScrollContainer::get_v_scrollbar);

	ADD_SIGNAL(MethodInfo("scroll_started"));
	ADD_SIGNAL(MethodInfo("scroll_ended"));

	ADD_GROUP("Scroll", "scroll_");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "scroll_horizontal_enabled"), "set_enable_h_scroll", "is_h_scroll_enabled");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "scroll_horizontal"), "set_h_scroll", "get_h_scroll");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "scroll_vertical_enabled"), "set_enable_v_scroll", "is_v_scroll_enabled");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "scroll_vertical"), "set_v_scroll", "get_v_scroll");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "scroll_deadzone"), "set_deadzone", "get_deadzone");

	GLOBAL_DEF(DEFAULT_SCROLL_DEADZONE, 0);
}

ScrollContainer::ScrollContainer() {
	h_scroll = memnew(HScrollBar);
	h_scroll_id = h_scroll->get_instance_id();
	h_scroll->set_name("_h_scroll");
	add_child(h_scroll);
	v_scroll = memnew(VScrollBar);
	v_scroll_id = v_scroll->get_instance_id();
	v_scroll->set_name("_v_scroll");
	add_child(v_scroll);
	h_scroll->connect("value_changed", this, "_scroll_moved");
	v_scroll->connect("value_changed", this, "_scroll_moved");

	ProjectSettings *settings = ProjectSettings::get_singleton();
	deadzone = settings && settings->has_setting(DEFAULT_SCROLL_DEADZONE) ? int(settings->get(DEFAULT_SCROLL_DEADZONE)) : 0;
	set_clip_contents(true);
}

ScrollContainer::~ScrollContainer() {
}
