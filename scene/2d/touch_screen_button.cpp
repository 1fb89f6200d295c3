/*
 * Touches come in through _input, which picks the finger that matters and asks _is_point_inside
 * whether it hits; _press and _release then carry out the change. They share finger_pressed, which
 * holds the index of the finger on the button, or -1 when there is none. The notifications release
 * a held button when it is hidden, paused or taken out of the tree, since the lift of the finger
 * might not be seen then. Most setters store their value and ask for a redraw.
 */
#include "scene/2d/touch_screen_button.h"

#include "core/class_db.h"
#include "core/os/input.h"
#include "core/os/input_event.h"
#include "core/os/os.h"
#include "scene/main/scene_tree.h"


// The normal texture alone gives the size, even while the pressed one is drawn. Without it the
// rectangle is empty, and _is_point_inside then places a centred shape at the origin.
Rect2 TouchScreenButton::_edit_get_rect() const {
	if (texture.is_null()) {
		return Rect2();
	}
	return Rect2(Size2(), texture->get_size());
}

void TouchScreenButton::set_texture(const Ref<Texture> &p_texture) {
	texture = p_texture;
	update();
}

void TouchScreenButton::set_texture_pressed(const Ref<Texture> &p_texture_pressed) {
	texture_pressed = p_texture_pressed;
	update();
}

void TouchScreenButton::set_shape(const Ref<Shape2D> &p_shape) {
	// The old shape is disconnected before it is replaced, or its later changes would still redraw
	// this button. Setting the same shape again ends with one connection, and null just drops the
	// old one.
	if (shape.is_valid()) {
		shape->disconnect("changed", this, "update");
	}
	shape = p_shape;
	if (shape.is_valid()) {
		shape->connect("changed", this, "update");
	}
	update();
}

void TouchScreenButton::set_shape_centered(bool p_shape_centered) {
	shape_centered = p_shape_centered;
	update();
}

void TouchScreenButton::set_shape_visible(bool p_shape_visible) {
	shape_visible = p_shape_visible;
	update();
}

void TouchScreenButton::set_visibility_mode(VisibilityMode p_mode) {
	visibility = p_mode;
	update();
}

// Only VISIBILITY_TOUCHSCREEN_ONLY asks the OS; any other stored value shows the button. With no
// OS object the answer is no.
bool TouchScreenButton::_shown_on_this_platform() const {
	return visibility != VISIBILITY_TOUCHSCREEN_ONLY || (OS::get_singleton() && OS::get_singleton()->has_touchscreen_ui_hint());
}

void TouchScreenButton::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_DRAW: {
			if (!is_inside_tree() || !_shown_on_this_platform()) {
				return;
			}
			if (finger_pressed != -1) {
				// A held button without a pressed texture keeps its normal one. With only a
				// pressed texture set, nothing is drawn until a finger holds the button.
				if (texture_pressed.is_valid()) {
					draw_texture(texture_pressed, Point2());
				} else if (texture.is_valid()) {
					draw_texture(texture, Point2());
				}
			} else if (texture.is_valid()) {
				draw_texture(texture, Point2());
			}
		} break;
		case NOTIFICATION_ENTER_TREE:
			if (!_shown_on_this_platform()) {
				return;
			}
			update();
			set_process_input(is_visible_in_tree());
			break;
		case NOTIFICATION_EXIT_TREE:
			if (is_pressed()) {
				// True makes this a quiet release: the action is let go in Input, so it does not
				// stay held, but no event or signal goes out.
				_release(true);
			}
			break;
		case NOTIFICATION_VISIBILITY_CHANGED:
			if (is_visible_in_tree()) {
				set_process_input(true);
			} else {
				// Input goes off before the release, because a handler of the release may show the
				// button again and that later choice has to stand.
				set_process_input(false);
				if (is_pressed()) {
					_release();
				}
			}
			break;
		case NOTIFICATION_PAUSED:
			if (is_pressed()) {
				_release();
			}
			break;
	}
}

