#pragma once

#include "scene/gui/button.h"

// A button flat from construction that reads the "ToolButton" theme type
// first, for compact icon buttons in toolbars.
class ToolButton : public Button {
	TDCLASS(ToolButton, Button);

protected:
	static void _bind_methods() {}

public:
	ToolButton();
};
