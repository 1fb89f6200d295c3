// The viewport's GUI: routing of pointer, touch, gesture and action events
// to controls, the lists of root controls and subwindows, keyboard focus,
// the modal stack, drag and drop and tooltips.

#include "scene/main/viewport.h"

#include "core/class_db.h"
#include "core/engine.h"
#include "core/message_queue.h"
#include "core/object_db.h"
#include "core/os/input.h"
#include "core/os/input_event.h"
#include "core/os/os.h"
#include "core/project_settings.h"
#include "scene/gui/control.h"
#include "scene/gui/label.h"
#include "scene/gui/menu_button.h"
#include "scene/gui/panel_container.h"
#include "scene/gui/popup_menu.h"
#include "scene/main/scene_tree.h"
#include "scene/resources/style_box.h"

#include <cmath>

// A control scaled to nothing on an axis (a tween passing through 0) has no
// inverse: a motion mapped into it would be no number, so it is not mapped
// into it at all. Clicks need no such test: the hit test never finds it, and
// the release is mapped as at the press.
static bool _is_invertible(const Transform2D &p_xform) {
	const real_t det = p_xform.basis_determinant();
	return det != 0 && std::isfinite(det) && std::isfinite(p_xform.get_origin().x) && std::isfinite(p_xform.get_origin().y);
}

// How far (viewport units) the pointer must move with the left button held
// before a drag is tried: small jitter during a click is not a drag.
static const float DRAG_THRESHOLD = 10;

// Bit of a mouse button in a button mask.
static int _button_bit(int p_index) {
	return (p_index >= 1 && p_index <= 32) ? 1 << (p_index - 1) : 0;
}

/* The default tooltip popup: a panel holding a label. */

// The default tooltip panel: its "panel" style box behind the label.
class TooltipPanel : public PanelContainer {
	TDCLASS(TooltipPanel, PanelContainer);

protected:
	static void _bind_methods() {}
};

// The default tooltip label.
class TooltipLabel : public Label {
	TDCLASS(TooltipLabel, Label);

protected:
	static void _bind_methods() {}
};

void Viewport::_gui_register_types() {
	ClassDB::register_class<TooltipPanel>();
	ClassDB::register_class<TooltipLabel>();
}

/* Hit testing */

void Viewport::_gui_prepare_subwindows() {
	if (gui.subwindow_visibility_dirty) {
		gui.visible_subwindows.clear();
		for (List<Control *>::Element *E = gui.registered_subwindows.front(); E; E = E->next()) {
			if (E->get()->is_visible_in_tree()) {
				gui.visible_subwindows.push_back(E->get());
			}
		}
		gui.subwindow_visibility_dirty = false;
		gui.subwindow_order_dirty = true;
	}
	_gui_sort_subwindows();
}

void Viewport::_gui_sort_subwindows() {
	if (!gui.subwindow_order_dirty) {
		return;
	}
	gui.modal_stack.sort_custom<Control::CComparator>();
	gui.visible_subwindows.sort_custom<Control::CComparator>();
	gui.subwindow_order_dirty = false;
}

void Viewport::_gui_sort_roots() {
	if (!gui.root_order_dirty) {
		return;
	}
	gui.root_controls.sort_custom<Control::CComparator>();
	gui.root_order_dirty = false;
}

void Viewport::_gui_sort_modal_stack() {
	gui.modal_stack.sort_custom<Control::CComparator>();
}

static Transform2D _parent_transform_of(Control *p_control) {
	if (CanvasItem *parent = p_control->get_parent_item()) {
		return parent->get_global_transform_with_canvas();
	}
	return p_control->get_canvas_transform();
}

Control *Viewport::_gui_find_control(const Point2 &p_global) {
	_gui_prepare_subwindows();
	for (List<Control *>::Element *E = gui.visible_subwindows.back(); E; E = E->prev()) {
		Control *sw = E->get();
		if (!sw->is_visible_in_tree()) {
			continue;
		}
		Control *found = nullptr;
		if (_gui_find_control_at_pos(sw, p_global, _parent_transform_of(sw), gui.mouse_focus_inverse, found) != Went::ON || found) {
			return found;
		}
	}

	_gui_sort_roots();
	for (List<Control *>::Element *E = gui.root_controls.back(); E; E = E->prev()) {
		Control *sw = E->get();
		if (!sw->is_visible_in_tree()) {
			continue;
		}
		Control *found = nullptr;
		if (_gui_find_control_at_pos(sw, p_global, _parent_transform_of(sw), gui.mouse_focus_inverse, found) != Went::ON || found) {
			return found;
		}
	}
	return nullptr;
}

// A script's has_point or _clips_input may free the control it is asked
// about, or take it out of the tree with the branch above it: the search
// then ends with nothing found, ENDED telling every level above.
Went Viewport::_gui_find_control_at_pos(CanvasItem *p_node, const Point2 &p_global, const Transform2D &p_xform, Transform2D &r_inv_xform, Control *&r_found) {
	r_found = nullptr;
	if (Object::cast_to<Viewport>(p_node) || !p_node->is_visible()) {
		return Went::ON;
	}

	const Transform2D matrix = p_xform * p_node->get_transform();
	// A collapsed scale cannot be inverted: nothing under it is found.
	if (matrix.basis_determinant() == 0) {
		return Went::ON;
	}

	Control *c = Object::cast_to<Control>(p_node);
	// The free of a node asked waits until the search has left it, and the
	// search ends at it.
	const CallOutScope scope(p_node);
	const bool look_inside = !c || !c->clips_input() || c->has_point(matrix.affine_inverse().xform(p_global));
	if (scope.freed() || !p_node->is_inside_tree()) {
		return Went::ENDED;
	}
	// The tooltip popup is found as a whole, never its parts.
	if (look_inside && !(c && c == gui.tooltip_popup)) {
		// A script asked below may free a child, which leaves the list at
		// once: the search passes over it, and asks none twice.
		const Vector<Node *> children = p_node->get_children_now();
		for (int i = children.size() - 1; i >= 0; i--) {
			CanvasItem *ci = Object::cast_to<CanvasItem>(children[i]);
			if (!ci || ci->get_parent() != p_node || ci->is_set_as_toplevel()) {
				continue;
			}
			if (_gui_find_control_at_pos(ci, p_global, matrix, r_inv_xform, r_found) != Went::ON) {
				r_found = nullptr;
				return Went::ENDED;
			}
			if (r_found) {
				return Went::ON;
			}
		}
	}

	if (!c || c->data.mouse_filter == Control::MOUSE_FILTER_IGNORE) {
		return Went::ON;
	}
	const Transform2D inverse = matrix.affine_inverse();
	const bool hit = c->has_point(inverse.xform(p_global));
	if (scope.freed() || !c->is_inside_tree()) {
		return Went::ENDED;
	}
	Control *preview = _gui_drag_preview();
	if (hit && (!preview || (c != preview && !preview->is_a_parent_of(c)))) {
		r_inv_xform = inverse;
		r_found = c;
	}
	return Went::ON;
}

