/*
 * Checks how a Range holds its value to step, bounds and page, using scroll bars, sliders and spin
 * boxes. Tables of settings are compared with the resulting value, ratio and signals, and a random
 * run then checks that the value stays finite and within bounds. Later tests share one record
 * between several ranges and let signal handlers unshare or free owners while the others are still
 * being told. The last test sends input and setter calls to controls whose own handler frees them.
 * Helper nodes are reached by method name through signals, so their classes are registered before
 * anything connects to them.
 */
#include "scene/gui/gui_input_test_util.h"
#include "scene/gui/pointer_input_test_util.h"
#include "support/freed_memory_poison_scope.h"

#include "core/class_db.h"
#include "core/os/input_event.h"
#include "scene/gui/line_edit.h"
#include "scene/gui/scroll_bar.h"
#include "scene/gui/slider.h"
#include "scene/gui/spin_box.h"

#include <functional>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

using namespace tandu_test;

namespace {

class RangeTest : public GuiTreeTest {};

TEST_F(RangeTest, ValuesRoundToTheStepAndClampToTheRangeLessThePage) {
	HScrollBar *bar = add(memnew(HScrollBar));
	EXPECT_EQ(bar->get_v_size_flags(), 0);
	TraceNode *listener = make_node("L");
	root()->add_child(listener);
	bar->connect("value_changed", listener, "on_method");
	// "changed" carries the value as its one argument.
	bar->connect("changed", listener, "on_method");
	trace().clear();

	// Each row runs on the same bar, so its step and page replace those of the row before. A step
	// of 0 turns snapping off. With step 0.5, 10.3 is 20.6 steps, which rounds to 21 and gives
	// 10.5. With page 20 the highest value is 100 - 20 = 80, so 95 ends at 80.
	struct Case {
		double step, page, set, expected;
	};
	const Case cases[] = {
		{ 1, 0, 10.4, 10 },
		{ 1, 0, 10.6, 11 },
		{ 0.5, 0, 10.3, 10.5 },
		{ 0, 0, 10.3, 10.3 },
		{ 1, 20, 95, 80 },
		{ 1, 0, -5, 0 },
	};
	for (const Case &c : cases) {
		bar->set_step(c.step);
		bar->set_page(c.page);
		bar->set_value(c.set);
		EXPECT_DOUBLE_EQ(bar->get_value(), c.expected) << c.set;
	}
	// A value that is not a number leaves the old one.
	bar->set_value(std::numeric_limits<double>::quiet_NaN());
	EXPECT_EQ(bar->get_value(), 0);

	// The five entries expected below come from four of the five calls. Setting step and page to
	// what they already are still emits "changed" (value 0 twice), the first 50 emits
	// "value_changed" and the repeated 50 emits nothing. Lowering the maximum to 30 emits both
	// signals, by then with the clamped value.
	trace().clear();
	bar->set_step(1);
	bar->set_page(0);
	bar->set_value(50);
	bar->set_value(50);
	bar->set_max(30);
	EXPECT_EQ(trace(), (std::vector<std::string>{ "L:on_method(0)", "L:on_method(0)", "L:on_method(50)", "L:on_method(30)", "L:on_method(30)" }));

	// The maximum is still 30 here, so 1000 can stand only because the upper clamp is switched off
	// first.
	bar->set_allow_greater(true);
	bar->set_value(1000);
	EXPECT_EQ(bar->get_value(), 1000);
}

} // namespace

