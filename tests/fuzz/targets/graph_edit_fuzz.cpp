// A graph edit with three graph nodes whose slots come from saved
// "slot/N/..." properties of any value and any index, then driven by a
// random stream of connection calls (with names that may name nothing),
// wire drags over the ports, node clicks and moves, box selections, zoom,
// scrolling, node removal, and handlers that connect, disconnect and free
// nodes while the graph reports a request. Input: one operation byte and
// one operand byte per step.
#include "fuzz_target.h"
#include "fuzz_visual_server.h"
#include "scene_types.h"

#include "core/class_db.h"
#include "core/input_map.h"
#include "core/message_queue.h"
#include "core/os/input_event.h"
#include "core/os/keyboard.h"
#include "scene/gui/graph_edit.h"
#include "scene/gui/graph_node.h"
#include "scene/main/scene_tree.h"
#include "scene/main/viewport.h"

#include <cstdlib>

namespace {

constexpr int GRAPH_EDIT_MAX_STEPS = 256;
constexpr int GRAPH_EDIT_NODES = 3;

// The last name matches none of the nodes, so indexing with % 4 can reach a missing one, while %
// GRAPH_EDIT_NODES picks only real names.
const char *const GRAPH_EDIT_NAMES[] = { "N0", "N1", "N2", "gone" };

// Answers the graph's requests the way an owner would, or worse.
class GraphEditOwner : public Object {
	TDCLASS(GraphEditOwner, Object);

public:
	GraphEdit *graph = nullptr;
	// 0 and any other unhandled value ignore the request. Operation 8 changes it between steps.
	int mode = 0;
	// Bound to both request signals, so a disconnection request may be answered by connecting, and
	// a connection request by disconnecting.
	void on_request(const String &p_from, int p_from_port, const String &p_to, int p_to_port) {
		if (mode == 1) {
			graph->connect_node(p_from, p_from_port, p_to, p_to_port);
		} else if (mode == 2) {
			graph->disconnect_node(p_from, p_from_port, p_to, p_to_port);
		} else if (mode == 3) {
			// Frees the node the wire came from, mid-gesture.
			if (Node *n = graph->get_node_or_null(NodePath(p_from))) {
				memdelete(n);
			}
		}
	}
	static void _bind_methods() {
		ClassDB::bind_method("on_request", &GraphEditOwner::on_request);
	}
};

// The caller passes op >> 2, so p_arg stays below 64. For op 84 it is 21: 21 % 5 picks the int
// case, and (21 >> 3) - 8 gives -6.
Variant graph_edit_value(uint8_t p_arg) {
	switch (p_arg % 5) {
		case 0:
			return bool(p_arg & 8);
		case 1:
			return int(p_arg >> 3) - 8;
		case 2:
			return Color(p_arg / 255.0, 0.5, 1);
		case 3:
			return Variant();
		default:
			return String("x");
	}
}

} // namespace