/* Delivery */

void Viewport::_gui_call_input(Control *p_control, const Ref<InputEvent> &p_input) {
	Ref<InputEvent> ev = p_input;

	// The wheel and pan gestures go on past a stopping control, so that a
	// scroll container around it can scroll.
	Ref<InputEventMouseButton> mb = p_input;
	const bool unstoppable = (mb.is_valid() && mb->get_button_index() >= BUTTON_WHEEL_UP && mb->get_button_index() <= BUTTON_WHEEL_RIGHT) ||
			Object::cast_to<InputEventPanGesture>(*p_input);

	CanvasItem *ci = p_control;
	while (ci) {
		if (Control *control = Object::cast_to<Control>(ci)) {
			// A handler may free the control or take it out: either way it is
			// out of the tree, and readable while this scope holds.
			const CallOutScope call_out(control);
			if (control->data.mouse_filter != Control::MOUSE_FILTER_IGNORE) {
				control->emit_signal("gui_input", ev);
			}
			if (gui.event_accepted || !control->is_inside_tree()) {
				break;
			}
			if (control->data.mouse_filter != Control::MOUSE_FILTER_IGNORE) {
				control->call_multilevel("_gui_input", ev);
			}
			if (!control->is_inside_tree() || control->is_set_as_toplevel()) {
				break;
			}
			if (gui.event_accepted) {
				break;
			}
			if (!unstoppable && control->data.mouse_filter == Control::MOUSE_FILTER_STOP) {
				break;
			}
		}
		if (ci->is_set_as_toplevel()) {
			break;
		}
		ev = ev->xformed_by(ci->get_transform());
		ci = ci->get_parent_item();
	}
}

void Viewport::_gui_call_notification(Control *p_control, int p_what) {
	CanvasItem *ci = p_control;
	while (ci) {
		if (Control *control = Object::cast_to<Control>(ci)) {
			const CallOutScope call_out(control);
			if (control->data.mouse_filter != Control::MOUSE_FILTER_IGNORE) {
				control->notification(p_what);
			}
			if (!control->is_inside_tree() || control->is_set_as_toplevel() || control->data.mouse_filter == Control::MOUSE_FILTER_STOP) {
				break;
			}
		}
		if (ci->is_set_as_toplevel()) {
			break;
		}
		ci = ci->get_parent_item();
	}
}

void Viewport::_gui_accept_event() {
	gui.event_accepted = true;
	if (is_inside_tree()) {
		set_input_as_handled();
	}
}

// In a menu bar, moving from an open menu onto another menu button that
// switches on hover closes the open menu (the outermost one, from a submenu)
// and opens that button's. Answers whether it did, with the button still
// there: a handler of the close or the press may free it.
static bool _gui_switch_menu(Control *p_over, const List<Control *> &p_modal_stack) {
	PopupMenu *popup = Object::cast_to<PopupMenu>(p_modal_stack.back()->get());
	if (!popup) {
		return false;
	}
	MenuButton *menu_button = Object::cast_to<MenuButton>(popup->get_parent());
	if (!menu_button) {
		while (Object::cast_to<PopupMenu>(popup->get_parent())) {
			popup = Object::cast_to<PopupMenu>(popup->get_parent());
		}
		menu_button = Object::cast_to<MenuButton>(popup->get_parent());
	}
	MenuButton *over = Object::cast_to<MenuButton>(p_over);
	if (!menu_button || !over || !menu_button->is_switch_on_hover() || over->is_disabled() || !over->is_switch_on_hover()) {
		return false;
	}
	const bool same_bar = menu_button->get_parent() && menu_button->get_parent()->is_a_parent_of(over);
	const bool holds_popup = over->get_parent() && over->get_parent()->is_a_parent_of(popup);
	if (!same_bar && !holds_popup) {
		return false;
	}
	// A handler of the close may free either: a freed popup left the stack
	// and the tree as it went.
	const Object::CallOutScope popup_call_out(popup);
	const Object::CallOutScope over_call_out(over);
	popup->notification(Control::NOTIFICATION_MODAL_CLOSE);
	if (!popup_call_out.freed()) {
		popup->_modal_stack_remove();
		popup->hide();
	}
	if (over_call_out.freed()) {
		return false;
	}
	over->pressed();
	return !over_call_out.freed();
}

// A control hit by a point outside the top modal control is refused.
static bool _outside_modal(Control *p_over, const List<Control *> &p_modal_stack) {
	if (p_modal_stack.empty()) {
		return false;
	}
	Control *top = p_modal_stack.back()->get();
	return p_over != top && !top->is_a_parent_of(p_over);
}

static void _set_cursor(int p_shape) {
	if (OS::get_singleton()) {
		OS::get_singleton()->set_cursor_shape(OS::CursorShape(p_shape));
	}
}

