#include "scene/gui/gui_test_util.h"

#include "scene/gui/scroll_bar.h"

#include <limits>

using namespace tandu_test;

namespace {

class RangeTest : public GuiTreeTest {};

TEST_F(RangeTest, ValuesRoundToTheStepAndClampToTheRangeLessThePage) {
	HScrollBar *bar = add(memnew(HScrollBar));
	EXPECT_EQ(bar->get_v_size_flags(), 0);
	TraceNode *listener = make_node("L");
	root()->add_child(listener);
	bar->connect("value_changed", listener, "on_method");
	bar->connect("changed", listener, "on_signal", Node::make_binds(String("changed")));
	trace().clear();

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

	trace().clear();
	bar->set_step(1);
	bar->set_page(0);
	bar->set_value(50);
	bar->set_value(50);
	bar->set_max(30);
	EXPECT_EQ(trace(), (std::vector<std::string>{ "L:changed", "L:changed", "L:on_method(50)", "L:on_method(30)", "L:changed" }));

	bar->set_allow_greater(true);
	bar->set_value(1000);
	EXPECT_EQ(bar->get_value(), 1000);
}

} // namespace
