#pragma once

#include "scene/gui/popup.h"

// A popup that draws the theme's "panel" style box behind its content and
// lays its non-top-level child controls out inside that box.
class PopupPanel : public Popup {
	TDCLASS(PopupPanel, Popup);

protected:
	void _notification(int p_what);
	static void _bind_methods() {}

public:
	Size2 get_minimum_size() const override;
};