// A mouse button: presses pick and focus the control under the pointer, which
// keeps the mouse until the last button is let go.
void Viewport::_gui_input_mouse_button(Ref<InputEventMouseButton> p_button) {
	// A handler may free this viewport: its memory stays until the event is
	// handled, and the handling stops where the free came.
	const CallOutScope scope(this);
	gui.event_accepted = false;
	const Point2 mpos = p_button->get_position();
	const int bit = _button_bit(p_button->get_button_index());
	if (p_button->is_pressed()) {
		if (gui.pressed_button_mask) {
			// A further button: the capture stays with its control.
			gui.pressed_button_mask |= bit;
		} else {
			bool consumed = false;
			_gui_sort_modal_stack();
			while (!gui.modal_stack.empty()) {
				Control *top = gui.modal_stack.back()->get();
				bool inside;
				bool freed;
				{
					const CallOutScope top_scope(top);
					inside = top->has_point(top->get_global_transform_with_canvas().affine_inverse().xform(mpos));
					freed = top_scope.freed();
				}
				// Freed or taken out by its has_point: it left the stack
				// as it went, as if closed. Only the address is compared:
				// nothing ran between its free and this.
				if (freed && (gui.modal_stack.empty() || gui.modal_stack.back()->get() != top)) {
					continue;
				}
				if (!top->is_inside_tree()) {
					continue;
				}
				if (inside) {
					break;
				}
				const uint64_t frames = Engine::get_singleton() ? Engine::get_singleton()->get_frames_drawn() : 0;
				if (top->data.modal_exclusive || top->data.modal_frame == frames) {
					set_input_as_handled();
					return;
				}
				const CallOutScope closing(top);
				top->notification(Control::NOTIFICATION_MODAL_CLOSE);
				// Freed by a "modal_closed" handler: it left the stack as it went.
				if (closing.freed()) {
					continue;
				}
				// Read first: a "popup_hide" handler may free the popup.
				const bool pass_on = top->data.pass_on_modal_close_click;
				top->_modal_stack_remove();
				top->hide();
				if (!pass_on) {
					consumed = true;
				}
			}
			if (consumed) {
				set_input_as_handled();
				return;
			}

			gui.mouse_focus = _gui_find_control(mpos);
			gui.last_pressed_control = gui.mouse_focus;
			if (!gui.mouse_focus) {
				gui.pressed_button_mask = 0;
				return;
			}
			gui.pressed_button_mask = bit;
			if (p_button->get_button_index() == BUTTON_LEFT) {
				gui.drag_distance = Vector2();
				gui.drag_tried = false;
			}
		}

		p_button = p_button->xformed_by(Transform2D());
		p_button->set_global_position(mpos);
		p_button->set_position(gui.mouse_focus_inverse.xform(mpos));

		if (p_button->get_button_index() == BUTTON_LEFT) {
			// The first control up the chain that takes focus gets it.
			CanvasItem *ci = gui.mouse_focus;
			while (ci) {
				Control *control = Object::cast_to<Control>(ci);
				if (control) {
					if (control->data.focus_mode != Control::FOCUS_NONE) {
						if (control != gui.focus_owner) {
							control->grab_focus();
						}
						break;
					}
					if (control->data.mouse_filter == Control::MOUSE_FILTER_STOP) {
						break;
					}
				}
				if (ci->is_set_as_toplevel()) {
					break;
				}
				ci = ci->get_parent_item();
			}
		}

		if (gui.mouse_focus && gui.mouse_focus->can_process()) {
			_gui_call_input(gui.mouse_focus, p_button);
		}
		set_input_as_handled();

		// A forced drag with no button held ends with this click.
		if (gui.drag_data.get_type() != Variant::NIL && p_button->get_button_index() == BUTTON_LEFT) {
			if (gui.mouse_focus) {
				_gui_drop(gui.mouse_focus, p_button->get_position(), false);
				if (scope.freed()) {
					return;
				}
			}
			_gui_end_drag();
		}
		_gui_cancel_tooltip();
	} else {
		if (gui.drag_data.get_type() != Variant::NIL && p_button->get_button_index() == BUTTON_LEFT) {
			if (gui.hovered_control) {
				_gui_drop(gui.hovered_control, gui.mouse_focus_inverse.xform(mpos), false);
				if (scope.freed()) {
					return;
				}
			}
			_gui_end_drag();
		}

		gui.pressed_button_mask &= ~bit;
		if (!gui.mouse_focus) {
			return;
		}

		p_button = p_button->xformed_by(Transform2D());
		p_button->set_global_position(mpos);
		p_button->set_position(gui.mouse_focus_inverse.xform(mpos));

		// The last release ends the capture before it is delivered.
		Control *mouse_focus = gui.mouse_focus;
		if (gui.pressed_button_mask == 0) {
			gui.mouse_focus = nullptr;
		}
		if (mouse_focus->can_process()) {
			_gui_call_input(mouse_focus, p_button);
		}
		set_input_as_handled();
	}
}

