// Sending a notification through a node tree with propagate_notification
// against a flat loop that sends it to the same nodes one by one: the cost
// of the walk itself (blocking each parent, visiting children in order).
#include "bench_engine.h"
#include "bench_pair.h"

#include "core/class_db.h"
#include "core/core_string_names.h"
#include "core/message_queue.h"
#include "scene/main/node.h"
#include "scene/scene_string_names.h"

#include <vector>

namespace {

class BenchNode : public Node {
	TDCLASS(BenchNode, Node);

public:
	int64_t received = 0;
	void _notification(int p_what) { received += p_what; }
};

// A detached tree: the top node, 10 children, each with 99 leaves (1,000
// nodes, as a mid-sized scene), and the same nodes in a flat list.
struct Fixture {
	Node *top = nullptr;
	std::vector<Node *> flat;

	Fixture() {
		bench_ensure_core();
		if (!SceneStringNames::get_singleton()) {
			SceneStringNames::create();
		}
		top = memnew(BenchNode);
		flat.push_back(top);
		for (int i = 0; i < 10; i++) {
			Node *branch = memnew(BenchNode);
			top->add_child(branch);
			flat.push_back(branch);
			for (int j = 0; j < 99; j++) {
				Node *leaf = memnew(BenchNode);
				branch->add_child(leaf);
				flat.push_back(leaf);
			}
		}
	}
};

Fixture &fixture() {
	static Fixture f;
	return f;
}

const int BENCH_NOTIFICATION = 1000;

void BM_PropagateNotification(benchmark::State &state) {
	Node *top = fixture().top;
	for (auto _ : state) {
		top->propagate_notification(BENCH_NOTIFICATION);
	}
	state.SetItemsProcessed(state.iterations() * fixture().flat.size());
}

void BM_FlatNotificationLoop(benchmark::State &state) {
	const std::vector<Node *> &flat = fixture().flat;
	for (auto _ : state) {
		for (Node *n : flat) {
			n->notification(BENCH_NOTIFICATION);
		}
		benchmark::ClobberMemory();
	}
	state.SetItemsProcessed(state.iterations() * flat.size());
}

} // namespace

TANDU_BENCH_FLOOR(node_propagate_notification_1000, BM_PropagateNotification, BM_FlatNotificationLoop);
