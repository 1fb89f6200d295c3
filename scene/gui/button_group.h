#pragma once

#include "core/resource.h"
#include "core/set.h"

class BaseButton;

// The members of a radio group of toggle buttons. The rule that releases
// the other members is run by the button being activated; the group only
// keeps the set, ordered by address. Each member holds a reference to the
// group, so the group outlives its members; members leave the set when they
// change group or go.
class ButtonGroup : public Resource {
	TDCLASS(ButtonGroup, Resource);

	friend class BaseButton;
	Set<BaseButton *> buttons;

protected:
	static void _bind_methods();

public:
	// The first member, in set order, that is pressed; null when none is.
	BaseButton *get_pressed_button();
	void get_buttons(List<BaseButton *> *r_buttons);
	Array _get_buttons();

	ButtonGroup();
	~ButtonGroup();
};
