#pragma once

#include "scene/gui/control.h"

// A control holding a number between a minimum and a maximum, moved in
// steps, with a page (the visible share a scroll bar shows).
//
// Least form: one range per value (no sharing between ranges), no
// exponential editing and no ratio helpers; the full range replaces it.
class Range : public Control {
	TDCLASS(Range, Control);

	double value = 0;
	double min = 0;
	double max = 100;
	double step = 1;
	double page = 0;
	bool rounded = false;
	bool allow_greater = false;
	bool allow_lesser = false;

protected:
	static void _bind_methods();

public:
	// Rounds to the step (and to a whole number when rounded), clamps to
	// [min, max - page] unless the ends are open, and emits
	// "value_changed" when the value changed.
	void set_value(double p_value);
	double get_value() const { return value; }
	void set_min(double p_min);
	double get_min() const { return min; }
	void set_max(double p_max);
	double get_max() const { return max; }
	void set_step(double p_step);
	double get_step() const { return step; }
	void set_page(double p_page);
	double get_page() const { return page; }
	void set_use_rounded_values(bool p_enable) { rounded = p_enable; }
	bool is_using_rounded_values() const { return rounded; }
	void set_allow_greater(bool p_allow) { allow_greater = p_allow; }
	bool is_greater_allowed() const { return allow_greater; }
	void set_allow_lesser(bool p_allow) { allow_lesser = p_allow; }
	bool is_lesser_allowed() const { return allow_lesser; }
};
