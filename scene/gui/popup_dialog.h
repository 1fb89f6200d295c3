#pragma once

#include "scene/gui/popup.h"

// A plain popup that draws the menus' panel behind whatever is put into it;
// its children are placed by whoever adds them.
class PopupDialog : public Popup {
	TDCLASS(PopupDialog, Popup);

protected:
	void _notification(int p_what);
	static void _bind_methods() {}
};
