// The tree of items: cells and their setters, the hierarchy (insertion,
// visible order, moves, deletion clearing the tree's references), columns
// and their widths, row heights and offsets, hit tests with drop sections,
// the single-selection walk in its three modes, and drawing into the
// recording server.
#include "scene/gui/pointer_input_test_util.h"
#include "scene/gui/popup_test_util.h"
#include "support/freed_memory_poison_scope.h"
#include "support/headless_os.h"

#include "core/dictionary.h"
#include "core/os/keyboard.h"
#include "scene/gui/line_edit.h"
#include "scene/gui/popup_menu.h"
#include "scene/gui/scroll_bar.h"
#include "scene/gui/slider.h"
#include "scene/gui/tree.h"
#include "scene/main/timer.h"

#include <algorithm>
#include <functional>
#include <set>

using namespace tandu_test;

namespace {

// Rows 12 pixels high (font 10 + vseparation 2), drawn 2 more pixels apart;
// items indent 16 pixels a level.
class TreeControlTest : public PopupInputTest {
protected:
	Tree *tree_control = nullptr;

	void SetUp() override {
		PopupInputTest::SetUp();
		theme->set_font("font", "Tree", make_fixed_advance_font(10, 8, 6));
		theme->set_font("title_button_font", "Tree", make_fixed_advance_font(10, 8, 6));
		theme->set_stylebox("bg", "Tree", make_margin_box(0, 0, 0, 0));
		theme->set_stylebox("title_button_normal", "Tree", make_margin_box(2, 3, 2, 3));
		theme->set_icon("checked", "Tree", make_blank_icon(14, 14));
		theme->set_icon("unchecked", "Tree", make_blank_icon(14, 14));
		theme->set_icon("arrow", "Tree", make_blank_icon(8, 8));
		theme->set_icon("arrow_collapsed", "Tree", make_blank_icon(8, 8));
		theme->set_constant("vseparation", "Tree", 2);
		theme->set_constant("hseparation", "Tree", 4);
		theme->set_constant("item_margin", "Tree", 16);
		tree_control = add(memnew(Tree));
		tree_control->set_position(Point2());
		tree_control->set_size(Size2(200, 300));
		log->watch(tree_control, { "item_selected", "cell_selected", "nothing_selected" }, { "item_collapsed" });
	}

	std::string name(TreeItem *p_item) { return p_item ? utf8(p_item->get_text(0)) : "null"; }

	// For the cases that free the tree: the next case gets a new one, placed
	// as SetUp places it and focused.
	void remake_tree_if_freed() {
		if (tree_control) {
			return;
		}
		tree_control = add(memnew(Tree));
		tree_control->set_position(Point2());
		tree_control->set_size(Size2(200, 300));
		tree_control->grab_focus();
	}

	// A root with p_rows children, each "row".
	TreeItem *root_with_rows(int p_rows) {
		TreeItem *r = tree_control->create_item();
		r->set_text(0, "root");
		for (int i = 0; i < p_rows; i++) {
			tree_control->create_item(r)->set_text(0, "row");
		}
		return r;
	}

	// root: a(a1, a2(a21)), b
	TreeItem *build() {
		TreeItem *r = tree_control->create_item();
		r->set_text(0, "root");
		TreeItem *a = tree_control->create_item(r);
		a->set_text(0, "a");
		tree_control->create_item(a)->set_text(0, "a1");
		TreeItem *a2 = tree_control->create_item(a);
		a2->set_text(0, "a2");
		tree_control->create_item(a2)->set_text(0, "a21");
		tree_control->create_item(r)->set_text(0, "b");
		return r;
	}

	TreeItem *find(const char *p_text) { return tree_control->search_item_text(p_text); }
};

TEST_F(TreeControlTest, CellsStartNeutralAndSettersKeepTheirRules) {
	TreeItem *item = tree_control->create_item();
	EXPECT_TRUE(item->is_selectable(0));
	EXPECT_EQ(item->get_range(0), 0);
	double min = -1, max = -1, step = -1;
	item->get_range_config(0, min, max, step);
	EXPECT_EQ(min, 0);
	EXPECT_EQ(max, 100);
	EXPECT_EQ(step, 1);
	EXPECT_EQ(item->get_icon_color(0), Color(1, 1, 1, 1));
	EXPECT_EQ(item->get_custom_color(0), Color(0, 0, 0, 1));

	item->set_range_config(0, 0, 100, 0.5);
	item->set_range(0, 1.3);
	EXPECT_DOUBLE_EQ(item->get_range(0), 1.5);
	item->set_range(0, 250);
	EXPECT_DOUBLE_EQ(item->get_range(0), 100);
	item->set_range_config(0, 200, 300, 1);
	EXPECT_DOUBLE_EQ(item->get_range(0), 100) << "new bounds leave the value";

	struct OptionCase {
		const char *text;
		double min, max;
	} options[] = { { "", 0, 0 }, { "A:7,B:-3", -3, 7 }, { "Low,Mid:5,High", 0, 5 } };
	item->set_cell_mode(0, TreeItem::CELL_MODE_RANGE);
	for (const OptionCase &o : options) {
		item->set_text(0, o.text);
		item->get_range_config(0, min, max, step);
		EXPECT_EQ(min, o.min) << o.text;
		EXPECT_EQ(max, o.max) << o.text;
		EXPECT_EQ(step, 0) << o.text;
	}
	item->set_cell_mode(0, TreeItem::CELL_MODE_STRING);
	item->set_text(0, "A:7");
	item->get_range_config(0, min, max, step);
	EXPECT_EQ(max, 100) << "a string cell parses nothing";

	Dictionary config = item->call("get_range_config", 0);
	EXPECT_EQ(double(config["max"]), 100);
	EXPECT_FALSE(bool(config["expr"]));

	Ref<ImageTexture> icon = make_blank_icon(4, 4);
	item->add_button(0, icon);
	item->add_button(0, icon);
	item->add_button(0, icon, -1);
	EXPECT_EQ(item->get_button_id(0, 2), 2);
	item->erase_button(0, 0);
	EXPECT_EQ(item->get_button_id(0, 0), 1);
	EXPECT_EQ(item->get_button_by_id(0, 2), 1);
	EXPECT_REPORT(item->add_button(0, Ref<Texture>()), "Condition ' !p_button.is_valid() ' is true.");
	EXPECT_REPORT(item->set_button(0, 9, Ref<Texture>()), "Condition ' p_button.is_null() ' is true.");
	EXPECT_REPORT(EXPECT_EQ(item->get_button_count(3), -1), "Index p_column=3 out of size (cells.size()=1)");

	item->set_selectable(0, false);
	tree_control->set_select_mode(Tree::SELECT_MULTI);
	item->select(0);
	EXPECT_FALSE(item->is_selected(0));
	EXPECT_REPORT(item->set_custom_draw(0, nullptr, "x"), "Parameter ' p_object ' is null.");
}

TEST_F(TreeControlTest, ItemsAreInsertedWalkedMovedAndUnlinked) {
	TreeItem *r = tree_control->create_item();
	EXPECT_EQ(tree_control->get_root(), r);
	TreeItem *first = tree_control->create_item();
	EXPECT_EQ(first->get_parent(), r);
	TreeItem *before = tree_control->create_item(r, 0);
	TreeItem *last = tree_control->create_item(r, 99);
	EXPECT_EQ(r->get_children(), before);
	EXPECT_EQ(before->get_next(), first);
	EXPECT_EQ(first->get_next(), last);
	EXPECT_EQ(last->get_prev(), first);

	last->move_to_top();
	EXPECT_EQ(r->get_children(), last);
	last->move_to_top();
	EXPECT_EQ(r->get_children(), last);
	last->move_to_bottom();
	EXPECT_EQ(first->get_next(), last);
	EXPECT_EQ(last->get_next(), nullptr);

	r->remove_child(first);
	EXPECT_EQ(before->get_next(), last);
	EXPECT_EQ(first->get_parent(), nullptr);
	EXPECT_REPORT(r->remove_child(first), "Method/Function Failed.");
	EXPECT_REPORT(r->remove_child(nullptr), "Parameter ' p_item ' is null.");
	memdelete(first);

	tree_control->clear();
	build();
	std::vector<std::string> order;
	for (TreeItem *it = tree_control->get_root(); it; it = it->get_next_visible()) {
		order.push_back(name(it));
	}
	EXPECT_EQ(order, (std::vector<std::string>{ "root", "a", "a1", "a2", "a21", "b" }));
	find("a2")->set_collapsed(true);
	EXPECT_EQ(name(find("b")->get_prev_visible()), "a2") << "the last shown row of the sibling before";
	EXPECT_EQ(name(find("a1")->get_next_visible()), "a2");
	EXPECT_EQ(name(find("a")->get_prev_visible()), "root");
	tree_control->set_hide_root(true);
	EXPECT_EQ(find("a")->get_prev_visible(), nullptr);
	EXPECT_EQ(name(tree_control->get_last_item()), "b");

	std::vector<std::string> collapsed = log->take();
	ASSERT_EQ(collapsed.size(), 1u);
	EXPECT_EQ(collapsed[0].rfind("item_collapsed(", 0), 0u);
}

// A parent that is gone, or that belongs to another tree, makes no item
// (a freed one read as no parent and put the item under the root); an
// object that is no item still means no parent, from a script as in code.
TEST_F(TreeControlTest, CreateItemRefusesAParentThatIsGoneOrElsewhere) {
	const char *gone = "The parent item was freed: no item is made.";
	TreeItem *r = tree_control->create_item();
	Tree *other = memnew(Tree);
	TreeItem *elsewhere = other->create_item();
	Node *not_an_item = memnew(Node);
	// Freed after the others are made, so that none of them takes its place.
	TreeItem *freed = tree_control->create_item(r);
	const Variant freed_variant(freed);
	memdelete(freed);
	const struct {
		const char *what;
		std::function<TreeItem *()> call;
		const char *report;
		bool made;
	} cases[] = {
		{ "freed, from a script", [&] { return Object::cast_to<TreeItem>(tree_control->call("create_item", freed_variant).operator Object *()); }, gone, false },
		{ "freed", [&] { return tree_control->create_item(freed); }, gone, false },
		{ "another tree's", [&] { return tree_control->create_item(elsewhere); }, "Condition ' p_parent->tree != this ' is true. returned: __null", false },
		{ "another tree's, from a script", [&] { return Object::cast_to<TreeItem>(tree_control->call("create_item", elsewhere).operator Object *()); }, "Condition ' p_parent->tree != this ' is true. returned: __null", false },
		{ "no item, from a script", [&] { return Object::cast_to<TreeItem>(tree_control->call("create_item", not_an_item).operator Object *()); }, nullptr, true },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.what);
		ReportCapture capture;
		TreeItem *made = c.call();
		EXPECT_EQ(capture.messages(), c.report ? std::vector<std::string>{ c.report } : std::vector<std::string>{});
		EXPECT_EQ(made != nullptr, c.made);
		if (made) {
			EXPECT_EQ(made->get_parent(), r);
			memdelete(made);
		}
		EXPECT_EQ(r->get_children(), nullptr);
		EXPECT_EQ(elsewhere->get_children(), nullptr);
	}
	memdelete(not_an_item);
	memdelete(other);
}

TEST_F(TreeControlTest, CreatingAndColumnsFollowTheirLimits) {
	EXPECT_REPORT(tree_control->set_columns(0), "Condition ' p_columns < 1 ' is true.");
	tree_control->set_columns(3);
	TreeItem *r = tree_control->create_item();
	EXPECT_EQ(r->get_cell_count(), 3);
	r->select(2);
	EXPECT_EQ(tree_control->get_selected_column(), 2);
	tree_control->set_columns(1);
	EXPECT_EQ(r->get_cell_count(), 1);
	EXPECT_EQ(tree_control->get_selected_column(), 0);
	EXPECT_REPORT(EXPECT_EQ(tree_control->get_column_title(5), ""), "Index p_column=5 out of size (columns.size()=1)");

	// Two expanding columns weighted 1 and 3 share the free width.
	tree_control->set_columns(2);
	tree_control->set_column_min_width(1, 3);
	tree_control->update_cache();
	tree_control->update_scrollbars();
	struct Case {
		float width;
		int first, second;
	} cases[] = { { 100, 25, 75 }, { 101, 25, 75 }, { 3, 1, 3 } };
	for (const Case &c : cases) {
		tree_control->set_size(Size2(c.width, 300));
		EXPECT_EQ(tree_control->get_column_width(0), c.first) << c.width;
		EXPECT_EQ(tree_control->get_column_width(1), c.second) << c.width;
	}
	tree_control->set_column_min_width(1, 0);
	tree_control->set_column_expand(0, false);
	tree_control->set_column_min_width(0, 40);
	tree_control->set_size(Size2(100, 300));
	EXPECT_EQ(tree_control->get_column_width(0), 40);
	EXPECT_EQ(tree_control->get_column_width(1), 60);
}

// Widths, cell rectangles, hit tests and drawing of a tree of very many
// columns are worked out in a bounded run: each asks the columns' totals
// once, not once per column.
TEST_F(TreeControlTest, AHundredThousandColumnsAreMeasuredAndDrawn) {
	const int COLUMNS = 100000;
	tree_control->set_columns(COLUMNS);
	TreeItem *r = root_with_rows(2);
	TreeItem *row = r->get_children();
	for (int i = 0; i < COLUMNS; i += 1000) {
		row->set_text(i, "x");
	}
	tree_control->set_column_expand(1, false);
	tree_control->set_column_min_width(1, 50);
	tree_control->update_cache();
	tree_control->update_scrollbars();
	// Too narrow for every minimum: each expanding column keeps its 1.
	struct Case {
		int column;
		float x, width;
	};
	const Case cases[] = { { 0, 0, 1 }, { 1, 1, 50 }, { 2, 51, 1 }, { COLUMNS - 1, 51 + COLUMNS - 3, 1 } };
	for (const Case &c : cases) {
		const Rect2 rect = tree_control->get_item_rect(row, c.column);
		EXPECT_EQ(rect.position.x, c.x) << c.column;
		EXPECT_EQ(rect.size.x, c.width) << c.column;
	}
	const float row_y = tree_control->get_item_rect(row).position.y + 1;
	EXPECT_EQ(tree_control->get_column_at_position(Point2(30, row_y)), 1);
	EXPECT_EQ(tree_control->get_column_at_position(Point2(52, row_y)), 3);
	tree_control->update();
	MessageQueue::get_singleton()->flush(); // Draws.
	EXPECT_EQ(tree_control->get_columns(), COLUMNS);
}

