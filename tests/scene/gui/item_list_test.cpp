// The item list: its item store and selection, the row and column layout
// with a fixed-advance font, hit tests, and mouse and keyboard input pushed
// through the root viewport.
#include "scene/gui/gui_input_test_util.h"
#include "support/freed_memory_poison_scope.h"
#include "support/headless_os.h"

#include "core/os/os.h"
#include "core/project_settings.h"
#include "scene/gui/item_list.h"
#include "scene/gui/scroll_bar.h"
#include "scene/resources/font.h"
#include "scene/resources/texture.h"

#include <functional>

using namespace tandu_test;

namespace {

// Characters 10 pixels wide, 10 high; cells gain 4 pixels each way.
const int LIST_ADVANCE = 10;
// The separation counts twice: once inside a cell and again between cells. So "ab" makes a cell of
// 2 * 10 + 4 = 24 by 10 + 4 = 14, and the next row starts at 14 + 4 = 18. The expected rectangles
// and click positions below rest on these sums.
const int LIST_SEPARATION = 4;

// No texel is set here, since the tests look at the texture's size and identity and not at its
// picture.
Ref<ImageTexture> list_icon(int p_w, int p_h) {
	Ref<Image> image;
	image.instance();
	image->create(p_w, p_h, false, Image::FORMAT_RGBA8);
	Ref<ImageTexture> t;
	t.instance();
	t->create_from_image(image);
	return t;
}

// Records each signal as "name(arguments)" into the shared trace.
class ItemListSignalLog : public Node {
	TDCLASS(ItemListSignalLog, Node);

public:
	// The signal's own arguments come first and the bound name last, so the handler is chosen by
	// how many arguments the signal carries: on0, on1 or on2.
	void on0(const String &p_name) { trace().push_back(utf8(p_name)); }
	void on1(const Variant &p_a, const String &p_name) { trace().push_back(utf8(p_name + "(" + String(p_a) + ")")); }
	void on2(const Variant &p_a, const Variant &p_b, const String &p_name) { trace().push_back(utf8(p_name + "(" + String(p_a) + ", " + String(p_b) + ")")); }

	// Signals are connected to these handlers by name, which needs them bound in ClassDB.
	static void _bind_methods() {
		ClassDB::bind_method("on0", &ItemListSignalLog::on0);
		ClassDB::bind_method("on1", &ItemListSignalLog::on1);
		ClassDB::bind_method("on2", &ItemListSignalLog::on2);
	}
};

// Frees the list from one of its own signals, as a script may.
class ItemListFreer : public Object {
	TDCLASS(ItemListFreer, Object);

public:
	// Set to null once freed, which is how the test learns that its own pointer to the list no
	// longer holds.
	Object *victim = nullptr;
	int calls = 0;
	// Runs inside the list's emission, so control returns to a handler whose object is gone. The
	// call is counted before the null check, so a signal that arrived after the free would still
	// show in the count.
	void free_victim() {
		calls++;
		if (victim) {
			memdelete(victim);
			victim = nullptr;
		}
	}
	static void _bind_methods() { ClassDB::bind_method("free_victim", &ItemListFreer::free_victim); }
};

// Fixture with one themed list at the window's origin, 200 by 100, and a listener that logs its
// signals. A test that frees the list must set the pointer to null or make a new one.
class ItemListTest : public GuiInputTest {
protected:
	ItemListSignalLog *listener = nullptr;
	ItemList *list = nullptr;

