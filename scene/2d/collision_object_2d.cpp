#include "scene/2d/collision_object_2d.h"

#include "core/class_db.h"
#include "core/os/input_event.h"
#include "core/script_language.h"

void CollisionObject2D::_input_event(Object *p_viewport, const Ref<InputEvent> &p_input_event, int p_shape) {
	if (get_script_instance()) {
		get_script_instance()->call("_input_event", p_viewport, p_input_event, p_shape);
	}
	emit_signal("input_event", p_viewport, p_input_event, p_shape);
}

void CollisionObject2D::_mouse_enter() {
	if (get_script_instance()) {
		get_script_instance()->call("_mouse_enter");
	}
	emit_signal("mouse_entered");
}

void CollisionObject2D::_mouse_exit() {
	if (get_script_instance()) {
		get_script_instance()->call("_mouse_exit");
	}
	emit_signal("mouse_exited");
}

void CollisionObject2D::_bind_methods() {
	ClassDB::bind_method("set_pickable", &CollisionObject2D::set_pickable);
	ClassDB::bind_method("is_pickable", &CollisionObject2D::is_pickable);

	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "input_pickable"), "set_pickable", "is_pickable");

	ADD_SIGNAL(MethodInfo("input_event", PropertyInfo(Variant::OBJECT, "viewport", PROPERTY_HINT_RESOURCE_TYPE, "Node"), PropertyInfo(Variant::OBJECT, "event", PROPERTY_HINT_RESOURCE_TYPE, "InputEvent"), PropertyInfo(Variant::INT, "shape_idx")));
	ADD_SIGNAL(MethodInfo("mouse_entered"));
	ADD_SIGNAL(MethodInfo("mouse_exited"));
}