// Column weights whose total passes the int range share out as any others
// (the total wrapped: four of 2^30 made it 0, and the share divided by it).
// A column count past the limit is refused before any item grows a cell for
// each (a script's count asked for gigabytes, or left items with fewer cells
// than columns when their cells could not be made).
TEST_F(TreeControlTest, HugeColumnWeightsAndCountsAreBounded) {
	root_with_rows(1);
	tree_control->set_columns(4);
	tree_control->update_cache();
	tree_control->update_scrollbars();
	struct Case {
		int weight;
		float tree_width;
		int expected;
	};
	const Case cases[] = {
		// Too narrow for the minimums: each keeps its own.
		{ Tree::MAX_COLUMN_MIN_WIDTH, 200, Tree::MAX_COLUMN_MIN_WIDTH },
		// Room for them: even shares of the width.
		{ 1 << 10, 40000, 10000 },
		// Wider than a row's offsets can reach: the shares stop growing.
		{ 1 << 10, float(1 << 30) * 1.5f, Tree::MAX_EXPAND_AREA / 4 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.weight);
		tree_control->set_size(Size2(c.tree_width, 300));
		for (int i = 0; i < 4; i++) {
			tree_control->set_column_min_width(i, c.weight);
		}
		for (int i = 0; i < 4; i++) {
			EXPECT_EQ(tree_control->get_column_width(i), c.expected) << i;
		}
		tree_control->update();
		MessageQueue::get_singleton()->flush(); // Draws.
	}
	// A least width past the limit (once, 2^30 made a row's offsets overflow)
	// is refused and the column keeps its own.
	for (int width : { Tree::MAX_COLUMN_MIN_WIDTH + 1, 1 << 30, INT32_MAX }) {
		EXPECT_REPORT(tree_control->set_column_min_width(0, width), "A column's least width is at most " + std::to_string(Tree::MAX_COLUMN_MIN_WIDTH) + " pixels: " + std::to_string(width) + " is refused and column 0 keeps its 1024.");
	}
	tree_control->set_size(Size2(200, 300));
	EXPECT_EQ(tree_control->get_column_width(0), 1 << 10);

	const int too_many = Tree::MAX_COLUMNS + 1;
	EXPECT_REPORT(tree_control->set_columns(too_many), "A tree takes at most " + std::to_string(Tree::MAX_COLUMNS) + " columns (each gives every item a cell): " + std::to_string(too_many) + " is refused and the tree keeps its 4.");
	EXPECT_REPORT(tree_control->set_columns(INT32_MAX), "A tree takes at most " + std::to_string(Tree::MAX_COLUMNS) + " columns (each gives every item a cell): " + std::to_string(INT32_MAX) + " is refused and the tree keeps its 4.");
	EXPECT_EQ(tree_control->get_columns(), 4);
	EXPECT_EQ(tree_control->get_root()->get_cell_count(), 4);
	tree_control->set_columns(Tree::MAX_COLUMNS);
	EXPECT_EQ(tree_control->get_root()->get_cell_count(), Tree::MAX_COLUMNS);
	// Back to one before the draw: drawing that many is another test's.
	tree_control->set_columns(1);
	EXPECT_EQ(tree_control->get_root()->get_cell_count(), 1);
}

TEST_F(TreeControlTest, RowHeightsOffsetsAndHitTests) {
	TreeItem *r = build();
	// Font 10 + vseparation 2; check icon 14.
	TreeItem *a = find("a");
	EXPECT_EQ(tree_control->compute_item_height(r), 12);
	a->set_cell_mode(0, TreeItem::CELL_MODE_CHECK);
	EXPECT_EQ(tree_control->compute_item_height(a), 16);
	a->set_cell_mode(0, TreeItem::CELL_MODE_STRING);
	a->set_text(0, "a");
	a->set_icon(0, make_blank_icon(64, 32));
	a->set_icon_max_width(0, 16);
	EXPECT_EQ(tree_control->compute_item_height(a), 12) << "the 64x32 icon counts 8 high";
	a->set_custom_minimum_height(20);
	EXPECT_EQ(tree_control->compute_item_height(a), 22);
	a->set_custom_minimum_height(0);

	// Rows are 12 high and placed 14 apart.
	struct OffsetCase {
		const char *item;
		int offset;
	} offsets[] = { { "root", 0 }, { "a", 14 }, { "a1", 28 }, { "a21", 56 }, { "b", 70 } };
	for (const OffsetCase &o : offsets) {
		EXPECT_EQ(tree_control->get_item_offset(find(o.item)), o.offset) << o.item;
	}
	EXPECT_EQ(tree_control->get_item_height(r), 6 * 12);
	find("a2")->set_collapsed(true);
	EXPECT_EQ(tree_control->get_item_offset(find("a21")), 0) << "inside a fold";
	EXPECT_EQ(tree_control->get_item_offset(find("b")), 56);

	struct HitCase {
		float y;
		const char *item;
		int section;
	} hits[] = { { 1, "root", -1 }, { 6, "root", 0 }, { 12, "root", 1 }, { 15, "a", -1 }, { 57, "b", -1 }, { 300, "null", -100 } };
	for (const HitCase &h : hits) {
		EXPECT_EQ(name(tree_control->get_item_at_position(Point2(5, h.y))), h.item) << h.y;
		EXPECT_EQ(tree_control->get_drop_section_at_position(Point2(5, h.y)), h.section) << h.y;
	}
	tree_control->set_drop_mode_flags(Tree::DROP_MODE_INBETWEEN);
	EXPECT_EQ(tree_control->get_drop_section_at_position(Point2(5, 7)), 1) << "half the pitch is below";
	tree_control->set_drop_mode_flags(Tree::DROP_MODE_ON_ITEM);
	EXPECT_EQ(tree_control->get_drop_section_at_position(Point2(5, 1)), 0);

	tree_control->set_column_titles_visible(true);
	EXPECT_EQ(tree_control->_get_title_button_height(), 16);
	EXPECT_EQ(tree_control->get_item_at_position(Point2(5, 10)), nullptr) << "the title row";
	EXPECT_EQ(name(tree_control->get_item_at_position(Point2(5, 17))), "root");
	EXPECT_EQ(tree_control->get_column_at_position(Point2(5, 17)), 0);

	Rect2 rect = tree_control->get_item_rect(find("a"), -1);
	EXPECT_EQ(rect, Rect2(0, 16 + 14, 200, 12));
	EXPECT_REPORT(tree_control->get_item_rect(nullptr), "Parameter ' p_item ' is null.");
	tree_control->set_hide_root(true);
	tree_control->set_column_titles_visible(false);
	EXPECT_EQ(tree_control->get_item_offset(find("a")), 2) << "the hidden root still adds its separation";
	EXPECT_EQ(name(tree_control->get_item_at_position(Point2(5, 1))), "a") << "hit tests place it at the top";
}

// Row and subtree heights are kept between frames; every change that moves
// a row must show in the next measure, as if nothing had been kept.
TEST_F(TreeControlTest, KeptHeightsFollowEveryChangeThatMovesARow) {
	theme->set_stylebox("custom_button", "Tree", make_margin_box(0, 3, 0, 3));
	Ref<ImageTexture> growing = make_blank_icon(20, 20);
	struct Case {
		const char *what;
		std::function<void()> change;
		int height;
	} cases[] = {
		{ "nothing", [] {}, 72 },
		{ "a deep row's minimum height", [this] { find("a21")->set_custom_minimum_height(30); }, 92 },
		{ "a fold", [this] { find("a2")->set_collapsed(true); }, 60 },
		{ "a new deep row", [this] { tree_control->create_item(find("a21")); }, 84 },
		{ "a freed row", [this] { memdelete(find("a1")); }, 60 },
		{ "a check cell", [this] { find("a1")->set_cell_mode(0, TreeItem::CELL_MODE_CHECK); }, 76 },
		{ "an icon", [this] { find("a1")->set_icon(0, make_blank_icon(20, 20)); }, 82 },
		{ "a button", [this] { find("a1")->add_button(0, make_blank_icon(10, 24)); }, 86 },
		{ "a custom cell as a button", [this] {
			 TreeItem *a1 = find("a1");
			 a1->set_cell_mode(0, TreeItem::CELL_MODE_CUSTOM);
			 tree_control->get_item_height(tree_control->get_root());
			 a1->set_custom_as_button(0, true);
		 },
				78 },
		{ "the theme's separation", [this] {
			 theme->set_constant("vseparation", "Tree", 4);
			 tree_control->notification(Control::NOTIFICATION_THEME_CHANGED);
		 },
				84 },
		{ "a taller font", [this] {
			 theme->set_font("font", "Tree", make_fixed_advance_font(16, 12, 6));
			 tree_control->notification(Control::NOTIFICATION_THEME_CHANGED);
		 },
				108 },
		{ "the root hidden", [this] { tree_control->set_hide_root(true); }, 60 },
		{ "a second column", [this] {
			 tree_control->set_columns(2);
			 find("b")->set_cell_mode(1, TreeItem::CELL_MODE_CHECK);
		 },
				76 },
	};
	for (Case &c : cases) {
		tree_control->clear();
		tree_control->set_hide_root(false);
		tree_control->set_columns(1);
		theme->set_constant("vseparation", "Tree", 2);
		theme->set_font("font", "Tree", make_fixed_advance_font(10, 8, 6));
		tree_control->notification(Control::NOTIFICATION_THEME_CHANGED);
		TreeItem *r = build();
		ASSERT_EQ(tree_control->get_item_height(r), 72) << c.what;
		step();
		c.change();
		EXPECT_EQ(tree_control->get_item_height(r), c.height) << c.what;
		EXPECT_EQ(tree_control->get_internal_min_size().y, c.height) << c.what;
		step();
		EXPECT_EQ(tree_control->get_item_height(r), c.height) << c.what << ", drawn";
	}

	// A texture that changes size without a word to the tree still counts.
	tree_control->clear();
	TreeItem *r = build();
	find("a1")->set_icon(0, growing);
	EXPECT_EQ(tree_control->get_item_height(r), 82);
	step();
	Ref<Image> big;
	big.instance();
	big->create(40, 40, false, Image::FORMAT_RGBA8);
	growing->create_from_image(big);
	EXPECT_EQ(tree_control->get_item_height(r), 102);
	EXPECT_EQ(tree_control->get_item_offset(find("a2")), 28 + 42 + 2);
}

TEST_F(TreeControlTest, SelectionWalksInEachMode) {
	tree_control->set_columns(2);
	build();
	TreeItem *a = find("a");
	TreeItem *b = find("b");
	log->take();

	a->select(1);
	EXPECT_TRUE(a->is_selected(1));
	EXPECT_EQ(tree_control->get_selected(), a);
	EXPECT_EQ(tree_control->get_selected_column(), 1);
	EXPECT_EQ(log->take(), (std::vector<std::string>{ "cell_selected", "item_selected" }));
	b->select(0);
	EXPECT_FALSE(a->is_selected(1)) << "single mode clears every other cell";
	EXPECT_EQ(tree_control->_count_selected_items(tree_control->get_root()), 1);
	b->select(0);
	EXPECT_EQ(log->take(), (std::vector<std::string>{ "cell_selected", "item_selected" })) << "reselecting is silent";

	tree_control->set_select_mode(Tree::SELECT_ROW);
	a->select(1);
	EXPECT_TRUE(a->is_selected(0));
	EXPECT_TRUE(a->is_selected(1));
	EXPECT_FALSE(b->is_selected(0));
	EXPECT_EQ(tree_control->get_selected_column(), 0);
	EXPECT_EQ(log->take(), std::vector<std::string>{ "item_selected" });

	tree_control->set_select_mode(Tree::SELECT_MULTI);
	// The row's second cell is not in the cursor column: the walk stops.
	EXPECT_REPORT(tree_control->deselect_all(), "Condition ' item == prev_item ' is true.");
	a->deselect(1);
	tree_control->deselect_all();
	EXPECT_EQ(tree_control->get_selected(), nullptr);
	EXPECT_EQ(tree_control->_count_selected_items(tree_control->get_root()), 0);
	b->select(0);
	a->select(0);
	EXPECT_EQ(tree_control->_count_selected_items(tree_control->get_root()), 2);
	EXPECT_EQ(name(tree_control->get_next_selected(nullptr)), "a");
	EXPECT_EQ(name(tree_control->get_next_selected(a)), "b");

	// Folding over the cursor brings it to the folded item.
	TreeItem *a21 = find("a21");
	a21->set_as_cursor(0);
	EXPECT_EQ(tree_control->get_selected(), a21);
	log->take();
	a->set_collapsed(true);
	EXPECT_EQ(tree_control->get_selected(), a);
	std::vector<std::string> signals = log->take();
	ASSERT_EQ(signals.size(), 2u);
	EXPECT_EQ(signals[0], "cell_selected");
	EXPECT_EQ(signals[1].rfind("item_collapsed(", 0), 0u);

	tree_control->set_select_mode(Tree::SELECT_SINGLE);
	a->set_collapsed(false);
	tree_control->select_single_item(find("a1"), tree_control->get_root(), 0);
	log->take();
	a->set_collapsed(true);
	EXPECT_TRUE(a->is_selected(0)) << "single mode selects the folded item's cell";
}

TEST_F(TreeControlTest, DeletingItemsClearsTheTreesReferences) {
	build();
	TreeItem *a2 = find("a2");
	TreeItem *a21 = find("a21");
	a21->select(0);
	tree_control->set_drop_mode_flags(Tree::DROP_MODE_ON_ITEM);
	tree_control->set_drop_mode_over(a21, 0);
	tree_control->item_edited(0, a21);
	memdelete(a2);
	EXPECT_EQ(tree_control->get_selected(), nullptr);
	EXPECT_EQ(tree_control->get_edited(), nullptr);
	EXPECT_EQ(tree_control->get_drop_mode_over(), nullptr);
	EXPECT_EQ(find("a")->get_children()->get_next(), nullptr);
	memdelete(tree_control->get_root());
	EXPECT_EQ(tree_control->get_root(), nullptr);
	EXPECT_EQ(tree_control->create_item()->get_parent(), nullptr) << "a new root";
}

// An item taken out with remove_child belongs to whoever took it and may
// outlive its tree: it is then left without one, and still works.
TEST_F(TreeControlTest, ItemsTakenOutOutliveTheirTree) {
	tree_control->set_hide_root(true);
	build();
	TreeItem *a = find("a");
	TreeItem *a2 = find("a2");
	TreeItem *a21 = find("a21");
	TreeItem *kept_child = find("a1");
	a->remove_child(a2);
	a->remove_child(kept_child);
	memdelete(kept_child);
	a21->select(0);
	memdelete(tree_control);
	tree_control = nullptr;

	EXPECT_EQ(a2->get_tree(), nullptr);
	EXPECT_EQ(a21->get_tree(), nullptr);
	a2->set_text(0, "kept");
	a21->select(0);
	a21->set_as_cursor(0);
	a2->set_collapsed(true);
	EXPECT_TRUE(a2->is_collapsed());
	EXPECT_EQ(a21->get_prev_visible(), a2);
	EXPECT_EQ(utf8(a2->get_text(0)), "kept");
	memdelete(a2);
}

