/*
 * Answers queries about a radio group by walking its set of buttons; nothing here adds a member or
 * changes which one is pressed.
 */
#include "scene/gui/button_group.h"

#include "core/class_db.h"
#include "scene/gui/base_button.h"

BaseButton *ButtonGroup::get_pressed_button() {
	for (Set<BaseButton *>::Element *E = buttons.front(); E; E = E->next()) {
		if (E->get()->is_pressed()) {
			return E->get();
		}
	}
	return nullptr;
}

// Appends to the caller's list without emptying it first; r_buttons must not be null.
void ButtonGroup::get_buttons(List<BaseButton *> *r_buttons) {
	for (Set<BaseButton *>::Element *E = buttons.front(); E; E = E->next()) {
		r_buttons->push_back(E->get());
	}
}

Array ButtonGroup::_get_buttons() {
	Array result;
	for (Set<BaseButton *>::Element *E = buttons.front(); E; E = E->next()) {
		result.push_back(E->get());
	}
	return result;
}

void ButtonGroup::_bind_methods() {
	ClassDB::bind_method("get_pressed_button", &ButtonGroup::get_pressed_button);
	ClassDB::bind_method("get_buttons", &ButtonGroup::_get_buttons);
}

ButtonGroup::ButtonGroup() {
	// Each instance of a scene gets its own copy of the group.
	set_local_to_scene(true);
}

ButtonGroup::~ButtonGroup() {
	buttons.clear();
}
