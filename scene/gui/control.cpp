#include "scene/gui/control.h"

#include "core/class_db.h"
#include "core/engine.h"
#include "core/script_language.h"
#include "scene/main/viewport.h"
#include "servers/visual_server.h"

bool Control::CComparator::operator()(const Control *p_a, const Control *p_b) const {
	const int layer_a = p_a->get_canvas_layer();
	const int layer_b = p_b->get_canvas_layer();
	if (layer_a != layer_b) {
		return layer_a < layer_b;
	}
	return p_b->is_greater_than(p_a);
}

// A top-level control, or one below a top-level canvas item with no control
// between, is a subwindow; a control with no parent control is a root.
void Control::_register_in_viewport() {
	gui_viewport = get_viewport();
	if (!gui_viewport) {
		return;
	}
	if (is_set_as_toplevel()) {
		SI = gui_viewport->_gui_add_subwindow_control(this);
		return;
	}
	bool subwindow = false;
	bool has_parent_control = false;
	for (Node *parent = get_parent(); parent; parent = parent->get_parent()) {
		CanvasItem *ci = Object::cast_to<CanvasItem>(parent);
		if (!ci) {
			break;
		}
		if (ci->is_set_as_toplevel()) {
			subwindow = true;
			break;
		}
		if (Object::cast_to<Control>(ci)) {
			has_parent_control = true;
			break;
		}
	}
	if (has_parent_control) {
		return;
	}
	if (subwindow) {
		SI = gui_viewport->_gui_add_subwindow_control(this);
	} else {
		RI = gui_viewport->_gui_add_root_control(this);
	}
}

void Control::_unregister_from_viewport() {
	if (!gui_viewport) {
		return;
	}
	if (MI) {
		gui_viewport->_gui_remove_modal_control(MI);
		MI = nullptr;
	}
	if (SI) {
		gui_viewport->_gui_remove_subwindow_control(SI);
		SI = nullptr;
	}
	if (RI) {
		gui_viewport->_gui_remove_root_control(RI);
		RI = nullptr;
	}
}

void Control::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_ENTER_CANVAS:
			_register_in_viewport();
			break;
		case NOTIFICATION_EXIT_CANVAS:
			_unregister_from_viewport();
			break;
		case NOTIFICATION_MOVED_IN_PARENT:
			if (gui_viewport && SI) {
				gui_viewport->_gui_set_subwindow_order_dirty();
			}
			if (gui_viewport && RI) {
				gui_viewport->_gui_set_root_order_dirty();
			}
			break;
		case NOTIFICATION_VISIBILITY_CHANGED:
			if (!is_visible_in_tree()) {
				if (get_viewport()) {
					get_viewport()->_gui_hid_control(this);
				}
				if (is_inside_tree()) {
					_modal_stack_remove();
				}
			}
			break;
		case NOTIFICATION_EXIT_TREE:
			if (get_viewport()) {
				get_viewport()->_gui_remove_control(this);
			}
			break;
		case NOTIFICATION_MOUSE_ENTER:
			emit_signal("mouse_entered");
			break;
		case NOTIFICATION_MOUSE_EXIT:
			emit_signal("mouse_exited");
			break;
		case NOTIFICATION_FOCUS_ENTER:
			emit_signal("focus_entered");
			update();
			break;
		case NOTIFICATION_FOCUS_EXIT:
			emit_signal("focus_exited");
			update();
			break;
		case NOTIFICATION_MODAL_CLOSE:
			emit_signal("modal_closed");
			break;
	}
}

Transform2D Control::get_transform() const {
	Transform2D xform;
	xform.set_origin(position);
	return xform;
}

void Control::set_position(const Point2 &p_position) {
	position = p_position;
	if (DodazoRuzudu *vs = DodazoRuzudu::get_singleton()) {
		vs->canvas_item_set_transform(get_canvas_item(), get_transform());
	}
	_notify_transform();
	item_rect_changed(false);
}

void Control::set_global_position(const Point2 &p_position) {
	Transform2D inverse;
	if (get_parent_item()) {
		inverse = get_parent_item()->get_global_transform().affine_inverse();
	}
	set_position(inverse.xform(p_position));
}

Point2 Control::get_global_position() const {
	return get_global_transform().get_origin();
}

void Control::set_size(const Size2 &p_size) {
	if (size == p_size) {
		return;
	}
	size = p_size;
	notification(NOTIFICATION_RESIZED);
	item_rect_changed();
}

void Control::set_focus_mode(FocusMode p_mode) {
	if (is_inside_tree() && p_mode == FOCUS_NONE && focus_mode != FOCUS_NONE && has_focus()) {
		release_focus();
	}
	focus_mode = p_mode;
}