TEST_F(TreeControlTest, DrawsRowsIndentedWithSelectionAndRangeText) {
	TreeItem *r = build();
	tree_control->set_columns(2);
	TreeItem *a = find("a");
	a->set_cell_mode(1, TreeItem::CELL_MODE_RANGE);
	a->set_range_config(1, 0, 10, 0.01);
	a->set_range(1, 2.5);
	a->set_suffix(1, "m");
	a->set_custom_bg_color(0, Color(1, 0, 0), true);
	find("b")->select(0);
	step();
	const std::vector<std::string> &commands = server->commands[tree_control->get_canvas_item()];
	std::vector<std::string> rects;
	for (const std::string &c : commands) {
		if (c.rfind("rect ", 0) == 0) {
			rects.push_back(c);
		}
	}
	// The outline of a's first cell: from the content's left edge to the
	// cell's end, one row pitch high.
	ASSERT_GE(rects.size(), 4u);
	EXPECT_EQ(rects[0], "rect 0, 14, 100, 1 1, 0, 0, 1");
	EXPECT_EQ(rects[1], "rect 0, 27, 100, 1 1, 0, 0, 1");
	EXPECT_TRUE(find("b")->has_meta("__focus_rect"));
	EXPECT_EQ(Rect2(find("b")->get_meta("__focus_rect")), Rect2(32, 70, 68, 14)) << "indented one level past the arrow room";
	(void)r;
}


// Frees an item from a signal handler, as a script may.
class ItemFreer : public Object {
	TDCLASS(ItemFreer, Object);

public:
	TreeItem *victim = nullptr;
	int calls = 0;
	void free_victim() {
		calls++;
		if (victim) {
			memdelete(victim);
			victim = nullptr;
		}
	}
	static void _bind_methods() { ClassDB::bind_method("free_victim", &ItemFreer::free_victim); }
};

// Frees any object from a signal handler, as a script may free the tree
// that is telling it.
class ObjectFreer : public Object {
	TDCLASS(ObjectFreer, Object);

public:
	Object *victim = nullptr;
	int calls = 0;
	void free_victim() {
		calls++;
		if (victim) {
			memdelete(victim);
			victim = nullptr;
		}
	}
	static void _bind_methods() { ClassDB::bind_method("free_victim", &ObjectFreer::free_victim); }
};

// Runs a step of its test when the signal it is connected to is given, as
// a script's handler does whatever the game wants at that moment.
class SignalStep : public Object {
	TDCLASS(SignalStep, Object);

public:
	std::function<void()> act;
	int calls = 0;
	void on_plain() {
		calls++;
		if (act) {
			act();
		}
	}
	// The arguments of each call, in order.
	std::vector<std::vector<Variant>> args;
	void on_args3(const Variant &p_a, const Variant &p_b, const Variant &p_c) {
		args.push_back({ p_a, p_b, p_c });
		on_plain();
	}
	static void _bind_methods() {
		ClassDB::bind_method("on_plain", &SignalStep::on_plain);
		ClassDB::bind_method("on_args3", &SignalStep::on_args3);
	}
};

class TreeControlInputTest : public TreeControlTest {
protected:
	PointerInput *pointer = nullptr;

	void SetUp() override {
		TreeControlTest::SetUp();
		if (!Input::get_singleton()) {
			pointer = memnew(PointerInput);
		}
		static bool registered = false;
		if (!registered) {
			ClassDB::register_class<ItemFreer>();
			ClassDB::register_class<ObjectFreer>();
			ClassDB::register_class<SignalStep>();
			registered = true;
		}
		tree_control->grab_focus();
	}
	void TearDown() override {
		TreeControlTest::TearDown();
		if (pointer) {
			memdelete(pointer);
		}
	}
	void press(uint32_t p_code, uint32_t p_unicode = 0, bool p_alt = false) {
		Ref<InputEventKey> k;
		k.instance();
		k->set_scancode(p_code);
		k->set_unicode(p_unicode);
		k->set_alt(p_alt);
		k->set_pressed(true);
		tree->input_event(k);
	}
	void button(int p_button, bool p_pressed, const Point2 &p_pos, bool p_double = false) {
		if (pointer) {
			pointer->position = p_pos;
			pointer->buttons = p_pressed ? (1 << (p_button - 1)) : 0;
		}
		Ref<InputEventMouseButton> mb;
		mb.instance();
		mb->set_button_index(p_button);
		mb->set_pressed(p_pressed);
		mb->set_position(p_pos);
		mb->set_global_position(p_pos);
		mb->set_doubleclick(p_double);
		mb->set_factor(1);
		tree->input_event(mb);
	}
	void click(const Point2 &p_pos, bool p_double = false) {
		button(BUTTON_LEFT, true, p_pos, p_double);
		button(BUTTON_LEFT, false, p_pos);
	}
	// The row of a shown item: rows 14 pixels apart from the top.
	Point2 row(int p_index, float p_x = 60) { return Point2(p_x, p_index * 14 + 6); }
};

TEST_F(TreeControlInputTest, KeysMoveTheCursorAndTypingSearches) {
	build();
	step();
	std::vector<std::string> visited;
	for (int i = 0; i < 7; i++) {
		press(KEY_DOWN);
		visited.push_back(name(tree_control->get_selected()));
	}
	EXPECT_EQ(visited, (std::vector<std::string>{ "root", "a", "a1", "a2", "a21", "b", "b" }));
	press(KEY_UP);
	EXPECT_EQ(name(tree_control->get_selected()), "a21");
	press(KEY_LEFT);
	EXPECT_EQ(name(tree_control->get_selected()), "a2") << "left on a leaf goes to the parent";
	press(KEY_LEFT);
	EXPECT_TRUE(find("a2")->is_collapsed());
	press(KEY_RIGHT);
	EXPECT_FALSE(find("a2")->is_collapsed());

	// The keys within the search's interval of each other: on a held clock,
	// however long the machine takes between them.
	{
		HeldClockScope held;
		press(KEY_B, 'b');
		EXPECT_EQ(name(tree_control->get_selected()), "b");
		press(KEY_A, 'a');
		EXPECT_EQ(name(tree_control->get_selected()), "b") << "nothing starts with the extended text";
		EXPECT_EQ(utf8(tree_control->get_incr_search()), "ba");
		press(KEY_DOWN);
		EXPECT_EQ(name(tree_control->get_selected()), "b") << "down jumps to the next match, and there is none";
	}
	press(KEY_UP);
	EXPECT_EQ(name(tree_control->get_selected()), "a21") << "the search ended: up moves one row";

	find("a")->set_collapsed(true);
	find("root")->select(0);
	press(KEY_RIGHT, 0, true);
	EXPECT_FALSE(find("a")->is_collapsed()) << "Alt+Right expands the whole subtree";
	press(KEY_PAGEDOWN);
	EXPECT_EQ(name(tree_control->get_selected()), "root") << "fewer than ten rows below";
}

TEST_F(TreeControlInputTest, PressesFoldPressButtonsAndToggleChecks) {
	tree_control->set_columns(2);
	TreeItem *r = build();
	TreeItem *a = find("a");
	a->set_cell_mode(1, TreeItem::CELL_MODE_CHECK);
	a->set_editable(1, true);
	TreeItem *b = find("b");
	b->add_button(1, make_blank_icon(10, 10), 7);
	step();
	TraceNode *host = make_node("H");
	root()->add_child(host);
	tree_control->connect("button_pressed", log, "on_args3", Node::make_binds(String("button")));
	tree_control->connect("item_edited", host, "on_signal", Node::make_binds(String("edited")));
	trace().clear();

	// Column 0 of row 1 begins past the arrow room of its level (16 + 16).
	click(row(1, 20));
	EXPECT_TRUE(a->is_collapsed()) << "the arrow area of a folds it";
	click(row(1, 20));
	EXPECT_FALSE(a->is_collapsed());

	int second_column = tree_control->get_column_width(0);
	click(row(1, second_column + 8));
	EXPECT_TRUE(a->is_checked(1));
	EXPECT_EQ(tree_control->get_edited(), a);
	EXPECT_EQ(tree_control->get_edited_column(), 1);

	button(BUTTON_LEFT, true, row(5, 2 * second_column - 3));
	EXPECT_EQ(tree_control->get_pressed_button(), 0);
	EXPECT_EQ(trace(), std::vector<std::string>{ "H:edited" }) << "a button reports on release";
	button(BUTTON_LEFT, false, row(5, 2 * second_column - 3));
	std::vector<std::string> pressed = log->take();
	ASSERT_FALSE(pressed.empty());
	const std::string &last = pressed.back();
	EXPECT_EQ(last.substr(last.size() - 7), ", 1, 7)") << last;

	// The right button toggles a box too, and is told as a plain edit.
	trace().clear();
	button(BUTTON_RIGHT, true, row(1, second_column + 8));
	button(BUTTON_RIGHT, false, row(1, second_column + 8));
	EXPECT_FALSE(a->is_checked(1));
	EXPECT_EQ(trace(), std::vector<std::string>{ "H:edited" });
	(void)r;
	(void)b;
}

TEST_F(TreeControlInputTest, EditorsOpenOnReleaseAndWriteBack) {
	TreeItem *r = tree_control->create_item();
	r->set_text(0, "name");
	r->set_editable(0, true);
	TreeItem *n = tree_control->create_item(r);
	n->set_cell_mode(0, TreeItem::CELL_MODE_RANGE);
	n->set_range_config(0, 0, 100, 1);
	n->set_range(0, 50);
	n->set_editable(0, true);
	TreeItem *o = tree_control->create_item(r);
	o->set_cell_mode(0, TreeItem::CELL_MODE_RANGE);
	o->set_text(0, "Low,Mid:5,High");
	o->set_editable(0, true);
	step();

	click(row(0));
	EXPECT_FALSE(tree_control->get_text_editor()->is_visible()) << "the first press selects";
	step();
	click(row(0));
	ASSERT_TRUE(tree_control->get_text_editor()->is_visible()) << "a press on the selected cell edits it on release";
	EXPECT_EQ(tree_control->get_text_editor()->get_text(), "name");
	tree_control->text_editor_enter("renamed");
	EXPECT_EQ(r->get_text(0), "renamed");
	EXPECT_FALSE(tree_control->get_text_editor()->is_visible());

	// The arrows of a number cell: the upper half steps up, a right press on
	// the lower half goes to the minimum.
	float arrows_x = 200 - 3;
	button(BUTTON_LEFT, true, Point2(arrows_x, 14 + 2));
	button(BUTTON_LEFT, false, Point2(arrows_x, 14 + 2));
	EXPECT_EQ(n->get_range(0), 51);
	button(BUTTON_RIGHT, true, Point2(arrows_x, 14 + 11));
	EXPECT_EQ(n->get_range(0), 0);

	click(row(2));
	PopupMenu *menu = tree_control->get_popup_menu();
	ASSERT_EQ(menu->get_item_count(), 3);
	EXPECT_EQ(menu->get_item_id(1), 5);
	EXPECT_EQ(menu->get_item_id(2), 2);
	menu->emit_signal("id_pressed", 2);
	EXPECT_EQ(o->get_range(0), 2);
	menu->hide();

	n->select(0);
	step();
	ASSERT_TRUE(tree_control->edit_selected());
	tree_control->text_editor_enter("150");
	EXPECT_EQ(n->get_range(0), 100) << "typed values are clamped";
	tree_control->get_text_editor()->hide();
}

// A handler that frees the pressed item while the press walk holds it.
TEST_F(TreeControlInputTest, AHandlerFreeingThePressedItemEndsTheWalk) {
	TreeItem *r = build();
	TreeItem *a = find("a");
	a->set_editable(0, true);
	step();
	ItemFreer *freer = memnew(ItemFreer);
	freer->victim = a;
	tree_control->connect("item_selected", freer, "free_victim");
	click(row(1));
	EXPECT_EQ(freer->calls, 1);
	EXPECT_EQ(freer->victim, nullptr);
	EXPECT_EQ(name(r->get_children()), "b");
	EXPECT_EQ(tree_control->get_selected(), nullptr);
	memdelete(freer);
}

// Folding a branch that holds the cursor selects the branch; a handler of
// that selection may free the branch being folded.
TEST_F(TreeControlInputTest, AHandlerFreeingTheItemBeingFoldedEndsTheFold) {
	for (int mode = 0; mode < 2; mode++) {
		tree_control->clear();
		tree_control->set_select_mode(mode ? Tree::SELECT_MULTI : Tree::SELECT_SINGLE);
		build();
		TreeItem *a2 = find("a2");
		find("a21")->select(0);
		find("a21")->set_as_cursor(0);
		step();
		ItemFreer *freer = memnew(ItemFreer);
		freer->victim = a2;
		const char *signal = mode ? "cell_selected" : "item_selected";
		tree_control->connect(signal, freer, "free_victim");
		log->watch(tree_control, {}, { "item_collapsed" });
		log->take();
		a2->set_collapsed(true);
		EXPECT_EQ(freer->calls, 1) << signal;
		EXPECT_EQ(find("a2"), nullptr) << signal;
		for (const std::string &e : log->take()) {
			EXPECT_NE(e.rfind("item_collapsed", 0), 0u) << "no fold is told for a freed item: " << e;
		}
		tree_control->disconnect(signal, freer, "free_victim");
		memdelete(freer);
	}
}

// Alt with an arrow folds or opens the cursor item's whole subtree, and
// stops at the first row after it even when that row is an ancestor's
// sibling.
TEST_F(TreeControlInputTest, AltArrowsFoldOnlyTheCursorsSubtree) {
	struct Case {
		const char *name;
		uint32_t key;
		bool collapse;
	};
	const Case cases[] = {
		{ "Alt+Right opens", KEY_RIGHT, false },
		{ "Alt+Left folds", KEY_LEFT, true },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		tree_control->clear();
		// root: p(t(t1(t11))), q(q1); t is the last child of p.
		TreeItem *r = tree_control->create_item();
		r->set_text(0, "root");
		TreeItem *p = tree_control->create_item(r);
		p->set_text(0, "p");
		TreeItem *t = tree_control->create_item(p);
		t->set_text(0, "t");
		TreeItem *t1 = tree_control->create_item(t);
		t1->set_text(0, "t1");
		tree_control->create_item(t1)->set_text(0, "t11");
		TreeItem *q = tree_control->create_item(r);
		q->set_text(0, "q");
		tree_control->create_item(q)->set_text(0, "q1");
		for (TreeItem *it : { t, t1, q }) {
			it->set_collapsed(!c.collapse);
		}
		t->select(0);
		step();
		press(c.key, 0, true);
		EXPECT_EQ(t->is_collapsed(), c.collapse);
		EXPECT_EQ(t1->is_collapsed(), c.collapse);
		EXPECT_EQ(q->is_collapsed(), !c.collapse) << "a row after the subtree is left alone";
	}
}

