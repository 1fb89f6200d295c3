#pragma once

#include "scene/gui/container.h"

class InputEvent;
class Viewport;

// Shows the image of each child Viewport inside the GUI and forwards input
// to them in their own coordinates. With stretch on, the viewports take the
// container's size divided by the shrink factor and are drawn scaled up.
class ViewportContainer : public Container {
	TDCLASS(ViewportContainer, Container);

	bool stretch = false;
	int shrink = 1;

	Ref<InputEvent> _to_viewports(const Ref<InputEvent> &p_event) const;
	// The child viewports as they are now. Resizing one or handing it input
	// runs handlers ("size_changed", the scripts inside), which may free or
	// take away viewports or this container: a walk that does holds a scope
	// on the container, walks this copy, skips a viewport no longer its
	// child and ends when the container was freed.
	Vector<Viewport *> _get_viewports() const;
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
