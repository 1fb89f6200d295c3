#pragma once

#include "core/set.h"
#include "scene/gui/control.h"

// A control holding a number between a minimum and a maximum, moved in
// steps, with a page (the visible share a scroll bar shows).
//
// The number and its settings live in a record that several ranges may
// share (a scroll bar and the slider that mirrors it): setting the value
// through one notifies every owner inside the tree. The record belongs to
// its owners together and goes with the last of them.
//
// Values and bounds that are not finite are refused (the old ones stay), so
// no NaN or infinity reaches drawing, layouts or saved scenes.
class Range : public Control {
	TDCLASS(Range, Control);

public:
	struct Shared {
		double value = 0;
		double min = 0;
		double max = 100;
		double step = 1;
		double page = 0;
		bool exp_ratio = false;
		bool allow_greater = false;
		bool allow_lesser = false;
		// Ordered by address, the order in which owners are told.
		Set<Range *> owners;
		// Walks over the owners in progress: a handler may make the last
		// owner leave, and the record must outlive the walk.
		int walks = 0;

		void emit_value_changed();
		void emit_changed();
	};

private:
	Shared *shared = nullptr;
	bool rounded = false;

	void _ref_shared(Shared *p_shared);
	void _unref_shared();
	void _share(Node *p_range);
	void _value_notification();
	void _changed_notification();
	bool _exp_mapped() const;

protected:
	static void _bind_methods();
	// Called on each owner inside the tree after the value changed.
	virtual void _value_changed(double p_value) {}

public:
	// Snaps to the step (grid from 0) and to a whole number when rounded,
	// clamps to [min, max - page] unless an end is open (min wins when the
	// two cross), and notifies every owner when the value moved.
	void set_value(double p_value);
	double get_value() const { return shared->value; }
	void set_min(double p_min);
	double get_min() const { return shared->min; }
	void set_max(double p_max);
	double get_max() const { return shared->max; }
	void set_step(double p_step);
	double get_step() const { return shared->step; }
	void set_page(double p_page);
	double get_page() const { return shared->page; }

	// The value as a position in 0..1, exponential when asked and min > 0.
	// A range whose bounds meet has ratio 0.
	double get_as_ratio() const;
	void set_as_ratio(double p_ratio);

	void set_use_rounded_values(bool p_enable) { rounded = p_enable; }
	bool is_using_rounded_values() const { return rounded; }
	void set_exp_ratio(bool p_enable);
	bool is_ratio_exp() const { return shared->exp_ratio; }
	void set_allow_greater(bool p_allow) { shared->allow_greater = p_allow; }
	bool is_greater_allowed() const { return shared->allow_greater; }
	void set_allow_lesser(bool p_allow) { shared->allow_lesser = p_allow; }
	bool is_lesser_allowed() const { return shared->allow_lesser; }

	// Makes p_range use this range's record; it is told of the change even
	// outside the tree. unshare gives this range a copy of its own.
	void share(Range *p_range);
	void unshare();

	String get_configuration_warning() const override;

	Range();
	~Range();
};
