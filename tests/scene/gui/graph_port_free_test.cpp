// A graph node's ports are placed by its rows' minimum sizes, so reading
// them (their count, position, type or colour) may run a row's
// _get_minimum_size script, and that script may free the row, its graph
// node, another node or the whole graph edit. Whichever pass of the graph or
// the node asked ends there: nothing freed is read afterwards, and a node
// that lives on places its ports afresh the next time it is asked.

#include "scene/gui/gui_test_util.h"

#include "core/os/input_event.h"
#include "scene/gui/freeing_stub_instance.h"
#include "scene/gui/graph_edit.h"
#include "scene/gui/graph_node.h"
#include "scene/gui/pointer_input_test_util.h"
#include "support/freed_memory_poison_scope.h"
#include "support/test_script.h"

#include <functional>

namespace graph_port_free_test {

using namespace tandu_test;

// Two nodes, A at the left and B at the right (clear of the zoom
// buttons), each with two rows 40 x 20 and both ports on the first row; a
// wire from A's output to B's input. A's first row is the scripted one.
class GraphPortFreeTest : public GuiTreeTest {
protected:
	GraphEdit *graph = nullptr;
	GraphNode *a = nullptr;
	GraphNode *b = nullptr;
	Control *row = nullptr;
	// Answers its minimum size: 40 x 20.
	FreeingStubInstance *script = nullptr;

	void SetUp() override {
		GuiTreeTest::SetUp();
		theme->set_stylebox("frame", "GraphNode", make_margin_box(2, 10, 2, 2));
		theme->set_constant("separation", "GraphNode", 4);
		theme->set_constant("port_offset", "GraphNode", 0);
		theme->set_constant("port_grab_distance_horizontal", "GraphEdit", 6);
		theme->set_constant("port_grab_distance_vertical", "GraphEdit", 6);
	}