TANDU_FUZZ_TARGET(graph_edit) {
	tandu_fuzz::ensure_scene_types();
	tandu_fuzz::visual_server();
	static bool registered = false;
	if (!registered) {
		ClassDB::register_class<GraphEditOwner>();
		registered = true;
	}
	// Non-null only when this run made the map itself, so the same pointer decides at the end
	// whether to free it.
	InputMap *input_map = InputMap::get_singleton() ? nullptr : memnew(InputMap);
	if (input_map) {
		input_map->load_default();
	}
	SceneTree *tree = memnew(SceneTree);
	tree->init();
	Viewport *root = tree->get_root();
	root->set_size(Size2(256, 256));
	root->set_attach_to_screen_rect(Rect2(0, 0, 256, 256));

	GraphEdit *graph = memnew(GraphEdit);
	graph->set_size(Size2(256, 256));
	root->add_child(graph);
	for (int i = 0; i < GRAPH_EDIT_NODES; i++) {
		GraphNode *n = memnew(GraphNode);
		n->set_name(GRAPH_EDIT_NAMES[i]);
		// Three rows give each node children for slots 0 to 2; the slot indices -1 and 3 used
		// below have none.
		for (int r = 0; r < 3; r++) {
			Control *row = memnew(Control);
			row->set_custom_minimum_size(Size2(20, 10));
			n->add_child(row);
		}
		graph->add_child(n);
		n->set_offset(Vector2(20 + 80 * i, 40 + 30 * i));
	}
	GraphEditOwner *owner = memnew(GraphEditOwner);
	owner->graph = graph;
	graph->connect("connection_request", owner, "on_request");
	graph->connect("disconnection_request", owner, "on_request");

	// Steps take two bytes each, so an odd trailing byte is dropped.
	for (size_t at = 0, step = 0; at + 2 <= size && step < GRAPH_EDIT_MAX_STEPS; at += 2, step++) {
		const uint8_t op = data[at];
		const uint8_t arg = data[at + 1];
		// Looked up afresh in each step, since an earlier step or the owner's handler may have
		// freed the node; it is null then.
		GraphNode *node = Object::cast_to<GraphNode>(graph->get_node_or_null(NodePath(GRAPH_EDIT_NAMES[arg % GRAPH_EDIT_NODES])));
		// The high bits of op serve twice, as y and as part of the operation. Op 99 with arg 42 is
		// a press (99 % 12 = 3) of button 1 at (42, 96).
		const Point2 pos(arg, (op >> 4) * 16);
		switch (op % 12) {
			case 0:
				if (node) {
					static const char *const keys[] = { "left_enabled", "left_type", "left_color", "right_enabled", "right_type", "right_color", "bogus" };
					// With arg 12 this sets "slot/1/left_type" on N0.
					node->set("slot/" + itos(int(arg % 5) - 1) + "/" + keys[(arg >> 3) % 7], graph_edit_value(op >> 2));
				}
				break;
			case 1:
				// The source port runs from -1 to 1 and the target port from 0 to 2. Arg 118 asks
				// for N2 port 1 to "gone" port 1.
				graph->connect_node(GRAPH_EDIT_NAMES[arg % 4], (arg >> 2) % 3 - 1, GRAPH_EDIT_NAMES[(arg >> 4) % 4], (arg >> 6) % 3);
				break;
			case 2:
				graph->disconnect_node(GRAPH_EDIT_NAMES[arg % 4], (arg >> 2) % 3 - 1, GRAPH_EDIT_NAMES[(arg >> 4) % 4], (arg >> 6) % 3);
				break;
			case 3:
			case 4: {
				Ref<InputEventMouseButton> mb;
				mb.instance();
				mb->set_button_index(1 + arg % 7);
				mb->set_pressed(op % 12 == 3);
				mb->set_factor(1);
				mb->set_control(arg & 64);
				mb->set_position(pos);
				mb->set_global_position(pos);
				tree->input_event(mb);
			} break;
			case 5: {
				Ref<InputEventMouseMotion> mm;
				mm.instance();
				mm->set_position(pos);
				mm->set_global_position(pos);
				mm->set_relative(Vector2(int(arg % 9) - 4, 3));
				mm->set_button_mask(arg & 5);
				tree->input_event(mm);
			} break;
			case 6:
				graph->set_zoom(0.3f + (arg % 20) * 0.1f);
				break;
			case 7:
				graph->set_scroll_ofs(Vector2(int(arg) - 128, int(op) - 128));
				break;
			case 8:
				owner->mode = arg % 4;
				break;
			case 9:
				if (node && (arg & 16)) {
					memdelete(node);
				}
				break;
			case 10: {
				Ref<InputEventKey> k;
				k.instance();
				k->set_scancode((arg & 1) ? KEY_DELETE : KEY_D);
				k->set_control(arg & 2);
				k->set_pressed(true);
				tree->input_event(k);
			} break;
			default:
				tree->idle(0.016f);
				break;
		}
		// Runs calls deferred by this step before the next one can free what they refer to.
		MessageQueue::get_singleton()->flush();
	}
	tree->idle(0.016f);
	MessageQueue::get_singleton()->flush();
	// The owner is outside the tree and must be freed by hand, here while the graph it points to
	// and listens to still exists.
	memdelete(owner);
	tree->finish();
	memdelete(tree);
	MessageQueue::get_singleton()->flush();
	if (input_map) {
		memdelete(input_map);
	}
	return 0;
}