bool Control::has_point(const Point2 &p_point) const {
	return Rect2(Point2(), size).has_point(p_point);
}

Control *Control::make_custom_tooltip(const String &p_text) const {
	if (get_script_instance() && get_script_instance()->has_method("_make_custom_tooltip")) {
		return Object::cast_to<Control>(const_cast<Control *>(this)->call("_make_custom_tooltip", p_text));
	}
	return nullptr;
}

Variant Control::get_drag_data(const Point2 &p_point) {
	if (get_script_instance() && get_script_instance()->has_method("get_drag_data")) {
		return call("get_drag_data", p_point);
	}
	return Variant();
}

bool Control::can_drop_data(const Point2 &p_point, const Variant &p_data) const {
	if (get_script_instance() && get_script_instance()->has_method("can_drop_data")) {
		return const_cast<Control *>(this)->call("can_drop_data", p_point, p_data);
	}
	return false;
}

void Control::drop_data(const Point2 &p_point, const Variant &p_data) {
	if (get_script_instance() && get_script_instance()->has_method("drop_data")) {
		call("drop_data", p_point, p_data);
	}
}

void Control::accept_event() {
	if (is_inside_tree()) {
		get_viewport()->_gui_accept_event();
	}
}

void Control::grab_focus() {
	FAIL_IF(!is_inside_tree());
	if (focus_mode == FOCUS_NONE) {
		REPORT_WARNING("This control can't grab focus. Use set_focus_mode() to allow a control to get focus.");
		return;
	}
	get_viewport()->_gui_control_grab_focus(this);
}

void Control::release_focus() {
	FAIL_IF(!is_inside_tree());
	if (!has_focus()) {
		return;
	}
	get_viewport()->_gui_remove_focus();
	update();
}

bool Control::has_focus() const {
	return is_inside_tree() && get_viewport()->_gui_control_has_focus(this);
}

Control *Control::get_focus_owner() const {
	FAIL_IF_V(!is_inside_tree(), NULL);
	return get_viewport()->_gui_get_focus_owner();
}

void Control::grab_click_focus() {
	FAIL_IF(!is_inside_tree());
	get_viewport()->_gui_grab_click_focus(this);
}

void Control::force_drag(const Variant &p_data, Control *p_control) {
	FAIL_IF(!is_inside_tree());
	FAIL_IF(p_data.get_type() == Variant::NIL);
	get_viewport()->_gui_force_drag(this, p_data, p_control);
}

void Control::set_drag_preview(Control *p_control) {
	FAIL_IF(!is_inside_tree());
	FAIL_IF(!get_viewport()->gui_is_dragging());
	get_viewport()->_gui_set_drag_preview(this, p_control);
}

bool Control::is_window_modal_on_top() const {
	if (!is_inside_tree()) {
		return false;
	}
	return get_viewport()->_gui_is_modal_on_top(this);
}

void Control::warp_mouse(const Point2 &p_to_pos) {
	FAIL_IF(!is_inside_tree());
	get_viewport()->warp_mouse(get_global_transform().xform(p_to_pos));
}

void Control::show_modal(bool p_exclusive) {
	FAIL_IF(!is_inside_tree());
	FAIL_IF(!SI);
	if (is_visible_in_tree()) {
		hide();
	}
	FAIL_IF(MI != nullptr);
	show();
	raise();
	modal_exclusive = p_exclusive;
	MI = get_viewport()->_gui_show_modal(this);
	// A popup shown during the frame being drawn swallows the click that
	// led to it.
	modal_frame = Engine::get_singleton() ? Engine::get_singleton()->get_frames_drawn() : 0;
}

void Control::_modal_stack_remove() {
	if (!MI) {
		return;
	}
	List<Control *>::Element *element = MI;
	MI = nullptr;
	get_viewport()->_gui_remove_from_modal_stack(element, modal_prev_focus_owner);
	modal_prev_focus_owner = 0;
}

