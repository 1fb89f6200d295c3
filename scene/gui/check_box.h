#pragma once

#include "scene/gui/button.h"

// A toggle button with a check mark at its left, or a radio mark when it
// belongs to a button group. It only reserves room for the mark, sizes
// itself around it and draws it.
class CheckBox : public Button {
	TDCLASS(CheckBox, Button);

protected:
	Size2 get_icon_size() const;
	void _notification(int p_what);
	static void _bind_methods() {}

public:
	Size2 get_minimum_size() const override;
	bool is_radio() const;

	explicit CheckBox(const String &p_text = String());
};
