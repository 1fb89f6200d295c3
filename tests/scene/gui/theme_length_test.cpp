// Theme constants used as lengths (gaps between cells, rows and icons, a
// header's side margins) come from theme files and scripts as any int. The
// controls hold each to the range a constant override takes where they read
// it, so the least and the largest int lay out and draw as that range's ends
// do, with no sum or product past the int range on the way.

#include "scene/gui/gui_test_util.h"
#include "scene/gui/popup_test_util.h"

#include "core/os/keyboard.h"
#include "scene/gui/item_list.h"
#include "scene/gui/layout_length.h"
#include "scene/gui/option_button.h"
#include "scene/gui/popup_menu.h"
#include "scene/gui/scroll_bar.h"
#include "scene/gui/tab_container.h"
#include "scene/gui/tabs.h"
#include "scene/gui/tree.h"

#include <cmath>
#include <functional>
#include <vector>

namespace theme_length_test {

using namespace tandu_test;

class ThemeLengthTest : public GuiTreeTest {
protected:
	void SetUp() override {
		GuiTreeTest::SetUp();
		Ref<BitmapFont> font = make_fixed_advance_font(10, 8, 6);
		Ref<StyleBoxEmpty> none = make_margin_box(0, 0, 0, 0);
		Ref<StyleBoxEmpty> framed = make_margin_box(2, 3, 2, 3);
		for (const char *type : { "ItemList", "PopupMenu", "Tabs", "TabContainer", "Tree", "OptionButton" }) {
			theme->set_font("font", type, font);
		}
		theme->set_font("title_button_font", "Tree", font);

		for (const char *box : { "panel", "hover", "separator", "labeled_separator_left", "labeled_separator_right" }) {
			theme->set_stylebox(box, "PopupMenu", none);
		}
		for (const char *icon : { "checked", "unchecked", "radio_checked", "radio_unchecked", "submenu" }) {
			theme->set_icon(icon, "PopupMenu", make_blank_icon(10, 10));
		}

		for (const char *box : { "tab_fg", "tab_bg", "tab_disabled", "button", "button_pressed" }) {
			theme->set_stylebox(box, "Tabs", framed);
		}
		for (const char *icon : { "close", "increment", "decrement", "increment_highlight", "decrement_highlight" }) {
			theme->set_icon(icon, "Tabs", make_blank_icon(8, 8));
		}

		for (const char *box : { "tab_fg", "tab_bg", "tab_disabled", "panel" }) {
			theme->set_stylebox(box, "TabContainer", framed);
		}
		for (const char *icon : { "increment", "decrement", "menu" }) {
			theme->set_icon(icon, "TabContainer", make_blank_icon(8, 8));
		}

		for (const char *box : { "bg", "title_button_normal", "button_pressed" }) {
			theme->set_stylebox(box, "Tree", framed);
		}
		for (const char *icon : { "checked", "unchecked", "arrow", "arrow_collapsed" }) {
			theme->set_icon(icon, "Tree", make_blank_icon(8, 8));
		}

		theme->set_stylebox("normal", "OptionButton", framed);
		theme->set_icon("arrow", "OptionButton", make_blank_icon(8, 8));
	}

	// What a layout and a draw left in place, as plain numbers.
	using Measures = std::vector<real_t>;

	struct Case {
		const char *name;
		const char *constant;
		// Makes the control, not yet in the tree.
		std::function<Control *()> make;
		std::function<Measures(Control *)> measure;
	};

