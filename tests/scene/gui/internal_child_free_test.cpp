// Controls hand out some of the children they make for themselves (scroll
// bars, the edit field of a spin box). A script may free
// one: the control then forgets it, lays out, draws and takes input without
// it, and its getter gives null.

#include "scene/gui/gui_input_test_util.h"

#include "core/object_db.h"
#include "scene/gui/line_edit.h"
#include "scene/gui/scroll_bar.h"
#include "scene/gui/scroll_container.h"
#include "scene/gui/spin_box.h"
#include "support/freed_memory_poison_scope.h"

#include <functional>

namespace internal_child_free_test {

using namespace tandu_test;

class InternalChildFreeTest : public GuiInputTest {
protected:
	void wheel(const Point2 &p_pos) {
		mouse(BUTTON_WHEEL_DOWN, true, p_pos);
		mouse(BUTTON_WHEEL_DOWN, false, p_pos);
	}
};

// Content taller and wider than the control, so its bars are in use.
static void add_big_content(Control *p_control) {
	Control *content = memnew(Control);
	content->set_custom_minimum_size(Size2(600, 600));
	p_control->add_child(content);
}

static Control *make_scroll() {
	ScrollContainer *s = memnew(ScrollContainer);
	add_big_content(s);
	return s;
}

TEST_F(InternalChildFreeTest, AControlWhoseOwnChildAScriptFreedGoesOnWithoutIt) {
	struct Case {
		const char *name;
		std::function<Control *()> make;
		std::function<Node *(Control *)> get;
	};
	const Case cases[] = {
		{ "scroll container, horizontal bar", make_scroll, [](Control *p_c) { return static_cast<ScrollContainer *>(p_c)->get_h_scrollbar(); } },
		{ "scroll container, vertical bar", make_scroll, [](Control *p_c) { return static_cast<ScrollContainer *>(p_c)->get_v_scrollbar(); } },
		{ "spin box, edit field", [] { return memnew(SpinBox); }, [](Control *p_c) { return static_cast<SpinBox *>(p_c)->get_line_edit(); } },
	};

	FreedMemoryPoisonScope poison;
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Control *control = add(c.make());
		control->set_position(Point2(10, 10));
		control->set_size(Size2(200, 150));
		control->show();
		settle();
		step();
		Node *child = c.get(control);
		ASSERT_NE(child, nullptr);
		memdelete(child);

		// A layout, a draw, input and the getter again.
		control->set_size(Size2(220, 170));
		control->minimum_size_changed();
		settle();
		control->update();
		step();
		wheel(Point2(100, 80));
		click(Point2(100, 80));
		click(Point2(200, 14));
		click(Point2(120, 160));
		control->grab_focus();
		key(KEY_DOWN);
		key(KEY_ENTER);
		settle();
		step();
		EXPECT_EQ(c.get(control), nullptr);
		EXPECT_EQ(ObjectDB::get_instance(control->get_instance_id()), control);
		memdelete(control);
	}
}

} // namespace internal_child_free_test
