// Graph edits with graph node children: the connection list and port-type
// rules, the drawing order of nodes and layers, zoom limits and scroll
// ranges, wires dragged out of ports and picked up, node selection and
// moves with snapping, box selection, keys, and dangling connections.
// Events go through the input singleton, where the graph reads the pointer.

#include "device_input_test_util.h"

#include "core/image.h"
#include "scene/gui/graph_edit.h"
#include "scene/gui/graph_node.h"
#include "scene/gui/scroll_bar.h"
#include "scene/gui/tool_button.h"
#include "scene/resources/texture.h"

namespace graph_edit_test {

using namespace tandu_test;

class GraphEditTest : public DeviceInputTest {
protected:
	GraphEdit *graph = nullptr;

	void SetUp() override {
		DeviceInputTest::SetUp();
		theme->set_stylebox("frame", "GraphNode", make_margin_box(2, 10, 2, 2));
		theme->set_constant("port_offset", "GraphNode", 0);
		theme->set_constant("port_grab_distance_horizontal", "GraphEdit", 6);
		theme->set_constant("port_grab_distance_vertical", "GraphEdit", 6);
		graph = add(memnew(GraphEdit));
		graph->set_size(Size2(600, 400));
		log->watch(graph, { "delete_nodes_request", "duplicate_nodes_request", "_begin_node_move", "_end_node_move" }, { "popup_request" });
		graph->connect("connection_request", log, "on_args4", Node::make_binds("connection_request"));
		step();
	}

