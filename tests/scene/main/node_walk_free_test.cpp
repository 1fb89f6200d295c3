#include "scene/main/node.h"

#include "scene/main/scene_tree.h"
#include "scene/main/viewport.h"

#include "../scene_test_util.h"
#include "support/test_os.h"

#include <functional>
#include <map>
#include <random>

using namespace tandu_test;

namespace {

// A tracing script whose method named acts_in runs an action, once.
class ActingScript : public TraceScriptInstance {
public:
	std::string acts_in;
	std::function<void()> act;

	Variant call(const StringName &p_method, const Variant **p_args, int p_argcount, Variant::CallError &r_error) override {
		Variant ret = TraceScriptInstance::call(p_method, p_args, p_argcount, r_error);
		if (act && utf8(p_method) == acts_in) {
			const std::function<void()> once = act;
			act = nullptr;
			once();
		}
		return ret;
	}
};

class NodeWalkFreeTest : public TreeTest {
protected:
	std::map<std::string, TraceNode *> nodes;
	std::map<std::string, ObjectID> ids;
	std::map<std::string, ActingScript *> scripts;

	// W(A,B,C): each node traces its notices and has a script that traces
	// "walked" (the method propagate_call runs) and "on_exited" (called by
	// the node's own tree_exited).
	TraceNode *build() {
		nodes.clear();
		ids.clear();
		scripts.clear();
		for (const char *name : { "W", "A", "B", "C" }) {
			TraceNode *n = make_node(name);
			ActingScript *si = memnew(ActingScript);
			si->owner = n;
			si->methods = { "walked", "on_exited" };
			Ref<TraceScript> script;
			script.instance();
			si->script = script;
			n->set_script_instance(si);
			n->connect("tree_exited", n, "on_exited");
			nodes[name] = n;
			ids[name] = n->get_instance_id();
			scripts[name] = si;
		}
		for (const char *name : { "A", "B", "C" }) {
			nodes["W"]->add_child(nodes[name]);
		}
		return nodes["W"];
	}

	Node *alive(const std::string &p_name) { return Object::cast_to<Node>(ObjectDB::get_instance(ids[p_name])); }

	// The names whose entries end in ":" + p_label, in order.
	static std::vector<std::string> told(const std::string &p_label) {
		std::vector<std::string> out;
		for (const std::string &e : trace()) {
			const size_t colon = e.find(':');
			if (colon != std::string::npos && e.compare(colon + 1, std::string::npos, p_label) == 0) {
				out.push_back(e.substr(0, colon));
			}
		}
		return out;
	}

	// Frees the node of p_id by its script-facing free, as a handler does.
	static void free_by_id(ObjectID p_id) {
		Object *victim = ObjectDB::get_instance(p_id);
		if (victim) {
			Variant::CallError err;
			victim->call("free", nullptr, 0, err);
		}
	}