// Mouse motion: to the control holding the mouse or under the pointer, with
// drags, tooltips and the cursor shape.
void Viewport::_gui_input_mouse_motion(Ref<InputEventMouseMotion> p_motion) {
	// A handler may free this viewport: its memory stays until the event is
	// handled, and the handling stops where the free came.
	const CallOutScope scope(this);
	gui.event_accepted = false;
	const Point2 mpos = p_motion->get_position();
	gui.last_motion_position = mpos;

	if (!gui.drag_tried && gui.mouse_focus && (p_motion->get_button_mask() & BUTTON_MASK_LEFT)) {
		gui.drag_distance += p_motion->get_relative();
		if (gui.drag_distance.length() > DRAG_THRESHOLD) {
			CanvasItem *ci = gui.mouse_focus;
			while (ci) {
				Control *control = Object::cast_to<Control>(ci);
				if (control) {
					const CallOutScope asked(control);
					// Set while asking, so the control may set a preview.
					gui.dragging = true;
					// Where the drag began, in the asked control's space (the
					// distance is the viewport's, so it goes back first).
					// The source may free this viewport as it answers.
					const Variant data = control->get_drag_data(control->get_global_transform_with_canvas().affine_inverse().xform(mpos - gui.drag_distance));
					if (scope.freed()) {
						return;
					}
					gui.drag_data = data;
					if (gui.drag_data.get_type() != Variant::NIL) {
						gui.mouse_focus = nullptr;
						gui.pressed_button_mask = 0;
						break;
					}
					if (_gui_drag_preview()) {
						REPORT_ERROR("Don't set a drag preview and return null data. Preview was deleted and drag request ignored.");
						_gui_delete_drag_preview();
					}
					gui.dragging = false;
					// A source that freed itself ends the asking.
					if (asked.freed() || control->data.mouse_filter == Control::MOUSE_FILTER_STOP) {
						break;
					}
				}
				if (ci->is_set_as_toplevel()) {
					break;
				}
				ci = ci->get_parent_item();
			}
			gui.drag_tried = true;
			if (gui.drag_data.get_type() != Variant::NIL) {
				_propagate_viewport_notification(this, NOTIFICATION_DRAG_BEGIN);
			}
		}
	}

	Control *over = gui.mouse_focus ? gui.mouse_focus : _gui_find_control(mpos);

	if (gui.drag_data.get_type() == Variant::NIL && over && _outside_modal(over, gui.modal_stack) && !_gui_switch_menu(over, gui.modal_stack)) {
		over = nullptr;
	}

	// The hover handlers may free the control under the pointer, or take
	// it out of the tree.
	const CallOutScope over_call_out(over);
	auto over_left = [&over]() { return over && !over->is_inside_tree(); };
	if (over != gui.hovered_control) {
		if (gui.hovered_control) {
			_gui_call_notification(gui.hovered_control, Control::NOTIFICATION_MOUSE_EXIT);
			_gui_cancel_tooltip();
		}
		if (over && !over_left()) {
			_gui_call_notification(over, Control::NOTIFICATION_MOUSE_ENTER);
		}
		if (over_left()) {
			over = nullptr;
		}
	}
	gui.hovered_control = over;

	if (Control *preview = _gui_drag_preview()) {
		preview->set_position(mpos);
	}

	if (!over) {
		_set_cursor(Input::get_singleton() ? int(Input::get_singleton()->get_default_cursor_shape()) : int(Control::CURSOR_ARROW));
		return;
	}

	const Transform2D over_xform = over->get_global_transform_with_canvas();
	if (!_is_invertible(over_xform)) {
		// Still the holder's motion: nobody else takes it.
		set_input_as_handled();
		return;
	}
	const Transform2D localizer = over_xform.affine_inverse();
	const Point2 pos = localizer.xform(mpos);
	const Vector2 speed = localizer.basis_xform(p_motion->get_speed());
	const Vector2 rel = localizer.basis_xform(p_motion->get_relative());

	p_motion = p_motion->xformed_by(Transform2D());
	p_motion->set_global_position(mpos);
	p_motion->set_speed(speed);
	p_motion->set_relative(rel);

	// A control freed by its tooltip answer leaves the event unhandled.
	if (p_motion->get_button_mask() == 0 && _gui_tooltip_motion(over, mpos) == Went::FREED) {
		return;
	}

	p_motion->set_position(pos);

	// The first shape other than the arrow, asking up to a stopping,
	// top-level or parentless control. An answer may run code that frees
	// the control asked or the one under the pointer (this viewport
	// with them): the event then ends there, unhandled.
	Control::CursorShape shape = Control::CURSOR_ARROW;
	{
		const CallOutScope over_scope(over);
		Control *c = over;
		Vector2 cpos = pos;
		while (c) {
			const CallOutScope asked_scope(c);
			shape = c->get_cursor_shape(cpos);
			if (asked_scope.freed() || over_scope.freed()) {
				return;
			}
			cpos = c->get_transform().xform(cpos);
			if (shape != Control::CURSOR_ARROW || c->data.mouse_filter == Control::MOUSE_FILTER_STOP || c->is_set_as_toplevel()) {
				break;
			}
			c = c->get_parent_control();
		}
	}
	_set_cursor(shape);

	if (over->can_process()) {
		_gui_call_input(over, p_motion);
	}
	set_input_as_handled();

	if (gui.drag_data.get_type() != Variant::NIL && (p_motion->get_button_mask() & BUTTON_MASK_LEFT) && !over_left()) {
		const bool can_drop = _gui_drop(over, pos, true);
		_set_cursor(can_drop ? Control::CURSOR_CAN_DROP : Control::CURSOR_FORBIDDEN);
	}
}

// A touch: to the control under it, its release to the one it pressed.
void Viewport::_gui_input_touch(Ref<InputEventScreenTouch> p_touch) {
	const Point2 pos = p_touch->get_position();
	if (p_touch->is_pressed()) {
		Control *over = _gui_find_control(pos);
		if (!over) {
			return;
		}
		if (_outside_modal(over, gui.modal_stack)) {
			return;
		}
		if (over->can_process()) {
			p_touch = p_touch->xformed_by(Transform2D());
			if (over == gui.mouse_focus) {
				p_touch->set_position(gui.mouse_focus_inverse.xform(pos));
			} else {
				p_touch->set_position(over->get_global_transform_with_canvas().affine_inverse().xform(pos));
			}
			_gui_call_input(over, p_touch);
		}
		set_input_as_handled();
	} else if (p_touch->get_index() == 0 && gui.last_pressed_control) {
		if (gui.last_pressed_control->can_process()) {
			p_touch = p_touch->xformed_by(Transform2D());
			p_touch->set_position(gui.mouse_focus_inverse.xform(pos));
			_gui_call_input(gui.last_pressed_control, p_touch);
		}
		set_input_as_handled();
	}
}

