#include "scene/gui/range.h"

#include "core/class_db.h"
#include "core/math/math_funcs.h"

void Range::set_value(double p_value) {
	// A value that is not a number would spread into every layout that
	// follows the range.
	if (Math::is_nan(p_value)) {
		return;
	}
	if (step > 0) {
		p_value = Math::stepify(p_value, step);
	}
	if (rounded) {
		p_value = Math::round(p_value);
	}
	if (!allow_greater && p_value > max - page) {
		p_value = max - page;
	}
	if (!allow_lesser && p_value < min) {
		p_value = min;
	}
	if (value == p_value) {
		return;
	}
	value = p_value;
	emit_signal("value_changed", value);
}

void Range::set_min(double p_min) {
	min = p_min;
	set_value(value);
	emit_signal("changed");
}

void Range::set_max(double p_max) {
	max = p_max;
	set_value(value);
	emit_signal("changed");
}

void Range::set_step(double p_step) {
	step = p_step;
	emit_signal("changed");
}

void Range::set_page(double p_page) {
	page = p_page;
	set_value(value);
	emit_signal("changed");
}

void Range::_bind_methods() {
	ClassDB::bind_method("get_value", &Range::get_value);
	ClassDB::bind_method("get_min", &Range::get_min);
	ClassDB::bind_method("get_max", &Range::get_max);
	ClassDB::bind_method("get_step", &Range::get_step);
	ClassDB::bind_method("get_page", &Range::get_page);
	ClassDB::bind_method("set_value", &Range::set_value);
	ClassDB::bind_method("set_min", &Range::set_min);
	ClassDB::bind_method("set_max", &Range::set_max);
	ClassDB::bind_method("set_step", &Range::set_step);
	ClassDB::bind_method("set_page", &Range::set_page);
	ClassDB::bind_method("set_use_rounded_values", &Range::set_use_rounded_values);
	ClassDB::bind_method("is_using_rounded_values", &Range::is_using_rounded_values);
	ClassDB::bind_method("set_allow_greater", &Range::set_allow_greater);
	ClassDB::bind_method("is_greater_allowed", &Range::is_greater_allowed);
	ClassDB::bind_method("set_allow_lesser", &Range::set_allow_lesser);
	ClassDB::bind_method("is_lesser_allowed", &Range::is_lesser_allowed);

	ADD_SIGNAL(MethodInfo("value_changed", PropertyInfo(Variant::REAL, "value")));
	ADD_SIGNAL(MethodInfo("changed"));

	ADD_PROPERTY(PropertyInfo(Variant::REAL, "min_value"), "set_min", "get_min");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "max_value"), "set_max", "get_max");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "step"), "set_step", "get_step");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "page"), "set_page", "get_page");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "value"), "set_value", "get_value");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "rounded"), "set_use_rounded_values", "is_using_rounded_values");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "allow_greater"), "set_allow_greater", "is_greater_allowed");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "allow_lesser"), "set_allow_lesser", "is_lesser_allowed");
}