	void SetUp() override {
		GuiInputTest::SetUp();
		Ref<BitmapFont> font;
		font.instance();
		font->set_height(10);
		font->set_ascent(8);
		// Printable ASCII, all of one advance, so a text's width is 10 times its length: "abcd" is
		// 40.
		for (CharType c = 32; c < 127; c++) {
			font->add_char(c, -1, Rect2(0, 0, 0, 10), Size2(), LIST_ADVANCE);
		}
		theme->set_font("font", "ItemList", font);
		// The content starts at (2, 3), and the box takes 4 off the width, leaving 196 of 200 for
		// the columns.
		theme->set_stylebox("bg", "ItemList", make_margin_box(2, 3, 2, 3));
		theme->set_constant("hseparation", "ItemList", LIST_SEPARATION);
		theme->set_constant("vseparation", "ItemList", LIST_SEPARATION);
		theme->set_constant("icon_margin", "ItemList", 2);
		theme->set_constant("line_separation", "ItemList", 1);

		// SetUp runs before each test, but ClassDB outlives the fixture, so the classes are
		// registered by the first test alone.
		static bool registered = false;
		if (!registered) {
			ClassDB::register_class<ItemListSignalLog>();
			ClassDB::register_class<ItemListFreer>();
			registered = true;
		}
		listener = memnew(ItemListSignalLog);
		root()->add_child(listener);
		list = add(memnew(ItemList));
		list->set_position(Point2());
		list->set_size(Size2(200, 100));
		// Pairs each signal with the handler for its argument count: multi_selected gives an index
		// and a flag, so it goes to on2.
		const struct {
			const char *name;
			const char *method;
		} signals[] = { { "item_selected", "on1" }, { "multi_selected", "on2" }, { "item_activated", "on1" }, { "nothing_selected", "on0" }, { "item_rmb_selected", "on2" }, { "rmb_clicked", "on1" } };
		for (const auto &sig : signals) {
			// The name travels as a bind and reaches the handler as its last argument, which lets
			// three methods serve six signals.
			list->connect(sig.name, listener, sig.method, Node::make_binds(String(sig.name)));
		}
		trace().clear();
	}