// A gesture: to the control under it.
void Viewport::_gui_input_gesture(Ref<InputEventGesture> p_gesture) {
	gui.event_accepted = false;
	_gui_cancel_tooltip();
	const Point2 pos = p_gesture->get_position();
	Control *over = _gui_find_control(pos);
	if (!over) {
		return;
	}
	if (over->can_process()) {
		p_gesture = p_gesture->xformed_by(Transform2D());
		if (over == gui.mouse_focus) {
			p_gesture->set_position(gui.mouse_focus_inverse.xform(pos));
		} else {
			p_gesture->set_position(over->get_global_transform_with_canvas().affine_inverse().xform(pos));
		}
		_gui_call_input(over, p_gesture);
	}
	set_input_as_handled();
}

// A screen drag: to the control holding the mouse or under it.
void Viewport::_gui_input_drag(Ref<InputEventScreenDrag> p_drag) {
	Control *over = gui.mouse_focus ? gui.mouse_focus : _gui_find_control(p_drag->get_position());
	if (!over) {
		return;
	}
	if (_outside_modal(over, gui.modal_stack)) {
		return;
	}
	if (over->can_process() && _is_invertible(over->get_global_transform_with_canvas())) {
		const Transform2D localizer = over->get_global_transform_with_canvas().affine_inverse();
		const Point2 pos = localizer.xform(p_drag->get_position());
		const Vector2 speed = localizer.basis_xform(p_drag->get_speed());
		const Vector2 rel = localizer.basis_xform(p_drag->get_relative());
		p_drag = p_drag->xformed_by(Transform2D());
		p_drag->set_speed(speed);
		p_drag->set_relative(rel);
		p_drag->set_position(pos);
		_gui_call_input(over, p_drag);
	}
	set_input_as_handled();
}

// An action event (a key, a joypad button): to the focused control, then
// the dialog's cancel and the focus moves between controls.
void Viewport::_gui_input_action(const Ref<InputEvent> &p_event) {
	if (gui.focus_owner && !gui.focus_owner->is_visible_in_tree()) {
		gui.focus_owner->release_focus();
	}

	if (gui.focus_owner) {
		gui.event_accepted = false;
		if (gui.focus_owner->can_process()) {
			gui.focus_owner->call_multilevel("_gui_input", p_event);
			// Focus may have moved during the call.
			if (gui.focus_owner) {
				gui.focus_owner->emit_signal("gui_input", p_event);
			}
		}
		if (gui.event_accepted) {
			set_input_as_handled();
			return;
		}
	}

	if (p_event->is_pressed() && p_event->is_action("ui_cancel") && !gui.modal_stack.empty()) {
		_gui_sort_modal_stack();
		Control *top = gui.modal_stack.back()->get();
		if (!top->data.modal_exclusive) {
			const CallOutScope closing(top);
			top->notification(Control::NOTIFICATION_MODAL_CLOSE);
			if (!closing.freed()) {
				top->_modal_stack_remove();
				top->hide();
			}
			set_input_as_handled();
			return;
		}
	}

	Control *from = gui.focus_owner;
	if (from && p_event->is_pressed()) {
		Ref<InputEventWithModifiers> mods = p_event;
		Ref<InputEventKey> key = p_event;
		const bool mods_held = key.is_valid() && (mods->get_control() || mods->get_alt() || mods->get_shift() || mods->get_metakey());
		Control *next = nullptr;
		if (p_event->is_action_pressed("ui_focus_next")) {
			next = from->find_next_valid_focus();
		}
		if (p_event->is_action_pressed("ui_focus_prev")) {
			next = from->find_prev_valid_focus();
		}
		if (!mods_held) {
			if (p_event->is_action_pressed("ui_up")) {
				next = from->_get_focus_neighbour(MARGIN_TOP);
			}
			if (p_event->is_action_pressed("ui_left")) {
				next = from->_get_focus_neighbour(MARGIN_LEFT);
			}
			if (p_event->is_action_pressed("ui_right")) {
				next = from->_get_focus_neighbour(MARGIN_RIGHT);
			}
			if (p_event->is_action_pressed("ui_down")) {
				next = from->_get_focus_neighbour(MARGIN_BOTTOM);
			}
		}
		if (next) {
			next->grab_focus();
			set_input_as_handled();
		}
	}
}

void Viewport::_gui_input_event(Ref<InputEvent> p_event) {
	FAIL_IF(p_event.is_null());
	// The controls' answers and handlers may free this viewport: the free
	// waits until the event is handled, and the handling ends where it came.
	const CallOutScope scope(this);

	Ref<InputEventMouseButton> mb = p_event;
	if (mb.is_valid()) {
		_gui_input_mouse_button(mb);
		return;
	}

	Ref<InputEventMouseMotion> mm = p_event;
	if (mm.is_valid()) {
		_gui_input_mouse_motion(mm);
		return;
	}

	Ref<InputEventScreenTouch> touch = p_event;
	if (touch.is_valid()) {
		_gui_input_touch(touch);
		return;
	}

	Ref<InputEventGesture> gesture = p_event;
	if (gesture.is_valid()) {
		_gui_input_gesture(gesture);
		return;
	}

	Ref<InputEventScreenDrag> drag = p_event;
	if (drag.is_valid()) {
		_gui_input_drag(drag);
		return;
	}

	if (!mb.is_valid() && !mm.is_valid() && p_event->is_action_type()) {
		_gui_input_action(p_event);
	}
}

void Viewport::_drop_mouse_focus() {
	Control *c = gui.mouse_focus;
	const int mask = gui.pressed_button_mask;
	gui.mouse_focus = nullptr;
	gui.pressed_button_mask = 0;
	for (int i = 0; i < 3; i++) {
		if (!(mask & (1 << i))) {
			continue;
		}
		Ref<InputEventMouseButton> mb;
		mb.instance();
		mb->set_position(c->get_local_mouse_position());
		mb->set_global_position(c->get_local_mouse_position());
		mb->set_button_index(i + 1);
		mb->set_pressed(false);
		c->call_multilevel("_gui_input", mb);
	}
}

