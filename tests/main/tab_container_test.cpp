// Tab containers with a fixed-advance font: pages shown one at a time, the
// signals of selecting, the page layout under the header and the panel,
// clicks on tabs and the menu button, a freed menu popup, removal, and
// dragging pages between containers of one group.

#include "device_input_test_util.h"

#include "core/image.h"
#include "scene/gui/popup.h"
#include "scene/gui/tab_container.h"
#include "scene/resources/font.h"
#include "scene/resources/texture.h"

namespace tab_container_test {

using namespace tandu_test;

// Characters advance 8 pixels in a 14-pixel font; tab boxes have 4-pixel
// sides and 2-pixel tops and bottoms, so the header is 18 high; the panel
// has margins 1, 2, 3, 4.
class TabContainerTest : public DeviceInputTest {
protected:
	void SetUp() override {
		DeviceInputTest::SetUp();
		Ref<BitmapFont> font = make_fixed_advance_font(14, 11, 8);
		theme->set_font("font", "TabContainer", font);
		for (const char *box : { "tab_bg", "tab_fg", "tab_disabled" }) {
			theme->set_stylebox(box, "TabContainer", make_margin_box(4, 2, 4, 2));
		}
		theme->set_stylebox("panel", "TabContainer", make_margin_box(1, 2, 3, 4));
		for (const char *icon : { "increment", "decrement", "menu", "menu_hl" }) {
			theme->set_icon(icon, "TabContainer", make_blank_icon(12, 12));
		}
		theme->set_constant("side_margin", "TabContainer", 0);
		theme->set_constant("hseparation", "TabContainer", 2);
	}

