#pragma once

#include "scene/gui/container.h"

class InputEvent;

// Shows the image of each child Viewport inside the GUI and forwards input
// to them in their own coordinates. With stretch on, the viewports take the
// container's size divided by the shrink factor and are drawn scaled up.
class ViewportContainer : public Container {
	TDCLASS(ViewportContainer, Container);

	bool stretch = false;
	int shrink = 1;

	Ref<InputEvent> _to_viewports(const Ref<InputEvent> &p_event) const;
	// Hands the event to each viewport child, as input or unhandled input.
	void _pass_to_viewports(const Ref<InputEvent> &p_event, bool p_unhandled);
	// Resizing a viewport or handing it input runs handlers ("size_changed",
	// the scripts inside), which may free or take away viewports or this
	// container: those walks go over the children as they were.
	void _resize_viewports();

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	void set_stretch(bool p_enable);
	bool is_stretch_enabled() const { return stretch; }
	void set_stretch_shrink(int p_shrink);
	int get_stretch_shrink() const { return shrink; }

	void _input(const Ref<InputEvent> &p_event);
	void _unhandled_input(const Ref<InputEvent> &p_event);

	Size2 get_minimum_size() const override;

	ViewportContainer();
	~ViewportContainer();
};
