// Graph nodes: slots through the saved "slot/N/..." properties, the rows'
// layout and minimum size, the lazily computed ports, and the requests a
// node reports to the graph edit that owns it.

#include "scene/gui/popup_test_util.h"

#include "core/image.h"
#include "scene/gui/graph_node.h"
#include "scene/resources/texture.h"

namespace graph_node_test {

using namespace tandu_test;

// The frame has margins 3 (left), 20 (top, the title strip), 5 and 4; rows
// are 6 apart and ports sit 2 pixels in from the edges. A separation comes
// before a row once the rows above it took some height.
class GraphNodeTest : public PopupInputTest {
protected:
	Control *parent = nullptr;

	void SetUp() override {
		PopupInputTest::SetUp();
		for (const char *box : { "frame", "selectedframe", "comment", "commentfocus", "breakpoint", "position" }) {
			theme->set_stylebox(box, "GraphNode", make_margin_box(3, 20, 5, 4));
		}
		theme->set_icon("port", "GraphNode", make_blank_icon(8, 8));
		theme->set_icon("close", "GraphNode", make_blank_icon(10, 10));
		theme->set_icon("resizer", "GraphNode", make_blank_icon(12, 12));
		theme->set_constant("separation", "GraphNode", 6);
		theme->set_constant("port_offset", "GraphNode", 2);
		theme->set_constant("close_offset", "GraphNode", 18);
		parent = add(memnew(Control));
		parent->set_focus_mode(Control::FOCUS_ALL);
		parent->set_size(Size2(600, 400));
	}

