#include "scene/gui/base_button.h"

#include "core/class_db.h"
#include "core/os/input_event.h"

void BaseButton::_gui_input(const Ref<InputEvent> &p_event) {
	const InputEventMouseButton *mb = Object::cast_to<InputEventMouseButton>(p_event.ptr());
	if (disabled || !mb || mb->get_button_index() != 1 || !mb->is_pressed()) {
		return;
	}
	pressed();
	emit_signal("pressed");
	accept_event();
}

void BaseButton::_bind_methods() {
	ClassDB::bind_method("_gui_input", &BaseButton::_gui_input);
	ClassDB::bind_method("set_disabled", &BaseButton::set_disabled);
	ClassDB::bind_method("is_disabled", &BaseButton::is_disabled);

	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "disabled"), "set_disabled", "is_disabled");

	ADD_SIGNAL(MethodInfo("pressed"));
}