	// A node at the offset, 100 by 50, with one row whose slot has an input
	// and an output of the given types.
	GraphNode *make_node(const char *p_name, const Vector2 &p_offset, int p_in_type = 0, int p_out_type = 0) {
		GraphNode *n = memnew(GraphNode);
		n->set_name(p_name);
		Control *row = memnew(Control);
		row->set_custom_minimum_size(Size2(40, 20));
		row->set_mouse_filter(Control::MOUSE_FILTER_IGNORE);
		n->add_child(row);
		n->set_slot(0, true, p_in_type, Color(1, 0, 0), true, p_out_type, Color(0, 0, 1));
		graph->add_child(n);
		n->set_offset(p_offset);
		n->set_size(Size2(100, 50));
		settle();
		step();
		settle();
		return n;
	}
	std::vector<std::string> order() {
		std::vector<std::string> names;
		for (int i = 0; i < graph->get_child_count(); i++) {
			Node *c = graph->get_child(i);
			names.push_back(c == graph->get_top_layer() ? "TOP" : utf8(String(c->get_name())));
		}
		return names;
	}
	// The view position of a node's port.
	Vector2 port(GraphNode *p_node, bool p_output) {
		return p_node->get_position() + (p_output ? p_node->get_connection_output_position(0) : p_node->get_connection_input_position(0));
	}
	void drag(const Point2 &p_from, const Point2 &p_to) {
		mouse(BUTTON_LEFT, true, p_from);
		motion(p_from + (p_to - p_from) * 0.5);
		motion(p_to);
		mouse(BUTTON_LEFT, false, p_to);
		settle();
		step();
	}
};

TEST_F(GraphEditTest, ConnectionsAndTypeRules) {
	EXPECT_EQ(graph->connect_node("a", 0, "b", 1), OK);
	EXPECT_EQ(graph->connect_node("a", 0, "b", 1), OK);
	graph->connect_node("a", 1, "b", 1);
	Array list = graph->call("get_connection_list");
	ASSERT_EQ(list.size(), 2);
	Dictionary first = list[0];
	EXPECT_EQ(first.size(), 4);
	EXPECT_EQ(String(first["to"]), "b");
	EXPECT_EQ(int(first["to_port"]), 1);
	graph->disconnect_node("a", 0, "b", 9);
	EXPECT_TRUE(graph->is_node_connected("a", 0, "b", 1));
	graph->disconnect_node("a", 0, "b", 1);
	EXPECT_FALSE(graph->is_node_connected("a", 0, "b", 1));
	graph->clear_connections();
	EXPECT_EQ(Array(graph->call("get_connection_list")).size(), 0);

	graph->add_valid_connection_type(1, 2);
	graph->add_valid_connection_type(-1, 0);
	EXPECT_TRUE(graph->is_valid_connection_type(1, 2));
	EXPECT_FALSE(graph->is_valid_connection_type(2, 1));
	EXPECT_TRUE(graph->is_valid_connection_type(-1, 0));

	EXPECT_REPORT(graph->set_snap(4), "Condition ' p_snap < 5 ' is true.");
	EXPECT_EQ(graph->get_snap(), 20);
	graph->set_snap(500);
	EXPECT_EQ(graph->get_snap(), 100);
}

TEST_F(GraphEditTest, RaisingKeepsCommentsFirstAndTheTopLayerLast) {
	GraphNode *a = make_node("A", Vector2(0, 0));
	GraphNode *comment = make_node("Note", Vector2(300, 0));
	comment->set_comment(true);
	make_node("B", Vector2(0, 200));
	EXPECT_EQ(order(), (std::vector<std::string>{ "CLAYER", "A", "Note", "B", "TOP" }));
	graph->call("_graph_node_raised", comment);
	EXPECT_EQ(order(), (std::vector<std::string>{ "Note", "CLAYER", "A", "B", "TOP" }));
	graph->call("_graph_node_raised", a);
	EXPECT_EQ(order(), (std::vector<std::string>{ "Note", "CLAYER", "B", "A", "TOP" }));
	graph->set_selected(nullptr);
	EXPECT_FALSE(a->is_selected());
}

TEST_F(GraphEditTest, ZoomIsClampedAndNodesFollowItDeferred) {
	GraphNode *a = make_node("A", Vector2(100, 50));
	EXPECT_EQ(a->get_position(), Vector2(100, 50));
	graph->set_zoom(10);
	EXPECT_EQ(graph->get_zoom(), float(GraphEdit::MAX_ZOOM));
	EXPECT_TRUE(graph->get_zoom_plus_button()->is_disabled());
	graph->set_zoom(0.1f);
	EXPECT_EQ(graph->get_zoom(), float(GraphEdit::MIN_ZOOM));
	EXPECT_TRUE(graph->get_zoom_minus_button()->is_disabled());
	graph->call("_zoom_plus");
	EXPECT_FALSE(graph->get_zoom_minus_button()->is_disabled());
	graph->call("_zoom_reset");
	graph->call("_zoom_plus");
	settle();
	EXPECT_FLOAT_EQ(a->get_scale().x, 1.2f);
	// The point under the centre stays put: (scroll + 300) / 1 * 1.2 - 300.
	EXPECT_NEAR(a->get_position().x, 100 * 1.2f - graph->get_scroll_ofs().x, 0.01);
	EXPECT_NEAR(graph->get_scroll_ofs().x, 300 * 1.2f - 300, 0.01);

	// Scroll ranges: the nodes' region grown by the view on every side.
	graph->call("_zoom_reset");
	graph->set_scroll_ofs(Vector2());
	EXPECT_EQ(graph->get_h_scroll()->get_min(), -600);
	EXPECT_EQ(graph->get_h_scroll()->get_max(), 100 + 100 + 600);
	EXPECT_EQ(graph->get_v_scroll()->get_page(), 400);
}

TEST_F(GraphEditTest, WiresAreDraggedOutOfPortsAndPickedUp) {
	GraphNode *a = make_node("A", Vector2(20, 100), 0, 1);
	GraphNode *b = make_node("B", Vector2(300, 100), 1, 0);
	GraphNode *c = make_node("C", Vector2(300, 250), 2, 0);
	graph->connect("connection_to_empty", log, "on_args3", Node::make_binds("connection_to_empty"));
	graph->connect("disconnection_request", log, "on_args4", Node::make_binds("disconnection_request"));

	drag(port(a, true), port(b, false) + Vector2(2, 1));
	EXPECT_EQ(log->take(), (std::vector<std::string>{ "connection_request(A, 0, B, 0)" }));
	// Type 1 onto type 2: refused until the pair is valid.
	const Point2 onto_c = port(c, false);
	drag(port(a, true), onto_c);
	EXPECT_EQ(log->take(), (std::vector<std::string>{ "connection_to_empty(A, 0, (" + utf8(String(onto_c)) + "))" }));
	graph->add_valid_connection_type(2, 1);
	drag(port(a, true), port(c, false));
	EXPECT_EQ(log->take(), (std::vector<std::string>{ "connection_request(A, 0, C, 0)" }));
	// From an input onto nothing: no request.
	drag(port(b, false), Point2(200, 380));
	EXPECT_TRUE(log->take().empty());

	// Picking a wire up from an input whose type disconnects.
	graph->connect_node("A", 0, "B", 0);
	graph->add_valid_right_disconnect_type(1);
	drag(port(b, false), Point2(200, 380));
	EXPECT_EQ(log->take(), (std::vector<std::string>{ "disconnection_request(A, 0, B, 0)" }));
	// The picked-up wire now hangs from A's output: dropped onto B again.
	drag(port(b, false), port(b, false) + Vector2(1, 0));
	EXPECT_EQ(log->take(), (std::vector<std::string>{ "disconnection_request(A, 0, B, 0)", "connection_request(A, 0, B, 0)" }));
}

TEST_F(GraphEditTest, NodesAreSelectedMovedWithSnapAndBoxSelected) {
	GraphNode *a = make_node("A", Vector2(40, 40));
	GraphNode *b = make_node("B", Vector2(300, 40));
	drag(Point2(80, 75), Point2(80 + 33, 75 + 18));
	EXPECT_TRUE(a->is_selected());
	EXPECT_FALSE(b->is_selected());
	// 40 + 33 and 40 + 18 snapped to 20.
	EXPECT_EQ(a->get_offset(), Vector2(80, 60));
	EXPECT_EQ(log->take(), (std::vector<std::string>{ "_begin_node_move", "_end_node_move" }));

	// A box over both selects both; a right press restores the selection.
	mouse(BUTTON_LEFT, true, Point2(5, 5));
	motion(Point2(590, 200));
	EXPECT_TRUE(a->is_selected() && b->is_selected());
	mouse(BUTTON_RIGHT, true, Point2(590, 200));
	EXPECT_FALSE(a->is_selected() || b->is_selected());
	mouse(BUTTON_RIGHT, false, Point2(590, 200));
	mouse(BUTTON_LEFT, false, Point2(590, 200));
	log->take();
	mouse(BUTTON_RIGHT, true, Point2(500, 300));
	mouse(BUTTON_RIGHT, false, Point2(500, 300));
	EXPECT_EQ(log->take(), (std::vector<std::string>{ "popup_request((500, 300))" }));

	graph->grab_focus();
	key(KEY_DELETE);
	key(KEY_D);
	key(KEY_D, true, false, true);
	EXPECT_EQ(log->take(), (std::vector<std::string>{ "delete_nodes_request", "duplicate_nodes_request" }));
}

TEST_F(GraphEditTest, ConnectionsToFreedNodesGoAtTheNextDraw) {
	make_node("A", Vector2(0, 0));
	GraphNode *b = make_node("B", Vector2(300, 0));
	graph->connect_node("A", 0, "B", 0);
	memdelete(b);
	EXPECT_TRUE(graph->is_node_connected("A", 0, "B", 0));
	step();
	EXPECT_FALSE(graph->is_node_connected("A", 0, "B", 0));
}

} // namespace graph_edit_test
