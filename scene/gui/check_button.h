#pragma once

#include "scene/gui/button.h"

// A toggle button with an on/off switch at its right edge.
class CheckButton : public Button {
	TDCLASS(CheckButton, Button);

protected:
	Size2 get_icon_size() const;
	void _notification(int p_what);
	static void _bind_methods() {}

public:
	Size2 get_minimum_size() const override;

	CheckButton();
};