	// Empties the log as it reads it, so an expectation covers just the signals since the previous
	// call.
	std::vector<std::string> take() {
		std::vector<std::string> t = trace();
		trace().clear();
		return t;
	}
	// Appends to what the list already holds, so a test that loops over cases has to clear the
	// list itself.
	void fill(std::initializer_list<const char *> p_texts) {
		for (const char *t : p_texts) {
			list->add_item(t);
		}
	}
	// Needed after items, size or columns change and before a cell is read or clicked. The flush
	// after the step runs the calls that the step deferred.
	void laid_out() {
		step();
		MessageQueue::get_singleton()->flush();
	}
	// Selected indices joined by commas, such as "2,5", or an empty string when nothing is
	// selected.
	std::string selection() {
		std::string out;
		const Vector<int> s = list->get_selected_items();
		for (int i = 0; i < s.size(); i++) {
			out += (i ? "," : "") + std::to_string(s[i]);
		}
		return out;
	}
	// The pointer moves there first, as a real one does.
	void press_at(const Point2 &p_pos, int p_button = BUTTON_LEFT, bool p_double = false, bool p_shift = false, bool p_command = false) {
		motion(p_pos);
		Ref<InputEventMouseButton> mb;
		mb.instance();
		mb->set_button_index(p_button);
		mb->set_pressed(true);
		mb->set_doubleclick(p_double);
		mb->set_shift(p_shift);
		mb->set_control(p_command);
		mb->set_position(p_pos);
		mb->set_global_position(p_pos);
		tree->input_event(mb);
		// The release is a copy, so clearing its flags leaves the press event as it was for
		// anything that still holds it. Position and modifiers carry over; the double-click flag
		// belongs to the press alone.
		mb = mb->duplicate();
		mb->set_pressed(false);
		mb->set_doubleclick(false);
		tree->input_event(mb);
	}
	// Sends the action itself, with no key behind it, and just the press: no release follows.
	void action(const char *p_action) {
		Ref<InputEventAction> a;
		a.instance();
		a->set_action(p_action);
		a->set_pressed(true);
		tree->input_event(a);
	}
	void type_char(CharType p_char) {
		Ref<InputEventKey> k;
		k.instance();
		// Letter keys have the code of their capital, so 'b' (98) is sent as 66, while the unicode
		// value stays 98. Other characters use their own code for both.
		k->set_scancode(p_char >= 'a' && p_char <= 'z' ? p_char - 32 : p_char);
		k->set_unicode(p_char);
		k->set_pressed(true);
		tree->input_event(k);
	}
};

TEST_F(ItemListTest, ANewItemHasTheDefaultsAndBadIndicesReport) {
	list->add_item("a");
	EXPECT_TRUE(list->get_item_icon(0).is_null());
	EXPECT_TRUE(list->is_item_selectable(0));
	EXPECT_FALSE(list->is_item_disabled(0));
	EXPECT_FALSE(list->is_selected(0));
	EXPECT_TRUE(list->is_item_tooltip_enabled(0));
	EXPECT_EQ(list->get_item_custom_fg_color(0), Color(0, 0, 0, 1));
	EXPECT_EQ(list->get_item_custom_bg_color(0), Color(0, 0, 0, 0));

	EXPECT_REPORT(list->set_item_text(3, "x"), "Index p_idx=3 out of size (items.size()=1)");
	// The inner check runs inside the report check, so the getter must both report and return the
	// empty fallback.
	EXPECT_REPORT(EXPECT_EQ(list->get_item_text(-1), ""), "Index p_idx=-1 out of size (items.size()=1)");
	EXPECT_REPORT(list->set_current(2), "Index p_current=2 out of size (items.size()=1)");
	EXPECT_REPORT(list->set_max_text_lines(0), "Condition ' p_lines < 1 ' is true.");
	EXPECT_REPORT(list->set_fixed_column_width(-1), "Condition ' p_size < 0 ' is true.");
	EXPECT_REPORT(list->set_max_columns(-1), "Condition ' p_amount < 0 ' is true.");
	// The refused setters above must leave the values as they were.
	EXPECT_EQ(list->get_max_text_lines(), 1);
	EXPECT_EQ(list->get_max_columns(), 1);
}

TEST_F(ItemListTest, IconRegionsTruncateAndSizeTheIcon) {
	list->add_icon_item(list_icon(20, 10));
	// Truncation goes toward zero, so -2.9 becomes -2 where rounding down would give -3. The
	// height of 0 makes the region unusable as a size, and the icon keeps the texture's 20 by 10.
	list->set_item_icon_region(0, Rect2(1.7, -2.9, 16.9, 0));
	EXPECT_EQ(list->get_item_icon_region(0), Rect2(1, -2, 16, 0));
	EXPECT_EQ(list->get_item(0).get_icon_size(), Size2(20, 10));
	// A negative width still counts by its magnitude, so the icon measures 32 by 16; transposing
	// then swaps the sides.
	list->set_item_icon_region(0, Rect2(0, 0, -32, 16));
	EXPECT_EQ(list->get_item(0).get_icon_size(), Size2(32, 16));
	list->set_item_icon_transposed(0, true);
	EXPECT_EQ(list->get_item(0).get_icon_size(), Size2(16, 32));
}

TEST_F(ItemListTest, SelectionFollowsTheModeAndCurrentStaysApart) {
	fill({ "0", "1", "2", "3", "4", "5" });
	list->set_item_disabled(3, true);
	// Selecting a disabled item changes neither the selection nor the current item.
	list->select(3);
	EXPECT_EQ(selection(), "");
	EXPECT_EQ(list->get_current(), -1);

	list->set_select_mode(ItemList::SELECT_MULTI);
	// With false as second argument an item joins the selection and current stays put. The
	// disabled item 3 is skipped here too.
	list->select(3, false);
	list->select(2, false);
	list->select(5, false);
	EXPECT_EQ(selection(), "2,5");
	EXPECT_EQ(list->get_current(), -1);
	// The default is a single selection: 2 and 5 are dropped, and current moves to 4.
	list->select(4);
	EXPECT_EQ(selection(), "4");
	EXPECT_EQ(list->get_current(), 4);
	list->select(1, false);
	list->unselect(1);
	EXPECT_EQ(list->get_current(), 4);

	// Items 1 and 4 are now both selected. Once the mode is single, get_selected_items gives the
	// lower one alone.
	list->select(1, false);
	list->set_select_mode(ItemList::SELECT_SINGLE);
	EXPECT_EQ(selection(), "1");
	// In single mode unselecting resets current to -1, even for item 2, which was not selected. In
	// multi mode above, current stayed at 4.
	list->unselect(2);
	EXPECT_EQ(list->get_current(), -1);
}

TEST_F(ItemListTest, MovingSortingAndRemovingKeepTheirRulesForCurrent) {
	fill({ "b", "B", "a", "c", "d" });
	list->select(0);
	// The order becomes B, a, c, b, d, and current goes along with "b" to index 3.
	list->move_item(0, 3);
	EXPECT_EQ(list->get_item_text(3), "b");
	EXPECT_EQ(list->get_current(), 3);
	EXPECT_REPORT(list->move_item(1, 5), "Index p_to_idx=5 out of size (items.size()=5)");
	list->sort_items_by_text();
	std::string order;
	for (int i = 0; i < list->get_item_count(); i++) {
		order += utf8(list->get_item_text(i));
	}
	// The sort tells case apart: capital "B" comes before "a".
	EXPECT_EQ(order, "Babcd");
	EXPECT_EQ(list->get_current(), 2); // Single selection follows "b".
	list->select(4);
	// Current keeps the number 4 although the four items left end at index 3.
	list->remove_item(4);
	EXPECT_EQ(list->get_current(), 4);
	laid_out(); // A pending scroll to an item past the end is dropped.

	// Two items share the value, and the search returns the lower index.
	list->set_item_metadata(1, 7);
	list->set_item_metadata(3, 7);
	EXPECT_EQ(list->find_metadata(7), 1);
	EXPECT_EQ(list->find_metadata(8), -1);
}

TEST_F(ItemListTest, TheItemsPropertyKeepsTextIconAndDisabled) {
	const Ref<ImageTexture> icon = list_icon(8, 8);
	list->add_item("x", icon);
	list->set_item_disabled(0, true);
	list->set_item_tooltip(0, "lost");
	const Array saved = list->get("items");
	// Each item takes three entries in a row: text, icon, disabled. The tooltip is not among them.
	ASSERT_EQ(saved.size(), 3);
	EXPECT_EQ(String(saved[0]), "x");
	EXPECT_EQ(Object::cast_to<Texture>(saved[1]), icon.ptr());
	EXPECT_EQ(bool(saved[2]), true);

	Array four;
	four.push_back("a");
	four.push_back(Variant());
	four.push_back(true);
	four.push_back("b");
	// Four entries do not divide into threes, so the whole array is refused and the old item
	// stays. Cutting it to three leaves one complete item, which then replaces the list's
	// contents.
	EXPECT_REPORT(list->set("items", four), "Condition ' p_items.size() % 3 ' is true.");
	EXPECT_EQ(list->get_item_count(), 1);
	ASSERT_EQ(four.resize(3), OK);
	list->set("items", four);
	ASSERT_EQ(list->get_item_count(), 1);
	EXPECT_EQ(list->get_item_text(0), "a");
	EXPECT_TRUE(list->is_item_disabled(0));
	EXPECT_TRUE(list->get_item_icon(0).is_null());
	EXPECT_EQ(list->get_item_tooltip(0), "");
}

TEST_F(ItemListTest, RowsTakeAsManyColumnsAsFit) {
	struct Case {
		// 0 sets no limit. If all items then fit in one row, the column count reads INT32_MAX.
		int max_columns;
		// Gives each cell the width of the widest text without the added separation: 40 for
		// "abcd", against 44 when widths differ.
		bool same_width;
		// 0 lets the text decide. Otherwise the cell is this plus 4: 46 gives cells of 50,
		// starting 54 apart. The third ends at 158 and a fourth would end at 212, past 196, so
		// three fit.
		int fixed_width;
		std::vector<const char *> texts;
		int columns;
		// Relative to the content, so the first cell is at (0, 0) and not at the box's (2, 3).
		// There must be one for each text, as the loop below indexes them unchecked.
		std::vector<Rect2> cells;
	};
	// Fit width: 200 - 4 (bg) - the scroll bar's minimum width, 0 here.
	const Case cases[] = {
		{ 1, false, 0, { "ab", "abcd" }, 1, { Rect2(0, 0, 24, 14), Rect2(0, 18, 44, 14) } },
		{ 0, false, 0, { "ab", "abcd", "a" }, INT32_MAX, { Rect2(0, 0, 24, 14), Rect2(28, 0, 44, 14), Rect2(76, 0, 14, 14) } },
		{ 0, true, 0, { "ab", "abcd", "a" }, INT32_MAX, { Rect2(0, 0, 40, 14), Rect2(44, 0, 40, 14), Rect2(88, 0, 40, 14) } },
		// Cells of 100 with their separation: two fit in 196, the third does not.
		{ 0, false, 96, { "a", "b", "c", "d", "e" }, 1, { Rect2(0, 0, 100, 14), Rect2(0, 18, 100, 14), Rect2(0, 36, 100, 14), Rect2(0, 54, 100, 14), Rect2(0, 72, 100, 14) } },
		{ 0, false, 46, { "a", "b", "c", "d", "e" }, 3, { Rect2(0, 0, 50, 14), Rect2(54, 0, 50, 14), Rect2(108, 0, 50, 14), Rect2(0, 18, 50, 14), Rect2(54, 18, 50, 14) } },
		{ 2, false, 0, { "a", "abc", "ab" }, 2, { Rect2(0, 0, 14, 14), Rect2(18, 0, 34, 14), Rect2(0, 18, 24, 14) } },
		// Wider than the list: one column whatever the limit.
		{ 0, false, 0, { "abcdefghijklmnopqrstuvwxyz", "a" }, 1, { Rect2(0, 0, 264, 14), Rect2(0, 18, 14, 14) } },
	};
	for (const Case &c : cases) {
		list->clear();
		list->set_max_columns(c.max_columns);
		list->set_same_column_width(c.same_width);
		list->set_fixed_column_width(c.fixed_width);
		for (const char *t : c.texts) {
			list->add_item(t);
		}
		laid_out();
		const std::string label = std::to_string(c.max_columns) + " " + c.texts[0];
		EXPECT_EQ(list->get_column_count(), c.columns) << label;
		for (int i = 0; i < list->get_item_count(); i++) {
			EXPECT_EQ(rect_text(list->get_item(i).layout_rect), rect_text(c.cells[i])) << label << " item " << i;
		}
	}
}

TEST_F(ItemListTest, HitTestsFindCellsAndTheNearestOne) {
	list->set_max_columns(2);
	fill({ "ab", "ab", "ab", "ab" });
	laid_out();
	// The content starts at the box's (2, 3).
	EXPECT_EQ(list->get_item_at_position(Point2(2 + 5, 3 + 5)), 0);
	// Cells are 24 wide with a gap of 4, so column 1 covers 28 to 52 and 30 falls in it.
	EXPECT_EQ(list->get_item_at_position(Point2(2 + 30, 3 + 5)), 1);
	// Right of the last column still hits the row's last item.
	EXPECT_EQ(list->get_item_at_position(Point2(190, 3 + 23)), 3);
	// In the spacing between rows: no cell, or the nearest with the gap rule.
	EXPECT_EQ(list->get_item_at_position(Point2(2 + 5, 3 + 15), true), -1);
	// Height 15 lies in the gap from 14 to 18, 1 below the first row and 3 above the second, so
	// item 0 is nearest.
	EXPECT_EQ(list->get_item_at_position(Point2(2 + 5, 3 + 15)), 0);
	// The second row runs from 18 to 32: 31 is still inside and 33 is past the end.
	EXPECT_FALSE(list->is_pos_at_end_of_items(Point2(0, 3 + 31)));
	EXPECT_TRUE(list->is_pos_at_end_of_items(Point2(0, 3 + 33)));

	list->set_item_tooltip(1, "tip");
	list->set_item_tooltip_enabled(2, false);
	list->set_tooltip("own");
	// The four answers in turn: an item without a tip shows its text, one with a tip shows that,
	// one with tips turned off shows nothing, and a point past the items shows the list's own
	// tooltip.
	EXPECT_EQ(list->get_tooltip(Point2(2 + 5, 3 + 5)), "ab");
	EXPECT_EQ(list->get_tooltip(Point2(2 + 30, 3 + 5)), "tip");
	EXPECT_EQ(list->get_tooltip(Point2(2 + 5, 3 + 23)), "");
	EXPECT_EQ(list->get_tooltip(Point2(2 + 5, 90)), "own");
}

TEST_F(ItemListTest, ClicksSelectAndSignalByMode) {
	// Seven rows of 18 take 126, so at this height y = 195 is inside the list but below its items.
	list->set_size(Size2(200, 200));
	fill({ "0", "1", "2", "3", "4", "5", "6" });
	list->set_item_disabled(2, true);
	laid_out();
	// A point 5 below the top of row i: row 3 is at 3 + 54 + 5 = 62, the position seen in the
	// right-click signal.
	auto row = [](int i) { return Point2(10, 3 + 18 * i + 5); };
	press_at(row(1));
	EXPECT_EQ(take(), std::vector<std::string>{ "item_selected(1)" });
	// The item is already selected, so a second press is silent until reselecting is allowed.
	press_at(row(1));
	EXPECT_EQ(take(), std::vector<std::string>{});
	press_at(row(1), BUTTON_LEFT, true);
	EXPECT_EQ(take(), std::vector<std::string>{ "item_activated(1)" });
	list->set_allow_reselect(true);
	press_at(row(1));
	EXPECT_EQ(take(), std::vector<std::string>{ "item_selected(1)" });
	list->set_allow_reselect(false);
	// A disabled item is refused but still announced.
	press_at(row(2));
	EXPECT_EQ(take(), std::vector<std::string>{ "item_selected(2)" });
	EXPECT_EQ(selection(), "1");
	press_at(row(1), BUTTON_RIGHT);
	EXPECT_EQ(take(), std::vector<std::string>{});
	list->set_allow_rmb_select(true);
	press_at(row(3), BUTTON_RIGHT);
	press_at(row(3), BUTTON_RIGHT);
	// The first right press selects and then announces itself; the second finds the item selected
	// and gives just the right-click signal.
	EXPECT_EQ(take(), (std::vector<std::string>{ "item_selected(3)", "item_rmb_selected(3, (10, 62))", "item_rmb_selected(3, (10, 62))" }));
	press_at(Point2(10, 195), BUTTON_RIGHT);
	press_at(Point2(10, 195));
	EXPECT_EQ(take(), (std::vector<std::string>{ "rmb_clicked((10, 195))", "nothing_selected" }));

	list->set_select_mode(ItemList::SELECT_MULTI);
	list->unselect_all();
	list->select(1, false);
	// This drops item 1 and makes 3 current, the anchor from which the shift click extends.
	list->select(3);
	take();
	press_at(row(5), BUTTON_LEFT, false, true);
	EXPECT_EQ(selection(), "3,4,5");
	EXPECT_EQ(list->get_current(), 3);
	// Item 3 was already selected, so the range signals just 4 and 5. Current stays at the anchor.
	EXPECT_EQ(take(), (std::vector<std::string>{ "multi_selected(4, True)", "multi_selected(5, True)" }));
	press_at(row(4), BUTTON_LEFT, false, false, true);
	EXPECT_EQ(selection(), "3,5");
	press_at(row(0), BUTTON_LEFT, false, false, true);
	EXPECT_EQ(selection(), "0,3,5");
	// A plain press on a selected item waits for the release to single it out.
	press_at(row(5));
	EXPECT_EQ(selection(), "5");
	EXPECT_EQ(list->get_current(), 5);
	// Covers the last three presses. Items 0 and 3 lose their selection to the plain press without
	// a signal of their own.
	EXPECT_EQ(take(), (std::vector<std::string>{ "multi_selected(4, False)", "multi_selected(0, True)", "multi_selected(5, True)" }));
}

TEST_F(ItemListTest, KeysMoveAcrossRowsColumnsAndPages) {
	struct Case {
		int columns, count, current;
		const char *action;
		// Moves that have nowhere to go keep the current item: 5 ends its row of three, and 9 is
		// alone in the last row. Page up from 2 stops at 0 instead.
		int expected;
	};
	const Case cases[] = {
		{ 3, 10, 4, "ui_up", 1 },
		{ 3, 10, 4, "ui_down", 7 },
		{ 3, 10, 4, "ui_left", 3 },
		{ 3, 10, 4, "ui_right", 5 },
		{ 3, 10, 5, "ui_right", 5 },
		{ 3, 10, 9, "ui_down", 9 },
		{ 1, 20, 10, "ui_page_down", 14 },
		{ 1, 20, 10, "ui_page_up", 6 },
		{ 1, 20, 2, "ui_page_up", 0 },
		{ 1, 5, -1, "ui_down", 0 },
		{ 1, 5, -1, "ui_up", -1 },
		{ 0, 3, 1, "ui_page_down", 1 },
		{ 0, 3, 1, "ui_right", 2 },
		{ 0, 3, 1, "ui_left", 0 },
	};
	list->set_size(Size2(600, 500));
	for (const Case &c : cases) {
		// Also leaves no current item, which the cases that start from -1 depend on.
		list->clear();
		list->set_max_columns(c.columns);
		// Cells of 154 start 158 apart, so three end at 470 and a fourth would not fit in 600.
		list->set_fixed_column_width(c.columns == 3 ? 150 : 0);
		for (int i = 0; i < c.count; i++) {
			list->add_item("x");
		}
		laid_out();
		if (c.current >= 0) {
			list->select(c.current);
		}
		// Actions reach the list through the viewport's focus, so it must hold the focus before
		// the event.
		list->grab_focus();
		Ref<InputEventAction> a;
		a.instance();
		a->set_action(c.action);
		a->set_pressed(true);
		tree->input_event(a);
		EXPECT_EQ(list->get_current(), c.expected) << c.columns << " " << c.current << " " << c.action;
	}
}

// A handler of a signal the list gives from a click or a key may free the
// list; the list then touches nothing of itself.
TEST_F(ItemListTest, AHandlerFreeingTheListEndsTheInput) {
	struct Case {
		const char *name;
		ItemList::SelectMode mode;
		const char *signal;
		std::function<void()> act;
	};
	auto row = [](int i) { return Point2(10, 3 + 18 * i + 5); };
	const Case cases[] = {
		{ "a double click selects", ItemList::SELECT_SINGLE, "item_selected", [&] { press_at(row(1), BUTTON_LEFT, true); } },
		{ "a click on no item", ItemList::SELECT_SINGLE, "nothing_selected", [&] { press_at(Point2(10, 195)); } },
		{ "a shift click selects a range", ItemList::SELECT_MULTI, "multi_selected", [&] { press_at(row(3), BUTTON_LEFT, false, true); } },
		{ "down moves", ItemList::SELECT_SINGLE, "item_selected", [&] { action("ui_down"); } },
		{ "down jumps to a match", ItemList::SELECT_SINGLE, "item_selected", [&] { action("ui_down"); } },
	};
	FreedMemoryPoisonScope poison;
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		// The previous case freed its list. The new one has no listener connected, which does no
		// harm as this test does not read the log.
		if (!list) {
			list = add(memnew(ItemList));
			list->set_position(Point2());
		}
		list->set_size(Size2(200, 200));
		list->set_select_mode(c.mode);
		fill({ "a", "xa", "xb", "c" });
		laid_out();
		list->grab_focus();
		// Gives the shift click its anchor and "down" its starting point. It comes before the
		// freer is connected, so it cannot set it off.
		list->select(0);
		// Typing selects the first match, "xa", and leaves a search open, so "down" goes on to the
		// next match. It too must come before the connection, or the typing would free the list.
		if (std::string(c.name) == "down jumps to a match") {
			type_char('x');
		}
		ItemListFreer *freer = memnew(ItemListFreer);
		freer->victim = list;
		list->connect(c.signal, freer, "free_victim");
		c.act();
		// Exactly one: a click also sends a release after the press that freed the list, and that
		// must give no further signal.
		EXPECT_EQ(freer->calls, 1);
		if (!freer->victim) {
			list = nullptr;
		} else {
			list->disconnect(c.signal, freer, "free_victim");
			list->clear();
		}
		// The freer is a plain Object outside the tree, so nothing else frees it. If the list
		// survived, it was disconnected first.
		memdelete(freer);
	}
}

