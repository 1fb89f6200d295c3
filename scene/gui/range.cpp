#include "scene/gui/range.h"

#include "core/class_db.h"
#include "core/math/math_funcs.h"

#include <cmath>

namespace {

// The nearest whole number, halves away from zero (2.5 to 3, -2.5 to -3).
double nearest_whole(double p_x) {
	return p_x >= 0 ? Math::floor(p_x + 0.5) : -Math::floor(0.5 - p_x);
}

double clamp_to(double p_value, double p_min, double p_max) {
	return p_value < p_min ? p_min : (p_value > p_max ? p_max : p_value);
}

const double LOG2_E = 1.4426950408889634;

double log2_of(double p_x) {
	return Math::log(p_x) * LOG2_E;
}

// Owners a walk copies on the stack; a record shared more widely copies its
// owners to the heap. Scroll bars and their mirrors share by twos and threes.
const int RANGE_WALK_INLINE_OWNERS = 16;

// Sets the owners' copy aside and holds the record while handlers run: a
// handler may unshare, free or re-share any owner, so each is visited only
// while the record still lists it. The set holds live owners only (a range
// leaves it as it goes), and membership is asked before the pointer is
// followed, so an owner freed meanwhile is never touched.
template <class F>
void walk_owners(Range::Shared *p_shared, F p_visit) {
	Range *inline_owners[RANGE_WALK_INLINE_OWNERS];
	Vector<Range *> heap_owners;
	Range **owners = inline_owners;
	if (p_shared->owners.size() > RANGE_WALK_INLINE_OWNERS) {
		FAIL_IF(heap_owners.resize(p_shared->owners.size()) != OK);
		owners = heap_owners.ptrw();
	}
	int count = 0;
	for (Set<Range *>::Element *E = p_shared->owners.front(); E; E = E->next()) {
		owners[count++] = E->get();
	}
	p_shared->walks++;
	for (int i = 0; i < count; i++) {
		Range *r = owners[i];
		if (p_shared->owners.has(r) && r->is_inside_tree()) {
			p_visit(r);
		}
	}
	p_shared->walks--;
	if (p_shared->walks == 0 && p_shared->owners.size() == 0) {
		memdelete(p_shared);
	}
}

} // namespace

// The owner told may free itself from its own handler: it is redrawn only
// while it lives.
void Range::Shared::emit_value_changed() {
	walk_owners(this, [](Range *r) {
		const CallOutScope scope(r);
		r->_value_notification();
		if (!scope.freed()) {
			r->update();
		}
	});
}

void Range::Shared::emit_changed() {
	walk_owners(this, [](Range *r) {
		const CallOutScope scope(r);
		r->_changed_notification();
		if (!scope.freed()) {
			r->update();
		}
	});
}

void Range::_value_notification() {
	// Interned once: a name made per call costs more than the emission.
	static const StringName value_changed = "value_changed";
	_value_changed(shared->value);
	emit_signal(value_changed, shared->value);
}

void Range::_changed_notification() {
	static const StringName changed = "changed";
	emit_signal(changed, shared->value);
}

void Range::set_value(double p_value) {
	// A value that is not finite would spread into every layout, drawing
	// and saved scene that follows the range.
	if (!std::isfinite(p_value)) {
		return;
	}
	if (shared->step > 0) {
		const double snapped = nearest_whole(p_value / shared->step) * shared->step;
		// A tiny step can carry the quotient past the float range.
		if (std::isfinite(snapped)) {
			p_value = snapped;
		}
	}
	if (rounded) {
		p_value = nearest_whole(p_value);
	}
	if (!shared->allow_greater && p_value > shared->max - shared->page) {
		p_value = shared->max - shared->page;
	}
	if (!shared->allow_lesser && p_value < shared->min) {
		p_value = shared->min;
	}
	if (!std::isfinite(p_value) || shared->value == p_value) {
		return;
	}
	shared->value = p_value;
	shared->emit_value_changed();
}

void Range::set_min(double p_min) {
	if (!std::isfinite(p_min)) {
		return;
	}
	shared->min = p_min;
	// A "value_changed" handler may free this range (and the record with
	// it, when it was the last owner).
	const CallOutScope scope(this);
	set_value(shared->value);
	if (scope.freed()) {
		return;
	}
	// So may a "changed" one.
	shared->emit_changed();
	if (scope.freed()) {
		return;
	}
	update_configuration_warning();
}

void Range::set_max(double p_max) {
	if (!std::isfinite(p_max)) {
		return;
	}
	shared->max = p_max;
	const CallOutScope scope(this);
	set_value(shared->value);
	if (!scope.freed()) {
		shared->emit_changed();
	}
}

void Range::set_step(double p_step) {
	if (!std::isfinite(p_step)) {
		return;
	}
	shared->step = p_step;
	shared->emit_changed();
}

void Range::set_page(double p_page) {
	if (!std::isfinite(p_page)) {
		return;
	}
	shared->page = p_page;
	const CallOutScope scope(this);
	set_value(shared->value);
	if (!scope.freed()) {
		shared->emit_changed();
	}
}

void Range::set_exp_ratio(bool p_enable) {
	shared->exp_ratio = p_enable;
	update_configuration_warning();
}

// Exponential mapping needs logarithms of both bounds: min at 0 maps to the
// exponent 0, a negative min or a max at or below 0 falls back to linear.
bool Range::_exp_mapped() const {
	return shared->exp_ratio && shared->min >= 0 && shared->max > 0;
}