	TabContainer *make_container(const Rect2 &p_rect, std::initializer_list<const char *> p_pages) {
		TabContainer *c = add(memnew(TabContainer));
		c->set_position(p_rect.position);
		c->set_size(p_rect.size);
		c->set_tab_align(TabContainer::ALIGN_LEFT);
		log->watch(c, { "pre_popup_pressed" }, { "tab_changed", "tab_selected" });
		for (const char *name : p_pages) {
			Control *page = memnew(Control);
			page->set_name(name);
			c->add_child(page);
		}
		step();
		return c;
	}
	std::vector<std::string> titles(TabContainer *p_container) {
		std::vector<std::string> result;
		for (int i = 0; i < p_container->get_tab_count(); i++) {
			result.push_back(utf8(p_container->get_tab_title(i)));
		}
		return result;
	}
};

TEST_F(TabContainerTest, PagesAreShownOneAtATimeUnderTheHeader) {
	TabContainer *c = make_container(Rect2(0, 0, 300, 200), {});
	Node *plain = memnew(Node);
	c->add_child(plain);
	Control *floating = memnew(Control);
	floating->set_as_toplevel(true);
	c->add_child(floating);
	EXPECT_EQ(c->get_tab_count(), 0);
	EXPECT_TRUE(log->take().empty());

	Control *first = memnew(Control);
	first->set_name("First");
	c->add_child(first);
	Control *second = memnew(Control);
	second->set_name("Second");
	c->add_child(second);
	EXPECT_EQ(log->take(), (std::vector<std::string>{ "tab_changed(0)" }));
	EXPECT_TRUE(first->is_visible());
	EXPECT_FALSE(second->is_visible());
	// Below the 18-pixel header, inside the panel's margins.
	EXPECT_EQ(rect_text(first->get_rect()), rect_text(Rect2(1, 18 + 2, 300 - 4, 200 - 18 - 6)));

	c->set_current_tab(0);
	EXPECT_EQ(log->take(), (std::vector<std::string>{ "tab_selected(0)" }));
	c->set_current_tab(1);
	EXPECT_EQ(log->take(), (std::vector<std::string>{ "tab_selected(1)", "tab_changed(1)" }));
	EXPECT_EQ(c->get_previous_tab(), 0);
	EXPECT_FALSE(first->is_visible());
	EXPECT_EQ(c->get_current_tab_control(), second);
	EXPECT_EQ(c->get_tab_control(2), nullptr);
	EXPECT_REPORT(c->set_current_tab(2), "Index p_current=2 out of size (get_tab_count()=2)");

	// Titles: metadata, else the node name, which follows renames.
	c->set_tab_title(0, "Main");
	second->set_name("Renamed");
	EXPECT_EQ(titles(c), (std::vector<std::string>{ "Main", "Renamed" }));
	EXPECT_REPORT(c->get_tab_title(5), "Condition ' !child ' is true. returned: \"\"");

	// Without the header the page loses the header's height at once and the
	// panel's top margin comes back with the next layout.
	const float min_height = c->get_minimum_size().y;
	c->set_tabs_visible(false);
	EXPECT_EQ(second->get_margin(MARGIN_TOP), 0);
	c->set_current_tab(1);
	EXPECT_EQ(second->get_margin(MARGIN_TOP), 2);
	EXPECT_EQ(c->get_minimum_size().y, min_height);
}

TEST_F(TabContainerTest, ClicksSelectEnabledTabsAndTheMenuButtonOpensThePopup) {
	TabContainer *c = make_container(Rect2(0, 0, 300, 200), { "aa", "bb", "cc" });
	c->set_tab_disabled(2, true);
	step();
	log->take();
	// Tabs are 16 + 8 wide from x 0.
	click(Point2(24 + 5, 5));
	EXPECT_EQ(log->take(), (std::vector<std::string>{ "tab_selected(1)", "tab_changed(1)" }));
	click(Point2(48 + 5, 5));
	EXPECT_TRUE(log->take().empty());
	click(Point2(200, 5)); // Right of the last tab.
	EXPECT_TRUE(log->take().empty());

	Popup *popup = add(memnew(Popup));
	popup->set_size(Size2(50, 40));
	c->set_popup(popup);
	step();
	click(Point2(295, 5));
	EXPECT_EQ(log->take(), (std::vector<std::string>{ "pre_popup_pressed" }));
	EXPECT_TRUE(popup->is_visible());
	EXPECT_EQ(popup->get_global_position(), Point2(300 - 50, 12));
	popup->hide();

	// A popup freed behind the container's back reads as none.
	memdelete(popup);
	EXPECT_EQ(c->get_popup(), nullptr);
	step();
	click(Point2(295, 5));
	EXPECT_TRUE(log->take().empty());
	EXPECT_REPORT(c->set_popup(nullptr), "Parameter ' p_popup ' is null.");
}

TEST_F(TabContainerTest, RemovingPagesClampsTheCurrentTabLater) {
	TabContainer *c = make_container(Rect2(0, 0, 300, 200), { "a", "b", "c" });
	c->set_current_tab(2);
	log->take();
	memdelete(c->get_tab_control(2));
	EXPECT_EQ(c->get_current_tab(), 2); // Until the deferred clamp runs.
	MessageQueue::get_singleton()->flush();
	EXPECT_EQ(c->get_current_tab(), 1);
	EXPECT_TRUE(c->get_tab_control(1)->is_visible());
	// The index was clamped before the selection: no change to report.
	EXPECT_EQ(log->take(), (std::vector<std::string>{ "tab_selected(1)" }));
}

TEST_F(TabContainerTest, DraggingMovesPagesWithinAndAcrossAGroup) {
	TabContainer *a = make_container(Rect2(0, 0, 300, 100), { "A", "B", "C" });
	TabContainer *b = make_container(Rect2(0, 200, 300, 100), { "X" });
	for (TabContainer *c : { a, b }) {
		c->set_drag_to_rearrange_enabled(true);
	}
	auto drag = [&](const Point2 &p_from, const Point2 &p_to) {
		mouse(BUTTON_LEFT, true, p_from);
		motion(p_from + Vector2(20, 0));
		motion(p_to);
		mouse(BUTTON_LEFT, false, p_to);
		MessageQueue::get_singleton()->flush();
		step();
	};
	// Each tab is 8 + 8 wide. Onto empty header space: to the end.
	drag(Point2(3, 5), Point2(250, 5));
	EXPECT_EQ(titles(a), (std::vector<std::string>{ "B", "C", "A" }));
	EXPECT_EQ(a->get_current_tab(), 2);

	drag(Point2(3, 5), Point2(250, 205)); // No group: refused.
	EXPECT_EQ(titles(b), (std::vector<std::string>{ "X" }));

	a->set_tabs_rearrange_group(1);
	b->set_tabs_rearrange_group(1);
	log->take();
	drag(Point2(3, 5), Point2(3, 205)); // Onto "X": takes its place.
	EXPECT_EQ(titles(a), (std::vector<std::string>{ "C", "A" }));
	EXPECT_EQ(titles(b), (std::vector<std::string>{ "B", "X" }));
	EXPECT_EQ(b->get_current_tab(), 0);
	EXPECT_TRUE(b->get_tab_control(0)->is_visible());
}

// A page dragged onto a container of its group that lies inside the page (or
// is the page) would have to become its own descendant: the drop is refused
// and the page stays where it was, where it used to leave its container and
// then be refused by the tree, lost outside it.
TEST_F(TabContainerTest, APageIsNotDroppedIntoAContainerInsideIt) {
	TabContainer *outer = make_container(Rect2(0, 0, 300, 200), { "A", "B" });
	Control *page = outer->get_tab_control(0);
	TabContainer *inner = memnew(TabContainer);
	page->add_child(inner);
	TabContainer *deeper = memnew(TabContainer);
	Control *inner_page = memnew(Control);
	inner->add_child(inner_page);
	inner_page->add_child(deeper);
	for (TabContainer *c : { outer, inner, deeper }) {
		c->set_drag_to_rearrange_enabled(true);
		c->set_tabs_rearrange_group(1);
	}
	step();
	Dictionary data;
	data["type"] = "tabc_element";
	data["tabc_element"] = 0;
	data["from_path"] = outer->get_path();
	for (TabContainer *target : { inner, deeper }) {
		EXPECT_FALSE(target->can_drop_data(Point2(), data));
		EXPECT_REPORT(target->drop_data(Point2(), data), "Condition ' _holds_this(moving) ' is true.");
		EXPECT_EQ(page->get_parent(), outer);
		EXPECT_EQ(titles(outer), (std::vector<std::string>{ "A", "B" }));
	}
	// The other page may still go in.
	data["tabc_element"] = 1;
	EXPECT_TRUE(inner->can_drop_data(Point2(), data));
	inner->drop_data(Point2(), data);
	EXPECT_EQ(titles(outer), (std::vector<std::string>{ "A" }));
	EXPECT_EQ(inner->get_tab_count(), 2);
}

} // namespace tab_container_test