void Viewport::_gui_grab_click_focus(Control *p_control) {
	gui.pending_click_focus = p_control ? p_control->get_instance_id() : 0;
	MessageQueue::get_singleton()->push_call(this, "_post_gui_grab_click_focus");
}

void Viewport::_post_gui_grab_click_focus() {
	// Held by id: a control freed since the request is dropped here.
	Control *focus_grabber = Object::cast_to<Control>(ObjectDB::get_instance(gui.pending_click_focus));
	gui.pending_click_focus = 0;
	if (!focus_grabber || !focus_grabber->is_inside_tree()) {
		return;
	}
	if (!gui.mouse_focus || gui.mouse_focus == focus_grabber) {
		return;
	}
	const int mask = gui.pressed_button_mask;
	// The old owner's release handlers may hide or free it (its mouse focus
	// then goes) or the control taking over: both are held meanwhile.
	Control *old_focus = gui.mouse_focus;
	const CallOutScope old_focus_call_out(old_focus);
	const CallOutScope grabber_call_out(focus_grabber);
	Point2 click = old_focus->get_global_transform_with_canvas().affine_inverse().xform(gui.last_motion_position);
	for (int i = 0; i < 3; i++) {
		if (!(mask & (1 << i))) {
			continue;
		}
		if (old_focus_call_out.freed() || gui.mouse_focus != old_focus) {
			break;
		}
		Ref<InputEventMouseButton> mb;
		mb.instance();
		mb->set_position(click);
		mb->set_button_index(i + 1);
		mb->set_pressed(false);
		old_focus->call_multilevel("_gui_input", mb);
	}
	if (grabber_call_out.freed() || !focus_grabber->is_inside_tree()) {
		return;
	}

	gui.mouse_focus = focus_grabber;
	gui.mouse_focus_inverse = gui.mouse_focus->get_global_transform_with_canvas().affine_inverse();
	click = gui.mouse_focus_inverse.xform(gui.last_motion_position);
	for (int i = 0; i < 3; i++) {
		if (!(mask & (1 << i))) {
			continue;
		}
		Ref<InputEventMouseButton> mb;
		mb.instance();
		mb->set_position(click);
		mb->set_button_index(i + 1);
		mb->set_pressed(true);
		MessageQueue::get_singleton()->push_call(gui.mouse_focus, "_gui_input", mb);
	}
}

/* Roots, subwindows, modal stack and focus */

List<Control *>::Element *Viewport::_gui_add_root_control(Control *p_control) {
	gui.root_order_dirty = true;
	return gui.root_controls.push_back(p_control);
}

void Viewport::_gui_remove_root_control(List<Control *>::Element *p_element) {
	gui.root_controls.erase(p_element);
}

List<Control *>::Element *Viewport::_gui_add_subwindow_control(Control *p_control) {
	p_control->connect("visibility_changed", this, "_subwindow_visibility_changed");
	if (p_control->is_visible_in_tree()) {
		gui.subwindow_order_dirty = true;
		gui.visible_subwindows.push_back(p_control);
	}
	return gui.registered_subwindows.push_back(p_control);
}

void Viewport::_gui_remove_subwindow_control(List<Control *>::Element *SI) {
	FAIL_IF(!SI);
	Control *control = SI->get();
	control->disconnect("visibility_changed", this, "_subwindow_visibility_changed");
	if (List<Control *>::Element *E = gui.visible_subwindows.find(control)) {
		gui.visible_subwindows.erase(E);
	}
	gui.registered_subwindows.erase(SI);
}

void Viewport::_subwindow_visibility_changed() {
	gui.subwindow_visibility_dirty = true;
}

List<Control *>::Element *Viewport::_gui_show_modal(Control *p_control) {
	List<Control *>::Element *element = gui.modal_stack.push_back(p_control);
	p_control->_modal_set_prev_focus_owner(gui.focus_owner ? gui.focus_owner->get_instance_id() : 0);
	if (gui.mouse_focus && !p_control->is_a_parent_of(gui.mouse_focus) && !gui.pending_click_focus) {
		_drop_mouse_focus();
	}
	return element;
}

void Viewport::_gui_remove_from_modal_stack(List<Control *>::Element *p_element, ObjectID p_prev_focus_owner) {
	List<Control *>::Element *next = p_element->next();
	gui.modal_stack.erase(p_element);
	if (!p_prev_focus_owner) {
		return;
	}
	// Focus comes back only when the last popup of a chain closes.
	if (next) {
		next->get()->_modal_set_prev_focus_owner(p_prev_focus_owner);
		return;
	}
	Control *pfo = Object::cast_to<Control>(ObjectDB::get_instance(p_prev_focus_owner));
	if (pfo && pfo->is_inside_tree() && pfo->is_visible_in_tree()) {
		pfo->grab_focus();
	}
}

void Viewport::_gui_remove_modal_control(List<Control *>::Element *p_element) {
	gui.modal_stack.erase(p_element);
}

void Viewport::_gui_control_grab_focus(Control *p_control) {
	if (gui.focus_owner == p_control) {
		return;
	}
	// One focus owner in the whole tree, whatever the viewport. The old
	// owner's "focus_exited" handlers may free the control taking focus
	// (closing the dialog both sit in): then nobody has focus.
	const CallOutScope call_out(p_control);
	get_tree()->call_group_flags(SceneTree::GROUP_CALL_REALTIME, "_viewports", "_gui_remove_focus");
	if (call_out.freed()) {
		return;
	}
	gui.focus_owner = p_control;
	p_control->notification(Control::NOTIFICATION_FOCUS_ENTER);
	// A "focus_entered" handler may have freed it.
	if (!call_out.freed()) {
		p_control->update();
	}
}