// Enter on a custom cell asks for its popup; a handler that frees the item
// leaves no edited item behind.
TEST_F(TreeControlInputTest, APopupHandlerFreeingTheCustomCellsItemLeavesNoEditedItem) {
	TreeItem *r = tree_control->create_item();
	r->set_text(0, "root");
	TreeItem *custom = tree_control->create_item(r);
	custom->set_cell_mode(0, TreeItem::CELL_MODE_CUSTOM);
	custom->set_editable(0, true);
	custom->select(0);
	step();
	ItemFreer *freer = memnew(ItemFreer);
	freer->victim = custom;
	tree_control->connect("custom_popup_edited", freer, "free_victim");
	log->watch(tree_control, { "item_edited" });
	log->take();
	press(KEY_ENTER);
	EXPECT_EQ(freer->calls, 1);
	EXPECT_EQ(tree_control->get_edited(), nullptr);
	EXPECT_EQ(r->get_children(), nullptr);
	EXPECT_TRUE(log->take().empty()) << "no edit is told for a freed item";
	memdelete(freer);
}

// A handler of any signal the tree gives from a key or a click may free the
// tree; the tree then touches nothing of itself.
TEST_F(TreeControlInputTest, AHandlerFreeingTheTreeEndsTheInput) {
	struct Case {
		const char *name;
		int cursor_row; // 0 the root, then its children
		Tree::SelectMode mode;
		const char *signal;
		std::function<void()> act;
	};
	const Case cases[] = {
		{ "down selects", 1, Tree::SELECT_SINGLE, "item_selected", [this] { press(KEY_DOWN); } },
		{ "up selects", 12, Tree::SELECT_SINGLE, "cell_selected", [this] { press(KEY_UP); } },
		{ "down moves the cursor", 1, Tree::SELECT_MULTI, "cell_selected", [this] { press(KEY_DOWN); } },
		{ "page down", 0, Tree::SELECT_SINGLE, "item_selected", [this] { press(KEY_PAGEDOWN); } },
		{ "left goes to the parent", 12, Tree::SELECT_SINGLE, "item_selected", [this] { press(KEY_LEFT); } },
		{ "alt folds", 0, Tree::SELECT_SINGLE, "item_collapsed", [this] { press(KEY_LEFT, 0, true); } },
		{ "enter activates", 12, Tree::SELECT_SINGLE, "item_activated", [this] { press(KEY_ENTER); } },
		{ "typing searches", 12, Tree::SELECT_SINGLE, "item_selected", [this] { press(KEY_R, 'r'); } },
		{ "a click selects", 12, Tree::SELECT_SINGLE, "item_selected", [this] { click(row(0)); } },
		{ "a click on blank space", 12, Tree::SELECT_SINGLE, "nothing_selected", [this] { click(Point2(60, 290)); } },
		{ "a click toggles a check", 12, Tree::SELECT_SINGLE, "item_edited", [this] { click(row(2)); } },
		{ "a double click activates", 12, Tree::SELECT_SINGLE, "item_activated", [this] { click(row(1), true); } },
		{ "enter toggles a check", 2, Tree::SELECT_SINGLE, "item_edited", [this] { press(KEY_ENTER); } },
		{ "the line editor commits", 3, Tree::SELECT_SINGLE, "item_edited", [this] { tree_control->text_editor_enter("typed"); } },
		{ "the slider commits", 4, Tree::SELECT_SINGLE, "item_edited", [this] { tree_control->value_editor_changed(5); } },
	};
	FreedMemoryPoisonScope poison;
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		remake_tree_if_freed();
		tree_control->set_select_mode(c.mode);
		// root, then 12 rows below it: a page and more from the top.
		TreeItem *r = root_with_rows(12);
		// Row 2 a check box, row 3 editable text, row 4 an editable number.
		TreeItem *check = r->get_children()->get_next();
		check->set_cell_mode(0, TreeItem::CELL_MODE_CHECK);
		check->set_editable(0, true);
		check->get_next()->set_editable(0, true);
		check->get_next()->get_next()->set_cell_mode(0, TreeItem::CELL_MODE_RANGE);
		check->get_next()->get_next()->set_editable(0, true);
		TreeItem *cursor = r;
		for (int i = 0; i < c.cursor_row; i++) {
			cursor = cursor->get_next_visible();
		}
		cursor->select(0);
		cursor->set_as_cursor(0);
		step();
		if (c.cursor_row == 3 || c.cursor_row == 4) {
			// The editors write back to the cell Enter opened them on.
			press(KEY_ENTER);
		}
		ObjectFreer *freer = memnew(ObjectFreer);
		freer->victim = tree_control;
		tree_control->connect(c.signal, freer, "free_victim");
		c.act();
		EXPECT_EQ(freer->calls, 1);
		if (!freer->victim) {
			tree_control = nullptr;
		} else {
			tree_control->disconnect(c.signal, freer, "free_victim");
			tree_control->clear();
		}
		memdelete(freer);
	}
}

// Tells the signals of a walk by the row each names, and frees a row from
// the handler of the free_at-th, as a game's handler may.
class WalkFreer : public Object {
	TDCLASS(WalkFreer, Object);

public:
	Tree *tree = nullptr;
	TreeItem *victim = nullptr;
	int free_at = 0;
	std::vector<std::string> told;

	static std::string row_name(const Variant &p_item) {
		TreeItem *item = Object::cast_to<TreeItem>(p_item.operator Object *());
		return item ? utf8(item->get_text(0)) : "null";
	}
	void tell(const std::string &p_what) {
		told.push_back(p_what);
		if (int(told.size()) == free_at && victim) {
			memdelete(victim);
			victim = nullptr;
		}
	}
	// A signal without arguments names the cursor's row.
	void on_plain(const String &p_signal) { tell(utf8(p_signal) + " " + row_name(Variant(tree->get_selected()))); }
	void on_item(const Variant &p_item, const String &p_signal) { tell(utf8(p_signal) + " " + row_name(p_item)); }
	void on_multi(const Variant &p_item, int p_column, bool p_selected, const String &p_signal) {
		tell(utf8(p_signal) + " " + row_name(p_item) + (p_selected ? " on" : " off"));
	}
	static void _bind_methods() {
		ClassDB::bind_method("on_plain", &WalkFreer::on_plain);
		ClassDB::bind_method("on_item", &WalkFreer::on_item);
		ClassDB::bind_method("on_multi", &WalkFreer::on_multi);
	}
};

// The next row depth first, folded rows' children too.
TreeItem *next_in_order(TreeItem *p_item) {
	if (p_item->get_children()) {
		return p_item->get_children();
	}
	for (; p_item; p_item = p_item->get_parent()) {
		if (p_item->get_next()) {
			return p_item->get_next();
		}
	}
	return nullptr;
}

// The row named p_name, shown or folded away.
TreeItem *find_row(TreeItem *p_root, const std::string &p_name) {
	for (TreeItem *it = p_root; it; it = next_in_order(it)) {
		if (utf8(it->get_text(0)) == p_name) {
			return it;
		}
	}
	return nullptr;
}

// The names of p_item and the rows under it.
std::set<std::string> subtree_names(TreeItem *p_item) {
	std::set<std::string> out = { utf8(p_item->get_text(0)) };
	for (TreeItem *c = p_item->get_children(); c; c = c->get_next()) {
		for (const std::string &n : subtree_names(c)) {
			out.insert(n);
		}
	}
	return out;
}

// The rows of the tree in order, folded ones' too: the name, "*" when its
// first cell is selected, "+" when it is folded.
std::vector<std::string> tree_rows(TreeItem *p_item) {
	std::vector<std::string> out;
	for (; p_item; p_item = p_item->get_next()) {
		out.push_back(utf8(p_item->get_text(0)) + (p_item->is_selected(0) ? "*" : "") + (p_item->is_collapsed() ? "+" : ""));
		for (const std::string &r : tree_rows(p_item->get_children())) {
			out.push_back(r);
		}
	}
	return out;
}

std::string row_of(const std::string &p_entry) {
	const size_t from = p_entry.find(' ') + 1;
	const size_t to = p_entry.find(' ', from);
	return p_entry.substr(from, to == std::string::npos ? std::string::npos : to - from);
}

std::string row_name_of_state(const std::string &p_row) {
	return p_row.substr(0, p_row.find_first_of("*+"));
}

// A handler of a signal told during a walk over the rows (a keyboard move
// or typing selecting a row, a click, a shift click's range, the release
// narrowing a multiple selection, Alt with an arrow folding a subtree)
// frees a row, at each signal in turn. The walk goes on at the next row:
// every row left ends as it would have with the freed row never there, and
// is told the same. The other end of a range, freed before the walk gets
// there, ends the walk: the rows not reached yet are left as they were, and
// the range does not run on to the last row.
TEST_F(TreeControlInputTest, AHandlerFreeingARowDuringAWalkLeavesTheWalkAtTheNextRow) {
	static bool registered = false;
	if (!registered) {
		ClassDB::register_class<WalkFreer>();
		registered = true;
	}
	struct Hook {
		const char *signal;
		const char *method;
	};
	const Hook selection[] = { { "cell_selected", "on_plain" }, { "item_selected", "on_plain" }, { "multi_selected", "on_multi" } };
	const Hook folding[] = { { "item_collapsed", "on_item" } };
	// root: apple, x (cannot be selected), dune; dune selected.
	auto three_rows = [this]() {
		TreeItem *r = root_with_rows(0);
		tree_control->create_item(r)->set_text(0, "apple");
		TreeItem *x = tree_control->create_item(r);
		x->set_text(0, "x");
		x->set_selectable(0, false);
		TreeItem *d = tree_control->create_item(r);
		d->set_text(0, "dune");
		d->select(0);
	};
	// root: r1 .. r6, the rows p_selected names selected, the cursor on p_cursor.
	auto six_rows = [this](std::vector<int> p_selected, int p_cursor) {
		TreeItem *r = root_with_rows(0);
		std::vector<TreeItem *> rows;
		for (int i = 1; i <= 6; i++) {
			rows.push_back(tree_control->create_item(r));
			rows.back()->set_text(0, "r" + itos(i));
		}
		for (int i : p_selected) {
			rows[i - 1]->select(0);
		}
		rows[p_cursor - 1]->set_as_cursor(0);
	};
	// root: t(t1(t11(t111)), t2(t21(t211))), u(u1), each row with children
	// folded (or open), the cursor on t.
	auto subtree = [this](bool p_folded) {
		TreeItem *r = root_with_rows(0);
		auto add = [this](TreeItem *p_parent, const char *p_name) {
			TreeItem *item = tree_control->create_item(p_parent);
			item->set_text(0, p_name);
			return item;
		};
		TreeItem *t = add(r, "t");
		add(add(add(t, "t1"), "t11"), "t111");
		add(add(add(t, "t2"), "t21"), "t211");
		add(add(r, "u"), "u1");
		for (TreeItem *it = t; it; it = next_in_order(it)) {
			if (it->get_children()) {
				it->set_collapsed(p_folded);
			}
		}
		t->select(0);
		t->set_as_cursor(0);
	};
	auto shift_click = [this](int p_row) {
		for (bool pressed : { true, false }) {
			if (pointer) {
				pointer->position = row(p_row);
				pointer->buttons = pressed ? 1 : 0;
			}
			Ref<InputEventMouseButton> mb;
			mb.instance();
			mb->set_button_index(BUTTON_LEFT);
			mb->set_pressed(pressed);
			mb->set_position(row(p_row));
			mb->set_global_position(row(p_row));
			mb->set_shift(true);
			tree->input_event(mb);
		}
	};
	struct Case {
		const char *name;
		Tree::SelectMode mode;
		bool fold;
		std::function<void()> build;
		std::function<void()> act;
		std::vector<const char *> victims;
		// A victim whose free ends the walk.
		const char *walk_end;
	};
	const Case cases[] = {
		{ "up steps over a row that cannot be selected", Tree::SELECT_SINGLE, false, three_rows, [this] { press(KEY_UP); }, { "x", "dune" }, nullptr },
		{ "typing selects from the top", Tree::SELECT_SINGLE, false, three_rows, [this] { press(KEY_A, 'a'); }, { "x", "dune" }, nullptr },
		{ "a click selects", Tree::SELECT_SINGLE, false, three_rows, [this] { click(row(1)); }, { "x", "dune" }, nullptr },
		{ "shift click selects a range down", Tree::SELECT_MULTI, false, [&] { six_rows({ 2 }, 2); }, [&] { shift_click(5); }, { "r1", "r2", "r3", "r4", "r6" }, nullptr },
		{ "shift click selects a range up", Tree::SELECT_MULTI, false, [&] { six_rows({ 5 }, 5); }, [&] { shift_click(2); }, { "r1", "r3", "r4", "r6", "r5" }, "r5" },
		{ "the release narrows a selection", Tree::SELECT_MULTI, false, [&] { six_rows({ 1, 2, 3, 4, 5, 6 }, 3); }, [this] { click(row(4)); }, { "r1", "r2", "r3", "r5", "r6" }, nullptr },
		{ "Alt+Right opens the subtree", Tree::SELECT_SINGLE, true, [&] { subtree(true); }, [this] { press(KEY_RIGHT, 0, true); }, { "t1", "t11", "t111", "t2", "t21", "t211", "u" }, nullptr },
		{ "Alt+Left folds the subtree", Tree::SELECT_SINGLE, true, [&] { subtree(false); }, [this] { press(KEY_LEFT, 0, true); }, { "t1", "t11", "t2", "t21", "u" }, nullptr },
	};
	struct Run {
		bool freed = false;
		std::set<std::string> gone;
		std::vector<std::string> told;
		std::vector<std::string> rows_before;
		std::vector<std::string> rows;
	};
	for (const Case &c : cases) {
		auto run = [&](const char *p_victim, int p_free_at) {
			Run r;
			// A new tree each time, with no search typed before.
			memdelete(tree_control);
			tree_control = nullptr;
			remake_tree_if_freed();
			tree_control->set_select_mode(c.mode);
			c.build();
			step();
			r.rows_before = tree_rows(tree_control->get_root());
			WalkFreer *freer = memnew(WalkFreer);
			freer->tree = tree_control;
			freer->free_at = p_free_at;
			if (p_victim) {
				freer->victim = find_row(tree_control->get_root(), p_victim);
				r.gone = subtree_names(freer->victim);
			}
			for (const Hook &h : c.fold ? std::vector<Hook>(std::begin(folding), std::end(folding)) : std::vector<Hook>(std::begin(selection), std::end(selection))) {
				tree_control->connect(h.signal, freer, h.method, Node::make_binds(String(h.signal)));
			}
			c.act();
			r.freed = p_victim && !freer->victim;
			r.told = freer->told;
			r.rows = tree_rows(tree_control->get_root());
			memdelete(freer);
			return r;
		};
		// First with nothing freed: the walk the others are held to.
		const Run walk = run(nullptr, 0);
		ASSERT_FALSE(walk.told.empty()) << c.name;
		for (const char *victim : c.victims) {
			for (int at = 1; at <= int(walk.told.size()); at++) {
				SCOPED_TRACE(std::string(c.name) + ", freeing " + victim + " at signal " + std::to_string(at));
				const Run got = run(victim, at);
				EXPECT_TRUE(got.freed);
				EXPECT_EQ(find_row(tree_control->get_root(), victim), nullptr);
				const bool ends = c.walk_end && std::string(victim) == c.walk_end;
				std::vector<std::string> want_told(walk.told.begin(), walk.told.begin() + at);
				std::set<std::string> not_reached;
				for (int i = at; i < int(walk.told.size()); i++) {
					if (ends) {
						not_reached.insert(row_of(walk.told[i]));
					} else if (!got.gone.count(row_of(walk.told[i]))) {
						want_told.push_back(walk.told[i]);
					}
				}
				std::vector<std::string> want_rows;
				for (size_t i = 0; i < walk.rows.size(); i++) {
					const std::string name = row_name_of_state(walk.rows[i]);
					if (!got.gone.count(name)) {
						// A row the ended walk did not reach keeps its state.
						want_rows.push_back(not_reached.count(name) ? got.rows_before[i] : walk.rows[i]);
					}
				}
				EXPECT_EQ(got.told, want_told);
				EXPECT_EQ(got.rows, want_rows);
			}
		}
	}
}