	GraphNode *make_node(std::initializer_list<float> p_row_heights) {
		GraphNode *n = memnew(GraphNode);
		parent->add_child(n);
		for (float h : p_row_heights) {
			add_child_control(n, Size2(30, h));
		}
		n->set_position(Point2(50, 50));
		n->set_size(Size2(100, 100));
		log->watch(n, { "raise_request", "close_request", "offset_changed" }, { "resize_request" });
		settle();
		return n;
	}
	static std::vector<std::string> slot_properties(GraphNode *p_node) {
		List<PropertyInfo> list;
		p_node->get_property_list(&list);
		std::vector<std::string> names;
		for (const List<PropertyInfo>::Element *e = list.front(); e; e = e->next()) {
			if (e->get().name.begins_with("slot/")) {
				names.push_back(utf8(e->get().name));
			}
		}
		return names;
	}
};

TEST_F(GraphNodeTest, SlotPropertiesCreateAndRemoveSlots) {
	GraphNode *n = make_node({ 10 });
	EXPECT_EQ(n->get_connection_input_count(), 0);
	n->set("slot/0/left_enabled", true);
	EXPECT_TRUE(n->is_slot_enabled_left(0));
	EXPECT_EQ(n->get_connection_input_count(), 1);
	EXPECT_EQ(n->get_slot_color_right(0), Color(1, 1, 1, 1));
	n->set("slot/0/left_enabled", false);
	EXPECT_EQ(n->get_connection_input_count(), 0);

	// Custom icons survive a property change but cannot keep a slot alone.
	Ref<ImageTexture> custom = make_blank_icon(4, 4);
	n->set_slot(0, true, 3, Color(1, 0, 0), false, 0, Color(1, 1, 1), custom);
	n->set("slot/0/left_type", 5);
	EXPECT_EQ(int(n->get("slot/0/left_type")), 5);
	EXPECT_EQ(n->get_connection_input_type(0), 5);
	n->set_slot(0, false, 0, Color(1, 1, 1), false, 0, Color(1, 1, 1), custom);
	EXPECT_FALSE(n->is_slot_enabled_left(0));
	EXPECT_EQ(Color(n->get("slot/0/left_color")), Color(1, 1, 1, 1));

	EXPECT_REPORT(n->set_slot(-1, true, 0, Color(), true, 0, Color()), "Condition ' p_idx < 0 ' is true.");
	EXPECT_REPORT(EXPECT_EQ(n->get_connection_input_type(5), 0), "Index p_idx=5 out of size (conn_input_cache.size()=0)");
}

TEST_F(GraphNodeTest, RowsTakeSlotIndicesAndSeparations) {
	GraphNode *n = make_node({ 0, 10 });
	Control *floating = add_child_control(n, Size2(30, 30));
	floating->set_as_toplevel(true);
	Control *hidden = add_child_control(n, Size2(30, 8));
	hidden->hide();
	settle();
	EXPECT_EQ(slot_properties(n).size(), 3u * 6);
	EXPECT_EQ(slot_properties(n)[12], "slot/2/left_enabled");

	// Layout: no separation after the empty first row; the minimum counts
	// one between every pair.
	EXPECT_EQ(Object::cast_to<Control>(n->get_child(1))->get_position().y, 20);
	EXPECT_EQ(hidden->get_position().y, 20 + 10 + 6);
	EXPECT_EQ(n->get_minimum_size().y, 0 + 10 + 8 + 2 * 6 + 24);

	// A slot beyond the rows is kept but is no port and no property.
	n->set_slot(7, true, 1, Color(), true, 1, Color());
	EXPECT_TRUE(n->is_slot_enabled_left(7));
	EXPECT_EQ(n->get_connection_input_count(), 0);
}

TEST_F(GraphNodeTest, PortsFollowEnabledSlotsInRowOrder) {
	GraphNode *n = make_node({ 10, 10, 10 });
	n->set_slot(0, true, 1, Color(1, 0, 0), true, 2, Color(0, 1, 0));
	n->set_slot(2, true, 3, Color(0, 0, 1), false, 0, Color(1, 1, 1));
	ASSERT_EQ(n->get_connection_input_count(), 2);
	ASSERT_EQ(n->get_connection_output_count(), 1);
	EXPECT_EQ(n->get_connection_input_position(0), Vector2(2, 20 + 5));
	EXPECT_EQ(n->get_connection_input_position(1), Vector2(2, 20 + 10 + 6 + 10 + 6 + 5));
	EXPECT_EQ(Object::cast_to<Control>(n->get_child(1))->get_position().y, 20 + 10 + 6);
	EXPECT_EQ(n->get_connection_input_type(1), 3);
	EXPECT_EQ(n->get_connection_output_position(0), Vector2(100 - 2, 25));
	EXPECT_EQ(n->get_connection_output_color(0), Color(0, 1, 0));
	n->set_scale(Vector2(2, 2));
	EXPECT_EQ(n->get_connection_input_position(0), Vector2(4, 50));
}

TEST_F(GraphNodeTest, PressesReportCloseResizeAndRaise) {
	GraphNode *n = make_node({ 10 });
	n->set_show_close_button(true);
	n->set_resizable(true);
	step(); // The close button's place is known once drawn.
	// The close button: x 3 + (100 - 8 - 10), y 18 - 10 .. 18.
	click(Point2(50 + 3 + 82 + 4, 50 + 13));
	EXPECT_EQ(log->take(), (std::vector<std::string>{ "close_request" }));
	click(Point2(50 + 40, 50 + 40));
	EXPECT_EQ(log->take(), (std::vector<std::string>{ "raise_request" }));
	EXPECT_TRUE(parent->has_focus());

	mouse(BUTTON_LEFT, true, Point2(50 + 95, 50 + 95));
	motion(Point2(50 + 105, 50 + 98));
	mouse(BUTTON_LEFT, false, Point2(50 + 105, 50 + 98));
	motion(Point2(50 + 120, 50 + 120));
	EXPECT_EQ(log->take(), (std::vector<std::string>{ "resize_request((110, 103))" }));

	// Not resizable: the corner raises.
	n->set_resizable(false);
	click(Point2(50 + 95, 50 + 95));
	EXPECT_EQ(log->take(), (std::vector<std::string>{ "raise_request" }));

	// A comment lets clicks through its body, not its title strip or corner.
	n->set_comment(true);
	EXPECT_FALSE(n->has_point(Point2(50, 50)));
	EXPECT_TRUE(n->has_point(Point2(50, 10)));
	EXPECT_TRUE(n->has_point(Point2(95, 95)));

	log->watch(n, {}, {});
	n->set_offset(Vector2(7, 8));
	n->set_drag(true);
	n->set_offset(Vector2(9, 10));
	EXPECT_EQ(log->take(), (std::vector<std::string>{ "offset_changed", "offset_changed" }));
	EXPECT_EQ(n->get_drag_from(), Vector2(7, 8));
}

} // namespace graph_node_test
