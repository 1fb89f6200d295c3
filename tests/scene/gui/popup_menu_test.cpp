// Popup menus driven end to end: item editing and its errors, the saved
// "items" array, shortcut counting against a model, measuring and hit
// testing with a fixed-advance font, keyboard and mouse choice, chained
// menus, submenus on a fake clock, and shortcut and accelerator look-up.

#include "scene/gui/popup_test_util.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "core/image.h"
#include "core/math/random_number_generator.h"
#include "scene/gui/popup_menu.h"
#include "scene/gui/shortcut.h"
#include "scene/resources/font.h"
#include "scene/resources/texture.h"

namespace popup_menu_test {

using namespace tandu_test;

// Font height of the test theme; every character advances 8 pixels.
static const int FONT_H = 14;
static const int ADVANCE = 8;
static const int VSEP = 4;
static const int HSEP = 2;

static Ref<ShortCut> make_shortcut(uint32_t p_scancode, bool p_control, const char *p_name = "") {
	Ref<InputEventKey> k;
	k.instance();
	k->set_scancode(p_scancode);
	k->set_control(p_control);
	Ref<ShortCut> sc;
	sc.instance();
	sc->set_shortcut(k);
	sc->set_name(p_name);
	return sc;
}

class PopupMenuTest : public PopupInputTest {
protected:
	void SetUp() override {
		PopupInputTest::SetUp();
		Ref<BitmapFont> font = make_fixed_advance_font(FONT_H, 11, ADVANCE);
		theme->set_font("font", "PopupMenu", font);
		theme->set_stylebox("panel", "PopupMenu", make_margin_box(3, 5, 7, 9));
		for (const char *box : { "hover", "separator", "labeled_separator_left", "labeled_separator_right" }) {
			theme->set_stylebox(box, "PopupMenu", make_margin_box(0, 0, 0, 0));
		}
		for (const char *icon : { "checked", "unchecked", "radio_checked", "radio_unchecked" }) {
			theme->set_icon(icon, "PopupMenu", make_blank_icon(10, 10));
		}
		theme->set_icon("submenu", "PopupMenu", make_blank_icon(6, 6));
		theme->set_constant("vseparation", "PopupMenu", VSEP);
		theme->set_constant("hseparation", "PopupMenu", HSEP);
	}