// Notes each row it is asked to draw; the first time it is asked for the
// row named at, it frees its victim, as a game's custom drawer may.
class RowDrawer : public Object {
	TDCLASS(RowDrawer, Object);

public:
	std::string at;
	Object *victim = nullptr;
	std::vector<std::string> drawn;
	// Where in drawn the free came.
	int freed_at = -1;

	void draw_row(const Variant &p_item, const Rect2 &p_rect) {
		TreeItem *item = Object::cast_to<TreeItem>(p_item.operator Object *());
		drawn.push_back(item ? utf8(item->get_text(0)) : "null");
		if (victim && drawn.back() == at) {
			freed_at = int(drawn.size());
			Object *v = victim;
			victim = nullptr;
			memdelete(v);
		}
	}
	static void _bind_methods() { ClassDB::bind_method("draw_row", &RowDrawer::draw_row); }
};

// A custom drawer of a row frees that row, its parent, a row drawn before
// it, one after it or the tree, as the frame draws. The frame's walk ends at
// a row that went, and the next frame draws every row left: none is lost
// from the screen until something else redraws.
TEST_F(TreeControlTest, ADrawerFreeingARowLeavesEveryOtherRowDrawnOnTheNextFrame) {
	static bool registered = false;
	if (!registered) {
		ClassDB::register_class<RowDrawer>();
		registered = true;
	}
	const char *const victims[] = { "b", "p", "a", "c", "q", "tree" };
	for (const char *victim : victims) {
		SCOPED_TRACE(std::string("b's drawer frees ") + victim);
		remake_tree_if_freed();
		tree_control->clear();
		RowDrawer *drawer = memnew(RowDrawer);
		// root: p(a, b, c), q(q1), every row a custom cell drawn by the drawer.
		TreeItem *r = tree_control->create_item();
		std::function<TreeItem *(TreeItem *, const char *)> add = [&](TreeItem *p_parent, const char *p_name) {
			TreeItem *item = tree_control->create_item(p_parent);
			item->set_cell_mode(0, TreeItem::CELL_MODE_CUSTOM);
			item->set_text(0, p_name);
			item->set_custom_draw(0, drawer, "draw_row");
			return item;
		};
		r->set_text(0, "root");
		TreeItem *p = add(r, "p");
		for (const char *name : { "a", "b", "c" }) {
			add(p, name);
		}
		add(add(r, "q"), "q1");
		step();
		ASSERT_EQ(drawer->drawn, (std::vector<std::string>{ "p", "a", "b", "c", "q", "q1" }));
		drawer->drawn.clear();
		drawer->at = "b";
		drawer->victim = std::string(victim) == "tree" ? static_cast<Object *>(tree_control) : find_row(r, victim);
		std::set<std::string> gone = std::string(victim) == "tree" ? std::set<std::string>{ "p", "a", "b", "c", "q", "q1" } : subtree_names(find_row(r, victim));
		tree_control->update();
		for (int frame = 0; frame < 3; frame++) {
			step();
		}
		ASSERT_GT(drawer->freed_at, 0);
		if (std::string(victim) == "tree") {
			tree_control = nullptr;
		}
		std::set<std::string> drawn_after(drawer->drawn.begin() + drawer->freed_at, drawer->drawn.end());
		for (const char *row : { "p", "a", "b", "c", "q", "q1" }) {
			if (!gone.count(row)) {
				EXPECT_EQ(drawn_after.count(row), 1u) << row << " is drawn after the free";
			}
		}
		memdelete(drawer);
	}
}

TEST_F(TreeControlInputTest, TooltipsComeFromButtonsThenCells) {
	TreeItem *r = tree_control->create_item();
	r->set_text(0, "text");
	step();
	EXPECT_EQ(tree_control->get_tooltip(row(0)), "text");
	r->set_tooltip(0, "tip");
	EXPECT_EQ(tree_control->get_tooltip(row(0)), "tip");
	r->add_button(0, make_blank_icon(10, 10), 1, false, "button tip");
	EXPECT_EQ(tree_control->get_tooltip(Point2(197, 6)), "button tip");
}


TEST_F(TreeControlInputTest, AHeldRangeArrowRepeatsAfterADelayThenQuickly) {
	TreeItem *r = tree_control->create_item();
	r->set_cell_mode(0, TreeItem::CELL_MODE_RANGE);
	r->set_range_config(0, 0, 100, 1);
	r->set_range(0, 50);
	r->set_editable(0, true);
	step();
	const Point2 up(197, 2);
	button(BUTTON_LEFT, true, up);
	EXPECT_EQ(r->get_range(0), 51);
	tree->idle(0.5f);
	EXPECT_EQ(r->get_range(0), 51) << "nothing before 0.6 s";
	tree->idle(0.15f);
	EXPECT_EQ(r->get_range(0), 52);
	tree->idle(0.06f);
	tree->idle(0.06f);
	EXPECT_EQ(r->get_range(0), 54) << "then every 0.05 s";
	button(BUTTON_LEFT, false, up);
	tree->idle(0.2f);
	EXPECT_EQ(r->get_range(0), 54) << "the release stops it";
}

// A repeat of a held arrow edits the cell again; that edit's handler may
// free the tree.
TEST_F(TreeControlInputTest, AHandlerFreeingTheTreeFromAnArrowRepeatEndsIt) {
	TreeItem *r = tree_control->create_item();
	r->set_cell_mode(0, TreeItem::CELL_MODE_RANGE);
	r->set_range_config(0, 0, 100, 1);
	r->set_editable(0, true);
	step();
	const Point2 up(197, 2);
	button(BUTTON_LEFT, true, up);
	ObjectFreer *freer = memnew(ObjectFreer);
	freer->victim = tree_control;
	tree_control->connect("item_edited", freer, "free_victim");
	{
		FreedMemoryPoisonScope poison;
		tree_control->_range_click_timeout();
	}
	EXPECT_EQ(freer->calls, 1);
	EXPECT_EQ(freer->victim, nullptr);
	tree_control = nullptr;
	button(BUTTON_LEFT, false, up);
	memdelete(freer);
}

TEST_F(TreeControlInputTest, DraggingANumberCellCapturesThePointerAndStepsFasterThanTheMotion) {
	TreeItem *r = tree_control->create_item();
	r->set_cell_mode(0, TreeItem::CELL_MODE_RANGE);
	r->set_range_config(0, 0, 1000, 1);
	r->set_range(0, 500);
	r->set_editable(0, true);
	r->select(0);
	step();
	log->watch(tree_control, { "item_edited" });
	// Only what the edits report, not the selection's signals.
	auto edited = [&]() {
		std::vector<std::string> out;
		for (const std::string &e : log->take()) {
			if (e.rfind("item_edited", 0) == 0 || e.rfind("custom_popup_edited", 0) == 0) {
				out.push_back(e);
			}
		}
		return out;
	};
	auto drag = [&](const Point2 &p_pos, float p_dy) {
		if (pointer) {
			pointer->position = p_pos;
		}
		Ref<InputEventMouseMotion> mm;
		mm.instance();
		mm->set_position(p_pos);
		mm->set_global_position(p_pos);
		mm->set_relative(Vector2(0, p_dy));
		mm->set_button_mask(BUTTON_MASK_LEFT);
		tree->input_event(mm);
	};
	button(BUTTON_LEFT, true, Point2(60, 6));
	edited();
	drag(Point2(60, 8), -20);
	EXPECT_EQ(r->get_range(0), 500) << "within 2 pixels no drag starts";
	drag(Point2(60, 10), -20);
	EXPECT_EQ(r->get_range(0), 500) << "the motion that starts the drag moves nothing";
	EXPECT_TRUE(edited().empty());
	// 10 pixels up in one motion: 10^1.8 x 0.1 = 6.3 steps.
	drag(Point2(60, 0), -10);
	EXPECT_EQ(r->get_range(0), 506);
	drag(Point2(60, 10), 10);
	EXPECT_EQ(r->get_range(0), 500) << "the unstepped base goes back exactly";
	EXPECT_EQ(edited(), (std::vector<std::string>{ "item_edited", "item_edited" }));
	button(BUTTON_LEFT, false, Point2(60, 10));
	drag(Point2(60, 0), -10);
	EXPECT_EQ(r->get_range(0), 500) << "the release ended the drag";
	EXPECT_FALSE(tree_control->get_text_editor()->is_visible()) << "a drag opens no editor";

	// The slider under the line editor writes its value at once.
	ASSERT_TRUE(tree_control->edit_selected());
	HSlider *slider = tree_control->get_value_editor();
	ASSERT_TRUE(slider->is_visible());
	EXPECT_EQ(slider->get_value(), 500);
	EXPECT_EQ(slider->get_max(), 1000);
	EXPECT_TRUE(edited().empty()) << "configuring the slider writes nothing";
	slider->set_value(42);
	EXPECT_EQ(r->get_range(0), 42);
	EXPECT_EQ(edited(), (std::vector<std::string>{ "item_edited" }));
	tree_control->text_editor_enter("7");
	EXPECT_EQ(r->get_range(0), 7);
	EXPECT_FALSE(slider->is_visible());
}

TEST_F(TreeControlInputTest, CustomCellsTellTheirArrowFromTheirBody) {
	theme->set_icon("select_arrow", "Tree", make_blank_icon(10, 10));
	tree_control->notification(Control::NOTIFICATION_THEME_CHANGED);
	TreeItem *r = tree_control->create_item();
	r->set_cell_mode(0, TreeItem::CELL_MODE_CUSTOM);
	r->set_editable(0, true);
	r->set_custom_as_button(0, true);
	step();
	log->watch(tree_control, { "item_edited" }, { "custom_popup_edited" });
	auto edited = [&]() {
		std::vector<std::string> out;
		for (const std::string &e : log->take()) {
			if (e.rfind("item_edited", 0) == 0 || e.rfind("custom_popup_edited", 0) == 0) {
				out.push_back(e);
			}
		}
		return out;
	};
	// The cell starts past the arrow room (16) and is 184 wide; its arrow
	// is the last 10 pixels.
	struct Case {
		const char *what;
		bool as_button;
		float x;
		std::vector<std::string> signals;
	} cases[] = {
		{ "a button's body", true, 60, { "item_edited" } },
		{ "a button's arrow", true, 195, { "custom_popup_edited(True)" } },
		{ "a plain custom cell", false, 60, { "custom_popup_edited(False)", "item_edited" } },
		{ "a plain custom cell's arrow", false, 195, { "custom_popup_edited(True)", "item_edited" } },
	};
	for (const Case &c : cases) {
		r->set_custom_as_button(0, c.as_button);
		log->take();
		click(Point2(c.x, 6));
		EXPECT_EQ(edited(), c.signals) << c.what;
		EXPECT_EQ(tree_control->get_edited(), r) << c.what;
	}
	EXPECT_EQ(tree_control->get_custom_popup_rect(), Rect2(16, 14, 200, 14)) << "under the row, the column's full width";
}

TEST_F(TreeControlInputTest, ADragNearAnEdgeScrollsTowardsIt) {
	TreeItem *r = tree_control->create_item();
	for (int i = 0; i < 40; i++) {
		tree_control->create_item(r)->set_text(0, "row");
	}
	theme->set_constant("scroll_speed", "Tree", 600);
	theme->set_constant("scroll_border", "Tree", 10);
	tree_control->notification(Control::NOTIFICATION_THEME_CHANGED);
	step();
	ScrollBar *bar = tree_control->get_v_scroll_bar();
	ASSERT_TRUE(bar->is_visible());
	bar->set_value(100);
	auto hover = [&](const Point2 &p_pos) {
		if (pointer) {
			pointer->position = p_pos;
		}
		motion(p_pos);
	};

	hover(Point2(60, 295));
	tree_control->notification(Control::NOTIFICATION_DRAG_BEGIN);
	tree->iteration(0.01f);
	// 5 pixels into the bottom border at 600 a second for 0.01 s.
	EXPECT_FLOAT_EQ(bar->get_value(), 130);
	hover(Point2(60, 4));
	tree->iteration(0.01f);
	EXPECT_FLOAT_EQ(bar->get_value(), 94);
	hover(Point2(60, 150));
	tree->iteration(0.01f);
	EXPECT_FLOAT_EQ(bar->get_value(), 94) << "away from the edges it stays";
	tree_control->notification(Control::NOTIFICATION_DRAG_END);
	hover(Point2(60, 295));
	tree->iteration(0.01f);
	EXPECT_FLOAT_EQ(bar->get_value(), 94) << "the drag ended";
}

