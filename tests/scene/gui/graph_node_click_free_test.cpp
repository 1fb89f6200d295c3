// A click on a graph node asks to raise it ("raise_request"), and its graph
// edit tells the selection ("node_selected") in the middle of the node's
// handling of the press; a game's handler may free the node, the graph edit
// or what holds them there. The press ends with no report and nothing of a
// freed node read, and input goes on reaching the rest of the screen.

#include "scene/gui/gui_input_test_util.h"

#include "core/object_db.h"
#include "scene/gui/button.h"
#include "scene/gui/freeing_stub_instance.h"
#include "scene/gui/graph_edit.h"
#include "scene/gui/graph_node.h"
#include "support/freed_memory_poison_scope.h"

namespace graph_node_click_free_test {

using namespace tandu_test;

class GraphNodeClickFreeTest : public GuiInputTest {};

TEST_F(GraphNodeClickFreeTest, AHandlerOfTheClicksRaiseOrSelectionFreeingTheNodeOrItsGraphLetsInputGoOn) {
	enum Source {
		THE_NODE_RAISE_REQUEST,
		THE_GRAPH_NODE_SELECTED,
	};
	const char *const source_names[] = { "the node's raise_request", "the graph's node_selected" };
	enum Victim {
		THE_NODE,
		THE_GRAPH,
		THE_HOLDER,
		THE_OTHER_NODE,
	};
	const char *const victim_names[] = { "the node", "the graph", "the graph's holder", "the other node" };
	// Frames the input runs on after the free.
	const int FRAMES_AFTER = 4;
	// On each node's title, where a comment node is picked too.
	const Point2 on_a(120, 50);
	const Point2 on_b(320, 50);
	const Point2 on_other_button(40, 415);

	theme->set_stylebox("comment", "GraphNode", make_margin_box(2, 30, 2, 2));

	FreedMemoryPoisonScope poison;
	for (bool comment : { false, true }) {
		for (Source source : { THE_NODE_RAISE_REQUEST, THE_GRAPH_NODE_SELECTED }) {
			for (Victim victim : { THE_NODE, THE_GRAPH, THE_HOLDER, THE_OTHER_NODE }) {
				SCOPED_TRACE(std::string(comment ? "a comment node, " : "a node, ") + source_names[source] + " frees " + victim_names[victim]);
				// Elsewhere on the screen: the input after the free reaches it.
				Button *other = add(memnew(Button("Other")));
				other->set_position(Point2(10, 400));
				other->set_size(Size2(100, 30));
				other->set_focus_mode(Control::FOCUS_NONE);
				Node *counter = memnew(Node);
				FreeingStubInstance *counting = memnew(FreeingStubInstance("_on"));
				counter->set_script_instance(counting);
				root()->add_child(counter);
				other->connect("pressed", counter, "_on");

				Control *holder = add(memnew(Control));
				holder->set_size(Size2(500, 300));
				GraphEdit *graph = add(memnew(GraphEdit), holder);
				graph->set_size(Size2(500, 300));
				GraphNode *a = memnew(GraphNode);
				a->set_name("A");
				a->set_comment(comment);
				graph->add_child(a);
				a->set_offset(Vector2(60, 40));
				a->set_size(Size2(120, 80));
				GraphNode *b = memnew(GraphNode);
				b->set_name("B");
				graph->add_child(b);
				b->set_offset(Vector2(260, 40));
				b->set_size(Size2(120, 80));
				Node *handler = memnew(Node);
				FreeingStubInstance *script = memnew(FreeingStubInstance("_on"));
				handler->set_script_instance(script);
				root()->add_child(handler);
				if (source == THE_NODE_RAISE_REQUEST) {
					a->connect("raise_request", handler, "_on");
				} else {
					graph->connect("node_selected", handler, "_on");
				}
				for (int i = 0; i < 3; i++) {
					settle();
					step();
				}

				const ObjectID a_id = a->get_instance_id();
				const ObjectID b_id = b->get_instance_id();
				const ObjectID graph_id = graph->get_instance_id();
				const ObjectID holder_id = holder->get_instance_id();
				const ObjectID victim_id = victim == THE_NODE ? a_id : victim == THE_GRAPH ? graph_id : victim == THE_HOLDER ? holder_id : b_id;
				script->victim = victim_id;
				script->armed = true;
				{
					ReportCapture capture;
					click(on_a);
					EXPECT_EQ(script->calls, 1) << "the click was not told once";
					EXPECT_EQ(ObjectDB::get_instance(victim_id), nullptr);
					for (int frame = 0; frame < FRAMES_AFTER; frame++) {
						settle();
						step();
						click(on_a);
						motion(on_b + Vector2(frame, frame));
						click(on_b);
						click(on_other_button);
					}
					EXPECT_EQ(capture.messages(), std::vector<std::string>{});
				}
				EXPECT_EQ(counting->calls, FRAMES_AFTER) << "input stopped reaching the rest of the screen";
				EXPECT_EQ(ObjectDB::get_instance(a_id) == nullptr, victim != THE_OTHER_NODE);
				if (Object *left = ObjectDB::get_instance(holder_id)) {
					memdelete(left);
				}
				memdelete(handler);
				memdelete(other);
				memdelete(counter);
				settle();
			}
		}
	}
}

} // namespace graph_node_click_free_test
