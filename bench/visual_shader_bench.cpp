// Visual shaders on a graph of 1,000 nodes (chains of operators, functions,
// constants and vector nodes feeding the fragment outputs), against floors
// doing the same work in the same run:
// - writing the text (aim: within 3x, and under 10 ms) against a plain
//   build of the same text, each line made from its characters and the
//   lines joined once;
// - the loop check of a connection that would close a loop through the whole
//   graph (aim: within 2x) against one depth-first walk of the same edges
//   over plain vectors of indexes.
#include "bench_engine.h"
#include "bench_pair.h"

#include "core/message_queue.h"
#include "core/string_builder.h"
#include "scene/resources/visual_shader.h"
#include "scene/resources/visual_shader_nodes.h"

#include <vector>

namespace {

const int GRAPH_NODES = 1000;

// Node 2 starts a chain; every node feeds the next, and every tenth node
// also takes the node ten before it, so the graph is more than a line.
Ref<VisualShader> bench_visual_shader_graph() {
	Ref<VisualShader> vs = memnew(VisualShader);
	const VisualShader::Type F = VisualShader::TYPE_FRAGMENT;
	for (int i = 0; i < GRAPH_NODES; i++) {
		const int id = 2 + i;
		Ref<VisualShaderNode> node;
		switch (i % 5) {
			case 0: {
				Ref<VisualShaderNodeScalarOp> op = memnew(VisualShaderNodeScalarOp);
				op->set_operator(VisualShaderNodeScalarOp::Operator(i % 9));
				node = op;
			} break;
			case 1: {
				Ref<VisualShaderNodeScalarFunc> f = memnew(VisualShaderNodeScalarFunc);
				f->set_function(VisualShaderNodeScalarFunc::Function(i % 20));
				node = f;
			} break;
			case 2:
				node = Ref<VisualShaderNode>(memnew(VisualShaderNodeVectorCompose));
				break;
			case 3: {
				Ref<VisualShaderNodeVectorOp> op = memnew(VisualShaderNodeVectorOp);
				op->set_operator(VisualShaderNodeVectorOp::Operator(i % 8));
				node = op;
			} break;
			default:
				node = Ref<VisualShaderNode>(memnew(VisualShaderNodeDotProduct));
				break;
		}
		vs->add_node(F, node, Vector2(), id);
		if (i) {
			vs->connect_nodes(F, id - 1, 0, id, 0);
		}
		if (i >= 10 && i % 10 == 0) {
			vs->connect_nodes(F, id - 10, 0, id, 1);
		}
	}
	vs->connect_nodes(F, 1 + GRAPH_NODES, 0, 0, 1);
	MessageQueue::get_singleton()->flush();
	return vs;
}

void visual_shader_write(benchmark::State &state) {
	bench_ensure_gui();
	Ref<VisualShader> vs = bench_visual_shader_graph();
	for (auto _ : state) {
		vs->_queue_update();
		vs->_update_shader();
		// The deferred write the edit queued finds nothing to do.
		MessageQueue::get_singleton()->flush();
	}
}

void visual_shader_write_floor(benchmark::State &state) {
	bench_ensure_gui();
	Ref<VisualShader> vs = bench_visual_shader_graph();
	// The same text built plainly: each line made as a string of its own
	// from its characters, and the lines joined once.
	const Vector<String> split = vs->get_code().split("\n");
	std::vector<CharString> lines;
	for (int i = 0; i < split.size(); i++) {
		lines.push_back(split[i].utf8());
	}
	for (auto _ : state) {
		StringBuilder sb;
		for (const CharString &line : lines) {
			sb.append(String(line.get_data()) + "\n");
		}
		benchmark::DoNotOptimize(sb.as_string());
	}
}

void visual_shader_loop_check(benchmark::State &state) {
	bench_ensure_gui();
	Ref<VisualShader> vs = bench_visual_shader_graph();
	// The shader keeps its text on the recording server.
	// The last node into the first: every node is walked before the loop is
	// found.
	for (auto _ : state) {
		benchmark::DoNotOptimize(vs->can_connect_nodes(VisualShader::TYPE_FRAGMENT, 1 + GRAPH_NODES, 0, 2, 1));
	}
}

void visual_shader_loop_check_floor(benchmark::State &state) {
	std::vector<std::vector<int>> feeds(GRAPH_NODES);
	for (int i = 1; i < GRAPH_NODES; i++) {
		feeds[i - 1].push_back(i);
		if (i >= 10 && i % 10 == 0) {
			feeds[i - 10].push_back(i);
		}
	}
	std::vector<uint32_t> seen(GRAPH_NODES, 0);
	std::vector<int> stack;
	uint32_t walk = 0;
	for (auto _ : state) {
		walk++;
		stack.clear();
		stack.push_back(0);
		seen[0] = walk;
		bool found = false;
		while (!stack.empty() && !found) {
			const int n = stack.back();
			stack.pop_back();
			for (int next : feeds[n]) {
				if (next == GRAPH_NODES - 1) {
					found = true;
					break;
				}
				if (seen[next] != walk) {
					seen[next] = walk;
					stack.push_back(next);
				}
			}
		}
		benchmark::DoNotOptimize(found);
	}
}

} // namespace

TANDU_BENCH_FLOOR(visual_shader_write, visual_shader_write, visual_shader_write_floor);
TANDU_BENCH_FLOOR(visual_shader_loop_check, visual_shader_loop_check, visual_shader_loop_check_floor);
