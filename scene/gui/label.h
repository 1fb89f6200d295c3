#pragma once

#include "scene/gui/control.h"

// A control showing a line of text.
//
// Least form: keeps its text only; it draws nothing and asks for no room.
// The full label replaces it.
class Label : public Control {
	TDCLASS(Label, Control);

	String text;

protected:
	static void _bind_methods();

public:
	void set_text(const String &p_text);
	String get_text() const { return text; }

	explicit Label(const String &p_text = String());
	~Label();
};
