// Graph editing: drawing a graph of 500 node boxes joined by 1,000 wires
// (each wire baked into a curve of segments by the graph, node boxes drawn
// with their ports), against the floor of the same wires evaluated at 16
// points each by a plain loop and submitted as one batch of lines.
#include "bench_engine.h"
#include "bench_pair.h"

#include "core/message_queue.h"
#include "scene/gui/graph_edit.h"
#include "scene/gui/graph_node.h"
#include "scene/main/scene_tree.h"
#include "scene/main/viewport.h"
#include "servers/visual_server.h"

namespace {

const int GRAPH_BENCH_NODES = 500;
const int GRAPH_BENCH_WIRES = 1000;
// Points per wire of the floor: about what the graph bakes for a wire of a
// few hundred pixels.
const int GRAPH_BENCH_WIRE_POINTS = 16;

// Node i sits on a 25-column grid; wire w joins node w % 500 to the node
// 1 + w / 500 places on, from port 0 to port 0.
Vector2 graph_bench_offset(int p_node) {
	return Vector2((p_node % 25) * 120, (p_node / 25) * 80);
}

int graph_bench_wire_to(int p_wire) {
	return (p_wire % GRAPH_BENCH_NODES + 1 + p_wire / GRAPH_BENCH_NODES) % GRAPH_BENCH_NODES;
}

void graph_draw(benchmark::State &state) {
	bench_ensure_gui();
	bench_ensure_os(Size2(3200, 1800), false);
	SceneTree *tree = memnew(SceneTree);
	tree->init();
	GraphEdit *graph = memnew(GraphEdit);
	graph->set_size(Size2(3200, 1800));
	tree->get_root()->add_child(graph);
	for (int i = 0; i < GRAPH_BENCH_NODES; i++) {
		GraphNode *node = memnew(GraphNode);
		node->set_name("N" + itos(i));
		Control *row = memnew(Control);
		row->set_custom_minimum_size(Size2(40, 12));
		node->add_child(row);
		node->set_slot(0, true, 0, Color(1, 0.5, 0), true, 0, Color(0, 0.5, 1));
		graph->add_child(node);
		node->set_offset(graph_bench_offset(i));
	}
	for (int w = 0; w < GRAPH_BENCH_WIRES; w++) {
		graph->connect_node("N" + itos(w % GRAPH_BENCH_NODES), 0, "N" + itos(graph_bench_wire_to(w)), 0);
	}
	MessageQueue::get_singleton()->flush();
	tree->idle(0.016f);
	for (auto _ : state) {
		graph->get_connections_layer()->update();
		graph->update();
		tree->idle(0.016f);
	}
	state.SetItemsProcessed(state.iterations() * GRAPH_BENCH_WIRES);
	tree->finish();
	memdelete(tree);
	MessageQueue::get_singleton()->flush();
}

void graph_line_batch_floor(benchmark::State &state) {
	bench_ensure_gui();
	DodazoRuzudu *server = DodazoRuzudu::get_singleton();
	RID item = server->canvas_item_create();
	Vector<Vector2> points;
	Vector<Color> colors;
	for (auto _ : state) {
		points.clear();
		colors.clear();
		for (int w = 0; w < GRAPH_BENCH_WIRES; w++) {
			const Vector2 a = graph_bench_offset(w % GRAPH_BENCH_NODES) + Vector2(60, 20);
			const Vector2 b = graph_bench_offset(graph_bench_wire_to(w)) + Vector2(0, 20);
			const Vector2 c1 = a + Vector2(80, 0);
			const Vector2 c2 = b - Vector2(80, 0);
			Vector2 last = a;
			for (int i = 1; i <= GRAPH_BENCH_WIRE_POINTS; i++) {
				const float t = float(i) / GRAPH_BENCH_WIRE_POINTS;
				const float u = 1 - t;
				const Vector2 p = a * (u * u * u) + c1 * (3 * u * u * t) + c2 * (3 * u * t * t) + b * (t * t * t);
				points.push_back(last);
				points.push_back(p);
				colors.push_back(Color(1, 0.5, 0).linear_interpolate(Color(0, 0.5, 1), t));
				last = p;
			}
		}
		server->canvas_item_clear(item);
		server->canvas_item_add_multiline(item, points, colors, 2, true);
		benchmark::DoNotOptimize(points.ptr());
	}
	server->free(item);
	state.SetItemsProcessed(state.iterations() * GRAPH_BENCH_WIRES);
}

} // namespace

TANDU_BENCH_FLOOR(graph_500_nodes_1000_wires, graph_draw, graph_line_batch_floor);
