#include "scene/gui/menu_button.h"

#include "core/class_db.h"
#include "scene/gui/popup_menu.h"

void MenuButton::pressed() {
	emit_signal("about_to_show");
	popup->set_global_position(get_global_position() + Vector2(0, get_size().y));
	popup->show_modal();
}

void MenuButton::_bind_methods() {
	ClassDB::bind_method("get_popup", &MenuButton::get_popup);
	ClassDB::bind_method("set_switch_on_hover", &MenuButton::set_switch_on_hover);
	ClassDB::bind_method("is_switch_on_hover", &MenuButton::is_switch_on_hover);

	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "switch_on_hover"), "set_switch_on_hover", "is_switch_on_hover");

	ADD_SIGNAL(MethodInfo("about_to_show"));
}

MenuButton::MenuButton() {
	popup = memnew(PopupMenu);
	popup->set_name("PopupMenu");
	add_child(popup);
}