namespace {

class RangeModelTest : public GuiTreeTest {
protected:
	// A bar outside the tree with these settings, bounds before the value.
	HScrollBar *make_bar(double p_min, double p_max, double p_step, double p_page) {
		// The bar belongs to the caller, which either deletes it or hands it to add() to put it in
		// the tree.
		HScrollBar *bar = memnew(HScrollBar);
		bar->set_min(p_min);
		bar->set_max(p_max);
		bar->set_step(p_step);
		bar->set_page(p_page);
		return bar;
	}
};

TEST_F(RangeModelTest, ValuesSnapFromZeroRoundHalvesAwayAndLetTheMinimumWin) {
	// The value is snapped to a multiple of the step first and clamped afterwards, with the
	// minimum applied last. In 10..20 with page 15 the upper limit is 5, below the minimum, so 15
	// ends at 10. With step 0.25 and rounding on, 1.3 snaps to 1.25 and then becomes 1.
	struct Case {
		double min, max, step, page;
		bool rounded, greater, lesser;
		double set, expected;
	};
	const Case cases[] = {
		{ 0, 100, 1, 0, false, false, false, 2.5, 3 },
		{ -10, 100, 1, 0, false, false, false, -2.5, -3 },
		{ 0, 100, 1, 0, false, false, true, -2.5, -3 },
		{ 0, 100, 0.25, 0, true, false, false, 1.3, 1 },
		{ 0, 100, 1, 20, false, false, false, 95, 80 },
		{ 0, 100, 1, 20, false, true, false, 95, 95 },
		{ 10, 20, 1, 15, false, false, false, 15, 10 },
		{ 10, 20, 1, 15, false, false, false, 2, 10 },
		// The grid is anchored at 0, not at min: only the clamp gives 0.5.
		{ 0.5, 10, 1, 0, false, false, false, 1.7, 2 },
		{ 0.5, 10, 1, 0, false, false, false, 0.2, 0.5 },
		{ 0, 100, 0, 0, false, false, false, 10.3, 10.3 },
		{ 0, 100, 1, 0, false, false, false, std::numeric_limits<double>::infinity(), 0 },
		{ 0, 100, 1, 0, false, true, true, -std::numeric_limits<double>::infinity(), 0 },
		// A step so small that the quotient leaves the float range.
		{ 0, 1e300, 1e-300, 0, false, false, false, 1e200, 1e200 },
	};
	for (const Case &c : cases) {
		// A fresh bar per row starts at value 0, which is what the rows with an infinite input
		// expect to find unchanged. The three flags go in before the value because they act while
		// it is being set.
		HScrollBar *bar = make_bar(c.min, c.max, c.step, c.page);
		bar->set_use_rounded_values(c.rounded);
		bar->set_allow_greater(c.greater);
		bar->set_allow_lesser(c.lesser);
		bar->set_value(c.set);
		EXPECT_DOUBLE_EQ(bar->get_value(), c.expected) << c.set << " in [" << c.min << ", " << c.max << "] step " << c.step << " page " << c.page;
		memdelete(bar);
	}
}

TEST_F(RangeModelTest, BoundsThatAreNotFiniteAreRefused) {
	const double nan = std::numeric_limits<double>::quiet_NaN();
	const double inf = std::numeric_limits<double>::infinity();
	// None of these settings is a default the bar could fall back to unnoticed, and 20 lies inside
	// 1..46, so a setter that let a bad number through would show in one of the getters.
	HScrollBar *bar = add(make_bar(1, 50, 0.5, 4));
	bar->set_value(20);
	for (double bad : { nan, inf, -inf }) {
		bar->set_min(bad);
		bar->set_max(bad);
		bar->set_step(bad);
		bar->set_page(bad);
		bar->set_as_ratio(bad);
		bar->set_value(bad);
		EXPECT_EQ(bar->get_min(), 1);
		EXPECT_EQ(bar->get_max(), 50);
		EXPECT_EQ(bar->get_step(), 0.5);
		EXPECT_EQ(bar->get_page(), 4);
		EXPECT_EQ(bar->get_value(), 20);
	}
}

TEST_F(RangeModelTest, RatiosMapLinearlyOrExponentially) {
	// In exponential mode the ratio runs between the base 2 logarithms of the bounds. Halfway
	// between 1 and 1000 is the square root of 1000, about 31.62, and step 1 snaps that to 32. In
	// linear mode 0.26 of 10..20 is 12.6, which snaps to 13. Between -1e308 and 1e308 the plain
	// difference of the bounds would overflow to infinity, so it cannot be used as a factor.
	struct Case {
		double min, max, step;
		bool exp;
		double ratio_in, value_out;
	};
	const Case cases[] = {
		{ 1, 1000, 0, true, 0.5, 31.622776601683793 },
		{ 1, 1000, 1, true, 0.5, 32 },
		// With min 0 the lower exponent is 0, so ratio 0 gives 1.
		{ 0, 8, 0, true, 0, 1 },
		{ 0, 8, 0, true, 1, 8 },
		// A negative min falls back to the linear mapping.
		{ -1, 1, 0, true, 0.5, 0 },
		{ 10, 20, 1, false, 0.26, 13 },
		{ 10, 20, 0, false, 2, 20 },
		// Bounds further apart than the float range still map across it.
		{ -1e308, 1e308, 1, false, 0.5, 0 },
		{ -1e308, 1e308, 1, false, 0.75, 5e307 },
		{ -1e308, 1e308, 0, false, 1, 1e308 },
		{ -1.5e308, 1.5e308, 0, false, 0.25, -7.5e307 },
	};
	for (const Case &c : cases) {
		HScrollBar *bar = make_bar(c.min, c.max, c.step, 0);
		// The mode has to be chosen before the ratio, since the ratio is turned into a value at
		// once and only that value is kept.
		bar->set_exp_ratio(c.exp);
		bar->set_as_ratio(c.ratio_in);
		// The tolerance is relative for large results and stays at 1e-9 for results below 1, so
		// the rows near 1e308 and the rows that expect 0 can share one check.
		EXPECT_NEAR(bar->get_value(), c.value_out, 1e-9 * std::max(1.0, std::fabs(c.value_out))) << c.ratio_in << " in [" << c.min << ", " << c.max << "]";
		memdelete(bar);
	}

	// The opposite direction, from value to ratio. For 10 in 1..1000 it is log 10 / log 1000 =
	// 1/3. For 5e307 between -1e308 and 1e308 it is 1.5e308 / 2e308 = 0.75, although that divisor
	// is itself out of a double's range.
	struct Back {
		double min, max;
		bool exp;
		double value, ratio;
	};
	const Back backs[] = {
		{ 1, 1000, true, 10, 1.0 / 3 },
		{ 0, 100, false, 25, 0.25 },
		// Degenerate ranges show their start instead of 0/0.
		{ 5, 5, false, 5, 0 },
		{ 0, 0, true, 0, 0 },
		// log2 of 0 has no place on the scale.
		{ 0, 8, true, 0, 0 },
		{ 0, 100, false, -30, 0 },
		{ -1e308, 1e308, false, 5e307, 0.75 },
		{ -1e308, 1e308, false, 1e308, 1 },
	};
	for (const Back &b : backs) {
		HScrollBar *bar = make_bar(b.min, b.max, 0, 0);
		bar->set_exp_ratio(b.exp);
		// This lets -30 stay below the minimum 0, so the ratio itself has to stop at 0. Without it
		// the value would already be clamped and the row would prove nothing.
		bar->set_allow_lesser(true);
		bar->set_value(b.value);
		EXPECT_NEAR(bar->get_as_ratio(), b.ratio, 1e-12) << b.value << " in [" << b.min << ", " << b.max << "]";
		memdelete(bar);
	}
}

TEST_F(RangeModelTest, RandomFiniteSettingsKeepTheValueFiniteAndInside) {
	// The fixed seed replays the same settings on a given build, so the index printed by a failed
	// check leads back to the same step.
	std::mt19937_64 rng(46);
	// Magnitudes from tiny to near the float range's end, both signs.
	auto pick = [&]() {
		std::uniform_real_distribution<double> mant(-1, 1);
		std::uniform_int_distribution<int> exp10(-300, 300);
		switch (rng() % 4) {
			case 0:
				// All branches must return double, because the lambda's return type is deduced
				// from them. About half of the picks fall into the default branch with its wide
				// exponents.
				return 0.0;
			case 1:
				return mant(rng) * 100;
			default:
				return mant(rng) * std::pow(10.0, exp10(rng));
		}
	};
	HScrollBar *bar = memnew(HScrollBar);
	for (int i = 0; i < 20000; i++) {
		switch (rng() % 7) {
			case 0:
				bar->set_min(pick());
				break;
			case 1:
				bar->set_max(pick());
				break;
			case 2:
				bar->set_step(pick());
				break;
			case 3:
				bar->set_page(pick());
				break;
			case 4:
				bar->set_exp_ratio(rng() % 2);
				bar->set_as_ratio(pick());
				break;
			case 5:
				bar->set_use_rounded_values(rng() % 2);
				break;
			default:
				bar->set_value(pick());
				break;
		}
		const double v = bar->get_value();
		ASSERT_TRUE(std::isfinite(v)) << i;
		ASSERT_TRUE(std::isfinite(bar->get_as_ratio())) << i;
		// The upper limit is read before the value is set again, from the same bounds and page
		// that the new clamp will use.
		const double top = bar->get_max() - bar->get_page();
		// Bounds moved by set_step are taken at the next set_value.
		bar->set_value(v);
		const double w = bar->get_value();
		ASSERT_TRUE(std::isfinite(w)) << i;
		ASSERT_GE(w, bar->get_min()) << i;
		// When the page is larger than the range, this limit lies below the minimum and the
		// minimum wins, so only the lower bound can be checked.
		if (top >= bar->get_min()) {
			ASSERT_LE(w, top) << i;
		}
	}
	memdelete(bar);
}

TEST_F(RangeModelTest, SharedRangesTellEveryOwnerAndUnshareKeepsTheSettings) {
	// Two owners are in the tree and one is not, because the two kinds are told differently. All
	// three hear of the record when they join it, but a later value change is announced only to
	// those in the tree.
	HScrollBar *a = add(make_bar(0, 200, 1, 0));
	VScrollBar *b = add(memnew(VScrollBar));
	HScrollBar *outside = memnew(HScrollBar);
	TraceNode *la = make_node("A");
	TraceNode *lb = make_node("B");
	TraceNode *lo = make_node("O");
	root()->add_child(la);
	root()->add_child(lb);
	a->connect("value_changed", la, "on_method");
	b->connect("value_changed", lb, "on_method");
	b->connect("changed", lb, "on_method");
	outside->connect("value_changed", lo, "on_method");
	outside->connect("changed", lo, "on_method");
	trace().clear();

	// The adopted range hears of the record at once; others do not.
	a->set_value(7);
	a->share(b);
	a->share(outside);
	EXPECT_EQ(trace(), (std::vector<std::string>{ "A:on_method(7)", "B:on_method(7)", "B:on_method(7)", "O:on_method(7)", "O:on_method(7)" }));
	EXPECT_EQ(b->get_max(), 200);
	trace().clear();

	// Owners outside the tree read the value when they ask.
	b->set_value(150);
	EXPECT_EQ(a->get_value(), 150);
	EXPECT_EQ(outside->get_value(), 150);
	std::vector<std::string> got = trace();
	// Owners are told in address order, which changes from run to run, so the entries are sorted
	// before they are compared.
	std::sort(got.begin(), got.end());
	EXPECT_EQ(got, (std::vector<std::string>{ "A:on_method(150)", "B:on_method(150)" }));
	trace().clear();

	// These are set through one owner before the other leaves. After unshare(), b keeps copies of
	// them in a record of its own, so its new value 9 does not reach a, which stays at 150.
	a->set_exp_ratio(true);
	a->set_min(2);
	b->unshare();
	b->set_value(9);
	EXPECT_EQ(a->get_value(), 150);
	EXPECT_TRUE(b->is_ratio_exp());
	EXPECT_EQ(b->get_min(), 2);
	EXPECT_EQ(b->get_max(), 200);

	// A node that is not a Range and a null range are both refused with a report. Sharing b again
	// then drops its own record, and it reads 150 instead of 9.
	EXPECT_REPORT(a->call("share", Variant(la)), "Condition ' !r ' is true.");
	EXPECT_REPORT(a->share(nullptr), "Parameter ' p_range ' is null.");
	a->call("share", Variant(b));
	EXPECT_EQ(b->get_value(), 150);
	// Neither of these two was added to the tree, so the test deletes them itself.
	memdelete(outside);
	memdelete(lo);
}

// Unshares one owner and frees another from inside the walk over them.
class RangeVandal : public Node {
	TDCLASS(RangeVandal, Node);

public:
	Range *to_unshare = nullptr;
	Range *to_free = nullptr;
	int calls = 0;

