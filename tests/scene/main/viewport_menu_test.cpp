/*
 * Checks how clicks and pointer moves open, switch and close the popup menus of menu buttons. The
 * helpers build mouse events and give them to the scene tree, so an event takes the whole way from
 * the tree through the root viewport to a control. The tests then read which popups are visible,
 * which one tops the root's modal stack and which control counts as hovered. The hover tests first
 * open the left menu with a click and only then move the pointer.
 */
#include "scene/2d/canvas_test_util.h"

#include "core/engine.h"
#include "core/os/input_event.h"
#include "scene/gui/menu_button.h"
#include "scene/gui/popup_menu.h"

namespace viewport_menu_test {

using namespace tandu_test;

// A menu bar of two menu buttons side by side, the first one's menu open.
class ViewportMenuTest : public CanvasTreeTest {
protected:
	Engine engine;
	Control *bar = nullptr;
	MenuButton *file = nullptr;
	MenuButton *edit = nullptr;

	MenuButton *menu_button(Node *p_parent, const char *p_name, const Rect2 &p_rect) {
		MenuButton *b = memnew(MenuButton);
		b->set_name(p_name);
		b->set_position(p_rect.position);
		b->set_size(p_rect.size);
		b->set_switch_on_hover(true);
		b->get_popup()->set_size(Size2(100, 200));
		p_parent->add_child(b);
		return b;
	}

	void SetUp() override {
		CanvasTreeTest::SetUp();
		// A screen rectangle of the root's own size at the origin keeps positions unscaled, so the
		// points in the tests can be compared directly with the button rectangles.
		root()->set_attach_to_screen_rect(Rect2(Point2(), root()->get_size()));
		bar = memnew(Control);
		bar->set_size(Size2(400, 20));
		root()->add_child(bar);
		file = menu_button(bar, "File", Rect2(0, 0, 50, 20));
		edit = menu_button(bar, "Edit", Rect2(60, 0, 50, 20));
	}

	void click(const Point2 &p_pos) {
		for (bool pressed : { true, false }) {
			Ref<InputEventMouseButton> mb;
			mb.instance();
			mb->set_button_index(1);
			mb->set_pressed(pressed);
			mb->set_position(p_pos);
			mb->set_global_position(p_pos);
			tree->input_event(mb);
		}
	}
	void motion(const Point2 &p_pos) {
		Ref<InputEventMouseMotion> mm;
		mm.instance();
		mm->set_position(p_pos);
		mm->set_global_position(p_pos);
		tree->input_event(mm);
	}
};

TEST_F(ViewportMenuTest, AClickOpensTheMenuBelowTheButton) {
	click(Point2(10, 10));
	EXPECT_TRUE(file->get_popup()->is_visible());
	EXPECT_EQ(file->get_popup()->get_global_position(), Point2(0, 20));
	EXPECT_EQ(root()->get_modal_stack_top(), file->get_popup());
	file->set_disabled(true);
	// The popup is still open from the first click, so it has to be hidden before the second one
	// can show that a disabled button opens nothing.
	file->get_popup()->hide();
	click(Point2(10, 10));
	EXPECT_FALSE(file->get_popup()->is_visible());
}

TEST_F(ViewportMenuTest, HoveringAnotherMenuButtonSwitchesMenus) {
	Control *other_parent = memnew(Control);
	root()->add_child(other_parent);
	// Set up like the buttons of the bar but under another parent, so the parent is what sets its
	// row apart from the one that switches.
	MenuButton *elsewhere = menu_button(other_parent, "Elsewhere", Rect2(200, 0, 50, 20));
	Control *plain = memnew(Control);
	plain->set_position(Point2(120, 0));
	plain->set_size(Size2(50, 20));
	bar->add_child(plain);

	struct Case {
		const char *what;
		std::function<void()> setup;
		Point2 at;
		bool switches;
	};
	const Case cases[] = {
		{ "a menu button of the same bar", [] {}, Point2(70, 10), true },
		{ "one that does not switch on hover", [&] { edit->set_switch_on_hover(false); }, Point2(70, 10), false },
		{ "a disabled one", [&] { edit->set_disabled(true); }, Point2(70, 10), false },
		{ "from a menu that does not switch", [&] { file->set_switch_on_hover(false); }, Point2(70, 10), false },
		{ "a plain control", [] {}, Point2(130, 10), false },
		{ "a menu button of another bar", [] {}, Point2(210, 10), false },
	};
	for (const Case &c : cases) {
		// The setups change these flags and a row leaves a menu open, so each row starts by
		// putting both back.
		edit->set_switch_on_hover(true);
		edit->set_disabled(false);
		file->set_switch_on_hover(true);
		for (MenuButton *b : { file, edit, elsewhere }) {
			b->get_popup()->hide();
		}
		click(Point2(10, 10));
		ASSERT_EQ(root()->get_modal_stack_top(), file->get_popup()) << c.what;
		// Runs after the opening click, so a row's change bears on the hover alone.
		c.setup();
		motion(c.at);
		if (c.switches) {
			EXPECT_FALSE(file->get_popup()->is_visible()) << c.what;
			EXPECT_TRUE(edit->get_popup()->is_visible()) << c.what;
			EXPECT_EQ(root()->get_modal_stack_top(), edit->get_popup()) << c.what;
			EXPECT_EQ(root()->_gui_get_hovered_control(), edit) << c.what;
		} else {
			EXPECT_TRUE(file->get_popup()->is_visible()) << c.what;
			EXPECT_FALSE(edit->get_popup()->is_visible()) << c.what;
			EXPECT_EQ(root()->get_modal_stack_top(), file->get_popup()) << c.what;
			EXPECT_EQ(root()->_gui_get_hovered_control(), nullptr) << c.what;
		}
	}
}

TEST_F(ViewportMenuTest, FromASubmenuTheOutermostMenuCloses) {
	PopupMenu *sub = memnew(PopupMenu);
	sub->set_size(Size2(80, 80));
	file->get_popup()->add_child(sub);
	click(Point2(10, 10));
	// The submenu spans x 100 to 180 and y 30 to 110, so the motion to (70, 10) lands on the
	// second button and outside the submenu.
	sub->set_global_position(Point2(100, 30));
	sub->show_modal();
	ASSERT_EQ(root()->get_modal_stack_top(), sub);
	motion(Point2(70, 10));
	EXPECT_FALSE(file->get_popup()->is_visible());
	EXPECT_TRUE(edit->get_popup()->is_visible());
	EXPECT_EQ(root()->_gui_get_hovered_control(), edit);
}

} // namespace viewport_menu_test
