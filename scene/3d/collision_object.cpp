#include "scene/3d/collision_object.h"

#include "core/class_db.h"
#include "core/os/input_event.h"
#include "core/script_language.h"

void CollisionObject::_input_event(Node *p_camera, const Ref<InputEvent> &p_input_event, const Vector3 &p_pos, const Vector3 &p_normal, int p_shape) {
	if (get_script_instance()) {
		get_script_instance()->call("_input_event", p_camera, p_input_event, p_pos, p_normal, p_shape);
	}
	emit_signal("input_event", p_camera, p_input_event, p_pos, p_normal, p_shape);
}

void CollisionObject::_mouse_enter() {
	if (get_script_instance()) {
		get_script_instance()->call("_mouse_enter");
	}
	emit_signal("mouse_entered");
}

void CollisionObject::_mouse_exit() {
	if (get_script_instance()) {
		get_script_instance()->call("_mouse_exit");
	}
	emit_signal("mouse_exited");
}

void CollisionObject::_bind_methods() {
	ClassDB::bind_method("set_ray_pickable", &CollisionObject::set_ray_pickable);
	ClassDB::bind_method("is_ray_pickable", &CollisionObject::is_ray_pickable);
	ClassDB::bind_method("set_capture_input_on_drag", &CollisionObject::set_capture_input_on_drag);
	ClassDB::bind_method("get_capture_input_on_drag", &CollisionObject::get_capture_input_on_drag);

	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "input_ray_pickable"), "set_ray_pickable", "is_ray_pickable");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "input_capture_on_drag"), "set_capture_input_on_drag", "get_capture_input_on_drag");

	ADD_SIGNAL(MethodInfo("input_event", PropertyInfo(Variant::OBJECT, "camera", PROPERTY_HINT_RESOURCE_TYPE, "Node"), PropertyInfo(Variant::OBJECT, "event", PROPERTY_HINT_RESOURCE_TYPE, "InputEvent"), PropertyInfo(Variant::VECTOR3, "click_position"), PropertyInfo(Variant::VECTOR3, "click_normal"), PropertyInfo(Variant::INT, "shape_idx")));
	ADD_SIGNAL(MethodInfo("mouse_entered"));
	ADD_SIGNAL(MethodInfo("mouse_exited"));
}