	// Freed instead of to_free when to_free is the owner being told, so a
	// walk's order (the owners' addresses) cannot decide the outcome.
	Range *spare = nullptr;

	// Each pointer is cleared once it has been acted on, so a later call only counts. That keeps a
	// freed range from being freed twice when the remaining owners are told.
	void on_value(double p_value) {
		calls++;
		if (to_unshare) {
			to_unshare->unshare();
			to_unshare = nullptr;
		}
		if (to_free) {
			memdelete(to_free);
			to_free = nullptr;
		}
	}
	// Takes the emitting owner as an argument bound at connect time, since the signal itself
	// carries only the value.
	void on_value_from(double p_value, Object *p_from) {
		if (to_free && to_free == p_from) {
			to_free = spare;
		}
		on_value(p_value);
	}

protected:
	static void _bind_methods() {
		ClassDB::bind_method("on_value", &RangeVandal::on_value);
		ClassDB::bind_method("on_value_from", &RangeVandal::on_value_from);
	}
};

TEST_F(RangeModelTest, AHandlerThatUnsharesOrFreesOwnersEndsTheWalkSafely) {
	static bool registered = false;
	if (!registered) {
		ClassDB::register_class<RangeVandal>();
		registered = true;
	}
	RangeVandal *vandal = memnew(RangeVandal);
	root()->add_child(vandal);
	std::vector<Range *> bars;
	for (int i = 0; i < 6; i++) {
		bars.push_back(add(memnew(HScrollBar)));
		if (i) {
			bars[0]->share(bars[i]);
		}
		bars[i]->connect("value_changed", vandal, "on_value");
	}
	// Owners are told in address order: the first one told makes two later
	// ones go, one to a record of its own, one freed, before their turn.
	std::vector<Range *> told = bars;
	std::sort(told.begin(), told.end());
	// The first owner told makes told[2] and told[4] leave, so told[0], [1], [3] and [5] are
	// heard: 4 calls. The next change reaches the same four, which makes 8. The unshared one has
	// 40 because the value was stored before the walk began, and it does not follow to 41.
	Range *unshared = told[2];
	Range *kept = told[5];
	vandal->to_unshare = unshared;
	vandal->to_free = told[4];
	vandal->calls = 0;
	bars[0]->set_value(40);
	EXPECT_EQ(vandal->calls, 4);
	EXPECT_EQ(unshared->get_value(), 40);
	// From here on one entry of both vectors points to a freed bar, so only the entries known to
	// be alive are used.
	kept->set_value(41);
	EXPECT_EQ(vandal->calls, 8);
	EXPECT_EQ(unshared->get_value(), 40);
	EXPECT_EQ(told[0]->get_value(), 41);

	// The last owners leaving during the walk free the record after it.
	HScrollBar *lone = add(memnew(HScrollBar));
	lone->connect("value_changed", vandal, "on_value");
	// The sole owner is freed by its own handler, inside its own set_value(). Nothing may touch
	// the bar after this call.
	vandal->to_free = lone;
	lone->set_value(3);
	EXPECT_EQ(vandal->calls, 9);
}

TEST_F(RangeModelTest, EveryOwnerOfAWidelySharedRecordIsTold) {
	static bool registered = false;
	if (!registered) {
		ClassDB::register_class<RangeVandal>();
		registered = true;
	}
	RangeVandal *counter = memnew(RangeVandal);
	root()->add_child(counter);
	std::vector<Range *> bars;
	for (int i = 0; i < 40; i++) {
		bars.push_back(add(memnew(HScrollBar)));
		if (i) {
			bars[0]->share(bars[i]);
		}
		bars[i]->connect("value_changed", counter, "on_value_from", Node::make_binds(bars[i]));
	}
	counter->calls = 0;
	// One not told yet goes while the first is told; the others are each
	// told once.
	counter->to_free = bars[39];
	// Whichever bar is told first, exactly one other bar goes: bars[39], or bars[38] if bars[39]
	// is the one being told. That leaves 40 - 1 = 39 calls, and bars[0] and bars[1] are still
	// there to be used.
	counter->spare = bars[38];
	bars[0]->set_value(12);
	EXPECT_EQ(bars[1]->get_value(), 12);
	EXPECT_EQ(counter->calls, 39);
}

// Frees one control from the handler of one of its signals, once.
class RangeFreer : public Node {
	TDCLASS(RangeFreer, Node);

public:
	// The target is kept as an id rather than a pointer, so looking it up after the control is
	// gone gives null instead of a dangling address.
	ObjectID target = 0;
	int calls = 0;