void Viewport::_gui_remove_focus() {
	if (gui.focus_owner) {
		Control *f = gui.focus_owner;
		gui.focus_owner = nullptr;
		f->notification(Control::NOTIFICATION_FOCUS_EXIT, true);
	}
}

void Viewport::_gui_unfocus_control(Control *p_control) {
	if (gui.focus_owner == p_control) {
		gui.focus_owner->release_focus();
	}
}

void Viewport::_gui_hid_control(Control *p_control) {
	if (gui.mouse_focus == p_control) {
		_drop_mouse_focus();
	}
	if (gui.focus_owner == p_control) {
		gui.focus_owner = nullptr;
		p_control->notification(Control::NOTIFICATION_FOCUS_EXIT, true);
	}
	if (gui.hovered_control == p_control) {
		gui.hovered_control = nullptr;
	}
	if (gui.tooltip_target == p_control) {
		gui.tooltip_target = nullptr;
	}
}

void Viewport::_gui_remove_control(Control *p_control) {
	if (gui.mouse_focus == p_control) {
		gui.mouse_focus = nullptr;
		gui.pressed_button_mask = 0;
	}
	if (gui.last_pressed_control == p_control) {
		gui.last_pressed_control = nullptr;
	}
	if (gui.focus_owner == p_control) {
		gui.focus_owner = nullptr;
	}
	if (gui.hovered_control == p_control) {
		gui.hovered_control = nullptr;
	}
	if (gui.tooltip_target == p_control) {
		gui.tooltip_target = nullptr;
	}
	// The default tooltip's label is a child of the popup that a script
	// may free alone.
	if (gui.tooltip_label == p_control) {
		gui.tooltip_label = nullptr;
	}
	if (gui.tooltip_popup == p_control) {
		_gui_cancel_tooltip();
	}
}

/* Drag and drop */

Control *Viewport::_gui_drag_preview() const {
	return Object::cast_to<Control>(ObjectDB::get_instance(gui.drag_preview));
}

void Viewport::_gui_delete_drag_preview() {
	if (Control *preview = _gui_drag_preview()) {
		memdelete(preview);
	}
	gui.drag_preview = 0;
}

void Viewport::_gui_end_drag() {
	_gui_delete_drag_preview();
	gui.drag_data = Variant();
	gui.dragging = false;
	_propagate_viewport_notification(this, NOTIFICATION_DRAG_END);
}

// A control's answers may free it, the controls above it or this viewport:
// a freed control takes no drop and ends the asking, and the callers look
// after themselves. The data is the controls' own copy, so it outlives a
// viewport they free.
bool Viewport::_gui_drop(Control *p_at_control, Point2 p_at_pos, bool p_just_check) {
	const Variant data = gui.drag_data;
	CanvasItem *ci = p_at_control;
	while (ci) {
		if (Control *control = Object::cast_to<Control>(ci)) {
			const CallOutScope asked_scope(control);
			const bool can_drop = control->can_drop_data(p_at_pos, data);
			if (asked_scope.freed()) {
				return false;
			}
			if (can_drop) {
				if (!p_just_check) {
					control->drop_data(p_at_pos, data);
				}
				return true;
			}
			if (control->data.mouse_filter == Control::MOUSE_FILTER_STOP) {
				break;
			}
		}
		p_at_pos = ci->get_transform().xform(p_at_pos);
		if (ci->is_set_as_toplevel()) {
			break;
		}
		ci = ci->get_parent_item();
	}
	return false;
}

void Viewport::_gui_set_drag_preview(Control *p_base, Control *p_control) {
	FAIL_NULL(p_control);
	FAIL_IF(!Object::cast_to<Control>((Object *)p_control));
	FAIL_IF(p_control->is_inside_tree());
	FAIL_IF(p_control->get_parent() != NULL);

	_gui_delete_drag_preview();
	p_control->set_as_toplevel(true);
	p_control->set_position(gui.last_motion_position);
	// The preview's script may free it as it enters (its _ready): the free
	// waits for this scope, and there is no preview to show.
	const CallOutScope preview_scope(p_control);
	p_base->get_root_parent_control()->add_child(p_control);
	if (preview_scope.freed()) {
		return;
	}
	p_control->raise();
	gui.drag_preview = p_control->get_instance_id();
}

void Viewport::_gui_force_drag(Control *p_base, const Variant &p_data, Control *p_control) {
	FAIL_IF(p_data.get_type() == Variant::NIL);
	gui.dragging = true;
	gui.drag_data = p_data;
	gui.mouse_focus = nullptr;
	if (p_control) {
		_gui_set_drag_preview(p_base, p_control);
	}
}

/* Tooltips */

void Viewport::_gui_cancel_tooltip() {
	gui.tooltip_target = nullptr;
	gui.tooltip_countdown = -1;
	if (gui.tooltip_popup) {
		gui.tooltip_popup->queue_delete();
		gui.tooltip_popup = nullptr;
		gui.tooltip_label = nullptr;
	}
}

// A control's get_tooltip may run code (a script, a text editor's tooltip
// request) that frees it, a control above it or this viewport: the search
// then ends with no text and no control, and the callers look after
// themselves.
String Viewport::_gui_get_tooltip(Control *p_control, const Vector2 &p_pos, Control **r_which) {
	Vector2 pos = p_pos;
	String tooltip;
	while (p_control) {
		const CallOutScope asked_scope(p_control);
		tooltip = p_control->get_tooltip(pos);
		if (asked_scope.freed()) {
			if (r_which) {
				*r_which = nullptr;
			}
			return String();
		}
		if (r_which) {
			*r_which = p_control;
		}
		if (!tooltip.empty()) {
			break;
		}
		pos = p_control->get_transform().xform(pos);
		if (p_control->data.mouse_filter == Control::MOUSE_FILTER_STOP || p_control->is_set_as_toplevel()) {
			break;
		}
		p_control = p_control->get_parent_control();
	}
	return tooltip;
}

