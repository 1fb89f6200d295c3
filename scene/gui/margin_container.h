#pragma once

#include "scene/gui/container.h"

// Places every child control over its own rectangle inset by the four theme
// constants "margin_left", "margin_top", "margin_right" and "margin_bottom"
// (negative ones reach past the edges).
class MarginContainer : public Container {
	TDCLASS(MarginContainer, Container);

protected:
	void _notification(int p_what);
	static void _bind_methods() {}

public:
	Size2 get_minimum_size() const override;

	~MarginContainer();
};