	void free_target() {
		// Counted before the lookup, so a second signal would show in the count even when nothing
		// is left to free.
		calls++;
		if (Object *o = ObjectDB::get_instance(target)) {
			memdelete(o);
		}
	}
	void on_value(double p_value) { free_target(); }
	void on_plain() { free_target(); }

protected:
	static void _bind_methods() {
		ClassDB::bind_method("on_value", &RangeFreer::on_value);
		ClassDB::bind_method("on_plain", &RangeFreer::on_plain);
	}
};

Ref<InputEventMouseButton> range_mouse_button(int p_index, bool p_pressed, const Point2 &p_pos) {
	Ref<InputEventMouseButton> mb;
	mb.instance();
	mb->set_button_index(p_index);
	mb->set_pressed(p_pressed);
	mb->set_position(p_pos);
	mb->set_factor(1);
	return mb;
}

// The action map is loaded, so events reach the "ui_*" actions.
class RangeInputTest : public GuiInputTest {};

// A pointer that the platform reports as a touch screen, so drag nodes
// scroll their bars.
class RangeTouchInput : public PointerInput {
	TDCLASS(RangeTouchInput, PointerInput);

public:
	bool is_emulating_touch_from_mouse() const override { return true; }
};

TEST_F(RangeInputTest, AHandlerMayFreeItsControlFromEveryInputThatSetsTheValue) {
	static bool registered = false;
	if (!registered) {
		ClassDB::register_class<RangeFreer>();
		registered = true;
	}
	RangeFreer *freer = memnew(RangeFreer);
	root()->add_child(freer);
	// A pointer double is made only where no Input singleton exists yet. The cases that use it
	// check it for null.
	PointerInput *pointer = Input::get_singleton() ? nullptr : memnew(RangeTouchInput);

	// Each control is 100 x 20 in the tree, at value 50 of 0..100 with a
	// page of 20 (its step as it comes).
	struct Case {
		const char *name;
		std::function<Range *()> make;
		const char *signal; // The one whose handler frees the control.
		std::function<void(Range *)> act;
	};
	auto bar = [] { return memnew(HScrollBar); };
	auto slider = [] { return memnew(HSlider); };
	auto spin = [] { return memnew(SpinBox); };
	Ref<InputEventAction> ui_right;
	ui_right.instance();
	ui_right->set_action("ui_right");
	ui_right->set_pressed(true);
	// Each row pairs one way of changing a range with the signal that fires during it. The setter
	// rows pick their numbers for that: a minimum of 10 leaves 50 valid, while a minimum of 60, a
	// maximum of 40 or a page of 90 forces the value to move.
	const Case cases[] = {
		{ "scroll bar, scrolling", bar, "scrolling", [](Range *r) { r->call("_gui_input", range_mouse_button(BUTTON_LEFT, true, Point2(90, 10))); } },
		{ "scroll bar, wheel down", bar, "value_changed", [](Range *r) { r->call("_gui_input", range_mouse_button(BUTTON_WHEEL_DOWN, true, Point2(90, 10))); } },
		{ "scroll bar, wheel up", bar, "value_changed", [](Range *r) { r->call("_gui_input", range_mouse_button(BUTTON_WHEEL_UP, true, Point2(90, 10))); } },
		{ "scroll bar, smooth page in one step", bar, "value_changed", [this](Range *r) {
			 // Smooth scrolling is switched on before the press, so the value moves during the
			 // tree's iteration and not in the press itself. One second is enough to arrive in a
			 // single step.
			 static_cast<ScrollBar *>(r)->set_smooth_scroll_enabled(true);
			 r->call("_gui_input", range_mouse_button(BUTTON_LEFT, true, Point2(90, 10)));
			 tree->iteration(1);
		 } },
		{ "scroll bar, smooth page in small steps", bar, "value_changed", [this](Range *r) {
			 static_cast<ScrollBar *>(r)->set_smooth_scroll_enabled(true);
			 r->call("_gui_input", range_mouse_button(BUTTON_LEFT, true, Point2(90, 10)));
			 // A hundredth of a second covers only part of the page, so here the handler runs in
			 // the middle of the movement.
			 tree->iteration(0.01f);
		 } },
		{ "slider, press", slider, "value_changed", [](Range *r) { r->call("_gui_input", range_mouse_button(BUTTON_LEFT, true, Point2(90, 10))); } },
		{ "slider, ui_right", slider, "value_changed", [&ui_right](Range *r) { r->call("_gui_input", ui_right); } },
		{ "spin box, left press", spin, "value_changed", [](Range *r) { r->call("_gui_input", range_mouse_button(BUTTON_LEFT, true, Point2(90, 5))); } },
		{ "spin box, right press", spin, "value_changed", [](Range *r) { r->call("_gui_input", range_mouse_button(BUTTON_RIGHT, true, Point2(90, 5))); } },
		{ "spin box, wheel", spin, "value_changed", [](Range *r) {
			 // A spin box follows the wheel while its line edit has the focus.
			 static_cast<SpinBox *>(r)->get_line_edit()->grab_focus();
			 r->call("_gui_input", range_mouse_button(BUTTON_WHEEL_UP, true, Point2(90, 5)));
		 } },
		{ "spin box, typed number", spin, "value_changed", [](Range *r) { static_cast<SpinBox *>(r)->_text_entered("7"); } },
		{ "spin box, held arrow", spin, "value_changed", [pointer](Range *r) {
			 // The timeout reads the mouse state instead of receiving an event, so the left button
			 // is shown as held over the upper half of the control.
			 if (pointer) {
				 pointer->buttons = BUTTON_MASK_LEFT;
				 pointer->position = Point2(90, 5);
			 }
			 r->call("_range_click_timeout");
			 if (pointer) {
				 // Released again so that the later rows do not start with a button down.
				 pointer->buttons = 0;
			 }
		 } },
		{ "scroll bar, a flung drag node coasting to the end", bar, "value_changed", [this](Range *r) {
			 Control *pad = add(memnew(Control));
			 pad->set_name("Pad");
			 ScrollBar *b = static_cast<ScrollBar *>(r);
			 b->set_drag_node(b->get_path_to(pad));
			 auto button = [](bool p_pressed) {
				 Ref<InputEventMouseButton> mb = range_mouse_button(BUTTON_LEFT, p_pressed, Point2(5, 5));
				 return Variant(mb);
			 };
			 // The press starts the drag. Signals are then blocked so that the motion can build up
			 // speed without setting off the one-shot handler, which is meant to fire while the
			 // bar coasts after the release.
			 b->call("_drag_node_input", button(true));
			 // The finger moves without telling anyone, then lets go at speed.
			 b->set_block_signals(true);
			 Ref<InputEventMouseMotion> mm;
			 mm.instance();
			 mm->set_relative(Vector2(-20, 0));
			 b->call("_drag_node_input", mm);
			 tree->iteration(0.05f);
			 b->set_block_signals(false);
			 b->call("_drag_node_input", button(false));
			 tree->iteration(0.5f);
			 if (Object *o = ObjectDB::get_instance(pad->get_instance_id())) {
				 memdelete(o);
			 }
		 } },
		// Only an address checker sees the motion's write into the freed bar.
		{ "scroll bar, a drag node's motion", bar, "value_changed", [this](Range *r) {
			 Control *pad = add(memnew(Control));
			 ScrollBar *b = static_cast<ScrollBar *>(r);
			 b->set_drag_node(b->get_path_to(pad));
			 b->call("_drag_node_input", Variant(range_mouse_button(BUTTON_LEFT, true, Point2(5, 5))));
			 Ref<InputEventMouseMotion> mm;
			 mm.instance();
			 mm->set_relative(Vector2(-20, 0));
			 b->call("_drag_node_input", mm);
			 memdelete(pad);
		 } },
		{ "min set, changed", bar, "changed", [](Range *r) { r->set_min(10); } },
		{ "min raised past the value, value_changed", bar, "value_changed", [](Range *r) { r->set_min(60); } },
		{ "max lowered below the value, value_changed", bar, "value_changed", [](Range *r) { r->set_max(40); } },
		{ "page grown over the value, value_changed", bar, "value_changed", [](Range *r) { r->set_page(90); } },
		{ "range adopted by share, changed", bar, "changed", [this](Range *r) {
			 HScrollBar *owner = add(memnew(HScrollBar));
			 owner->share(r);
			 memdelete(owner);
		 } },
	};

	FreedMemoryPoisonScope poison;
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Range *r = add(c.make());
		// Size, page and value are set before the handler is connected, so the setup cannot free
		// the control. The page goes first, and 50 stays below its limit of 80.
		r->set_size(Size2(100, 20));
		r->set_page(20);
		r->set_value(50);
		freer->target = r->get_instance_id();
		freer->calls = 0;
		r->connect(c.signal, freer, String(c.signal) == "scrolling" ? "on_plain" : "on_value", Vector<Variant>(), Object::CONNECT_ONESHOT);
		c.act(r);
		EXPECT_EQ(ObjectDB::get_instance(freer->target), nullptr);
		EXPECT_EQ(freer->calls, 1);
		// If a row failed to free its control, it is removed here so that the next row does not
		// inherit it.
		if (Object *left = ObjectDB::get_instance(freer->target)) {
			memdelete(left);
		}
	}
	if (pointer) {
		memdelete(pointer);
	}
}

} // namespace