	// Lays out and draws a new control with p_value for the constant.
	Measures laid_out(const Case &p_case, int p_value) {
		Control *control = p_case.make();
		control->add_constant_override(p_case.constant, p_value);
		add(control);
		if (Popup *popup = Object::cast_to<Popup>(control)) {
			popup->popup(Rect2(0, 0, 300, 200));
		}
		settle();
		step();
		settle();
		step();
		const Measures measures = p_case.measure(control);
		memdelete(control);
		settle();
		return measures;
	}
};

TEST_F(ThemeLengthTest, LengthsPastTheThemeRangeAreHeldToIt) {
	const Ref<ImageTexture> icon = make_blank_icon(8, 8);
	const auto item_list = [icon] {
		ItemList *list = memnew(ItemList);
		list->set_icon_mode(ItemList::ICON_MODE_TOP);
		list->set_max_text_lines(2);
		list->set_max_columns(2);
		list->set_auto_height(true);
		// Wide enough for two cells a row with the widest gap in range.
		list->set_size(Size2(100000, 100));
		for (int i = 0; i < 4; i++) {
			list->add_item("ab", icon);
		}
		return list;
	};
	const auto list_measures = [](Control *p_c) -> Measures {
		ItemList *list = static_cast<ItemList *>(p_c);
		const Size2 min = list->get_combined_minimum_size();
		return { min.x, min.y, real_t(list->get_v_scroll()->get_max()) };
	};
	const auto popup_menu = [icon] {
		PopupMenu *menu = memnew(PopupMenu);
		menu->add_icon_check_item(icon, "Wrap", -1, KEY_W);
		menu->add_radio_check_item("Left");
		menu->add_item("Open");
		return menu;
	};
	const auto tabs = [icon] {
		Tabs *t = memnew(Tabs);
		t->set_size(Size2(400, 30));
		t->set_tab_close_display_policy(Tabs::CLOSE_BUTTON_SHOW_ALWAYS);
		t->set_min_width(10);
		for (int i = 0; i < 3; i++) {
			t->add_tab("tab", icon);
			t->set_tab_right_button(i, icon);
		}
		return t;
	};
	const auto tab_measures = [](Control *p_c) -> Measures {
		Tabs *t = static_cast<Tabs *>(p_c);
		Measures measures;
		for (int i = 0; i < t->get_tab_count(); i++) {
			const Rect2 r = t->get_tab_rect(i);
			measures.insert(measures.end(), { r.position.x, r.size.x, real_t(t->get_tab_width(i)) });
		}
		return measures;
	};
	const auto tab_container = [icon] {
		TabContainer *t = memnew(TabContainer);
		t->set_size(Size2(400, 200));
		for (int i = 0; i < 3; i++) {
			Control *page = memnew(Control);
			page->set_name("page");
			t->add_child(page);
			t->set_tab_icon(i, icon);
		}
		return t;
	};
	// Which tab lies under points across the header, from the left edge.
	const auto tab_container_measures = [](Control *p_c) -> Measures {
		TabContainer *t = static_cast<TabContainer *>(p_c);
		Measures measures;
		for (int x = 0; x < 400; x += 20) {
			measures.push_back(real_t(t->get_tab_idx_at_point(Point2(x, 5))));
		}
		return measures;
	};
	const auto tree = [icon] {
		Tree *t = memnew(Tree);
		t->set_size(Size2(300, 200));
		t->set_columns(2);
		TreeItem *root = t->create_item();
		root->set_text(0, "root");
		for (int i = 0; i < 3; i++) {
			TreeItem *item = t->create_item(root);
			item->set_text(0, "row");
			item->set_icon(0, icon);
			item->add_button(0, icon);
			item->set_cell_mode(1, TreeItem::CELL_MODE_CHECK);
			item->set_text(1, "on");
		}
		return t;
	};
	const auto tree_measures = [](Control *p_c) -> Measures {
		Tree *t = static_cast<Tree *>(p_c);
		TreeItem *last = t->get_last_item();
		const Rect2 row = t->get_item_rect(last, 1);
		const Size2 inner = t->get_internal_min_size();
		return { row.position.x, row.position.y, row.size.x, row.size.y, inner.x, inner.y };
	};
	const auto option_button = [icon] {
		OptionButton *b = memnew(OptionButton);
		b->add_icon_item(icon, "one");
		return b;
	};
	const auto minimum_size = [](Control *p_c) -> Measures {
		const Size2 min = p_c->get_combined_minimum_size();
		return { min.x, min.y };
	};

	const Case cases[] = {
		{ "item list", "hseparation", item_list, list_measures },
		{ "item list", "vseparation", item_list, list_measures },
		{ "item list", "icon_margin", item_list, list_measures },
		{ "item list", "line_separation", item_list, list_measures },
		{ "popup menu", "hseparation", popup_menu, minimum_size },
		{ "popup menu", "vseparation", popup_menu, minimum_size },
		{ "tabs", "hseparation", tabs, tab_measures },
		{ "tab container", "hseparation", tab_container, tab_container_measures },
		{ "tab container", "side_margin", tab_container, tab_container_measures },
		{ "tree", "hseparation", tree, tree_measures },
		{ "tree", "vseparation", tree, tree_measures },
		{ "tree", "item_margin", tree, tree_measures },
		{ "tree", "button_margin", tree, tree_measures },
		{ "option button", "hseparation", option_button, minimum_size },
	};
	// Far past any length a layout of these few cells adds up to in range.
	const real_t BOUND = 64 * THEME_LENGTH_LIMIT;
	for (const Case &c : cases) {
		for (const bool largest : { true, false }) {
			const int value = largest ? INT32_MAX : INT32_MIN;
			SCOPED_TRACE(std::string(c.name) + ", " + c.constant + " " + std::to_string(value));
			const Measures got = laid_out(c, value);
			for (const real_t m : got) {
				EXPECT_TRUE(std::isfinite(m) && std::fabs(m) <= BOUND) << m;
			}
			EXPECT_EQ(got, laid_out(c, largest ? THEME_LENGTH_LIMIT : -THEME_LENGTH_LIMIT));
		}
	}
}

} // namespace theme_length_test
