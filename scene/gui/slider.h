#pragma once

#include "scene/gui/range.h"

class InputEvent;

// A range drawn as a track with a grabber icon, the part up to the grabber
// filled, and optional evenly spaced ticks. A press moves the grabber's
// middle under the pointer and starts a drag; the wheel and the direction
// actions step the value. A vertical slider grows upwards.
class Slider : public Range {
	TDCLASS(Slider, Range);

	struct Grab {
		int pos = 0;
		float uvalue = 0;
		bool active = false;
	} grab;

	int ticks = 0;
	bool ticks_on_borders = false;
	bool mouse_inside = false;
	Orientation orientation;
	float custom_step = -1;
	bool editable = true;
	bool scrollable = true;

	float _axis(const Vector2 &p_v) const { return orientation == HORIZONTAL ? p_v.x : p_v.y; }

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	virtual void _gui_input(const Ref<InputEvent> &p_event);
	Size2 get_minimum_size() const override;

	void set_custom_step(float p_step) { custom_step = p_step; }
	float get_custom_step() const { return custom_step; }
	void set_ticks(int p_count);
	int get_ticks() const { return ticks; }
	void set_ticks_on_borders(bool p_on);
	bool get_ticks_on_borders() const { return ticks_on_borders; }
	void set_editable(bool p_editable);
	bool is_editable() const { return editable; }
	void set_scrollable(bool p_scrollable) { scrollable = p_scrollable; }
	bool is_scrollable() const { return scrollable; }

	explicit Slider(Orientation p_orientation = VERTICAL);
};

class HSlider : public Slider {
	TDCLASS(HSlider, Slider);

protected:
	static void _bind_methods() {}

public:
	HSlider();
};

class VSlider : public Slider {
	TDCLASS(VSlider, Slider);

protected:
	static void _bind_methods() {}

public:
	VSlider();
};