TEST_F(TreeControlInputTest, AcceptActivatesOrEditsAndSelectTogglesInMultiMode) {
	build();
	TreeItem *a1 = find("a1");
	a1->select(0);
	step();
	log->watch(tree_control, { "item_activated" });
	tree_control->connect("multi_selected", log, "on_args3", Node::make_binds(String("multi")));
	log->take();
	press(KEY_ENTER);
	EXPECT_EQ(log->take(), (std::vector<std::string>{ "item_activated" })) << "a cell that cannot be edited";
	a1->set_editable(0, true);
	step();
	press(KEY_ENTER);
	EXPECT_TRUE(log->take().empty());
	EXPECT_TRUE(tree_control->get_text_editor()->is_visible()) << "an editable cell opens its editor";
	tree_control->get_text_editor()->hide();

	// The default map gives Space to "ui_accept" first; a key of its own
	// reaches "ui_select".
	Ref<InputEventKey> insert;
	insert.instance();
	insert->set_scancode(KEY_INSERT);
	input_map.action_add_event("ui_select", insert);
	press(KEY_INSERT);
	EXPECT_TRUE(log->take().empty()) << "single mode: consumed, nothing changes";
	EXPECT_TRUE(a1->is_selected(0));

	tree_control->set_select_mode(Tree::SELECT_MULTI);
	a1->select(0);
	log->take();
	std::vector<std::string> got;
	for (int i = 0; i < 2; i++) {
		press(KEY_INSERT);
		for (const std::string &e : log->take()) {
			got.push_back(e.substr(e.find(',')));
		}
		EXPECT_EQ(a1->is_selected(0), i == 1) << i;
	}
	EXPECT_EQ(got, (std::vector<std::string>{ ", 0, False)", ", 0, True)" }));
	EXPECT_EQ(tree_control->get_selected(), a1) << "the cursor stays";
}

// The project's own map (the settings form, with the joypad buttons), as a
// running game has it. Every case starts with the cursor on a1, nothing
// selected, in multi mode; each event is sent three times, as a player
// presses a button again.
TEST_F(TreeControlInputTest, EveryBoundEventReachesTheActionsInMultiMode) {
	input_map.load_from_globals();
	auto key_event = [](uint32_t p_code, bool p_echo) {
		Ref<InputEventKey> k;
		k.instance();
		k->set_scancode(p_code);
		k->set_pressed(true);
		k->set_echo(p_echo);
		return Ref<InputEvent>(k);
	};
	auto joy_button = [](int p_button, bool p_pressed) {
		Ref<InputEventJoypadButton> jb;
		jb.instance();
		jb->set_button_index(p_button);
		jb->set_pressed(p_pressed);
		jb->set_pressure(p_pressed ? 1 : 0);
		return Ref<InputEvent>(jb);
	};
	auto action = [](const char *p_action) {
		Ref<InputEventAction> a;
		a.instance();
		a->set_action(p_action);
		a->set_pressed(true);
		return Ref<InputEvent>(a);
	};
	struct EventCase {
		const char *what;
		Ref<InputEvent> event;
		// After each of the three sends: the cursor, whether a1 is selected,
		// and the signals.
		std::vector<std::string> cursor;
		std::vector<bool> a1_selected;
		std::vector<std::string> signals;
	};
	const std::string on = "multi(a1, 0, True)", off = "multi(a1, 0, False)";
	const EventCase cases[] = {
		// Space is "ui_accept" as well, and that action comes first.
		{ "Space", key_event(KEY_SPACE, false), { "a1", "a1", "a1" }, { false, false, false }, { "item_activated", "item_activated", "item_activated" } },
		{ "joypad button 0", joy_button(JOY_BUTTON_0, true), { "a1", "a1", "a1" }, { false, false, false }, { "item_activated", "item_activated", "item_activated" } },
		{ "joypad button 3", joy_button(JOY_BUTTON_3, true), { "a1", "a1", "a1" }, { true, false, true }, { on, off, on } },
		{ "joypad button 3 released", joy_button(JOY_BUTTON_3, false), { "a1", "a1", "a1" }, { false, false, false }, {} },
		{ "action event", action("ui_select"), { "a1", "a1", "a1" }, { true, false, true }, { on, off, on } },
		{ "joypad pad down", joy_button(JOY_DPAD_DOWN, true), { "a2", "a21", "b" }, { false, false, false }, { "cell_selected", "cell_selected", "cell_selected" } },
		// A held key repeats.
		{ "Down held", key_event(KEY_DOWN, true), { "a2", "a21", "b" }, { false, false, false }, { "cell_selected", "cell_selected", "cell_selected" } },
	};
	for (const EventCase &c : cases) {
		tree_control->clear();
		build();
		tree_control->set_select_mode(Tree::SELECT_MULTI);
		step();
		TreeItem *a1 = find("a1");
		a1->set_as_cursor(0);
		log->take();
		log->watch(tree_control, { "item_activated" });
		tree_control->connect("multi_selected", log, "on_args3", Node::make_binds(String("multi")));
		std::vector<std::string> cursor;
		std::vector<bool> selected;
		std::vector<std::string> signals;
		for (int i = 0; i < 3; i++) {
			tree->input_event(c.event);
			cursor.push_back(name(tree_control->get_selected()));
			selected.push_back(a1->is_selected(0));
			for (std::string e : log->take()) {
				// The item's text in place of its object.
				const size_t open = e.find('(');
				if (open != std::string::npos && e.compare(0, open, "multi") == 0) {
					e = "multi(a1" + e.substr(e.find(','));
				}
				signals.push_back(e);
			}
		}
		EXPECT_EQ(cursor, c.cursor) << c.what;
		EXPECT_EQ(selected, c.a1_selected) << c.what;
		EXPECT_EQ(signals, c.signals) << c.what;
		tree_control->disconnect("item_activated", log, "on_plain");
		tree_control->disconnect("multi_selected", log, "on_args3");
	}
}

// A pointer that the platform reports as a touch screen.
class TreeTouchInput : public PointerInput {
	TDCLASS(TreeTouchInput, PointerInput);

public:
	bool is_emulating_touch_from_mouse() const override { return true; }
};

TEST_F(TreeControlInputTest, ATouchDragScrollsAndCoastsToAStop) {
	if (!pointer) {
		GTEST_SKIP() << "the input is not the fixture's to replace";
	}
	TreeItem *r = tree_control->create_item();
	for (int i = 0; i < 40; i++) {
		tree_control->create_item(r)->set_text(0, "row");
	}
	step();
	ScrollBar *bar = tree_control->get_v_scroll_bar();
	ASSERT_TRUE(bar->is_visible());
	// Taken over for this test only; the fixture's own pointer comes back.
	TreeTouchInput *touch = memnew(TreeTouchInput);
	touch->buttons = BUTTON_MASK_LEFT;
	button(BUTTON_LEFT, true, row(2));
	Ref<InputEventMouseMotion> mm;
	mm.instance();
	mm->set_position(row(2) - Vector2(0, 30));
	mm->set_global_position(row(2) - Vector2(0, 30));
	mm->set_relative(Vector2(0, -30));
	mm->set_speed(Vector2(0, -300));
	mm->set_button_mask(BUTTON_MASK_LEFT);
	tree->input_event(mm);
	EXPECT_FLOAT_EQ(bar->get_value(), 30) << "the rows follow the finger";
	touch->buttons = 0;
	button(BUTTON_LEFT, false, row(2) - Vector2(0, 30));
	// Released at 300 px/s, slowing by 1,000 px/s each second.
	std::vector<float> coast;
	for (int i = 0; i < 4; i++) {
		tree->iteration(0.1f);
		coast.push_back(bar->get_value());
	}
	EXPECT_EQ(coast, (std::vector<float>{ 60, 80, 90, 90 }));
	memdelete(touch);
	// The fixture's pointer is the input again.
	memdelete(pointer);
	pointer = memnew(PointerInput);
}

TEST_F(TreeControlInputTest, AReleaseOnATitleReportsItsColumn) {
	tree_control->set_columns(2);
	tree_control->set_column_titles_visible(true);
	build();
	step();
	log->watch(tree_control, {}, { "column_title_pressed" });
	click(Point2(150, 5));
	std::vector<std::string> got = log->take();
	EXPECT_NE(std::find(got.begin(), got.end(), "column_title_pressed(1)"), got.end());
}


TEST_F(TreeControlInputTest, MultiModeClicksToggleExtendAndDeferTheirSelection) {
	TreeItem *r = build();
	tree_control->set_select_mode(Tree::SELECT_MULTI);
	step();
	log->take();
	// Rows in order: root, a, a1, a2, a21, b.
	click(row(1));
	EXPECT_TRUE(find("a")->is_selected(0));
	EXPECT_EQ(tree_control->get_selected(), find("a"));

	Ref<InputEventMouseButton> mb;
	mb.instance();
	mb->set_button_index(BUTTON_LEFT);
	mb->set_pressed(true);
	mb->set_control(true);
	mb->set_position(row(5));
	mb->set_global_position(row(5));
	tree->input_event(mb);
	button(BUTTON_LEFT, false, row(5));
	EXPECT_TRUE(find("b")->is_selected(0)) << "Ctrl adds a cell";
	EXPECT_TRUE(find("a")->is_selected(0));
	EXPECT_EQ(tree_control->get_selected(), find("a")) << "the cursor stays";

	mb->set_control(false);
	mb->set_shift(true);
	mb->set_position(row(3));
	mb->set_global_position(row(3));
	tree->input_event(mb);
	button(BUTTON_LEFT, false, row(3));
	EXPECT_TRUE(find("a1")->is_selected(0)) << "Shift selects the range from the cursor";
	EXPECT_TRUE(find("a2")->is_selected(0));
	EXPECT_TRUE(find("b")->is_selected(0)) << "outside the range stays";
	EXPECT_EQ(tree_control->_count_selected_items(r), 4);

	// A plain press with several cells selected waits for the release
	// (a21 is three levels in: its cell starts at x 64).
	button(BUTTON_LEFT, true, row(4, 100));
	EXPECT_EQ(tree_control->_count_selected_items(r), 4);
	button(BUTTON_LEFT, false, row(4, 100));
	EXPECT_EQ(tree_control->_count_selected_items(r), 1);
	EXPECT_TRUE(find("a21")->is_selected(0));

	std::vector<std::string> signals = log->take();
	EXPECT_NE(std::find(signals.begin(), signals.end(), "cell_selected"), signals.end());
}

// What a left press does by where it lands and what the cell is. Rows are
// those of build(): root, a, a1, a2, a21, b; a1 is two levels in, its fold
// arrow room from x 32 to 48.
TEST_F(TreeControlInputTest, PressesActByWhereTheyLandAndWhatTheCellIs) {
	// b by its place: a check cell shows no text to find it by.
	auto last = [&] { return tree_control->get_root()->get_children()->get_next(); };
	struct Case {
		const char *name;
		std::function<void()> setup;
		Point2 at;
		bool double_click;
		const char *selected; // the cursor item after the press
		std::vector<std::string> signals; // besides the selection's
		std::function<bool()> outcome;
	};
	const Case cases[] = {
		{ "a leaf's fold room does nothing", [] {}, row(2, 40), false, "null", {}, [] { return true; } },
		{ "with folding hidden it reaches the cell", [&] { tree_control->set_hide_folding(true); }, row(2, 40), false, "a1", {}, [] { return true; } },
		{ "with the item's folding off it reaches the cell", [&] { find("a1")->set_disable_folding(true); }, row(2, 40), false, "a1", {}, [] { return true; } },
		{ "a branch's fold room folds it", [] {}, row(3, 40), false, "null", {}, [&] { return find("a2")->is_collapsed(); } },
		{ "a cell neither editable nor selectable folds its item", [&] { find("a")->set_selectable(0, false); }, row(1, 100), false, "null", {}, [&] { return find("a")->is_collapsed(); } },
		// Typing selects root by its first letter and leaves a search running.
		{ "a double click on a plain cell activates once", [&] { press(KEY_R, 'r'); }, row(5), true, "root", { "item_activated" }, [&] { return tree_control->get_incr_search().empty(); } },
		{ "a disabled button takes the press and tells nothing", [&] { last()->add_button(0, make_blank_icon(10, 10), 3, true); }, row(5, 197), false, "null", {}, [&] { return tree_control->get_pressed_button() == -1; } },
		{ "an enabled button tells its release", [&] { last()->add_button(0, make_blank_icon(10, 10), 3); }, row(5, 197), false, "null", { "button_pressed" }, [&] { return tree_control->get_pressed_button() == 0; } },
		{ "a check box toggles anywhere in its cell", [&] {
			 last()->set_cell_mode(0, TreeItem::CELL_MODE_CHECK);
			 last()->set_text(0, "b");
			 last()->set_editable(0, true);
		 },
				row(5, 60), false, "b", { "item_edited" }, [&] { return last()->is_checked(0); } },
		{ "a check box kept to its box ignores the rest of the cell", [&] {
			 last()->set_cell_mode(0, TreeItem::CELL_MODE_CHECK);
			 last()->set_text(0, "b");
			 last()->set_editable(0, true);
			 tree_control->set_edit_checkbox_cell_only_when_checkbox_is_pressed(true);
		 },
				row(5, 32 + 20), false, "b", {}, [&] { return !last()->is_checked(0); } },
		{ "a check box kept to its box toggles on it", [&] {
			 last()->set_cell_mode(0, TreeItem::CELL_MODE_CHECK);
			 last()->set_text(0, "b");
			 last()->set_editable(0, true);
			 tree_control->set_edit_checkbox_cell_only_when_checkbox_is_pressed(true);
		 },
				row(5, 32 + 5), false, "b", { "item_edited" }, [&] { return last()->is_checked(0); } },
		// A row has no focus rectangle to open an editor over.
		{ "a row mode press that selects an editable row opens no editor", [&] {
			 tree_control->set_select_mode(Tree::SELECT_ROW);
			 last()->set_editable(0, true);
		 },
				row(5), false, "b", { "item_double_clicked" }, [&] { return !tree_control->get_text_editor()->is_visible(); } },
		{ "a single mode press on the selected cell opens its editor", [&] {
			 last()->set_editable(0, true);
			 last()->select(0);
			 step();
		 },
				row(5), false, "b", {}, [&] { return tree_control->get_text_editor()->is_visible(); } },
	};
	log->watch(tree_control, { "item_activated", "item_edited", "item_double_clicked" });
	tree_control->connect("button_pressed", log, "on_args3", Node::make_binds(String("button_pressed")));
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		tree_control->clear();
		tree_control->set_select_mode(Tree::SELECT_SINGLE);
		tree_control->set_hide_folding(false);
		tree_control->set_edit_checkbox_cell_only_when_checkbox_is_pressed(false);
		tree_control->get_text_editor()->hide();
		build();
		step();
		c.setup();
		log->take();
		button(BUTTON_LEFT, true, c.at, c.double_click);
		button(BUTTON_LEFT, false, c.at);
		std::vector<std::string> got;
		for (const std::string &e : log->take()) {
			const std::string head = e.substr(0, e.find('('));
			if (head != "item_selected" && head != "cell_selected" && head != "nothing_selected" && head.rfind("item_collapsed", 0) != 0) {
				got.push_back(head);
			}
		}
		EXPECT_EQ(got, c.signals);
		EXPECT_EQ(name(tree_control->get_selected()), c.selected);
		EXPECT_TRUE(c.outcome());
	}
}

