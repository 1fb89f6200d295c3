#pragma once

#include "scene/gui/container.h"

// Gives every child its minimum size and centres it in the container's
// rectangle, or on the container's top-left corner.
class CenterContainer : public Container {
	TDCLASS(CenterContainer, Container);

	bool use_top_left = false;

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	void set_use_top_left(bool p_enable);
	bool is_using_top_left() const { return use_top_left; }

	Size2 get_minimum_size() const override;

	CenterContainer() {}
};