	// Every node still there heads a whole list: each child names it as
	// its parent at its own index, none is a freed node, and a child is in
	// the tree exactly when its parent is.
	static void expect_lists_whole(Node *p_node) {
		for (int i = 0; i < p_node->get_child_count(); i++) {
			Node *child = p_node->get_child(i);
			ASSERT_EQ(ObjectDB::get_instance(child->get_instance_id()), child);
			EXPECT_EQ(child->get_parent(), p_node);
			EXPECT_EQ(child->get_index(), i);
			EXPECT_EQ(child->is_inside_tree(), p_node->is_inside_tree());
			expect_lists_whole(child);
		}
	}
};

enum Walk {
	ENTER, // W added under the root: A, B, C enter after W
	READY, // the same adding: A, B, C have their ready pass before W
	EXIT, // W removed from the root: C, B, A leave before W
	AFTER_EXIT, // the same removal: A, B, C hear tree_exited before W
	PROPAGATE, // a notice sent down from W: W, then A, B, C
	REVERSE, // a notice sent up to W: C, B, A, then W
	MOVE, // A moved last: B, C, A told that they moved
	REMOVAL, // A removed from W: B, C told that they moved
	CALL, // a method called through W: A, B, C, then W
};

// A handler of one of the walks over W's children frees the node it runs
// on, a child the walk has told already, one it has not told yet, or W.
// The freed nodes go at once, with no report (no free waits for a flush);
// the walk tells every other node once, in its order, passes over the
// freed ones and ends where W is freed; no list keeps a freed node; and the
// frames after it run on.
TEST_F(NodeWalkFreeTest, AHandlerOfAWalkFreesANodeAndTheWalkGoesOnWithoutIt) {
	struct Row {
		Walk walk;
		const char *actor;
		const char *victim;
		std::vector<std::string> told;
		std::vector<std::string> gone;
	};
	const std::vector<std::string> all = { "W", "A", "B", "C" };
	const Row rows[] = {
		{ ENTER, "B", "B", { "W", "A", "B", "C" }, { "B" } },
		{ ENTER, "B", "A", { "W", "A", "B", "C" }, { "A" } },
		{ ENTER, "B", "C", { "W", "A", "B" }, { "C" } },
		{ ENTER, "B", "W", { "W", "A", "B" }, all },
		{ READY, "B", "B", { "A", "B", "C", "W" }, { "B" } },
		{ READY, "B", "A", { "A", "B", "C", "W" }, { "A" } },
		{ READY, "B", "C", { "A", "B", "W" }, { "C" } },
		{ READY, "B", "W", { "A", "B" }, all },
		{ EXIT, "B", "B", { "C", "B", "A", "W" }, { "B" } },
		{ EXIT, "B", "C", { "C", "B", "A", "W" }, { "C" } },
		// A was still inside: the free of A takes it out, leaving once.
		{ EXIT, "B", "A", { "C", "B", "A", "W" }, { "A" } },
		// W's free finishes W's own leaving, A's among it.
		{ EXIT, "B", "W", { "C", "B", "A", "W" }, all },
		{ AFTER_EXIT, "B", "B", { "A", "B", "C", "W" }, { "B" } },
		{ AFTER_EXIT, "B", "A", { "A", "B", "C", "W" }, { "A" } },
		// Out of the tree already, C is freed before its turn comes.
		{ AFTER_EXIT, "B", "C", { "A", "B", "W" }, { "C" } },
		{ AFTER_EXIT, "B", "W", { "A", "B" }, all },
		{ PROPAGATE, "B", "B", { "W", "A", "B", "C" }, { "B" } },
		{ PROPAGATE, "B", "A", { "W", "A", "B", "C" }, { "A" } },
		{ PROPAGATE, "B", "C", { "W", "A", "B" }, { "C" } },
		{ PROPAGATE, "B", "W", { "W", "A", "B" }, all },
		{ REVERSE, "B", "B", { "C", "B", "A", "W" }, { "B" } },
		{ REVERSE, "B", "C", { "C", "B", "A", "W" }, { "C" } },
		{ REVERSE, "B", "A", { "C", "B", "W" }, { "A" } },
		{ REVERSE, "B", "W", { "C", "B" }, all },
		// The order is B, C, A. A freed sibling's removal tells those after
		// it that they moved: A hears it twice, once for each move.
		{ MOVE, "C", "C", { "B", "C", "A", "A" }, { "C" } },
		{ MOVE, "C", "B", { "B", "C", "C", "A", "A" }, { "B" } },
		{ MOVE, "C", "A", { "B", "C" }, { "A" } },
		{ MOVE, "C", "W", { "B", "C" }, all },
		{ REMOVAL, "B", "B", { "B", "C", "C" }, { "B" } },
		// A, being removed, is freed before its removal ends.
		{ REMOVAL, "B", "A", { "B", "C" }, { "A" } },
		{ REMOVAL, "B", "C", { "B" }, { "C" } },
		// A's removal ends with A out and alive.
		{ REMOVAL, "B", "W", { "B" }, { "W", "B", "C" } },
		{ CALL, "B", "B", { "A", "B", "C", "W" }, { "B" } },
		{ CALL, "B", "A", { "A", "B", "C", "W" }, { "A" } },
		{ CALL, "B", "C", { "A", "B", "W" }, { "C" } },
		{ CALL, "B", "W", { "A", "B" }, all },
	};
	const char *walk_names[] = { "enter", "ready", "exit", "after-exit", "propagate", "reverse", "move", "removal", "call" };
	const char *labels[] = { "ENTER", "READY", "EXIT", "on_exited", "CUSTOM", "CUSTOM", "MOVED", "MOVED", "walked" };
	const int notices[] = { Node::NOTIFICATION_ENTER_TREE, Node::NOTIFICATION_READY, Node::NOTIFICATION_EXIT_TREE, -1, 1000, 1000,
		Node::NOTIFICATION_MOVED_IN_PARENT, Node::NOTIFICATION_MOVED_IN_PARENT, -1 };
	for (const Row &row : rows) {
		SCOPED_TRACE(std::string(walk_names[row.walk]) + ": " + row.actor + " frees " + row.victim);
		Node *w = build();
		if (row.walk != ENTER && row.walk != READY) {
			root()->add_child(w);
		}
		const ObjectID victim = ids[row.victim];
		TraceNode *actor = nodes[row.actor];
		if (notices[row.walk] >= 0) {
			actor->action_on = notices[row.walk];
			actor->action = [victim](TraceNode *p_self) {
				p_self->action = nullptr; // Once: this destroys the closure.
				free_by_id(victim);
			};
		} else {
			ActingScript *si = scripts[row.actor];
			si->acts_in = row.walk == CALL ? "walked" : "on_exited";
			si->act = [victim]() { free_by_id(victim); };
		}
		Node *a = nodes["A"];
		trace().clear();
		{
			// A frame's step, as a game's handlers run in.
			const Object::CallOutScope step(nullptr);
			switch (row.walk) {
				case ENTER:
				case READY:
					EXPECT_NO_REPORT(root()->add_child(w));
					break;
				case EXIT:
				case AFTER_EXIT:
					EXPECT_NO_REPORT(root()->remove_child(w));
					break;
				case PROPAGATE:
					EXPECT_NO_REPORT(w->propagate_notification(1000));
					break;
				case REVERSE:
					EXPECT_NO_REPORT(w->_propagate_reverse_notification(1000));
					break;
				case MOVE:
					EXPECT_NO_REPORT(w->move_child(a, 2));
					break;
				case REMOVAL:
					EXPECT_NO_REPORT(w->remove_child(a));
					break;
				case CALL:
					EXPECT_NO_REPORT(w->propagate_call("walked"));
					break;
			}
			EXPECT_EQ(told(labels[row.walk]), row.told);
			for (const std::string &name : all) {
				const bool gone = std::find(row.gone.begin(), row.gone.end(), name) != row.gone.end();
				EXPECT_EQ(alive(name) == nullptr, gone) << name;
			}
			for (const std::string &name : row.gone) {
				EXPECT_EQ(std::count(trace().begin(), trace().end(), name + ":PREDELETE"), 1) << name;
			}
		}
		// The children W still has, in their order.
		if (Node *left = alive("W")) {
			std::vector<std::string> expected;
			const std::vector<std::string> order = row.walk == MOVE ? std::vector<std::string>{ "B", "C", "A" } : std::vector<std::string>{ "A", "B", "C" };
			for (const std::string &name : order) {
				const bool removed = row.walk == REMOVAL && name == "A";
				if (!removed && std::find(row.gone.begin(), row.gone.end(), name) == row.gone.end()) {
					expected.push_back(name);
				}
			}
			std::vector<std::string> children;
			for (int i = 0; i < left->get_child_count(); i++) {
				children.push_back(utf8(String(left->get_child(i)->get_name())));
			}
			EXPECT_EQ(children, expected);
		}
		expect_lists_whole(root());
		if (Node *removed = row.walk == REMOVAL ? alive("A") : nullptr) {
			EXPECT_EQ(removed->get_parent(), nullptr);
			EXPECT_FALSE(removed->is_inside_tree());
		}
		for (int frame = 0; frame < 3; frame++) {
			EXPECT_NO_REPORT(MessageQueue::get_singleton()->flush());
			EXPECT_NO_REPORT(tree->iteration(1.0 / 60));
			EXPECT_NO_REPORT(tree->idle(1.0 / 60));
		}
		int inside = 1;
		for (const std::string &name : all) {
			Node *n = alive(name);
			inside += n && n->is_inside_tree();
		}
		EXPECT_EQ(tree->get_node_count(), inside);
		if (Node *removed = row.walk == REMOVAL ? alive("A") : nullptr) {
			memdelete(removed);
		}
		if (Node *left = alive("W")) {
			memdelete(left);
		}
	}
}

// Walks of every kind, run as a game's frames run them, over a tree whose
// handlers free nodes of it at random instants: each a random node, at a
// random notice, once. After every walk, each list is whole (no freed node
// in it, every index and parent right), the tree counts what is in it, and
// nothing was reported.
TEST_F(NodeWalkFreeTest, FreesAtRandomInstantsOfTheWalksLeaveEveryListWhole) {
	std::mt19937 rng(152);
	const int notices[] = { Node::NOTIFICATION_ENTER_TREE, Node::NOTIFICATION_READY, Node::NOTIFICATION_EXIT_TREE, Node::NOTIFICATION_MOVED_IN_PARENT,
		Node::NOTIFICATION_UNPARENTED, Node::NOTIFICATION_PARENTED, Node::NOTIFICATION_PREDELETE, 1000 };
	int fired = 0;
	for (int round = 0; round < 300; round++) {
		SCOPED_TRACE("round " + std::to_string(round));
		// A random tree of 12 under a holder outside the scene tree.
		Node *holder = make_node("H");
		const ObjectID holder_id = holder->get_instance_id();
		std::vector<ObjectID> made;
		std::vector<Node *> placed = { holder };
		for (int i = 0; i < 12; i++) {
			TraceNode *n = make_node(("N" + std::to_string(i)).c_str());
			placed[rng() % placed.size()]->add_child(n);
			placed.push_back(n);
			made.push_back(n->get_instance_id());
		}
		for (const ObjectID id : made) {
			TraceNode *n = Object::cast_to<TraceNode>(ObjectDB::get_instance(id));
			n->action_on = notices[rng() % (sizeof(notices) / sizeof(notices[0]))];
			const ObjectID victim = rng() % 4 == 0 ? holder_id : made[rng() % made.size()];
			n->action = [victim, &fired](TraceNode *p_self) {
				int *count = &fired;
				p_self->action = nullptr; // Once: this destroys the closure.
				(*count)++;
				free_by_id(victim);
			};
		}
		{
			ReportCapture capture;
			for (int step = 0; step < 6 && ObjectDB::get_instance(holder_id); step++) {
				const Object::CallOutScope frame(nullptr);
				std::vector<Node *> live;
				for (const ObjectID id : made) {
					if (Node *n = Object::cast_to<Node>(ObjectDB::get_instance(id))) {
						live.push_back(n);
					}
				}
				Node *n = live.empty() ? holder : live[rng() % live.size()];
				switch (rng() % 7) {
					case 0:
						if (holder->get_parent()) {
							root()->remove_child(holder);
						} else {
							root()->add_child(holder);
						}
						break;
					case 1:
						n->propagate_notification(1000);
						break;
					case 2:
						n->_propagate_reverse_notification(1000);
						break;
					case 3:
						if (n->get_parent()) {
							n->get_parent()->move_child(n, rng() % n->get_parent()->get_child_count());
						}
						break;
					case 4:
						if (n->get_parent() && n != holder) {
							Node *parent = n->get_parent();
							const Object::CallOutScope parent_scope(parent);
							parent->remove_child(n);
							if (!parent_scope.freed() && ObjectDB::get_instance(n->get_instance_id()) && !n->get_parent()) {
								parent->add_child(n);
							}
							if (ObjectDB::get_instance(n->get_instance_id()) && !n->get_parent()) {
								memdelete(n);
							}
						}
						break;
					case 5:
						n->propagate_call("on_plain");
						break;
					case 6:
						free_by_id(n->get_instance_id());
						break;
				}
				if (ObjectDB::get_instance(holder_id)) {
					expect_lists_whole(holder);
				}
				expect_lists_whole(root());
			}
			// A free that its own deletion's handlers ask again is refused
			// with its report; nothing else is reported.
			for (const std::string &m : capture.messages()) {
				EXPECT_EQ(m, "Can't free an object while its deletion is under way.");
			}
		}
		EXPECT_NO_REPORT(MessageQueue::get_singleton()->flush());
		int inside = 1;
		for (const ObjectID id : made) {
			Node *n = Object::cast_to<Node>(ObjectDB::get_instance(id));
			inside += n && n->is_inside_tree();
		}
		inside += ObjectDB::get_instance(holder_id) && holder->is_inside_tree();
		EXPECT_EQ(tree->get_node_count(), inside);
		// Taking the holder out may run a handler that frees it.
		if (ObjectDB::get_instance(holder_id) && holder->get_parent()) {
			root()->remove_child(holder);
		}
		if (ObjectDB::get_instance(holder_id)) {
			memdelete(holder);
		}
		for (const ObjectID id : made) {
			if (Node *n = Object::cast_to<Node>(ObjectDB::get_instance(id))) {
				ADD_FAILURE() << "left after its holder went: " << utf8(String(n->get_name()));
			}
		}
		if (HasFailure()) {
			break;
		}
	}
	// The handlers did run, and freed, at many instants.
	EXPECT_GT(fired, 600);
}

} // namespace