void TouchScreenButton::_input(const Ref<InputEvent> &p_event) {
	if (!get_tree()) {
		return;
	}
	// Scripts can call this with no event at all.
	FAIL_IF(p_event.is_null());
	if (p_event->get_device() != 0) {
		return;
	}
	FAIL_IF(!is_visible_in_tree());

	const InputEventScreenTouch *st = Object::cast_to<InputEventScreenTouch>(p_event.ptr());
	const InputEventScreenDrag *sd = Object::cast_to<InputEventScreenDrag>(p_event.ptr());
	if (!st && !sd) {
		return;
	}
	// A negative index names no finger (-1 is "not pressed" here); only a
	// script makes such a touch.
	if ((st ? st->get_index() : sd->get_index()) < 0) {
		return;
	}

	// In this mode a finger may slide on and off. Finger 2 lands outside and nothing happens; it
	// drags in and _press(2) runs; it drags out and _release runs, leaving the button free for any
	// finger.
	if (passby_press) {
		// A lift releases without a look at its position. It is neither a press nor a drag, so the
		// block below skips it.
		if (st && !st->is_pressed() && finger_pressed == st->get_index()) {
			_release();
		}
		if ((st && st->is_pressed()) || sd) {
			const int index = st ? st->get_index() : sd->get_index();
			const Point2 coord = st ? st->get_position() : sd->get_position();
			// Another finger holds it.
			if (finger_pressed != -1 && index != finger_pressed) {
				return;
			}
			if (_is_point_inside(coord)) {
				if (finger_pressed == -1) {
					_press(index);
				}
			} else if (finger_pressed != -1) {
				_release();
			}
		}
	} else if (st) {
		// Drags are ignored in this mode: the touch has to start on the button, and sliding off
		// does not release it.
		if (st->is_pressed()) {
			// A second finger neither presses again nor steals the button.
			if (finger_pressed != -1) {
				return;
			}
			if (_is_point_inside(st->get_position())) {
				_press(st->get_index());
			}
		} else if (st->get_index() == finger_pressed) {
			// The lift counts wherever it happens. With no finger held, finger_pressed is -1,
			// which cannot match because negative indices were turned away above.
			_release();
		}
	}
}

// Shape and bit mask are alternatives: a hit on either is enough. The rectangle is tried only when
// neither is set.
bool TouchScreenButton::_is_point_inside(const Point2 &p_point) {
	const Point2 coord = get_global_transform_with_canvas().affine_inverse().xform(p_point);
	const Rect2 item_rect = _edit_get_rect();

	bool touched = false;
	bool check_rect = true;

	if (shape.is_valid()) {
		check_rect = false;
		// A 64x32 texture puts a centred shape's origin at (32, 16); otherwise the origin stays at
		// the item's top left corner.
		Transform2D xform = shape_centered ? Transform2D().translated(item_rect.size * 0.5f) : Transform2D();
		// unit_rect is centred on its own origin, so the half unit shift makes the square start at
		// the touch: (10, 20) covers (10, 20) to (11, 21).
		touched = shape->collide(xform, unit_rect, Transform2D(0, coord + Vector2(0.5, 0.5)));
	}

	if (bitmask.is_valid()) {
		check_rect = false;
		const Size2 size = bitmask->get_size();
		// The bounds test keeps touches outside the bitmap away from get_bit, and the lookup is
		// skipped when the shape has already hit.
		if (!touched && Rect2(Point2(), size).has_point(coord)) {
			// The bitmap rounds to the nearest pixel: the last half pixel of a
			// row or column tests the last pixel, not one past it.
			const Point2 pixel(MIN(coord.x, size.x - 1), MIN(coord.y, size.y - 1));
			if (bitmask->get_bit(pixel)) {
				touched = true;
			}
		}
	}

	// A miss on a set shape or bit mask is final, even if the touch lies within the texture.
	if (!touched && check_rect && texture.is_valid()) {
		touched = item_rect.has_point(coord);
	}
	return touched;
}

void TouchScreenButton::_press(int p_finger_pressed) {
	const CallOutScope call_out(this);
	// Set before anything calls out, so that handlers see is_pressed() as true and another touch
	// arriving meanwhile finds the button taken.
	finger_pressed = p_finger_pressed;
	if (action != StringName()) {
		if (Input::get_singleton()) {
			// Input is updated before the event is sent, so a handler that polls the action finds
			// it already pressed. With no action set, only the signal goes out.
			Input::get_singleton()->action_press(action);
		}
		Ref<InputEventAction> iea;
		iea.instance();
		iea->set_action(action);
		iea->set_pressed(true);
		get_tree()->input_event(iea);
	}
	emit_signal("pressed");
	update();
}

