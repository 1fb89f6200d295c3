/*
 * Holds one input event, compares incoming events with it and exposes it as a resource property.
 */
#include "scene/gui/shortcut.h"

#include "core/class_db.h"

void ShortCut::set_shortcut(const Ref<InputEvent> &p_shortcut) {
	if (shortcut != p_shortcut) {
		shortcut = p_shortcut;
	}
	emit_changed();
}

bool ShortCut::is_shortcut(const Ref<InputEvent> &p_event) const {
	// Both references are checked before the call, so an empty shortcut matches nothing, not even
	// a null event. The held event is the one that judges the match.
	return shortcut.is_valid() && p_event.is_valid() && shortcut->shortcut_match(p_event);
}

String ShortCut::get_as_text() const {
	return shortcut.is_valid() ? shortcut->as_text() : String("None");
}

void ShortCut::_bind_methods() {
	ClassDB::bind_method("set_shortcut", &ShortCut::set_shortcut);
	ClassDB::bind_method("get_shortcut", &ShortCut::get_shortcut);
	ClassDB::bind_method("is_valid", &ShortCut::is_valid);
	ClassDB::bind_method("is_shortcut", &ShortCut::is_shortcut);
	ClassDB::bind_method("get_as_text", &ShortCut::get_as_text);

	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "shortcut", PROPERTY_HINT_RESOURCE_TYPE, "InputEvent"), "set_shortcut", "get_shortcut");
}
