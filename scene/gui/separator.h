#pragma once

#include "scene/gui/control.h"

// A line across a control, centred in it, drawn from the "separator" style
// box; the concrete kinds fix the direction.
class Separator : public Control {
	TDCLASS(Separator, Control);

protected:
	Orientation orientation = HORIZONTAL;

	void _notification(int p_what);
	static void _bind_methods() {}

public:
	Size2 get_minimum_size() const override;

	~Separator();
};

class HSeparator : public Separator {
	TDCLASS(HSeparator, Separator);

protected:
	static void _bind_methods() {}

public:
	HSeparator();
	~HSeparator();
};

class VSeparator : public Separator {
	TDCLASS(VSeparator, Separator);

protected:
	static void _bind_methods() {}

public:
	VSeparator();
	~VSeparator();
};