void TouchScreenButton::_release(bool p_exiting_tree) {
	const CallOutScope call_out(this);
	// Cleared first, so that a handler which hides or removes the button finds it already released
	// and does not cause a second release.
	finger_pressed = -1;
	if (action != StringName()) {
		if (Input::get_singleton()) {
			Input::get_singleton()->action_release(action);
		}
		if (!p_exiting_tree) {
			Ref<InputEventAction> iea;
			iea.instance();
			iea->set_action(action);
			iea->set_pressed(false);
			get_tree()->input_event(iea);
		}
	}
	if (!p_exiting_tree) {
		emit_signal("released");
		update();
	}
}

void TouchScreenButton::_bind_methods() {
	ClassDB::bind_method("set_texture", &TouchScreenButton::set_texture);
	ClassDB::bind_method("get_texture", &TouchScreenButton::get_texture);
	ClassDB::bind_method("set_texture_pressed", &TouchScreenButton::set_texture_pressed);
	ClassDB::bind_method("get_texture_pressed", &TouchScreenButton::get_texture_pressed);
	ClassDB::bind_method("set_bitmask", &TouchScreenButton::set_bitmask);
	ClassDB::bind_method("get_bitmask", &TouchScreenButton::get_bitmask);
	ClassDB::bind_method("set_shape", &TouchScreenButton::set_shape);
	ClassDB::bind_method("get_shape", &TouchScreenButton::get_shape);
	ClassDB::bind_method("set_shape_centered", &TouchScreenButton::set_shape_centered);
	ClassDB::bind_method("is_shape_centered", &TouchScreenButton::is_shape_centered);
	ClassDB::bind_method("set_shape_visible", &TouchScreenButton::set_shape_visible);
	ClassDB::bind_method("is_shape_visible", &TouchScreenButton::is_shape_visible);
	ClassDB::bind_method("set_action", &TouchScreenButton::set_action);
	ClassDB::bind_method("get_action", &TouchScreenButton::get_action);
	ClassDB::bind_method("set_visibility_mode", &TouchScreenButton::set_visibility_mode);
	ClassDB::bind_method("get_visibility_mode", &TouchScreenButton::get_visibility_mode);
	ClassDB::bind_method("set_passby_press", &TouchScreenButton::set_passby_press);
	ClassDB::bind_method("is_passby_press_enabled", &TouchScreenButton::is_passby_press_enabled);
	ClassDB::bind_method("is_pressed", &TouchScreenButton::is_pressed);
	ClassDB::bind_method("_input", &TouchScreenButton::_input);

	// The property names differ from the setters here: "normal" is the plain texture, and
	// "pressed" is a texture as well as the name of a signal.
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "normal", PROPERTY_HINT_RESOURCE_TYPE, "Texture"), "set_texture", "get_texture");
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "pressed", PROPERTY_HINT_RESOURCE_TYPE, "Texture"), "set_texture_pressed", "get_texture_pressed");
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "bitmask", PROPERTY_HINT_RESOURCE_TYPE, "BitMap"), "set_bitmask", "get_bitmask");
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "shape", PROPERTY_HINT_RESOURCE_TYPE, "Shape2D"), "set_shape", "get_shape");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "shape_centered"), "set_shape_centered", "is_shape_centered");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "shape_visible"), "set_shape_visible", "is_shape_visible");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "passby_press"), "set_passby_press", "is_passby_press_enabled");
	ADD_PROPERTY(PropertyInfo(Variant::STRING, "action"), "set_action", "get_action");
	// The hint's entries follow the order of VisibilityMode, so the first stands for 0 and the
	// second for 1.
	ADD_PROPERTY(PropertyInfo(Variant::INT, "visibility_mode", PROPERTY_HINT_ENUM, "Always,TouchScreen Only"), "set_visibility_mode", "get_visibility_mode");

	ADD_SIGNAL(MethodInfo("pressed"));
	ADD_SIGNAL(MethodInfo("released"));

	BIND_CONSTANT(VISIBILITY_ALWAYS);
	BIND_CONSTANT(VISIBILITY_TOUCHSCREEN_ONLY);
}

TouchScreenButton::TouchScreenButton() {
	unit_rect.instance();
	// Extents are half sizes, so this is a 1x1 square. It is made once and shared by all the shape
	// tests.
	unit_rect->set_extents(Vector2(0.5, 0.5));
}