	GraphNode *make_node(const char *p_name, const Vector2 &p_offset, Control *p_first_row) {
		GraphNode *n = memnew(GraphNode);
		n->set_name(p_name);
		p_first_row->set_mouse_filter(Control::MOUSE_FILTER_IGNORE);
		n->add_child(p_first_row);
		add_child_control(n, Size2(40, 20))->set_mouse_filter(Control::MOUSE_FILTER_IGNORE);
		n->set_slot(0, true, 0, Color(1, 0, 0), true, 0, Color(0, 0, 1));
		graph->add_child(n);
		n->set_offset(p_offset);
		n->set_size(Size2(100, 60));
		return n;
	}
	void build() {
		graph = add(memnew(GraphEdit));
		graph->set_size(Size2(600, 400));
		row = memnew(Control);
		script = memnew(FreeingStubInstance("_get_minimum_size", Vector2(40, 20)));
		row->set_script_instance(script);
		a = make_node("A", Vector2(100, 150), row);
		Control *plain = memnew(Control);
		plain->set_custom_minimum_size(Size2(40, 20));
		b = make_node("B", Vector2(400, 150), plain);
		graph->connect_node("A", 0, "B", 0);
		for (int i = 0; i < 3; i++) {
			settle();
			step();
		}
	}
	// Where a port is, in the graph's (and its top layer's) coordinates.
	static Vector2 port(GraphNode *p_node, bool p_output) {
		return p_node->get_position() + (p_output ? p_node->get_connection_output_position(0) : p_node->get_connection_input_position(0));
	}
	void top_layer_input(const Ref<InputEvent> &p_event) {
		graph->call("_top_layer_input", p_event);
	}
	static Ref<InputEventMouseButton> press(const Vector2 &p_at) {
		Ref<InputEventMouseButton> mb;
		mb.instance();
		mb->set_button_index(BUTTON_LEFT);
		mb->set_pressed(true);
		mb->set_position(p_at);
		mb->set_global_position(p_at);
		return mb;
	}
};

TEST_F(GraphPortFreeTest, ARowScriptThatFreesWhilePortsAreReadEndsThePass) {
	// Each row readies the graph (unarmed), then runs one pass that reads
	// A's ports once the script is armed. Passes that draw queue their
	// redraw when readied, ahead of the row's own minimum size update.
	struct Pass {
		const char *name;
		std::function<void()> ready;
		std::function<void()> run;
	};
	const auto nothing = []() {};
	const auto getter = [this](const char *p_name, std::function<void(GraphNode *)> p_read) {
		return Pass{ p_name, []() {}, [this, p_read]() { p_read(a); } };
	};
	const auto start_wire = [this]() {
		top_layer_input(press(port(a, true)));
		settle();
	};
	const Pass passes[] = {
		{ "the graph draws its wires", [this]() { graph->get_connections_layer()->update(); }, [this]() { settle(); } },
		{ "the graph draws the wire being dragged", [this, start_wire]() {
			 start_wire();
			 graph->get_top_layer()->update(); },
		  [this]() { settle(); } },
		{ "the graph looks for a port under the pointer", nothing, [this]() { graph->_filter_input(a->get_position() + Vector2(100, 20)); } },
		{ "a press on a port starts a wire", nothing, [this]() { top_layer_input(press(a->get_position() + Vector2(100, 20))); } },
		{ "a press on an input picks its wire up", [this]() { graph->set_right_disconnects(true); },
		  [this]() { top_layer_input(press(port(b, false))); } },
		{ "a dragged wire looks for a port to end on", start_wire, [this]() {
			 Ref<InputEventMouseMotion> mm;
			 mm.instance();
			 // Between the nodes, far from every port.
			 mm->set_position((a->get_position() + Vector2(100, 50) + b->get_position()) * 0.5);
			 top_layer_input(mm); } },
		{ "a press on a node's body", nothing, [this]() {
			 PointerInput *pointer = Input::get_singleton() ? nullptr : memnew(PointerInput);
			 const Vector2 at = a->get_position() + Vector2(50, 40);
			 if (pointer) {
				 pointer->position = at;
			 }
			 graph->_gui_input(press(at));
			 if (pointer) {
				 memdelete(pointer);
			 } } },
		getter("the node's input count", [](GraphNode *n) { n->get_connection_input_count(); }),
		getter("the node's output count", [](GraphNode *n) { n->get_connection_output_count(); }),
		getter("the node's input position", [](GraphNode *n) { n->get_connection_input_position(0); }),
		getter("the node's output position", [](GraphNode *n) { n->get_connection_output_position(0); }),
		getter("the node's input type", [](GraphNode *n) { n->get_connection_input_type(0); }),
		getter("the node's output type", [](GraphNode *n) { n->get_connection_output_type(0); }),
		getter("the node's input colour", [](GraphNode *n) { n->get_connection_input_color(0); }),
		getter("the node's output colour", [](GraphNode *n) { n->get_connection_output_color(0); }),
	};
	enum Victim {
		THE_ROW,
		ITS_NODE,
		THE_OTHER_NODE,
		THE_GRAPH,
	};
	const char *const victim_names[] = { "the row", "its node", "the other node", "the graph" };

	FreedMemoryPoisonScope poison;
	for (const Pass &pass : passes) {
		for (Victim victim : { THE_ROW, ITS_NODE, THE_OTHER_NODE, THE_GRAPH }) {
			SCOPED_TRACE(std::string(pass.name) + ": frees " + victim_names[victim]);
			build();
			pass.ready();
			const ObjectID graph_id = graph->get_instance_id();
			const ObjectID a_id = a->get_instance_id();
			Object *const victims[] = { row, a, b, graph };
			const ObjectID victim_id = victims[victim]->get_instance_id();
			script->victim = victim_id;
			script->armed = true;
			row->minimum_size_changed();
			// The same slot again: A's ports are placed afresh.
			a->set_slot(0, true, 0, Color(1, 0, 0), true, 0, Color(0, 0, 1));

			{
				ReportCapture capture;
				pass.run();
				if (victim == THE_ROW) {
					// The node placed its ports again over the row left:
					// none went missing on the way.
					EXPECT_EQ(capture.messages(), std::vector<std::string>{});
				}
			}
			EXPECT_EQ(ObjectDB::get_instance(victim_id), nullptr);
			settle();
			if (victim == THE_ROW) {
				// The part-way answer was not kept: the slot's ports now
				// sit on what was the second row.
				ASSERT_EQ(ObjectDB::get_instance(a_id), a);
				EXPECT_EQ(a->get_connection_output_count(), 1);
				EXPECT_EQ(a->get_connection_output_position(0), Vector2(100, 20));
			}
			if (Object *left = ObjectDB::get_instance(graph_id)) {
				memdelete(left);
			}
			settle();
		}
	}
}

TEST_F(GraphPortFreeTest, ARowScriptThatChangesTheWiresWhileTheyAreDrawnEndsTheDrawing) {
	// Wires in this order: one to a node that is gone (the drawing drops
	// it), A to B (whose drawing runs the row's script), B to A. The
	// drawing that the change cut short is done again, so the wire to
	// nothing is dropped there at the latest.
	struct Case {
		const char *name;
		std::function<void(GraphEdit *)> change;
		std::vector<std::string> left;
	};
	const Case cases[] = {
		{ "disconnects the wire being drawn", [](GraphEdit *g) { g->disconnect_node("A", 0, "B", 0); }, { "B0-A0" } },
		{ "disconnects the wire to nothing", [](GraphEdit *g) { g->disconnect_node("A", 0, "Gone", 0); }, { "A0-B0", "B0-A0" } },
		{ "disconnects the wire after it", [](GraphEdit *g) { g->disconnect_node("B", 0, "A", 0); }, { "A0-B0" } },
		{ "clears the wires", [](GraphEdit *g) { g->clear_connections(); }, {} },
	};
	FreedMemoryPoisonScope poison;
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		build();
		graph->clear_connections();
		graph->connect_node("A", 0, "Gone", 0);
		graph->connect_node("A", 0, "B", 0);
		graph->connect_node("B", 0, "A", 0);
		GraphEdit *const g = graph;
		script->action = [g, &c]() { c.change(g); };
		script->armed = true;
		// After the redraw the wires queued: the script answers inside it.
		row->minimum_size_changed();
		a->set_slot(0, true, 0, Color(1, 0, 0), true, 0, Color(0, 0, 1));
		settle();

		EXPECT_FALSE(script->armed);
		List<GraphEdit::Connection> wires;
		graph->get_connection_list(&wires);
		std::vector<std::string> left;
		for (const List<GraphEdit::Connection>::Element *E = wires.front(); E; E = E->next()) {
			left.push_back(utf8(String(E->get().from) + itos(E->get().from_port) + "-" + String(E->get().to) + itos(E->get().to_port)));
		}
		EXPECT_EQ(left, c.left);
		memdelete(graph);
		settle();
	}
}

