#include "scene/gui/label.h"

#include "core/class_db.h"

void Label::set_text(const String &p_text) {
	if (text == p_text) {
		return;
	}
	text = p_text;
	update();
}

void Label::_bind_methods() {
	ClassDB::bind_method("set_text", &Label::set_text);
	ClassDB::bind_method("get_text", &Label::get_text);

	ADD_PROPERTY(PropertyInfo(Variant::STRING, "text", PROPERTY_HINT_MULTILINE_TEXT, ""), "set_text", "get_text");
}

Label::Label(const String &p_text) :
		text(p_text) {
	set_mouse_filter(MOUSE_FILTER_IGNORE);
}

Label::~Label() {
}