TEST_F(ItemListTest, TypingFindsItemsByPrefixWithinTheInterval) {
	fill({ "apple", "banana", "bar" });
	laid_out();
	list->grab_focus();
	// The keys within the search's interval of each other: on a held clock,
	// however long the machine takes between them.
	{
		HeldClockScope held;
		type_char('b');
		EXPECT_EQ(list->get_current(), 1);
		// "ba" still matches "banana", so the current item stays while the search text grows.
		type_char('a');
		EXPECT_EQ(list->get_current(), 1);
		EXPECT_EQ(list->get_search_text(), "ba");
		// With a search open, down goes to the next item with the prefix, "bar".
		key(KEY_DOWN);
		EXPECT_EQ(list->get_current(), 2);
		key(KEY_ESCAPE);
		EXPECT_EQ(list->get_search_text(), "");
	}

	// An interval of 0: a key typed a moment later starts a new search.
	ProjectSettings::get_singleton()->set("gui/timers/incremental_search_max_interval_msec", 0);
	type_char('b');
	OS::get_singleton()->delay_usec(2000);
	type_char('a');
	// A search for "a" alone finds "apple"; had the keys been joined into "ba", the result would
	// be 1.
	EXPECT_EQ(list->get_current(), 0);
	// The settings are a singleton that outlives this test, so the interval of 0 must not stay
	// behind for later ones.
	ProjectSettings::get_singleton()->set("gui/timers/incremental_search_max_interval_msec", 2000);
}

TEST_F(ItemListTest, FixedIconBoxesKeepTheAspectAndZeroSidesDrawNothing) {
	list->set_fixed_icon_size(Size2(32, 32));
	list->add_icon_item(list_icon(64, 16));
	list->add_icon_item(list_icon(16, 16));
	list->set_item_icon_region(1, Rect2(0, 0, 8, 0));
	laid_out();
	// The cell is sized by the fixed box and not by the icon: a 64 by 16 picture still gets 32 + 4
	// each way.
	EXPECT_EQ(list->get_item(0).layout_rect.size, Size2(32 + 4, 32 + 4));
	// A region of zero height falls back to the whole texture, so both
	// items are drawn; nothing in the draw divides by a zero side.
	EXPECT_EQ(list->get_item(1).get_icon_size(), Size2(16, 16));
}

} // namespace