// Hit tests look through the scroll offset and split columns at their
// widths: a point on a boundary belongs to the column after it.
TEST_F(TreeControlTest, HitTestsFollowTheScrollAndTheColumnBoundaries) {
	tree_control->set_columns(2);
	TreeItem *r = tree_control->create_item();
	r->set_text(0, "root");
	for (int i = 1; i < 40; i++) {
		tree_control->create_item(r)->set_text(0, itos(i));
	}
	step();
	ASSERT_TRUE(tree_control->get_v_scroll_bar()->is_visible());
	int first = tree_control->get_column_width(0);
	tree_control->get_v_scroll_bar()->set_value(100);
	step();
	// 100 + 6 lies in the row of item 7 (rows 14 apart).
	EXPECT_EQ(name(tree_control->get_item_at_position(Point2(5, 6))), "7");
	struct Case {
		float x;
		int column;
	} cases[] = { { 0, 0 }, { first - 0.5f, 0 }, { float(first), 1 }, { float(first + tree_control->get_column_width(1)), -1 } };
	for (const Case &c : cases) {
		EXPECT_EQ(tree_control->get_column_at_position(Point2(c.x, 6)), c.column) << c.x;
	}
}

// The editors are the tree's children: an edit handler that frees the tree
// frees the editor that told it, in the middle of its own input.
TEST_F(TreeControlInputTest, AnEditHandlerFreeingTheTreeFromItsOwnEditorEndsTheEdit) {
	struct Case {
		const char *name;
		TreeItem::TreeCellMode mode;
		const char *text;
		std::function<void()> commit;
	};
	const Case cases[] = {
		{ "Enter in the line editor", TreeItem::CELL_MODE_STRING, "", [&] { press(KEY_ENTER); } },
		{ "a press outside the line editor", TreeItem::CELL_MODE_STRING, "", [&] {
			 // A modal control opened in this frame ignores presses outside it.
			 next_frame();
			 click(Point2(100, 280));
		 } },
		{ "the slider", TreeItem::CELL_MODE_RANGE, "", [&] { tree_control->get_value_editor()->set_value(7); } },
		{ "an option chosen", TreeItem::CELL_MODE_RANGE, "Low,High", [&] { tree_control->get_popup_menu()->activate_item(1); } },
	};
	FreedMemoryPoisonScope poison;
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		remake_tree_if_freed();
		TreeItem *r = tree_control->create_item();
		r->set_cell_mode(0, c.mode);
		// A range cell's text is its option list, which sets its range too.
		if (c.text[0]) {
			r->set_text(0, c.text);
		} else {
			r->set_range_config(0, 0, 100, 1);
		}
		r->set_editable(0, true);
		r->select(0);
		step();
		ASSERT_TRUE(tree_control->edit_selected());
		step();
		ObjectFreer *freer = memnew(ObjectFreer);
		freer->victim = tree_control;
		tree_control->connect("item_edited", freer, "free_victim");
		c.commit();
		step();
		EXPECT_EQ(freer->calls, 1);
		if (!freer->victim) {
			tree_control = nullptr;
		} else {
			tree_control->disconnect("item_edited", freer, "free_victim");
			tree_control->clear();
		}
		memdelete(freer);
	}
}

// A handler of any signal the mouse makes the tree give may free the tree:
// a button's release, a title, a fold, a right press, a deferred selection.
TEST_F(TreeControlInputTest, AHandlerFreeingTheTreeEndsTheMouseInput) {
	struct Case {
		const char *name;
		Tree::SelectMode mode;
		const char *signal;
		std::function<void(TreeItem *)> setup; // given the root's first child
		std::function<void()> act;
	};
	auto modified = [&](const Point2 &p_pos, bool p_control, bool p_shift) {
		for (int i = 0; i < 2; i++) {
			Ref<InputEventMouseButton> mb;
			mb.instance();
			mb->set_button_index(BUTTON_LEFT);
			mb->set_pressed(i == 0);
			mb->set_control(p_control);
			mb->set_shift(p_shift);
			mb->set_position(p_pos);
			mb->set_global_position(p_pos);
			tree->input_event(mb);
		}
	};
	const Case cases[] = {
		{ "a button's release", Tree::SELECT_SINGLE, "button_pressed", [](TreeItem *p_first) { p_first->add_button(0, make_blank_icon(10, 10), 1); }, [&] { click(row(1, 197)); } },
		{ "a title's release", Tree::SELECT_SINGLE, "column_title_pressed", [&](TreeItem *) { tree_control->set_column_titles_visible(true); }, [&] { click(Point2(60, 5)); } },
		{ "a fold by its arrow", Tree::SELECT_SINGLE, "item_collapsed", [&](TreeItem *p_first) { tree_control->create_item(p_first); }, [&] { click(row(1, 20)); } },
		{ "a right press", Tree::SELECT_SINGLE, "item_rmb_selected", [&](TreeItem *) { tree_control->set_allow_rmb_select(true); }, [&] {
			 button(BUTTON_RIGHT, true, row(1));
			 button(BUTTON_RIGHT, false, row(1));
		 } },
		{ "a right press on an empty tree", Tree::SELECT_SINGLE, "empty_tree_rmb_selected", [&](TreeItem *) {
			 tree_control->clear();
			 tree_control->set_allow_rmb_select(true);
		 },
				[&] {
					button(BUTTON_RIGHT, true, row(1));
					button(BUTTON_RIGHT, false, row(1));
				} },
		{ "a Ctrl press", Tree::SELECT_MULTI, "multi_selected", [](TreeItem *) {}, [&] { modified(row(1), true, false); } },
		{ "a Shift press", Tree::SELECT_MULTI, "multi_selected", [](TreeItem *p_first) { p_first->get_next()->select(0); }, [&] { modified(row(1), false, true); } },
		{ "the selection put off to the release", Tree::SELECT_MULTI, "multi_selected", [](TreeItem *p_first) {
			 p_first->select(0);
			 p_first->get_next()->select(0);
		 },
				[&] { click(row(3)); } },
		{ "a custom cell's popup", Tree::SELECT_SINGLE, "custom_popup_edited", [](TreeItem *p_first) {
			 p_first->set_cell_mode(0, TreeItem::CELL_MODE_CUSTOM);
			 p_first->set_editable(0, true);
		 },
				[&] { click(row(1)); } },
		{ "a release that opens no editor", Tree::SELECT_SINGLE, "item_double_clicked", [](TreeItem *p_first) {
			 p_first->set_editable(0, true);
			 p_first->select(0);
		 },
				[&] {
					// Released outside the cell it was pressed on.
					button(BUTTON_LEFT, true, row(1));
					button(BUTTON_LEFT, false, row(1, 10));
				} },
	};
	FreedMemoryPoisonScope poison;
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		remake_tree_if_freed();
		tree_control->set_select_mode(c.mode);
		TreeItem *r = root_with_rows(4);
		c.setup(r->get_children());
		step();
		ObjectFreer *freer = memnew(ObjectFreer);
		freer->victim = tree_control;
		tree_control->connect(c.signal, freer, "free_victim");
		c.act();
		EXPECT_EQ(freer->calls, 1);
		if (!freer->victim) {
			tree_control = nullptr;
		} else {
			memdelete(tree_control);
			tree_control = nullptr;
		}
		memdelete(freer);
	}
}

// What a handler of a press's signals may do to the rows: while the press
// is passed down the rows (a selection by the press) the tree refuses to be
// cleared or to make rows, and an item freed there ends the walk; from the
// signals given once the walk is done (a button's release, a double click's
// activation, a selection put off to the release) the handler may clear,
// make rows or free what it likes.
TEST_F(TreeControlInputTest, HandlersOfAPressChangeTheRowsAsFarAsThePressAllows) {
	enum Step {
		FREE_ROW, // the pressed row
		FREE_TREE,
		CLEAR,
		MAKE_ROW,
	};
	struct Source {
		const char *name;
		Tree::SelectMode mode;
		const char *signal;
		bool three_args;
		bool in_walk; // given while the press is passed down the rows
		int pressed_row; // of the four under the root
		std::function<void(TreeItem *)> setup; // given the root
		std::function<void(const Point2 &)> act; // given the pressed row's place
	};
	const Source sources[] = {
		{ "a button's release", Tree::SELECT_SINGLE, "button_pressed", true, false, 2, [](TreeItem *p_root) { p_root->get_children()->get_next()->add_button(0, make_blank_icon(10, 10), 7); }, [&](const Point2 &p_at) { click(Point2(197, p_at.y)); } },
		{ "a double click", Tree::SELECT_SINGLE, "item_activated", false, false, 2, [](TreeItem *) {}, [&](const Point2 &p_at) {
			 click(p_at);
			 click(p_at, true);
		 } },
		{ "a press that selects", Tree::SELECT_SINGLE, "cell_selected", false, true, 2, [](TreeItem *) {}, [&](const Point2 &p_at) { click(p_at); } },
		{ "a Ctrl press in multi mode", Tree::SELECT_MULTI, "multi_selected", true, true, 2, [](TreeItem *) {}, [&](const Point2 &p_at) {
			 for (bool pressed : { true, false }) {
				 Ref<InputEventMouseButton> mb;
				 mb.instance();
				 mb->set_button_index(BUTTON_LEFT);
				 mb->set_control(true);
				 mb->set_pressed(pressed);
				 mb->set_position(p_at);
				 mb->set_global_position(p_at);
				 tree->input_event(mb);
			 }
		 } },
		{ "a selection put off to the release", Tree::SELECT_MULTI, "cell_selected", false, false, 3, [](TreeItem *p_root) {
			 p_root->get_children()->select(0);
			 p_root->get_children()->get_next()->select(0);
		 },
				[&](const Point2 &p_at) { click(p_at); } },
	};
	const Step steps[] = { FREE_ROW, FREE_TREE, CLEAR, MAKE_ROW };
	const char *const step_names[] = { "frees the pressed row", "frees the tree", "clears", "makes a row" };
	FreedMemoryPoisonScope poison;
	for (const Source &source : sources) {
		for (Step step_kind : steps) {
			SCOPED_TRACE(std::string(source.name) + " whose handler " + step_names[step_kind]);
			remake_tree_if_freed();
			tree_control->clear();
			tree_control->set_select_mode(source.mode);
			TreeItem *r = tree_control->create_item();
			r->set_text(0, "root");
			for (int i = 1; i <= 4; i++) {
				tree_control->create_item(r)->set_text(0, String("r") + itos(i));
			}
			source.setup(r);
			step();
			TreeItem *pressed = find(("r" + std::to_string(source.pressed_row)).c_str());
			const ObjectID pressed_id = pressed->get_instance_id();
			SignalStep *handler = memnew(SignalStep);
			Tree *victim = tree_control;
			handler->act = [&, victim, r]() {
				switch (step_kind) {
					case FREE_ROW:
						if (Object *row_object = ObjectDB::get_instance(pressed_id)) {
							memdelete(row_object);
						}
						break;
					case FREE_TREE:
						memdelete(victim);
						tree_control = nullptr;
						break;
					case CLEAR:
						victim->clear();
						break;
					case MAKE_ROW:
						if (TreeItem *made = victim->create_item(r)) {
							made->set_text(0, "made");
						}
						break;
				}
			};
			tree_control->connect(source.signal, handler, source.three_args ? "on_args3" : "on_plain");
			std::vector<std::string> reports;
			{
				ReportCapture capture;
				source.act(row(source.pressed_row));
				reports = capture.messages();
			}
			EXPECT_EQ(handler->calls, 1);
			std::vector<std::string> rows;
			if (tree_control && tree_control->get_root()) {
				for (TreeItem *it = tree_control->get_root()->get_children(); it; it = it->get_next()) {
					rows.push_back(name(it));
				}
			}
			std::vector<std::string> expected_rows = { "r1", "r2", "r3", "r4" };
			std::vector<std::string> expected_reports;
			switch (step_kind) {
				case FREE_ROW:
					expected_rows.erase(expected_rows.begin() + source.pressed_row - 1);
					EXPECT_EQ(ObjectDB::get_instance(pressed_id), nullptr);
					break;
				case FREE_TREE:
					expected_rows.clear();
					break;
				case CLEAR:
					if (source.in_walk) {
						expected_reports = { "Condition ' blocked > 0 ' is true." };
					} else {
						expected_rows.clear();
					}
					break;
				case MAKE_ROW:
					if (source.in_walk) {
						expected_reports = { "Condition ' blocked > 0 ' is true. returned: __null" };
					} else {
						expected_rows.push_back("made");
					}
					break;
			}
			EXPECT_EQ(rows, expected_rows);
			EXPECT_EQ(reports, expected_reports);
			if (tree_control) {
				// What the tree still points at is alive.
				for (TreeItem *held : { tree_control->get_selected(), tree_control->get_edited() }) {
					EXPECT_TRUE(!held || ObjectDB::instance_validate(held));
				}
				tree_control->disconnect(source.signal, handler, source.three_args ? "on_args3" : "on_plain");
				// The tree goes on taking presses.
				if (tree_control->get_root() && tree_control->get_root()->get_children()) {
					click(row(1));
					EXPECT_TRUE(tree_control->get_root()->get_children()->is_selected(0));
				}
			}
			memdelete(handler);
		}
	}
}

// A button's row freed or made anew between the press and the release (a
// game that rebuilds its rows every few frames): the release tells the
// button of the row now under the press, with the pressed button's id.
TEST_F(TreeControlInputTest, AButtonReleasedAfterItsRowWasRebuiltTellsTheRowNowThere) {
	// root: r1, r2, r3, each with one button of id 7 at the right end.
	auto make_rows = [&]() {
		TreeItem *r = tree_control->create_item();
		r->set_text(0, "root");
		for (int i = 1; i <= 3; i++) {
			TreeItem *it = tree_control->create_item(r);
			it->set_text(0, String("r") + itos(i));
			it->add_button(0, make_blank_icon(10, 10), 7);
		}
		return r;
	};
	struct Case {
		const char *name;
		std::function<void(TreeItem *, TreeItem *)> between; // given the root and the pressed row
		std::string told_row;
	};
	const Case cases[] = {
		{ "nothing changed", [](TreeItem *, TreeItem *) {}, "r1" },
		{ "the row freed and made again in its place", [&](TreeItem *p_root, TreeItem *p_row) {
			 memdelete(p_row);
			 TreeItem *again = tree_control->create_item(p_root, 0);
			 again->set_text(0, "again");
			 again->add_button(0, make_blank_icon(10, 10), 7);
		 },
				"again" },
		{ "the row freed: the next one moved up", [](TreeItem *, TreeItem *p_row) { memdelete(p_row); }, "r2" },
		{ "every row cleared", [&](TreeItem *, TreeItem *) { tree_control->clear(); }, "null" },
		{ "the rows made anew every frame of the hold", [&](TreeItem *, TreeItem *) {
			 for (int frame = 0; frame < 30; frame++) {
				 tree_control->clear();
				 make_rows();
				 step();
			 }
		 },
				"r1" },
	};
	FreedMemoryPoisonScope poison;
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		tree_control->clear();
		TreeItem *r = make_rows();
		step();
		SignalStep *told = memnew(SignalStep);
		tree_control->connect("button_pressed", told, "on_args3");
		// r1's one button, at the right end of its row.
		button(BUTTON_LEFT, true, row(1, 197));
		c.between(r, r->get_children());
		button(BUTTON_LEFT, false, row(1, 197));
		ASSERT_EQ(told->args.size(), 1u);
		EXPECT_EQ(name(Object::cast_to<TreeItem>(told->args[0][0])), c.told_row);
		EXPECT_EQ(int(told->args[0][1]), 0) << "the column";
		EXPECT_EQ(int(told->args[0][2]), 7) << "the pressed button's id";
		tree_control->disconnect("button_pressed", told, "on_args3");
		memdelete(told);
	}
}