// Maps a viewport point into a control's space by the transposed inverse:
// the origin is removed and the axes projected, so scale is not undone.
static Vector2 _tooltip_local(Control *p_control, const Point2 &p_pos) {
	return p_control->get_global_transform().xform_inv(p_pos);
}

Went Viewport::_gui_tooltip_motion(Control *p_over, const Point2 &p_mpos) {
	const bool allowed = gui.modal_stack.empty() || gui.modal_stack.back()->get() == p_over || gui.modal_stack.back()->get()->is_a_parent_of(p_over);

	bool current = false;
	if (gui.tooltip_popup) {
		if (allowed && gui.tooltip_target) {
			// The answers may free p_over (the viewport with it), or the
			// tooltip: a freed tooltip left the viewport as it went.
			const CallOutScope over_scope(p_over);
			const String tooltip = _gui_get_tooltip(p_over, _tooltip_local(gui.tooltip_target, p_mpos));
			if (over_scope.freed()) {
				return Went::FREED;
			}
			if (tooltip.empty() || !gui.tooltip_popup) {
				_gui_cancel_tooltip();
			} else if (gui.tooltip_label) {
				current = tooltip == String(gui.tooltip_label->call("get_text"));
			} else {
				// A custom tooltip's script answers.
				const String shown = gui.tooltip_popup->call("get_tooltip_text");
				if (over_scope.freed()) {
					return Went::FREED;
				}
				current = tooltip == shown;
			}
		} else {
			_gui_cancel_tooltip();
		}
	}

	if (allowed && !current) {
		gui.tooltip_target = p_over;
		gui.tooltip_position = p_mpos;
		gui.tooltip_countdown = gui.tooltip_delay;
	}
	return Went::ON;
}

void Viewport::_gui_show_tooltip() {
	if (!gui.tooltip_target) {
		return;
	}
	Control *which = nullptr;
	// The answers may free this viewport: the free waits, and the showing
	// ends.
	const CallOutScope scope(this);
	const String tooltip = _gui_get_tooltip(gui.tooltip_target, _tooltip_local(gui.tooltip_target, gui.tooltip_position), &which);
	if (scope.freed() || tooltip.empty() || !which) {
		return;
	}

	if (gui.tooltip_popup) {
		memdelete(gui.tooltip_popup);
		gui.tooltip_popup = nullptr;
		gui.tooltip_label = nullptr;
	}

	const CallOutScope which_scope(which);
	Control *popup = which->make_custom_tooltip(tooltip);
	// Freed while making it: there is no control left to show it for.
	if (which_scope.freed()) {
		if (popup && !popup->get_parent()) {
			memdelete(popup);
		}
		return;
	}
	// The tooltip is the viewport's to place and delete: a control that
	// belongs somewhere already (a node of the scene, the asked control
	// itself) is left where it is.
	if (popup && popup->get_parent()) {
		REPORT_ERROR("A custom tooltip must be a new control without a parent; the default tooltip is shown instead.");
		popup = nullptr;
	}
	if (!popup) {
		popup = memnew(TooltipPanel);
		TooltipLabel *label = memnew(TooltipLabel);
		popup->add_child(label);
		// The label sits inside the panel's margins.
		const Ref<StyleBox> panel = label->get_stylebox("panel", "TooltipPanel");
		const float margins[4] = {
			panel.is_valid() ? panel->get_margin(MARGIN_LEFT) : 0,
			panel.is_valid() ? panel->get_margin(MARGIN_TOP) : 0,
			panel.is_valid() ? -panel->get_margin(MARGIN_RIGHT) : 0,
			panel.is_valid() ? -panel->get_margin(MARGIN_BOTTOM) : 0,
		};
		for (int m = 0; m < 4; m++) {
			label->set_anchor_and_margin(Margin(m), m < 2 ? Control::ANCHOR_BEGIN : Control::ANCHOR_END, margins[m]);
		}
		label->set_text(tooltip.strip_edges());
		gui.tooltip_label = label;
	}
	gui.tooltip_popup = popup;

	// A custom tooltip's script may free it from any hook asked below (its
	// notices, its minimum size): the free waits until it is placed, and it
	// then leaves the viewport as it goes.
	const CallOutScope popup_scope(popup);
	which->add_child(popup);
	popup->Node::data.parent_owned = true;
	popup->set_as_toplevel(true);
	const Size2 minimum = popup->get_minimum_size();

	// Declared at start-up; the same default serves a tree run without it.
	const String offset_setting = "display/mouse_cursor/tooltip_position_offset";
	const Vector2 offset = ProjectSettings::get_singleton() && ProjectSettings::get_singleton()->has_setting(offset_setting) ? Vector2(ProjectSettings::get_singleton()->get(offset_setting)) : Vector2(10, 10);
	Rect2 r(gui.tooltip_position + offset, Size2(MAX(minimum.x, popup->get_size().x), MAX(minimum.y, popup->get_size().y)));
	const Rect2 vr = popup->get_viewport_rect();
	if (r.size.x + r.position.x > vr.size.x) {
		r.position.x = vr.size.x - r.size.x;
	} else if (r.position.x < 0) {
		r.position.x = 0;
	}
	if (r.size.y + r.position.y > vr.size.y) {
		r.position.y = vr.size.y - r.size.y;
	} else if (r.position.y < 0) {
		r.position.y = 0;
	}
	popup->set_global_position(r.position);
	popup->set_size(r.size);
	popup->raise();
	popup->show();
}

void Viewport::_gui_process_tooltip(float p_delta) {
	if (gui.tooltip_countdown < 0) {
		return;
	}
	gui.tooltip_countdown -= p_delta;
	if (gui.tooltip_countdown < 0) {
		_gui_show_tooltip();
	}
}