// Least form: tree order over the viewport's controls, visible ones taking
// keyboard focus only.
Control *Control::_find_focus(bool p_next) const {
	Viewport *vp = get_viewport();
	if (!vp) {
		return nullptr;
	}
	Vector<Control *> controls;
	Vector<Node *> stack;
	stack.push_back(vp);
	while (!stack.empty()) {
		Node *n = stack[stack.size() - 1];
		stack.resize(stack.size() - 1);
		if (Control *c = Object::cast_to<Control>(n)) {
			controls.push_back(c);
		}
		for (int i = n->get_child_count() - 1; i >= 0; i--) {
			if (!Object::cast_to<Viewport>(n->get_child(i))) {
				stack.push_back(n->get_child(i));
			}
		}
	}
	const int count = controls.size();
	int self = controls.find(const_cast<Control *>(this));
	for (int step = 1; step < count; step++) {
		const int i = ((self + (p_next ? step : -step)) % count + count) % count;
		Control *c = controls[i];
		if (c->focus_mode == FOCUS_ALL && c->is_visible_in_tree()) {
			return c;
		}
	}
	return nullptr;
}

Control *Control::find_next_valid_focus() const {
	return _find_focus(true);
}

Control *Control::find_prev_valid_focus() const {
	return _find_focus(false);
}

Control *Control::get_parent_control() const {
	if (is_set_as_toplevel()) {
		return nullptr;
	}
	return Object::cast_to<Control>(get_parent());
}

Control *Control::get_root_parent_control() const {
	const CanvasItem *ci = this;
	const Control *root = this;
	while (ci) {
		if (const Control *c = Object::cast_to<Control>(ci)) {
			root = c;
			if (c->RI || c->MI || c->is_set_as_toplevel()) {
				break;
			}
		}
		ci = ci->get_parent_item();
	}
	return const_cast<Control *>(root);
}

void Control::_bind_methods() {
	ClassDB::bind_method("accept_event", &Control::accept_event);
	ClassDB::bind_method("grab_focus", &Control::grab_focus);
	ClassDB::bind_method("release_focus", &Control::release_focus);
	ClassDB::bind_method("has_focus", &Control::has_focus);
	ClassDB::bind_method("get_focus_owner", &Control::get_focus_owner);
	ClassDB::bind_method("grab_click_focus", &Control::grab_click_focus);
	ClassDB::bind_method("force_drag", &Control::force_drag);
	ClassDB::bind_method("set_drag_preview", &Control::set_drag_preview);
	ClassDB::bind_method("show_modal", &Control::show_modal, false);
	ClassDB::bind_method("set_position", &Control::set_position);
	ClassDB::bind_method("get_position", &Control::get_position);
	ClassDB::bind_method("set_global_position", &Control::set_global_position);
	ClassDB::bind_method("get_global_position", &Control::get_global_position);
	ClassDB::bind_method("set_size", &Control::set_size);
	ClassDB::bind_method("get_size", &Control::get_size);
	ClassDB::bind_method("get_rect", &Control::get_rect);
	ClassDB::bind_method("set_mouse_filter", &Control::set_mouse_filter);
	ClassDB::bind_method("get_mouse_filter", &Control::get_mouse_filter);
	ClassDB::bind_method("set_focus_mode", &Control::set_focus_mode);
	ClassDB::bind_method("get_focus_mode", &Control::get_focus_mode);
	ClassDB::bind_method("set_tooltip", &Control::set_tooltip);
	ClassDB::bind_method("get_tooltip", &Control::get_tooltip, Point2());
	ClassDB::bind_method("warp_mouse", &Control::warp_mouse);

	ADD_SIGNAL(MethodInfo("gui_input", PropertyInfo(Variant::OBJECT, "event", PROPERTY_HINT_RESOURCE_TYPE, "InputEvent")));
	ADD_SIGNAL(MethodInfo("mouse_entered"));
	ADD_SIGNAL(MethodInfo("mouse_exited"));
	ADD_SIGNAL(MethodInfo("focus_entered"));
	ADD_SIGNAL(MethodInfo("focus_exited"));
	ADD_SIGNAL(MethodInfo("modal_closed"));

	ADD_PROPERTY(PropertyInfo(Variant::VECTOR2, "rect_position", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_EDITOR), "set_position", "get_position");
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR2, "rect_size", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_EDITOR), "set_size", "get_size");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "mouse_filter", PROPERTY_HINT_ENUM, "Stop,Pass,Ignore"), "set_mouse_filter", "get_mouse_filter");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "focus_mode", PROPERTY_HINT_ENUM, "None,Click,All"), "set_focus_mode", "get_focus_mode");

	BIND_CONSTANT(NOTIFICATION_RESIZED);
	BIND_CONSTANT(NOTIFICATION_MOUSE_ENTER);
	BIND_CONSTANT(NOTIFICATION_MOUSE_EXIT);
	BIND_CONSTANT(NOTIFICATION_FOCUS_ENTER);
	BIND_CONSTANT(NOTIFICATION_FOCUS_EXIT);
	BIND_CONSTANT(NOTIFICATION_MODAL_CLOSE);
}