TEST_F(GraphPortFreeTest, AHasPointScriptThatFreesDuringThePortCheckFindsNoStalePort) {
	// The graph asks the controls under the pointer whether they take it
	// before it counts a port as hit, and a press asks the nodes whether
	// it falls on them; a script answering has_point may free the control
	// asked, its node, the other node or the graph. Nothing freed is read
	// afterwards; a port is found only on a node that lives on with its
	// rows (its ports) as they were.
	struct Pass {
		const char *name;
		bool on_node; // the script sits on B itself, else on B's first row
		std::function<void()> ready;
		// p_port_stays: B and its rows live on.
		std::function<void(bool p_port_stays)> run;
	};
	const auto nothing = []() {};
	const Pass passes[] = {
		{ "the graph looks for a port under the pointer", false, nothing, [this](bool p_port_stays) { EXPECT_EQ(graph->_filter_input(port(b, false)), p_port_stays); } },
		{ "a press on a port starts a wire", false, nothing, [this](bool) { top_layer_input(press(port(b, false))); } },
		{ "a dragged wire looks for a port to end on", false, [this]() {
			 top_layer_input(press(port(a, true)));
			 settle(); },
		  [this](bool) {
			  Ref<InputEventMouseMotion> mm;
			  mm.instance();
			  mm->set_position(port(b, false));
			  top_layer_input(mm); } },
		{ "a press looks for the node under it", true, nothing, [this](bool) {
			 PointerInput *pointer = Input::get_singleton() ? nullptr : memnew(PointerInput);
			 const Vector2 at = b->get_position() + Vector2(50, 40);
			 if (pointer) {
				 pointer->position = at;
			 }
			 graph->_gui_input(press(at));
			 if (pointer) {
				 memdelete(pointer);
			 } } },
	};
	enum Victim {
		THE_CONTROL_ASKED,
		ITS_NODE,
		THE_OTHER_NODE,
		THE_GRAPH,
	};
	const char *const victim_names[] = { "the control asked", "its node", "the other node", "the graph" };

	FreedMemoryPoisonScope poison;
	for (const Pass &pass : passes) {
		for (Victim victim : { THE_CONTROL_ASKED, ITS_NODE, THE_OTHER_NODE, THE_GRAPH }) {
			SCOPED_TRACE(std::string(pass.name) + ": frees " + victim_names[victim]);
			build();
			pass.ready();
			Control *asked = pass.on_node ? static_cast<Control *>(b) : Object::cast_to<Control>(b->get_child(0));
			ASSERT_NE(asked, nullptr);
			FreeingStubInstance *has_point = memnew(FreeingStubInstance("has_point", false));
			asked->set_script_instance(has_point);
			const ObjectID graph_id = graph->get_instance_id();
			Object *const victims[] = { asked, b, a, graph };
			const ObjectID victim_id = victims[victim]->get_instance_id();
			has_point->victim = victim_id;
			has_point->armed = true;

			pass.run(victim == THE_OTHER_NODE);
			EXPECT_EQ(ObjectDB::get_instance(victim_id), nullptr);
			settle();
			if (Object *left = ObjectDB::get_instance(graph_id)) {
				memdelete(left);
			}
			settle();
		}
	}
}

} // namespace graph_port_free_test
