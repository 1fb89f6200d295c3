#pragma once

#include "scene/gui/container.h"

class StyleBox;

// Draws its "panel" style box and places every visible child control over
// its rectangle inset by the style box's margins.
class PanelContainer : public Container {
	TDCLASS(PanelContainer, Container);

	// The control's own "panel" when any theme or override gives one under
	// its class, else the one given for PanelContainer, so that derived
	// panels fall back to it.
	Ref<StyleBox> _get_panel() const;

protected:
	void _notification(int p_what);
	static void _bind_methods() {}

public:
	Size2 get_minimum_size() const override;

	~PanelContainer();
};