	PopupMenu *make_menu(const char *p_name = "Menu", Node *p_parent = nullptr) {
		PopupMenu *m = memnew(PopupMenu);
		m->set_name(p_name);
		add(m, p_parent);
		log->watch(m, {}, { "id_pressed", "index_pressed", "id_focused" });
		return m;
	}
	// Opens the menu at a place and lets the opening frame pass.
	void open(PopupMenu *p_menu, const Point2 &p_at) {
		p_menu->set_position(p_at);
		p_menu->popup();
		p_menu->set_size(p_menu->get_combined_minimum_size());
		step();
		next_frame();
	}
	// The y of the middle of row p_row of a menu of plain text rows.
	static float row_y(PopupMenu *p_menu, int p_row) {
		return p_menu->get_position().y + 5 + p_row * (FONT_H + VSEP) + FONT_H / 2;
	}
	int update_connections(const Ref<ShortCut> &p_sc, Object *p_menu) {
		List<Object::Connection> connections;
		p_sc->get_signal_connection_list("changed", &connections);
		int count = 0;
		for (const List<Object::Connection>::Element *e = connections.front(); e; e = e->next()) {
			count += e->get().target == p_menu && String(e->get().method) == "update";
		}
		return count;
	}
};

TEST_F(PopupMenuTest, AddersSetTheirFieldsAndIndexErrorsChangeNothing) {
	PopupMenu *m = make_menu();
	Ref<ImageTexture> icon = make_blank_icon(4, 4);
	m->add_item("Open", 3, KEY_O | KEY_MASK_CTRL);
	m->add_icon_check_item(icon, "Wrap");
	m->add_radio_check_item("Left", 9);
	m->add_multistate_item("Mode", 3, 1);
	m->add_submenu_item("More", "Sub", 4);
	m->add_separator();
	m->add_separator("Tools");

	EXPECT_EQ(m->get_item_count(), 7);
	EXPECT_EQ(m->get_item_id(1), -1);
	EXPECT_EQ(m->get_item_index(-1), 1);
	EXPECT_EQ(m->get_item_index(9), 2);
	EXPECT_EQ(m->get_item_accelerator(0), uint32_t(KEY_O | KEY_MASK_CTRL));
	EXPECT_EQ(m->get_item_icon(1), icon);
	EXPECT_TRUE(m->is_item_checkable(1));
	EXPECT_FALSE(m->is_item_radio_checkable(1));
	EXPECT_TRUE(m->is_item_radio_checkable(2));
	EXPECT_FALSE(m->is_item_checkable(3));
	EXPECT_EQ(m->get_item_state(3), 1);
	EXPECT_EQ(m->get_item_submenu(4), "Sub");
	EXPECT_TRUE(m->is_item_separator(5));
	EXPECT_EQ(m->get_item_text(5), "");
	EXPECT_EQ(m->get_item_text(6), "Tools");
	EXPECT_EQ(m->get_item_idx_from_text("Mode"), 3);
	EXPECT_EQ(m->get_item_idx_from_text("mode"), -1);
	EXPECT_EQ(m->_get_accel_text(0), keycode_get_string(KEY_O | KEY_MASK_CTRL));

	List<String> strings;
	m->get_translatable_strings(&strings);
	EXPECT_EQ(strings.size(), 6); // The bare separator has no text.

	for (int state : { 2, 0, 1 }) {
		m->toggle_item_multistate(3);
		EXPECT_EQ(m->get_item_state(3), state);
	}
	m->toggle_item_multistate(0); // Not multistate: nothing, no report.
	m->set_item_as_checkable(2, true);
	EXPECT_FALSE(m->is_item_radio_checkable(2));
	m->set_item_as_radio_checkable(1, false);
	EXPECT_FALSE(m->is_item_checkable(1));

	EXPECT_REPORT(m->set_item_text(7, "x"), "Index p_idx=7 out of size (items.size()=7)");
	EXPECT_REPORT(EXPECT_EQ(m->get_item_id(-1), 0), "Index p_idx=-1 out of size (items.size()=7)");
	EXPECT_REPORT(EXPECT_EQ(m->get_item_state(7), -1), "Index p_idx=7 out of size (items.size()=7)");
	EXPECT_REPORT(m->add_radio_check_shortcut(Ref<ShortCut>()), "Condition ' p_shortcut.is_null() ' is true.");
	EXPECT_EQ(m->get_item_count(), 7);
	EXPECT_EQ(m->get_item_text(6), "Tools");

	m->set_submenu_popup_delay(0);
	EXPECT_FLOAT_EQ(m->get_submenu_popup_delay(), 0.01f);
	// A delay that is not a number is no delay either.
	m->set_submenu_popup_delay(0.5);
	m->set_submenu_popup_delay(NAN);
	EXPECT_FLOAT_EQ(m->get_submenu_popup_delay(), 0.01f);
}

// A multistate step counts on from the state set and starts again at 0 at
// the count; a state set past the count counts on, and the int's top wraps
// to its bottom.
TEST_F(PopupMenuTest, AMultistateStepFromAnyStateStaysInTheIntRange) {
	struct Case {
		int set;
		int after;
	};
	const Case cases[] = {
		{ 0, 1 },
		{ 2, 0 },
		{ 1, 2 },
		{ 3, 4 },
		{ 9, 10 },
		{ -7, -6 },
		{ -1, 0 },
		{ INT_MAX, INT_MIN },
		{ INT_MIN, INT_MIN + 1 },
	};
	PopupMenu *m = make_menu();
	m->add_multistate_item("Mode", 3, 0);
	for (const Case &c : cases) {
		m->set_item_multistate(0, c.set);
		m->toggle_item_multistate(0);
		EXPECT_EQ(m->get_item_state(0), c.after) << c.set;
	}
}

TEST_F(PopupMenuTest, TheItemsArrayRoundTripsWhatItHolds) {
	PopupMenu *m = make_menu();
	Ref<ImageTexture> icon = make_blank_icon(4, 4);
	m->add_icon_item(icon, "A", 5, KEY_A);
	m->add_check_item("B");
	m->set_item_checked(1, true);
	m->add_radio_check_item("C", 7);
	m->set_item_disabled(2, true);
	m->set_item_metadata(2, Vector2(1, 2));
	m->add_submenu_item("D", "Sub");
	m->add_separator("E");
	m->set_item_tooltip(0, "tip");
	m->set_item_shortcut(1, make_shortcut(KEY_B, true));
	m->set_item_h_offset(0, 9);

	const Array saved = m->get("items");
	ASSERT_EQ(saved.size(), 50);
	EXPECT_EQ(int(saved[2 * 10 + 2]), 2);
	EXPECT_EQ(int(saved[1 * 10 + 2]), 1);
	EXPECT_EQ(saved[1 * 10 + 1].get_type(), Variant::OBJECT);

	PopupMenu *copy = make_menu("Copy");
	copy->add_item("old");
	Array nine;
	for (int i = 0; i < 9; i++) {
		nine.push_back(saved[i]);
	}
	EXPECT_REPORT(copy->set("items", nine), "Condition ' p_items.size() % 10 ' is true.");
	EXPECT_EQ(copy->get_item_text(0), "old");

	copy->set("items", saved);
	EXPECT_EQ(utf8(String(copy->get("items"))), utf8(String(Variant(saved))));
	EXPECT_TRUE(copy->is_item_radio_checkable(2));
	EXPECT_TRUE(copy->is_item_checkable(1) && !copy->is_item_radio_checkable(1));
	EXPECT_TRUE(copy->is_item_checked(1));
	EXPECT_EQ(copy->get_item_metadata(2), Variant(Vector2(1, 2)));
	// Not saved: tooltips, shortcuts and offsets.
	EXPECT_EQ(copy->get_item_tooltip(0), "");
	EXPECT_TRUE(copy->get_item_shortcut(1).is_null());

	copy->set("items", Array());
	EXPECT_EQ(copy->get_item_count(), 0);
}

TEST_F(PopupMenuTest, ShortcutCountsFollowRandomEditsAgainstAModel) {
	PopupMenu *m = make_menu();
	Ref<ShortCut> shortcuts[3] = { make_shortcut(KEY_A, true), make_shortcut(KEY_B, true), make_shortcut(KEY_C, false) };
	// The model: which shortcut each item holds (-1 none).
	std::vector<int> model;
	RandomNumberGenerator rng;
	rng.set_seed(48);
	for (int step_no = 0; step_no < 600; step_no++) {
		const int op = rng.randi() % 8;
		const int sc = int(rng.randi() % 4) - 1;
		if (op < 3) {
			if (sc < 0) {
				m->add_item("plain");
			} else {
				m->add_check_shortcut(shortcuts[sc]);
			}
			model.push_back(sc);
		} else if (op < 5 && !model.empty()) {
			const int idx = rng.randi() % model.size();
			m->remove_item(idx);
			model.erase(model.begin() + idx);
		} else if (op < 7 && !model.empty()) {
			const int idx = rng.randi() % model.size();
			m->set_item_shortcut(idx, sc < 0 ? Ref<ShortCut>() : shortcuts[sc]);
			model[idx] = sc;
		} else if (op == 7 && rng.randi() % 8 == 0) {
			m->clear();
			model.clear();
		}
		ASSERT_EQ(m->get_item_count(), int(model.size()));
		for (int s = 0; s < 3; s++) {
			const bool used = std::count(model.begin(), model.end(), s) > 0;
			ASSERT_EQ(update_connections(shortcuts[s], m), used ? 1 : 0) << "step " << step_no;
		}
	}
	// Setting an item's own shortcut again keeps it counted.
	m->clear();
	m->add_shortcut(shortcuts[0]);
	m->set_item_shortcut(0, shortcuts[0]);
	m->remove_item(0);
	EXPECT_EQ(update_connections(shortcuts[0], m), 0);
}

TEST_F(PopupMenuTest, RowsAreMeasuredAndHitAsLaidOut) {
	PopupMenu *m = make_menu();
	EXPECT_EQ(m->get_minimum_size(), Size2(10, 14)); // The panel only.
	m->add_item("ab");
	m->add_check_item("abcd", -1, KEY_F1);
	m->add_icon_item(make_blank_icon(5, 32), "a");
	m->add_submenu_item("abc", "Sub");
	// Rows: 14, 4 + 14, 4 + 32, 4 + 14. Widths: 16; 12 + 32; 7 + 8; 24 + 6.
	// Accelerator column: 2 * 2 + width of "F1".
	EXPECT_EQ(m->get_minimum_size(), Size2(10 + 44 + 4 + 2 * ADVANCE, 14 + 14 + 18 + 36 + 18));

	open(m, Point2(100, 50));
	const float top = 50 + 5;
	struct Case {
		Point2 at;
		int expected;
	};
	const Case cases[] = {
		{ Point2(110, top - 1), -1 }, // The panel's top margin.
		{ Point2(110, top), 0 },
		{ Point2(110, top + 14 + 3), 0 }, // The gap below row 0.
		{ Point2(110, top + 18), 1 },
		{ Point2(110, top + 18 + 18 + 35), 2 },
		{ Point2(110, top + 18 + 18 + 36 + 17), 3 },
		{ Point2(110, top + 18 + 18 + 36 + 18), -1 },
		{ Point2(100 + m->get_size().x, top), -1 },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(m->_get_mouse_over(c.at - m->get_position()), c.expected) << utf8(String(c.at));
	}
}

TEST_F(PopupMenuTest, KeysMoveTheHighlightOverSelectableItems) {
	PopupMenu *m = make_menu();
	m->add_separator();
	m->add_item("a", 10);
	m->add_item("b");
	m->set_item_disabled(2, true);
	m->add_item("c", 30);
	m->add_separator();
	open(m, Point2(100, 100));
	m->grab_focus();

	struct Step {
		uint32_t key;
		int highlighted;
		std::vector<std::string> signals;
	};
	const Step steps[] = {
		{ KEY_DOWN, 1, { "id_focused(1)" } },
		{ KEY_DOWN, 3, { "id_focused(3)" } },
		{ KEY_DOWN, 3, {} }, // Only a separator follows: no second pass.
		{ KEY_UP, 1, { "id_focused(1)" } },
		{ KEY_UP, 1, {} },
		{ KEY_ENTER, -1, { "id_pressed(10)", "index_pressed(1)" } }, // Closed.
	};
	for (const Step &s : steps) {
		key(s.key);
		EXPECT_EQ(m->get_current_index(), s.highlighted) << utf8(keycode_get_string(s.key));
		EXPECT_EQ(log->take(), s.signals) << utf8(keycode_get_string(s.key));
	}
	EXPECT_FALSE(m->is_visible());

	PopupMenu *empty = make_menu("Empty");
	open(empty, Point2(0, 0));
	empty->grab_focus();
	key(KEY_UP);
	EXPECT_EQ(empty->get_current_index(), -1);
}

TEST_F(PopupMenuTest, MouseChoiceIgnoresTheOpeningClickAndReportsIds) {
	PopupMenu *m = make_menu();
	m->add_item("a", 7);
	m->add_item("b");
	m->add_item("c");
	m->add_separator();
	m->set_item_id(1, 7);
	m->set_item_id(0, -1);
	// What a menu button does: a press on it opens the menu.
	Control *opener = add(memnew(Control));
	opener->set_position(Point2(10, 10));
	opener->set_size(Size2(40, 20));
	m->set_position(Point2(100, 100));
	m->set_size(m->get_combined_minimum_size());
	auto press_and_open = [&]() {
		mouse(BUTTON_LEFT, true, Point2(20, 20));
		m->popup();
		MessageQueue::get_singleton()->flush();
	};

	// The release of the opening press chooses nothing...
	press_and_open();
	mouse(BUTTON_LEFT, false, Point2(110, row_y(m, 2)));
	EXPECT_TRUE(log->take().empty());
	EXPECT_TRUE(m->is_visible());
	// ...the next click does, with the index standing in for a negative id.
	click(Point2(110, row_y(m, 0)));
	EXPECT_EQ(log->take(), (std::vector<std::string>{ "id_pressed(0)", "index_pressed(0)" }));
	EXPECT_FALSE(m->is_visible());

	// Dragged more than 4 pixels after the popup: the release chooses.
	press_and_open();
	for (float dx : { 2.0f, 4.0f }) {
		Ref<InputEventMouseMotion> mm;
		mm.instance();
		mm->set_position(Point2(110 + dx, row_y(m, 1)));
		mm->set_global_position(mm->get_position());
		mm->set_relative(Vector2(2, 1.5));
		mm->set_button_mask(1);
		tree->input_event(mm);
	}
	mouse(BUTTON_LEFT, false, Point2(114, row_y(m, 1)));
	EXPECT_EQ(log->take(), (std::vector<std::string>{ "id_pressed(7)", "index_pressed(1)" }));
	EXPECT_FALSE(m->is_visible());

	// A separator chooses nothing; a click inside the menu below the items
	// closes it.
	press_and_open();
	mouse(BUTTON_LEFT, false, Point2(20, 20));
	next_frame();
	click(Point2(110, row_y(m, 3)));
	EXPECT_TRUE(m->is_visible());
	click(Point2(110, m->get_position().y + m->get_size().y - 2));
	EXPECT_FALSE(m->is_visible());
	EXPECT_TRUE(log->take().empty());
}

// A release reports a choice for the left button or the button held when
// the menu opened; any other button number an event carries (past the
// mask's 32 bits, or none) chooses nothing.
TEST_F(PopupMenuTest, ReleasesOfButtonsOutsideTheMaskChooseNothing) {
	PopupMenu *m = make_menu();
	m->add_item("a", 7);
	open(m, Point2(100, 100));
	click(Point2(110, row_y(m, 0))); // Taken as the click that opened it.
	ASSERT_TRUE(log->take().empty());
	for (int button : { 0, -1, 33, 40, 100, 1000 }) {
		Ref<InputEventMouseButton> mb;
		mb.instance();
		mb->set_button_index(button);
		mb->set_pressed(false);
		mb->set_position(Point2(10, row_y(m, 0) - 100));
		EXPECT_NO_REPORT(m->_gui_input(mb));
		EXPECT_TRUE(log->take().empty()) << button;
		EXPECT_TRUE(m->is_visible()) << button;
	}
	click(Point2(110, row_y(m, 0)));
	EXPECT_EQ(log->take(), (std::vector<std::string>{ "id_pressed(7)", "index_pressed(0)" }));
}

TEST_F(PopupMenuTest, ChoosingAnItemClosesTheMenusThatAgree) {
	struct Case {
		const char *what;
		bool checkable_item;
		bool multistate_item;
		bool middle_hides_checkable;
		std::vector<bool> visible; // Outer, middle, inner after the choice.
	};
	const Case cases[] = {
		{ "a plain item closes all three", false, false, true, { false, false, false } },
		{ "a check item, middle keeps open on those", true, false, false, { true, true, false } },
		{ "a check item with default flags", true, false, true, { false, false, false } },
		{ "a multistate item closes nothing", false, true, true, { true, true, true } },
	};
	for (const Case &c : cases) {
		PopupMenu *outer = make_menu("Outer");
		PopupMenu *middle = make_menu("Middle", outer);
		PopupMenu *inner = make_menu("Inner", middle);
		if (c.checkable_item) {
			inner->add_check_item("x", 1);
		} else if (c.multistate_item) {
			inner->add_multistate_item("x", 3, 0, 1);
		} else {
			inner->add_item("x", 1);
		}
		middle->set_hide_on_checkable_item_selection(c.middle_hides_checkable);
		open(outer, Point2(0, 0));
		open(middle, Point2(200, 0));
		open(inner, Point2(400, 0));
		inner->activate_item(0);
		EXPECT_EQ((std::vector<bool>{ outer->is_visible(), middle->is_visible(), inner->is_visible() }), c.visible) << c.what;
		EXPECT_EQ(log->take(), (std::vector<std::string>{ "id_pressed(1)", "index_pressed(0)" })) << c.what;
		memdelete(outer);
	}
}

TEST_F(PopupMenuTest, SubmenusOpenAfterTheDelayBesideTheMenu) {
	PopupMenu *m = make_menu();
	m->add_submenu_item("one", "Sub");
	m->add_submenu_item("two", "Other");
	m->add_item("plain");
	PopupMenu *sub = make_menu("Sub", m);
	sub->add_item("s");
	PopupMenu *other = make_menu("Other", m);
	other->add_item("o");
	open(m, Point2(100, 100));
	sub->set_size(Size2(120, 40));

	// Hovering "one", then "two" before the time is up: only "two" opens.
	motion(Point2(110, row_y(m, 0)));
	EXPECT_EQ(m->get_pending_submenu(), 0);
	tree->idle(0.2f);
	motion(Point2(110, row_y(m, 1)));
	tree->idle(0.2f);
	EXPECT_FALSE(sub->is_visible());
	EXPECT_FALSE(other->is_visible());
	tree->idle(0.15f);
	EXPECT_TRUE(other->is_visible());
	EXPECT_EQ(m->get_pending_submenu(), -1);
	other->hide();

	// Hover "one", move on to a plain item: the timeout opens nothing.
	motion(Point2(110, row_y(m, 0)));
	motion(Point2(110, row_y(m, 2)));
	tree->idle(0.4f);
	EXPECT_FALSE(sub->is_visible());

	// Placement: to the right, or to the left when it would not fit.
	struct Case {
		float menu_x;
		float expected_x;
	};
	const Case cases[] = { { 100, 250 }, { 800, 800 - 120 } };
	for (const Case &c : cases) {
		m->hide();
		open(m, Point2(c.menu_x, 100));
		m->set_size(Size2(150, m->get_size().y));
		step();
		m->_activate_submenu(0);
		EXPECT_EQ(sub->get_position(), Point2(c.expected_x, 100)) << c.menu_x;
	}

	// Moving from the submenu onto another row of the parent hides it,
	// after the current dispatch; back onto the opening row does not.
	sub->hide();
	motion(Point2(m->get_position().x + 10, row_y(m, 0)));
	tree->idle(0.4f);
	ASSERT_TRUE(sub->is_visible());
	next_frame();
	motion(Point2(sub->get_position().x + 10, sub->get_position().y + 10));
	motion(Point2(m->get_position().x + 10, row_y(m, 0)));
	MessageQueue::get_singleton()->flush();
	EXPECT_TRUE(sub->is_visible());
	EXPECT_EQ(m->get_current_index(), 0); // The opening row stays lit.
	motion(Point2(sub->get_position().x + 10, sub->get_position().y + 10));
	motion(Point2(m->get_position().x + 10, row_y(m, 2)));
	MessageQueue::get_singleton()->flush();
	EXPECT_FALSE(sub->is_visible());

}

TEST_F(PopupMenuTest, ShortcutsAndAcceleratorsAreFoundDepthFirst) {
	PopupMenu *m = make_menu();
	m->add_item("disabled", 1, KEY_S | KEY_MASK_CTRL);
	m->set_item_disabled(0, true);
	m->add_submenu_item("sub", "Sub");
	m->add_item("save", 3, KEY_S | KEY_MASK_CTRL);
	m->add_shortcut(make_shortcut(KEY_Q, true, "Quit"), 4);
	PopupMenu *sub = make_menu("Sub", m);
	sub->add_item("deep", 5, KEY_D | KEY_MASK_CTRL);
	sub->add_item("also save", 6, KEY_S | KEY_MASK_CTRL | KEY_MASK_SHIFT);

	auto event = [](uint32_t p_scancode, bool p_control, bool p_shift) {
		Ref<InputEventKey> k;
		k.instance();
		k->set_scancode(p_scancode);
		k->set_control(p_control);
		k->set_shift(p_shift);
		k->set_pressed(true);
		return k;
	};
	struct Case {
		const char *what;
		Ref<InputEventKey> event;
		bool global_only;
		bool found;
		std::vector<std::string> signals;
	};
	const Case cases[] = {
		{ "ctrl+S skips the disabled item", event(KEY_S, true, false), false, true, { "id_pressed(3)", "index_pressed(2)" } },
		{ "in the submenu", event(KEY_D, true, false), false, true, { "id_pressed(5)", "index_pressed(0)" } },
		{ "the submenu before later items", event(KEY_S, true, true), false, true, { "id_pressed(6)", "index_pressed(1)" } },
		{ "a shortcut", event(KEY_Q, true, false), false, true, { "id_pressed(4)", "index_pressed(3)" } },
		{ "a local shortcut, global only", event(KEY_Q, true, false), true, false, {} },
		{ "nothing bound", event(KEY_Z, true, false), false, false, {} },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(m->activate_item_by_event(c.event, c.global_only), c.found) << c.what;
		EXPECT_EQ(log->take(), c.signals) << c.what;
	}
	// A shortcut item shows the shortcut's name and its key as text.
	EXPECT_EQ(m->_get_accel_text(3), make_shortcut(KEY_Q, true)->get_as_text());
}

// A submenu path that leads back to a menu on the search (the menu itself, or
// a parent named from its child) is passed over with a report instead of
// searching forever; items after it are still found.
TEST_F(PopupMenuTest, ShortcutSearchPassesOverSubmenuLoops) {
	PopupMenu *self_loop = make_menu("SelfLoop");
	self_loop->add_submenu_item("me", ".");
	self_loop->add_item("after", 2, KEY_A | KEY_MASK_CTRL);
	PopupMenu *a = make_menu("A");
	a->add_submenu_item("b", "B");
	PopupMenu *b = make_menu("B", a);
	b->add_submenu_item("back", "..");
	b->add_item("in b", 7, KEY_B | KEY_MASK_CTRL);
	Ref<InputEventKey> key;
	key.instance();
	key->set_control(true);
	key->set_pressed(true);

	struct Case {
		const char *what;
		PopupMenu *menu;
		uint32_t scancode;
		bool found;
		std::vector<std::string> reports;
		std::vector<std::string> signals;
	};
	const std::string loop_report = "Submenu path leads back to a menu being searched: passed over.";
	const Case cases[] = {
		{ "a menu naming itself, key unbound", self_loop, KEY_Z, false, { loop_report }, {} },
		{ "a menu naming itself, an item after the loop", self_loop, KEY_A, true, { loop_report }, { "id_pressed(2)", "index_pressed(1)" } },
		{ "two menus naming each other, key unbound", a, KEY_Z, false, { loop_report }, {} },
		{ "two menus naming each other, an item in the child", a, KEY_B, true, { loop_report }, { "id_pressed(7)", "index_pressed(1)" } },
		{ "the child first, key unbound", b, KEY_Z, false, { loop_report }, {} },
	};
	for (const Case &c : cases) {
		key->set_scancode(c.scancode);
		ReportCapture capture;
		EXPECT_EQ(c.menu->activate_item_by_event(key, false), c.found) << c.what;
		EXPECT_EQ(capture.messages(), c.reports) << c.what;
		EXPECT_EQ(log->take(), c.signals) << c.what;
	}
}

// Submenu paths may chain menus that are siblings, so the node tree's depth
// limit does not bound the search: a chain past 1024 menus is passed over
// with a report (a chain of 100,000 ran out of stack), one within it is
// searched to its end.
TEST_F(PopupMenuTest, ShortcutSearchStopsAtAChainTooDeep) {
	struct Case {
		int menus;
		bool found;
		std::vector<std::string> reports;
	};
	const Case cases[] = {
		{ 1024, true, {} },
		{ 1025, false, { "Submenu chain is deeper than 1024 menus: passed over." } },
		{ 5000, false, { "Submenu chain is deeper than 1024 menus: passed over." } },
	};
	Ref<InputEventKey> key;
	key.instance();
	key->set_scancode(KEY_Q);
	key->set_pressed(true);
	for (const Case &c : cases) {
		Vector<PopupMenu *> chain;
		for (int i = 0; i < c.menus; i++) {
			PopupMenu *m = add(memnew(PopupMenu));
			m->set_name("Chain" + itos(i));
			if (i + 1 < c.menus) {
				m->add_submenu_item("next", "../Chain" + itos(i + 1));
			} else {
				m->add_item("last", 5, KEY_Q);
			}
			chain.push_back(m);
		}
		ReportCapture capture;
		EXPECT_EQ(chain[0]->activate_item_by_event(key, false), c.found) << c.menus;
		EXPECT_EQ(capture.messages(), c.reports) << c.menus;
		for (int i = 0; i < chain.size(); i++) {
			memdelete(chain[i]);
		}
	}
}

// Hiding a menu hides its open submenus, which hide theirs in turn: a chain
// of 12,000 open menus (spread over holders, each naming the next by its
// path, so the tree's depth limit does not bound the chain) is hidden whole,
// each menu telling its hiding once, where the nested hiding ran out of
// stack.
TEST_F(PopupMenuTest, HidingALongChainOfOpenSubmenusHidesItAll) {
	const int holders = 120;
	const int per_holder = 100;
	Vector<PopupMenu *> chain;
	for (int h = 0; h < holders; h++) {
		Node *holder = memnew(Node);
		holder->set_name("Holder" + itos(h));
		root()->add_child(holder);
		for (int i = 0; i < per_holder; i++) {
			PopupMenu *m = memnew(PopupMenu);
			m->set_name("Menu" + itos(i));
			holder->add_child(m);
			chain.push_back(m);
		}
	}
	for (int i = 0; i + 1 < chain.size(); i++) {
		chain[i]->add_submenu_item("next", String(chain[i + 1]->get_path()));
	}
	for (int i = 0; i < chain.size(); i++) {
		chain[i]->popup();
		log->watch(chain[i], { "popup_hide" });
	}
	chain[0]->hide();
	int visible = 0;
	for (int i = 0; i < chain.size(); i++) {
		visible += chain[i]->is_visible();
	}
	EXPECT_EQ(visible, 0);
	EXPECT_EQ(log->take().size(), size_t(holders * per_holder));
}

TEST_F(PopupMenuTest, RemovedItemsTakeTheHighlightWithThem) {
	PopupMenu *m = make_menu();
	for (const char *text : { "a", "b", "c", "d" }) {
		m->add_submenu_item(text, "Sub");
	}
	PopupMenu *sub = make_menu("Sub", m);
	open(m, Point2(100, 100));
	motion(Point2(110, row_y(m, 3)));
	ASSERT_EQ(m->get_current_index(), 3);
	ASSERT_EQ(m->get_pending_submenu(), 3);

	m->remove_item(0);
	EXPECT_EQ(m->get_current_index(), 2); // Still the item "d".
	EXPECT_EQ(m->get_pending_submenu(), 2);
	m->remove_item(2);
	EXPECT_EQ(m->get_current_index(), -1);
	EXPECT_EQ(m->get_pending_submenu(), -1);
	// A script calling the timeout at any time reads no item.
	m->call("_submenu_timeout");
	EXPECT_FALSE(sub->is_visible());
	// Mouse exit and a draw with nothing left.
	m->clear();
	m->notification(Control::NOTIFICATION_MOUSE_EXIT);
	step();
	EXPECT_EQ(m->get_current_index(), -1);
}

TEST_F(PopupMenuTest, WheelScrollsOnlyAMenuTallerThanTheViewport) {
	PopupMenu *m = make_menu();
	for (int i = 0; i < 5; i++) {
		m->add_item("row");
	}
	open(m, Point2(100, 100));
	const Point2 inside(110, row_y(m, 1));
	mouse(BUTTON_WHEEL_DOWN, true, inside);
	mouse(BUTTON_WHEEL_DOWN, false, inside);
	EXPECT_EQ(m->get_position(), Point2(100, 100));

	// Bottom 10 pixels below the viewport: at most 9 pixels up.
	m->set_position(Point2(100, 600 + 10 - m->get_size().y));
	const float before = m->get_position().y;
	mouse(BUTTON_WHEEL_DOWN, true, Point2(110, before + 20));
	mouse(BUTTON_WHEEL_DOWN, false, Point2(110, before + 20));
	EXPECT_EQ(m->get_position().y, before - 9);
	mouse(BUTTON_WHEEL_DOWN, false, Point2(110, before + 20));
	EXPECT_EQ(m->get_position().y, before - 9);
}

} // namespace popup_menu_test