// The pointer's motion keeps the hovered title, row and cell, and while
// something is dragged over the tree, the row and the part of it a drop
// would go to.
TEST_F(TreeControlInputTest, MotionFollowsTheTitleRowCellAndDropSpot) {
	tree_control->set_columns(2);
	tree_control->set_column_titles_visible(true);
	build();
	step();
	const Tree::Cache &cache = tree_control->get_cache();
	const int second = tree_control->get_column_width(0);
	// Rows start under the 16 pixel title row.
	struct Case {
		const char *name;
		Point2 at;
		int drop_flags;
		Tree::ClickType hover_type;
		int hover_index;
		const char *hover_item;
		int hover_cell;
		const char *drop_over;
	};
	const Case cases[] = {
		{ "the second title", Point2(second + 5, 5), 0, Tree::CLICK_TITLE, 1, "null", -1, "null" },
		{ "a row's first cell", Point2(60, 16 + 14 + 6), 0, Tree::CLICK_NONE, 0, "a", 0, "null" },
		{ "its second cell", Point2(second + 5, 16 + 14 + 6), 0, Tree::CLICK_NONE, 0, "a", 1, "null" },
		{ "the top quarter in a drag", Point2(60, 16 + 14 + 1), Tree::DROP_MODE_ON_ITEM | Tree::DROP_MODE_INBETWEEN, Tree::CLICK_NONE, 0, "a", 0, "a" },
		{ "below the rows in a drag", Point2(60, 290), Tree::DROP_MODE_ON_ITEM, Tree::CLICK_NONE, 0, "null", 0, "null" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		tree_control->set_drop_mode_flags(c.drop_flags);
		motion(c.at);
		EXPECT_EQ(cache.hover_type, c.hover_type);
		EXPECT_EQ(cache.hover_index, c.hover_index);
		EXPECT_EQ(name(cache.hover_item), c.hover_item);
		if (cache.hover_item) {
			EXPECT_EQ(cache.hover_cell, c.hover_cell);
		}
		EXPECT_EQ(name(tree_control->get_drop_mode_over()), c.drop_over);
	}
	tree_control->set_drop_mode_flags(0);
	motion(Point2(5, 5));
	ASSERT_EQ(cache.hover_type, Tree::CLICK_TITLE);
	tree_control->notification(Control::NOTIFICATION_MOUSE_EXIT);
	EXPECT_EQ(cache.hover_type, Tree::CLICK_NONE) << "leaving the tree leaves no title hovered";
}

// A platform that keeps the mouse mode it is set to, as a windowed one does.
class MouseModeOS : public TestOS {
public:
	MouseMode mode = MOUSE_MODE_VISIBLE;
	void set_mouse_mode(MouseMode p_mode) override { mode = p_mode; }
	MouseMode get_mouse_mode() const override { return mode; }
};

// A drag of a number cell captures and hides the mouse. However the drag
// ends, by the release or because the tree or the item goes, the mouse is
// visible again.
TEST_F(TreeControlInputTest, EveryEndOfARangeDragGivesTheMouseBack) {
	ScopedOS<MouseModeOS> scoped;
	ItemFreer *item_freer = memnew(ItemFreer);
	ObjectFreer *tree_freer = memnew(ObjectFreer);
	auto drag = [&](const Point2 &p_pos, float p_dy) {
		if (pointer) {
			pointer->position = p_pos;
		}
		Ref<InputEventMouseMotion> mm;
		mm.instance();
		mm->set_position(p_pos);
		mm->set_global_position(p_pos);
		mm->set_relative(Vector2(0, p_dy));
		mm->set_button_mask(BUTTON_MASK_LEFT);
		tree->input_event(mm);
	};
	struct Case {
		const char *name;
		std::function<void(TreeItem *)> end;
		bool in_holder = false; // the tree under a control of its own
	};
	Control *holder = add(memnew(Control));
	holder->set_size(Size2(200, 300));
	const Case cases[] = {
		{ "the release", [&](TreeItem *) { button(BUTTON_LEFT, false, Point2(60, 10)); } },
		{ "clear", [&](TreeItem *) { tree_control->clear(); } },
		{ "the dragged item freed", [&](TreeItem *p_item) { memdelete(p_item); } },
		{ "the tree hidden", [&](TreeItem *) { tree_control->hide(); } },
		{ "its parent hidden", [&](TreeItem *) { holder->hide(); }, true },
		{ "the tree taken out of the scene", [&](TreeItem *) { root()->remove_child(tree_control); } },
		{ "the tree freed", [&](TreeItem *) {
			 memdelete(tree_control);
			 tree_control = nullptr;
		 } },
		{ "an edit handler freeing the item", [&](TreeItem *p_item) {
			 item_freer->victim = p_item;
			 tree_control->connect("item_edited", item_freer, "free_victim");
			 drag(Point2(60, 0), -10);
			 tree_control->disconnect("item_edited", item_freer, "free_victim");
		 } },
		{ "an edit handler freeing the tree", [&](TreeItem *) {
			 tree_freer->victim = tree_control;
			 tree_control->connect("item_edited", tree_freer, "free_victim");
			 drag(Point2(60, 0), -10);
			 if (!tree_freer->victim) {
				 tree_control = nullptr;
			 }
		 } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		if (tree_control) {
			memdelete(tree_control);
		}
		holder->show();
		tree_control = add(memnew(Tree), c.in_holder ? holder : nullptr);
		tree_control->set_position(Point2());
		tree_control->set_size(Size2(200, 300));
		tree_control->grab_focus();
		TreeItem *r = tree_control->create_item();
		r->set_cell_mode(0, TreeItem::CELL_MODE_RANGE);
		r->set_range_config(0, 0, 1000, 1);
		r->set_range(0, 500);
		r->set_editable(0, true);
		r->select(0);
		step();
		button(BUTTON_LEFT, true, Point2(60, 6));
		drag(Point2(60, 10), -4);
		ASSERT_EQ(scoped.os.mode, OS::MOUSE_MODE_CAPTURED);
		c.end(r);
		EXPECT_EQ(scoped.os.mode, OS::MOUSE_MODE_VISIBLE);
		if (tree_control) {
			button(BUTTON_LEFT, false, Point2(60, 10));
		}
	}
	if (tree_control && !tree_control->is_inside_tree()) {
		memdelete(tree_control);
		tree_control = nullptr;
	}
	memdelete(item_freer);
	memdelete(tree_freer);
}

// A script may hand input to a tree that is in no scene tree; the tree has
// then no theme cache and no event count, and must not fault for it.
TEST_F(TreeControlInputTest, ATreeOutsideTheSceneTakesInputFromAScript) {
	Tree *loose = memnew(Tree);
	loose->set_size(Size2(200, 300));
	loose->set_select_mode(Tree::SELECT_MULTI);
	TreeItem *r = loose->create_item();
	r->set_text(0, "root");
	r->set_editable(0, true);
	TreeItem *a = loose->create_item(r);
	a->set_text(0, "a");
	a->set_editable(0, true);
	// Hidden titles take no room, font or not.
	EXPECT_NO_REPORT(loose->_get_title_button_height());
	loose->set_column_titles_visible(true);
	EXPECT_REPORT(EXPECT_EQ(loose->_get_title_button_height(), 0), "Condition ' cache.font.is_null() || cache.title_button.is_null() ' is true. returned: 0");
	loose->set_column_titles_visible(false);

	loose->set_theme(theme);
	r->select(0);
	for (int i = 0; i < 2; i++) {
		Ref<InputEventMouseButton> mb;
		mb.instance();
		mb->set_button_index(BUTTON_LEFT);
		mb->set_pressed(i == 0);
		mb->set_position(Point2(60, 3));
		EXPECT_NO_REPORT(loose->call("_gui_input", mb));
	}
	EXPECT_TRUE(r->is_selected(0));
	EXPECT_FALSE(loose->get_text_editor()->is_visible());
	memdelete(loose);
}

// A script may reach the tree's own child nodes and free them. The tree goes
// on without each one: missing scroll bars scroll nothing, a missing repeat
// timer leaves a held arrow at one step, a missing slider leaves the number's
// text box alone, and what needs a missing text editor or option list
// reports and does nothing.
TEST_F(TreeControlInputTest, EveryChildTheTreeMadeMayBeFreedByAScript) {
	enum Part {
		OPTION_LIST,
		TEXT_EDITOR,
		VALUE_EDITOR,
		H_SCROLL,
		V_SCROLL,
		REPEAT_TIMER,
	};
	const struct Case {
		const char *name;
		Part part;
	} cases[] = {
		{ "option list", OPTION_LIST },
		{ "text editor", TEXT_EDITOR },
		{ "value editor", VALUE_EDITOR },
		{ "horizontal bar", H_SCROLL },
		{ "vertical bar", V_SCROLL },
		{ "repeat timer", REPEAT_TIMER },
	};
	theme->set_constant("scroll_speed", "Tree", 600);
	theme->set_constant("scroll_border", "Tree", 10);
	FreedMemoryPoisonScope poison;
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		// A whole tree each time: the part freed before is gone for good.
		memdelete(tree_control);
		tree_control = add(memnew(Tree));
		tree_control->set_size(Size2(200, 300));
		tree_control->grab_focus();
		TreeItem *r = tree_control->create_item();
		r->set_text(0, "name");
		r->set_editable(0, true);
		TreeItem *n = tree_control->create_item(r);
		n->set_cell_mode(0, TreeItem::CELL_MODE_RANGE);
		n->set_range_config(0, 0, 100, 1);
		n->set_range(0, 50);
		n->set_editable(0, true);
		TreeItem *o = tree_control->create_item(r);
		o->set_cell_mode(0, TreeItem::CELL_MODE_RANGE);
		o->set_text(0, "Low,Mid:5,High");
		o->set_editable(0, true);
		for (int i = 0; i < 40; i++) {
			tree_control->create_item(r)->set_text(0, "row");
		}
		step();

		Node *parts[] = { tree_control->get_popup_menu(), tree_control->get_text_editor(), tree_control->get_value_editor(),
			tree_control->get_h_scroll_bar(), tree_control->get_v_scroll_bar(), nullptr };
		for (int i = 0; i < tree_control->get_child_count(); i++) {
			if (Object::cast_to<Timer>(tree_control->get_child(i))) {
				parts[REPEAT_TIMER] = tree_control->get_child(i);
			}
		}
		ASSERT_NE(parts[c.part], nullptr);
		memdelete(parts[c.part]);
		const Node *left[] = { tree_control->get_popup_menu(), tree_control->get_text_editor(), tree_control->get_value_editor(),
			tree_control->get_h_scroll_bar(), tree_control->get_v_scroll_bar() };
		if (c.part != REPEAT_TIMER) {
			EXPECT_EQ(left[c.part], nullptr) << "the getter forgets it";
		}
		EXPECT_NO_REPORT(step());
		EXPECT_NO_REPORT(tree_control->get_tooltip(row(1)));

		button(BUTTON_WHEEL_DOWN, true, row(5));
		EXPECT_EQ(tree_control->get_scroll().y > 0, c.part != V_SCROLL) << "the wheel scrolls with the bar only";
		button(BUTTON_WHEEL_UP, true, row(5));
		button(BUTTON_WHEEL_UP, true, row(5));
		step();
		ASSERT_EQ(tree_control->get_scroll(), Point2());

		// Held, the up arrow of the number repeats through the timer.
		const Point2 up(tree_control->get_column_width(0) - 3, 14 + 2);
		button(BUTTON_LEFT, true, up);
		tree->idle(0.65f);
		button(BUTTON_LEFT, false, up);
		EXPECT_EQ(n->get_range(0), c.part == REPEAT_TIMER ? 51 : 52);

		const std::string no_editor = "Parameter ' text_editor ' is null.";
		r->select(0);
		if (c.part == TEXT_EDITOR) {
			EXPECT_REPORT(EXPECT_FALSE(tree_control->edit_selected()), no_editor);
		} else {
			ASSERT_TRUE(tree_control->edit_selected());
			EXPECT_TRUE(tree_control->get_text_editor()->is_visible());
			tree_control->text_editor_enter("renamed");
			EXPECT_EQ(r->get_text(0), "renamed");
		}

		n->select(0);
		if (c.part == TEXT_EDITOR) {
			EXPECT_REPORT(EXPECT_FALSE(tree_control->edit_selected()), no_editor);
			EXPECT_NO_REPORT(tree_control->_text_editor_modal_close());
		} else {
			ASSERT_TRUE(tree_control->edit_selected());
			EXPECT_EQ(tree_control->get_value_editor() && tree_control->get_value_editor()->is_visible(), c.part != VALUE_EDITOR);
			// The open editors follow the tree when it moves.
			EXPECT_NO_REPORT(tree_control->set_position(Point2(5, 0)));
			tree_control->set_position(Point2());
			tree_control->text_editor_enter("7");
			EXPECT_EQ(n->get_range(0), 7);
		}

		const std::string no_list = "Parameter ' popup_menu ' is null.";
		o->select(0);
		if (c.part == OPTION_LIST) {
			EXPECT_REPORT(EXPECT_FALSE(tree_control->edit_selected()), no_list);
			EXPECT_REPORT(click(row(2)), no_list);
		} else {
			ASSERT_TRUE(tree_control->edit_selected());
			EXPECT_TRUE(tree_control->get_popup_menu()->is_visible());
			tree_control->get_popup_menu()->hide();
		}

		// A drag held at the bottom edge scrolls with the bars there are.
		if (pointer) {
			pointer->position = Point2(60, 295);
		}
		motion(Point2(60, 295));
		tree_control->notification(Control::NOTIFICATION_DRAG_BEGIN);
		tree->iteration(0.01f);
		tree_control->notification(Control::NOTIFICATION_DRAG_END);
		EXPECT_EQ(tree_control->get_scroll().y > 0, c.part != V_SCROLL);
		step();
	}
}

} // namespace
