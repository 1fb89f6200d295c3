// Menu and option buttons end to end: a press through the root viewport
// opens the owned menu below the button, keys reach the closed menu's
// accelerators, and an option button follows the item chosen in its list.

#include "scene/gui/popup_test_util.h"
#include "support/freed_memory_poison_scope.h"

#include "scene/gui/menu_button.h"
#include "scene/gui/option_button.h"
#include "scene/gui/popup_menu.h"
#include "scene/gui/shortcut.h"
#include "scene/resources/font.h"
#include "scene/resources/texture.h"

namespace menu_button_test {

using namespace tandu_test;

class MenuButtonTest : public PopupInputTest {
protected:
	void SetUp() override {
		PopupInputTest::SetUp();
		Ref<BitmapFont> font = make_fixed_advance_font(10, 10, 6);
		for (const char *type : { "PopupMenu", "Button", "MenuButton", "OptionButton" }) {
			theme->set_font("font", type, font);
		}
		theme->set_stylebox("panel", "PopupMenu", make_margin_box(2, 2, 2, 2));
		theme->set_constant("vseparation", "PopupMenu", 2);
	}

	template <class T>
	T *make_button(const Rect2 &p_rect) {
		T *b = add(memnew(T));
		b->set_position(p_rect.position);
		b->set_size(p_rect.size);
		return b;
	}
	// The y of the middle of row p_row of a menu of plain text rows.
	static float row_y(PopupMenu *p_menu, int p_row) {
		return p_menu->get_global_position().y + 2 + p_row * 12 + 5;
	}
	Ref<InputEventKey> key_event(uint32_t p_scancode, bool p_control, bool p_pressed = true, bool p_echo = false) {
		Ref<InputEventKey> k;
		k.instance();
		k->set_scancode(p_scancode);
		k->set_control(p_control);
		k->set_pressed(p_pressed);
		k->set_echo(p_echo);
		return k;
	}
};

TEST_F(MenuButtonTest, APressOpensTheMenuBelowAndTheReleaseChoosesNothing) {
	MenuButton *b = make_button<MenuButton>(Rect2(20, 30, 80, 20));
	PopupMenu *menu = b->get_popup();
	EXPECT_TRUE(b->is_flat());
	EXPECT_EQ(b->get_focus_mode(), Control::FOCUS_NONE);
	log->watch(b, { "about_to_show" });
	log->watch(menu, { "about_to_show" }, { "id_pressed" });
	// A handler that adds an item is reflected in the opened menu.
	b->connect("about_to_show", menu, "add_item", Node::make_binds("late"));
	menu->add_item("first");

	mouse(BUTTON_LEFT, true, Point2(30, 40));
	EXPECT_TRUE(menu->is_visible());
	EXPECT_EQ(menu->get_global_position(), Point2(20, 50));
	EXPECT_EQ(menu->get_size().x, 80);
	EXPECT_EQ(menu->get_item_count(), 2);
	EXPECT_EQ(log->take(), (std::vector<std::string>{ "about_to_show", "about_to_show" }));
	MessageQueue::get_singleton()->flush();
	mouse(BUTTON_LEFT, false, Point2(30, row_y(menu, 0)));
	EXPECT_TRUE(menu->is_visible());
	EXPECT_TRUE(log->take().empty());

	// A press on the button again falls inside the menu's parent rectangle:
	// it is not an outside press.
	next_frame();
	click(Point2(30, row_y(menu, 1)));
	EXPECT_EQ(log->take(), (std::vector<std::string>{ "id_pressed(1)" }));
	EXPECT_FALSE(menu->is_visible());
}

TEST_F(MenuButtonTest, KeysReachTheClosedMenusAccelerators) {
	MenuButton *b = make_button<MenuButton>(Rect2(0, 0, 50, 20));
	PopupMenu *menu = b->get_popup();
	menu->add_item("save", 1, KEY_S | KEY_MASK_CTRL);
	Ref<ShortCut> quit;
	quit.instance();
	quit->set_shortcut(key_event(KEY_Q, true));
	menu->add_shortcut(quit, 2);
	log->watch(menu, {}, { "id_pressed" });
	Popup *dialog = add(memnew(Popup));
	dialog->set_size(Size2(50, 50));

	struct Case {
		const char *what;
		std::function<void()> setup;
		Ref<InputEventKey> event;
		int activates; // The id reported, 0 for none.
	};
	const Case cases[] = {
		{ "ctrl+S", [] {}, key_event(KEY_S, true), 1 },
		{ "the shortcut", [] {}, key_event(KEY_Q, true), 2 },
		{ "plain S", [] {}, key_event(KEY_S, false), 0 },
		{ "an echo", [] {}, key_event(KEY_S, true, true, true), 0 },
		{ "a release", [] {}, key_event(KEY_S, true, false), 0 },
		{ "shortcuts disabled", [&] { b->set_disable_shortcuts(true); }, key_event(KEY_S, true), 0 },
		{ "a hidden button", [&] { b->hide(); }, key_event(KEY_S, true), 0 },
		{ "a disabled button", [&] { b->set_disabled(true); }, key_event(KEY_S, true), 0 },
		// Only global shortcuts then; accelerators are not shortcuts.
		{ "a dialog open elsewhere, local shortcut", [&] { dialog->popup(); }, key_event(KEY_Q, true), 0 },
		{ "a dialog open elsewhere, accelerator", [&] { dialog->popup(); }, key_event(KEY_S, true), 1 },
	};
	for (const Case &c : cases) {
		b->set_disable_shortcuts(false);
		b->show();
		b->set_disabled(false);
		dialog->hide();
		c.setup();
		tree->input_event(c.event);
		EXPECT_EQ(log->take(), c.activates ? std::vector<std::string>{ "id_pressed(" + std::to_string(c.activates) + ")" } : std::vector<std::string>{}) << c.what;
	}
}

TEST_F(MenuButtonTest, ItemsPassThroughToAnotherButton) {
	MenuButton *a = make_button<MenuButton>(Rect2(0, 0, 50, 20));
	a->get_popup()->add_check_item("x", 4);
	a->get_popup()->add_separator("y");
	MenuButton *b = make_button<MenuButton>(Rect2(60, 0, 50, 20));
	b->set("items", a->get("items"));
	EXPECT_EQ(b->get_popup()->get_item_count(), 2);
	EXPECT_EQ(b->get_popup()->get_item_id(0), 4);
	EXPECT_TRUE(b->get_popup()->is_item_checkable(0));
	EXPECT_TRUE(b->get_popup()->is_item_separator(1));
}

TEST_F(MenuButtonTest, AnOptionButtonShowsTheItemChosenInItsList) {
	OptionButton *o = make_button<OptionButton>(Rect2(10, 10, 90, 20));
	log->watch(o, {}, { "item_selected", "item_focused" });
	EXPECT_EQ(o->get_selected(), -1);
	EXPECT_EQ(o->get_selected_id(), 0);
	EXPECT_EQ(o->get_selected_metadata().get_type(), Variant::NIL);
	EXPECT_EQ(o->get_text(), "");

	o->add_item("zero");
	o->add_item("one");
	o->add_item("two");
	o->set_item_metadata(2, "meta");
	EXPECT_EQ(o->get_selected(), 0);
	EXPECT_EQ(o->get_text(), "zero");
	EXPECT_TRUE(log->take().empty());

	// Press, release (consumed), then choose "two" in the open list.
	mouse(BUTTON_LEFT, true, Point2(20, 20));
	MessageQueue::get_singleton()->flush();
	mouse(BUTTON_LEFT, false, Point2(20, 20));
	PopupMenu *list = o->get_popup();
	ASSERT_TRUE(list->is_visible());
	EXPECT_EQ(list->get_global_position(), Point2(10, 30));
	next_frame();
	click(Point2(20, row_y(list, 2)));
	EXPECT_EQ(log->take(), (std::vector<std::string>{ "item_selected(2)" }));
	EXPECT_EQ(o->get_text(), "two");
	EXPECT_EQ(o->get_selected_metadata(), Variant("meta"));
	for (int i = 0; i < 3; i++) {
		EXPECT_EQ(list->is_item_checked(i), i == 2) << i;
	}
	// "one" reports its index 1 for its negative id; an item whose id is 1
	// is found first.
	o->set_item_id(0, 1);
	list->activate_item(1);
	EXPECT_EQ(o->get_selected(), 0);
	EXPECT_EQ(log->take(), (std::vector<std::string>{ "item_selected(0)" }));

	EXPECT_REPORT(o->select(3), "Index p_which=3 out of size (popup->get_item_count()=3)");
	o->set("selected", 7); // Ignored silently.
	EXPECT_EQ(o->get_selected(), 0);

	const Array items = o->get("items");
	EXPECT_EQ(items.size(), 15);
	OptionButton *copy = make_button<OptionButton>(Rect2(10, 40, 90, 20));
	Array four;
	for (int i = 0; i < 4; i++) {
		four.push_back(items[i]);
	}
	EXPECT_REPORT(copy->set("items", four), "Condition ' p_items.size() % 5 ' is true.");
	copy->set("items", items);
	EXPECT_EQ(copy->get_item_count(), 3);
	EXPECT_EQ(copy->get_text(), "zero");
	EXPECT_EQ(copy->get_item_metadata(2), Variant("meta"));

	o->clear();
	EXPECT_EQ(o->get_selected(), -1);
	EXPECT_EQ(o->get_text(), "");
}

TEST_F(MenuButtonTest, OptionSelectionSurvivesRemovalAndStaysSilentOutsideTheTree) {
	OptionButton *o = make_button<OptionButton>(Rect2(10, 10, 90, 20));
	log->watch(o, {}, { "item_selected" });
	o->add_item("zero", 5);
	o->add_item("one");
	o->add_separator();
	EXPECT_EQ(o->get_item_count(), 3);
	// Selecting what is selected does nothing, even after a rename.
	o->set_item_text(0, "renamed");
	o->select(0);
	EXPECT_EQ(o->get_text(), "zero");
	// Item 1 has id -1, so the list reports its index; no item has id 1.
	o->get_popup()->activate_item(1);
	EXPECT_EQ(o->get_selected(), 1);
	EXPECT_EQ(log->take(), (std::vector<std::string>{ "item_selected(1)" }));

	// Removing the selected item keeps the index and the old text; the id
	// is that of the item moving in.
	o->remove_item(1);
	EXPECT_EQ(o->get_selected(), 1);
	EXPECT_EQ(o->get_text(), "one");
	EXPECT_EQ(o->get_selected_id(), -1) << "the separator moved into index 1";
	o->remove_item(1);
	EXPECT_EQ(o->get_selected(), 1) << "now past the end";
	EXPECT_EQ(o->get_item_count(), 1);

	// A selection through the list outside the scene tree is not told.
	root()->remove_child(o);
	o->get_popup()->activate_item(0);
	EXPECT_EQ(o->get_selected(), 0) << "found by its id 5";
	EXPECT_EQ(o->get_text(), "renamed");
	root()->add_child(o);
	EXPECT_TRUE(log->take().empty());
}

TEST_F(MenuButtonTest, OptionItemsCarrySeparatorsIconsAndFlags) {
	OptionButton *a = make_button<OptionButton>(Rect2(0, 0, 90, 20));
	Ref<ImageTexture> icon = make_blank_icon(4, 4);
	a->add_icon_item(icon, "first", 3);
	a->add_separator();
	a->add_item("third", 9);
	a->set_item_disabled(2, true);
	a->set_item_metadata(2, 42);
	const Array items = a->get("items");
	ASSERT_EQ(items.size(), 15);
	EXPECT_EQ(String(items[5]), "") << "a separator is an empty item";
	EXPECT_EQ(int(items[8]), -1);
	EXPECT_TRUE(a->get_popup()->is_item_separator(1));

	OptionButton *b = make_button<OptionButton>(Rect2(0, 30, 90, 20));
	b->set("items", items);
	b->set("selected", 0);
	ASSERT_EQ(b->get_item_count(), 3);
	EXPECT_FALSE(b->get_popup()->is_item_separator(1)) << "it comes back as a plain radio item";
	EXPECT_TRUE(b->get_popup()->is_item_radio_checkable(1));
	EXPECT_EQ(b->get_item_icon(0), Ref<Texture>(icon));
	EXPECT_EQ(b->get_item_id(2), 9);
	EXPECT_TRUE(b->is_item_disabled(2));
	EXPECT_EQ(b->get_item_metadata(2), Variant(42));
	EXPECT_EQ(b->get_selected(), 0);
	EXPECT_EQ(b->get_text(), "first");
	EXPECT_TRUE(b->get_button_icon().is_null()) << "selected before its icon was set";
	EXPECT_EQ(b->get_item_index(9), 2);
	EXPECT_EQ(b->get_item_index(7), -1);
}

TEST_F(MenuButtonTest, TheOptionArrowSitsAtTheRightEdgeInTheModesColour) {
	OptionButton *o = make_button<OptionButton>(Rect2(0, 0, 90, 16));
	theme->set_icon("arrow", "OptionButton", make_blank_icon(16, 24));
	theme->set_constant("arrow_margin", "OptionButton", 2);
	theme->set_constant("hseparation", "OptionButton", 3);
	theme->set_color("font_color", "OptionButton", Color(1, 0, 0));
	theme->set_color("font_color_hover", "OptionButton", Color(0, 1, 0));
	EXPECT_EQ(o->get_minimum_size(), o->Button::get_minimum_size() + Size2(16 + 3, 0));
	ASSERT_EQ(o->get_size(), Size2(90, 16));

	auto arrow = [&]() -> std::pair<std::string, Color> {
		std::string drawn;
		for (const std::string &c : server->commands[o->get_canvas_item()]) {
			if (c.rfind("texture_rect ", 0) == 0) {
				drawn = c;
			}
		}
		const std::vector<Color> &tints = server->texture_modulates[o->get_canvas_item()];
		return { drawn, tints.empty() ? Color() : tints.back() };
	};
	step();
	// A button shorter than its arrow: y = |(16 - 24) / 2| = 4.
	EXPECT_EQ(arrow(), std::make_pair(std::string("texture_rect 72, 4, 16, 24"), Color(1, 1, 1)));
	theme->set_constant("modulate_arrow", "OptionButton", 1);
	step();
	EXPECT_EQ(arrow().second, Color(1, 0, 0));
	motion(Point2(20, 5));
	step();
	EXPECT_EQ(arrow().second, Color(0, 1, 0)) << "hovered";
}

// A script may free the menu that get_popup() gave it. The buttons then
// hand out no menu and refuse what needs one with a report; a press, a key,
// saving the items and clearing go on without it.
TEST_F(MenuButtonTest, AButtonWhoseMenuAScriptFreedUsesNothingOfIt) {
	FreedMemoryPoisonScope poison;
	const char *const freed = "Condition ' _popup_freed() ' is true.";
	OptionButton *o = make_button<OptionButton>(Rect2(0, 0, 90, 20));
	o->add_item("zero");
	o->add_item("one");
	memdelete(o->get_popup());
	EXPECT_EQ(o->get_popup(), nullptr);
	EXPECT_REPORT(EXPECT_EQ(o->get_item_count(), 0), "Condition ' _popup_freed() ' is true. returned: 0");
	EXPECT_REPORT(EXPECT_EQ(o->get_item_text(0), ""), "Condition ' _popup_freed() ' is true. returned: String()");
	EXPECT_REPORT(o->add_item("two"), freed);
	EXPECT_REPORT(o->select(1), freed);
	EXPECT_EQ(o->get_selected(), 0);
	EXPECT_REPORT(click(Point2(10, 10)), freed);
	EXPECT_NO_REPORT(EXPECT_TRUE(Array(o->get("items")).empty()));
	EXPECT_NO_REPORT(o->clear());
	EXPECT_EQ(o->get_selected(), -1);
	EXPECT_EQ(o->get_text(), "");

	MenuButton *m = make_button<MenuButton>(Rect2(0, 30, 90, 20));
	m->get_popup()->add_item("save", 1, KEY_S | KEY_MASK_CTRL);
	memdelete(m->get_popup());
	EXPECT_EQ(m->get_popup(), nullptr);
	// Keys pass by a button without a menu.
	EXPECT_NO_REPORT(tree->input_event(key_event(KEY_S, true)));
	EXPECT_REPORT(click(Point2(10, 40)), freed);
	EXPECT_NO_REPORT(EXPECT_TRUE(Array(m->get("items")).empty()));
	EXPECT_REPORT(m->set("items", Array()), freed);
}

} // namespace menu_button_test
