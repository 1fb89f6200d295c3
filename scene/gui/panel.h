#pragma once

#include "scene/gui/control.h"

// A control that fills its rectangle with its "panel" style box; its
// children keep their own places.
class Panel : public Control {
	TDCLASS(Panel, Control);

protected:
	void _notification(int p_what);
	static void _bind_methods() {}

public:
	Panel();
	~Panel();
};