double Range::get_as_ratio() const {
	const double min = shared->min;
	const double max = shared->max;
	const double c = clamp_to(shared->value, min, max);
	double ratio;
	if (_exp_mapped()) {
		const double lo = min == 0 ? 0 : log2_of(min);
		const double hi = log2_of(max);
		// Below 1 with min 0 the logarithm has no place on the scale.
		ratio = c <= 0 ? 0 : (log2_of(c) - lo) / (hi - lo);
	} else if (std::isfinite(max - min)) {
		ratio = (c - min) / (max - min);
	} else {
		// Bounds further apart than the float range (-1e308 to 1e308) are
		// measured in halves, where the plain span is infinite and every
		// value would read as the start.
		ratio = (c * 0.5 - min * 0.5) / (max * 0.5 - min * 0.5);
	}
	// Bounds that meet give 0/0: such a range shows its start.
	return std::isfinite(ratio) ? ratio : 0;
}

void Range::set_as_ratio(double p_ratio) {
	if (!std::isfinite(p_ratio)) {
		return;
	}
	const double min = shared->min;
	const double max = shared->max;
	double v;
	if (_exp_mapped()) {
		const double lo = min == 0 ? 0 : log2_of(min);
		const double hi = log2_of(max);
		v = Math::pow(2.0, lo + p_ratio * (hi - lo));
	} else if (std::isfinite(max - min)) {
		const double p = p_ratio * (max - min);
		v = shared->step > 0 ? nearest_whole(p / shared->step) * shared->step + min : p + min;
	} else {
		// A span past the float range is walked in two halves, each sum
		// staying between the bounds; the value's own snap from 0 is the
		// only one left (a step is no measure of such a span).
		const double half = p_ratio * (max * 0.5 - min * 0.5);
		v = (min + half) + half;
	}
	set_value(clamp_to(v, min, max));
}

void Range::_ref_shared(Shared *p_shared) {
	if (shared && p_shared == shared) {
		return;
	}
	_unref_shared();
	shared = p_shared;
	shared->owners.insert(this);
}

void Range::_unref_shared() {
	if (!shared) {
		return;
	}
	shared->owners.erase(this);
	if (shared->owners.size() == 0 && shared->walks == 0) {
		memdelete(shared);
	}
	shared = nullptr;
}

void Range::share(Range *p_range) {
	FAIL_NULL(p_range);
	p_range->_ref_shared(shared);
	// Its "changed" handler may free the adopted range.
	const CallOutScope scope(p_range);
	p_range->_changed_notification();
	if (!scope.freed()) {
		p_range->_value_notification();
	}
}

void Range::_share(Node *p_range) {
	Range *r = Object::cast_to<Range>(p_range);
	FAIL_IF(!r);
	share(r);
}

void Range::unshare() {
	Shared *copy = memnew(Shared);
	copy->value = shared->value;
	copy->min = shared->min;
	copy->max = shared->max;
	copy->step = shared->step;
	copy->page = shared->page;
	copy->exp_ratio = shared->exp_ratio;
	copy->allow_greater = shared->allow_greater;
	copy->allow_lesser = shared->allow_lesser;
	_ref_shared(copy);
}

String Range::get_configuration_warning() const {
	String warning = Control::get_configuration_warning();
	if (shared->exp_ratio && shared->min <= 0) {
		if (warning != String()) {
			warning += "\n";
		}
	}
	return warning;
}

void Range::_bind_methods() {
	ClassDB::bind_method("get_value", &Range::get_value);
	ClassDB::bind_method("get_min", &Range::get_min);
	ClassDB::bind_method("get_max", &Range::get_max);
	ClassDB::bind_method("get_step", &Range::get_step);
	ClassDB::bind_method("get_page", &Range::get_page);
	ClassDB::bind_method("get_as_ratio", &Range::get_as_ratio);
	ClassDB::bind_method("set_value", &Range::set_value);
	ClassDB::bind_method("set_min", &Range::set_min);
	ClassDB::bind_method("set_max", &Range::set_max);
	ClassDB::bind_method("set_step", &Range::set_step);
	ClassDB::bind_method("set_page", &Range::set_page);
	ClassDB::bind_method("set_as_ratio", &Range::set_as_ratio);
	ClassDB::bind_method("set_use_rounded_values", &Range::set_use_rounded_values);
	ClassDB::bind_method("is_using_rounded_values", &Range::is_using_rounded_values);
	ClassDB::bind_method("set_exp_ratio", &Range::set_exp_ratio);
	ClassDB::bind_method("is_ratio_exp", &Range::is_ratio_exp);
	ClassDB::bind_method("set_allow_greater", &Range::set_allow_greater);
	ClassDB::bind_method("is_greater_allowed", &Range::is_greater_allowed);
	ClassDB::bind_method("set_allow_lesser", &Range::set_allow_lesser);
	ClassDB::bind_method("is_lesser_allowed", &Range::is_lesser_allowed);
	ClassDB::bind_method("share", &Range::_share);
	ClassDB::bind_method("unshare", &Range::unshare);

	ADD_SIGNAL(MethodInfo("value_changed", PropertyInfo(Variant::REAL, "value")));
	ADD_SIGNAL(MethodInfo("changed"));

	ADD_PROPERTY(PropertyInfo(Variant::REAL, "min_value"), "set_min", "get_min");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "max_value"), "set_max", "get_max");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "step"), "set_step", "get_step");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "page"), "set_page", "get_page");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "value"), "set_value", "get_value");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "ratio", PROPERTY_HINT_RANGE, "0,1,0.01", 0), "set_as_ratio", "get_as_ratio");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "exp_edit"), "set_exp_ratio", "is_ratio_exp");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "rounded"), "set_use_rounded_values", "is_using_rounded_values");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "allow_greater"), "set_allow_greater", "is_greater_allowed");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "allow_lesser"), "set_allow_lesser", "is_lesser_allowed");
}

Range::Range() {
	shared = memnew(Shared);
	shared->owners.insert(this);
}

Range::~Range() {
	_unref_shared();
}
