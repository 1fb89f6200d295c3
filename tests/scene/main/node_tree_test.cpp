#include "scene/main/node.h"

#include "scene/main/scene_tree.h"
#include "scene/main/viewport.h"

#include "../scene_test_util.h"
#include "support/test_os.h"

#include <functional>
#include <malloc.h>
#include <map>

using namespace tandu_test;

namespace {

// Runs a test's action from a signal it is connected to.
class ExitHook : public Object {
	TDCLASS(ExitHook, Object);

public:
	std::function<void()> action;

	void run() {
		if (action) {
			action();
		}
	}
	static void _bind_methods() { ClassDB::bind_method("run", &ExitHook::run); }
};

class NodeTreeTest : public TreeTest {
protected:
	void SetUp() override {
		TreeTest::SetUp();
		static bool registered = false;
		if (!registered) {
			ClassDB::register_class<ExitHook>();
			registered = true;
		}
	}

	// Builds a tree from a description like "P(C1(G),C2)": every node traces
	// its notifications, its tree signals and its script callbacks.
	std::map<std::string, TraceNode *> nodes;

	TraceNode *build(const std::string &p_desc) {
		size_t pos = 0;
		return _parse(p_desc, pos);
	}

	TraceNode *_parse(const std::string &p_desc, size_t &r_pos) {
		std::string name;
		while (r_pos < p_desc.size() && isalnum((unsigned char)p_desc[r_pos])) {
			name += p_desc[r_pos++];
		}
		TraceNode *n = make_node(name.c_str());
		n->trace_signals();
		n->attach_script({ "_enter_tree", "_exit_tree", "_ready" });
		nodes[name] = n;
		if (r_pos < p_desc.size() && p_desc[r_pos] == '(') {
			r_pos++;
			while (true) {
				n->add_child(_parse(p_desc, r_pos));
				if (p_desc[r_pos] == ',') {
					r_pos++;
					continue;
				}
				r_pos++; // ')'
				break;
			}
		}
		return n;
	}

	// The trace without the entries this test does not look at.
	static std::vector<std::string> filtered(std::initializer_list<const char *> p_drop) {
		std::vector<std::string> out;
		for (const std::string &e : trace()) {
			bool drop = false;
			for (const char *d : p_drop) {
				if (e.size() >= strlen(d) && e.compare(e.size() - strlen(d), strlen(d), d) == 0) {
					drop = true;
				}
			}
			if (!drop) {
				out.push_back(e);
			}
		}
		return out;
	}
};

struct OrderCase {
	const char *tree;
	std::vector<std::string> enter;
	std::vector<std::string> exit;
};

TEST_F(NodeTreeTest, EnterReadyAndExitOrderThroughTrees) {
	const OrderCase cases[] = {
		{ "A",
				{ "A:PARENTED", "A:ENTER", "A:_enter_tree", "A:tree_entered", "A:AFTER_ENTER", "A:_ready", "A:READY", "A:ready" },
				{ "A:_exit_tree", "A:tree_exiting", "A:EXIT", "A:UNPARENTED", "A:tree_exited" } },
		{ "P(C1,C2)",
				{ "P:PARENTED", "P:ENTER", "P:_enter_tree", "P:tree_entered", "C1:ENTER", "C1:_enter_tree", "C1:tree_entered",
						"C2:ENTER", "C2:_enter_tree", "C2:tree_entered", "C1:AFTER_ENTER", "C1:_ready", "C1:READY", "C1:ready",
						"C2:AFTER_ENTER", "C2:_ready", "C2:READY", "C2:ready", "P:AFTER_ENTER", "P:_ready", "P:READY", "P:ready" },
				{ "C2:_exit_tree", "C2:tree_exiting", "C2:EXIT", "C1:_exit_tree", "C1:tree_exiting", "C1:EXIT", "P:_exit_tree",
						"P:tree_exiting", "P:EXIT", "P:UNPARENTED", "C1:tree_exited", "C2:tree_exited", "P:tree_exited" } },
		{ "A(B(C))",
				{ "A:PARENTED", "A:ENTER", "A:_enter_tree", "A:tree_entered", "B:ENTER", "B:_enter_tree", "B:tree_entered",
						"C:ENTER", "C:_enter_tree", "C:tree_entered", "C:AFTER_ENTER", "C:_ready", "C:READY", "C:ready",
						"B:AFTER_ENTER", "B:_ready", "B:READY", "B:ready", "A:AFTER_ENTER", "A:_ready", "A:READY", "A:ready" },
				{ "C:_exit_tree", "C:tree_exiting", "C:EXIT", "B:_exit_tree", "B:tree_exiting", "B:EXIT", "A:_exit_tree",
						"A:tree_exiting", "A:EXIT", "A:UNPARENTED", "C:tree_exited", "B:tree_exited", "A:tree_exited" } },
	};

	for (const OrderCase &c : cases) {
		SCOPED_TRACE(c.tree);
		nodes.clear();
		TraceNode *top = build(c.tree);
		trace().clear();
		root()->add_child(top);
		EXPECT_EQ(trace(), c.enter);
		for (auto &e : nodes) {
			EXPECT_TRUE(e.second->is_inside_tree());
		}

		trace().clear();
		root()->remove_child(top);
		EXPECT_EQ(trace(), c.exit);
		for (auto &e : nodes) {
			EXPECT_FALSE(e.second->is_inside_tree());
		}
		trace().clear();
		memdelete(top);
	}
}

TEST_F(NodeTreeTest, ReadyComesOnceUnlessRequested) {
	TraceNode *a = build("A");
	root()->add_child(a);
	root()->remove_child(a);
	trace().clear();
	root()->add_child(a);
	EXPECT_EQ(filtered({ ":PARENTED", ":_enter_tree", ":tree_entered" }), (std::vector<std::string>{ "A:ENTER", "A:AFTER_ENTER" }));

	root()->remove_child(a);
	a->request_ready();
	trace().clear();
	root()->add_child(a);
	EXPECT_EQ(filtered({ ":PARENTED", ":_enter_tree", ":tree_entered" }), (std::vector<std::string>{ "A:ENTER", "A:AFTER_ENTER", "A:_ready", "A:READY", "A:ready" }));
}

TEST_F(NodeTreeTest, ChildrenAddedByHandlersGetTheirReadyPassAtTheRightTime) {
	// Added in _ready (the parent has had its pass): ready at once.
	TraceNode *p = build("P");
	p->action_on = Node::NOTIFICATION_READY;
	p->action = [](TraceNode *n) {
		TraceNode *late = make_node("Late");
		n->add_child(late);
	};
	root()->add_child(p);
	EXPECT_TRUE(p->get_child(0)->is_inside_tree());
	std::vector<std::string> t = trace();
	auto at = [&t](const char *e) { return std::find(t.begin(), t.end(), e) - t.begin(); };
	EXPECT_LT(at("Late:READY"), at("P:ready"));
	EXPECT_GT(at("Late:READY"), at("P:READY"));

	// Added in _enter_tree: ready with the parent's pass, children first.
	trace().clear();
	TraceNode *q = build("Q");
	q->action_on = Node::NOTIFICATION_ENTER_TREE;
	q->action = [](TraceNode *n) {
		TraceNode *early = make_node("Early");
		n->add_child(early);
	};
	root()->add_child(q);
	t = trace();
	EXPECT_LT(at("Early:ENTER"), at("Q:tree_entered"));
	EXPECT_LT(at("Early:READY"), at("Q:READY"));
}

TEST_F(NodeTreeTest, ANodeTakenOutByItsOwnEnterHandlerLeavesCleanly) {
	// The node added is taken out of the tree by its own enter handler, or
	// by a child's while the enter pass walks the children: the children
	// not reached yet do not enter, and no node is left in the tree.
	struct Case {
		const char *name;
		const char *added;
		const char *actor;
		std::vector<std::string> never_entered;
	};
	const Case cases[] = {
		{ "its own handler", "P(C)", "P", { "C" } },
		{ "a child's handler, before its sibling entered", "P(A(B,C),D)", "B", { "C", "D" } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		nodes.clear();
		trace().clear();
		int before = tree->get_node_count();
		TraceNode *p = build(c.added);
		nodes[c.actor]->action_on = Node::NOTIFICATION_ENTER_TREE;
		nodes[c.actor]->action = [p](TraceNode *) { p->get_parent()->remove_child(p); };
		root()->add_child(p);
		EXPECT_EQ(p->get_parent(), nullptr);
		EXPECT_EQ(tree->get_node_count(), before);
		std::vector<std::string> t = trace();
		for (const auto &n : nodes) {
			EXPECT_FALSE(n.second->is_inside_tree()) << n.first;
			EXPECT_EQ(n.second->get_tree(), nullptr) << n.first;
			EXPECT_EQ(std::count(t.begin(), t.end(), n.first + ":READY"), 0) << n.first;
		}
		for (const std::string &n : c.never_entered) {
			EXPECT_EQ(std::count(t.begin(), t.end(), n + ":ENTER"), 0) << n;
			EXPECT_EQ(std::count(t.begin(), t.end(), n + ":EXIT"), 0) << n;
		}
		memdelete(p);
	}
}

TEST_F(NodeTreeTest, ChildrenAddedByExitHandlersLeaveTheTreeWithTheirParent) {
	int before = tree->get_node_count();
	TraceNode *p = build("P(C)");
	root()->add_child(p);
	TraceNode *late = make_node("Late");
	late->add_to_group("g");
	p->action_on = Node::NOTIFICATION_EXIT_TREE;
	p->action = [late](TraceNode *n) { n->add_child(late); };
	trace().clear();
	root()->remove_child(p);

	EXPECT_EQ(late->get_parent(), p);
	EXPECT_FALSE(late->is_inside_tree());
	EXPECT_EQ(late->get_viewport(), nullptr);
	EXPECT_FALSE(tree->has_group("g"));
	EXPECT_EQ(tree->get_node_count(), before);
	std::vector<std::string> t = trace();
	EXPECT_EQ(std::count(t.begin(), t.end(), "Late:EXIT"), 1);
	memdelete(p);
}

TEST_F(NodeTreeTest, ANodeMovedByItsOwnExitHandlerStaysWhereTheMovePutIt) {
	// The handler takes the node out of its parent itself and adds it to
	// another, inside the tree or outside: the removal that began the exit
	// ends there, and leaves the node where the move put it, with its tree,
	// told once that it left its parent.
	const struct {
		const char *name;
		bool inside;
	} cases[] = { { "to a parent inside the tree", true }, { "to a parent outside", false } };
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		TraceNode *p = build("P(C)");
		TraceNode *q = make_node("Q");
		root()->add_child(p);
		if (c.inside) {
			root()->add_child(q);
		}
		TraceNode *child = nodes["C"];
		bool moved = false;
		ExitHook *hook = memnew(ExitHook);
		hook->action = [p, q, child, &moved] {
			if (!moved) {
				moved = true;
				p->remove_child(child);
				q->add_child(child);
			}
		};
		child->connect("tree_exiting", hook, "run");
		trace().clear();
		p->remove_child(child);
		child->disconnect("tree_exiting", hook, "run");
		memdelete(hook);

		EXPECT_EQ(child->get_parent(), q);
		EXPECT_EQ(p->get_child_count(), 0);
		EXPECT_EQ(child->is_inside_tree(), c.inside);
		if (c.inside) {
			EXPECT_EQ(child->get_tree(), tree);
		}
		std::vector<std::string> t = trace();
		EXPECT_EQ(std::count(t.begin(), t.end(), "C:UNPARENTED"), 1);
		memdelete(p);
		memdelete(q);
	}
}

TEST_F(NodeTreeTest, DepthViewportAndCounts) {
	int before = tree->get_node_count();
	TraceNode *a = build("A(B(C))");
	root()->add_child(a);
	EXPECT_EQ(tree->get_node_count(), before + 3);
	EXPECT_EQ(nodes["C"]->get_viewport(), tree->get_root());
	EXPECT_EQ(nodes["C"]->get_tree(), tree);

	root()->remove_child(a);
	EXPECT_EQ(tree->get_node_count(), before);
	EXPECT_EQ(a->get_viewport(), nullptr);
	EXPECT_REPORT(EXPECT_EQ(a->get_tree(), nullptr), "Condition ' !data.tree ' is true. returned: __null");
	EXPECT_EQ(a->get_process_delta_time(), 0);
	EXPECT_EQ(a->get_physics_process_delta_time(), 0);
	memdelete(a);
}

TEST_F(NodeTreeTest, ScriptProcessCallbacksSwitchProcessingOnAtReady) {
	TraceNode *a = make_node("A");
	a->attach_script({ "_process", "_physics_process", "_input" });
	root()->add_child(a);
	EXPECT_TRUE(a->is_processing());
	EXPECT_TRUE(a->is_physics_processing());
	EXPECT_TRUE(a->is_processing_input());
	EXPECT_FALSE(a->is_processing_unhandled_input());
	EXPECT_TRUE(tree->has_group("idle_process"));

	trace().clear();
	tree->_notify_group_pause("idle_process", Node::NOTIFICATION_PROCESS);
	// Node's own handler calls the script before derived classes see it.
	EXPECT_EQ(trace(), (std::vector<std::string>{ "A:_process", "A:PROCESS" }));

	root()->remove_child(a);
	EXPECT_TRUE(a->is_processing()); // The switch outlives the tree.
	EXPECT_FALSE(tree->has_group("idle_process"));
	memdelete(a);
}

TEST_F(NodeTreeTest, InputSwitchesJoinTheViewportGroupsInsideTheTreeOnly) {
	TraceNode *a = make_node("A");
	a->set_process_input(true);
	a->set_process_unhandled_key_input(true);
	EXPECT_FALSE(a->is_in_group("_vp_input" + itos(tree->get_root()->get_instance_id())));

	root()->add_child(a);
	String id = itos(tree->get_root()->get_instance_id());
	EXPECT_TRUE(a->is_in_group("_vp_input" + id));
	EXPECT_TRUE(a->is_in_group("_vp_unhandled_key_input" + id));
	EXPECT_FALSE(a->is_in_group("_vp_unhandled_input" + id));
	EXPECT_TRUE(tree->has_group("_vp_input" + id));

	a->set_process_input(false);
	EXPECT_FALSE(a->is_in_group("_vp_input" + id));

	root()->remove_child(a);
	EXPECT_FALSE(a->is_in_group("_vp_unhandled_key_input" + id));
	EXPECT_TRUE(a->is_processing_unhandled_key_input());
	memdelete(a);
}

struct PauseCase {
	Node::PauseMode ancestor;
	Node::PauseMode node;
	bool processes;
};

TEST_F(NodeTreeTest, PauseModesDecideWhoProcesses) {
	const PauseCase cases[] = {
		{ Node::PAUSE_MODE_INHERIT, Node::PAUSE_MODE_INHERIT, false },
		{ Node::PAUSE_MODE_PROCESS, Node::PAUSE_MODE_INHERIT, true },
		{ Node::PAUSE_MODE_STOP, Node::PAUSE_MODE_INHERIT, false },
		{ Node::PAUSE_MODE_STOP, Node::PAUSE_MODE_PROCESS, true },
		{ Node::PAUSE_MODE_PROCESS, Node::PAUSE_MODE_STOP, false },
	};
	for (const PauseCase &c : cases) {
		SCOPED_TRACE(std::to_string(c.ancestor) + "/" + std::to_string(c.node));
		TraceNode *a = make_node("A");
		TraceNode *b = make_node("B");
		TraceNode *n = make_node("N");
		a->add_child(b);
		b->add_child(n);
		a->set_pause_mode(c.ancestor);
		n->set_pause_mode(c.node);
		root()->add_child(a);

		EXPECT_TRUE(n->can_process());
		tree->set_pause(true);
		EXPECT_EQ(n->can_process(), c.processes);
		tree->set_pause(false);
		memdelete(a);
	}
}

TEST_F(NodeTreeTest, ChangingAnAncestorsModeFlipsInheritingDescendants) {
	TraceNode *a = make_node("A");
	TraceNode *b = make_node("B");
	a->add_child(b);
	a->set_pause_mode(Node::PAUSE_MODE_STOP);
	root()->add_child(a);
	tree->set_pause(true);
	EXPECT_FALSE(b->can_process());
	a->set_pause_mode(Node::PAUSE_MODE_PROCESS);
	EXPECT_TRUE(b->can_process());
	a->set_pause_mode(Node::PAUSE_MODE_INHERIT);
	EXPECT_FALSE(b->can_process());
	tree->set_pause(false);

	Node *outside = make_node("O");
	EXPECT_REPORT(EXPECT_FALSE(outside->can_process()), "Condition ' !is_inside_tree() ' is true. returned: false");
	memdelete(outside);
}

TEST_F(NodeTreeTest, PauseModesOutsideTheThreeAreStored) {
	// Through the property, as a script or a scene file sets it: a value
	// that is no mode is stored as given; it is not "stop", so the node and
	// the children inheriting from it process while the tree is paused.
	for (int mode : { -1, 3, 99, INT32_MAX }) {
		SCOPED_TRACE(mode);
		TraceNode *n = make_node("N");
		TraceNode *child = make_node("C");
		n->add_child(child);
		n->set_pause_mode(Node::PAUSE_MODE_STOP);
		root()->add_child(n);
		tree->set_pause(true);
		EXPECT_FALSE(child->can_process());
		EXPECT_NO_REPORT(n->set("pause_mode", mode));
		EXPECT_EQ(n->get("pause_mode"), Variant(mode));
		EXPECT_TRUE(n->can_process());
		EXPECT_TRUE(child->can_process());
		tree->set_pause(false);
		memdelete(n);
	}
}

TEST_F(NodeTreeTest, TreeNotificationsSentByHandOutsideATreeAreRefused) {
	TraceNode *a = make_node("A");
	EXPECT_REPORT(a->notification(Node::NOTIFICATION_ENTER_TREE), "Condition ' !data.tree ' is true.");
	EXPECT_REPORT(a->propagate_notification(Node::NOTIFICATION_EXIT_TREE), "Condition ' !data.tree ' is true.");
	memdelete(a);

	// Canvas items and controls refuse them too, also under a parent that
	// is leaving the tree (a script's _exit_tree sending them down).
	for (const char *type : { "Node2D", "Control", "Button" }) {
		SCOPED_TRACE(type);
		Node *item = Object::cast_to<Node>(ClassDB::instance(type));
		ASSERT_NE(item, nullptr);
		EXPECT_REPORT(item->notification(Node::NOTIFICATION_ENTER_TREE), "Condition ' !data.tree ' is true.");
		EXPECT_REPORT(item->notification(Node::NOTIFICATION_EXIT_TREE), "Condition ' !data.tree ' is true.");
		EXPECT_FALSE(item->is_inside_tree());
		memdelete(item);
	}
}

TEST_F(NodeTreeTest, PausingNotifiesEveryNode) {
	TraceNode *a = make_node("A");
	root()->add_child(a);
	trace().clear();
	tree->set_pause(true);
	tree->set_pause(false);
	EXPECT_EQ(trace(), (std::vector<std::string>{ "A:PAUSED", "A:UNPAUSED" }));
}

TEST_F(NodeTreeTest, PropagatedNotificationsInEveryOrder) {
	TraceNode *p = build("P(C1(G),C2)");
	root()->add_child(p);
	trace().clear();
	p->propagate_notification(1000);
	EXPECT_EQ(trace(), (std::vector<std::string>{ "P:CUSTOM", "C1:CUSTOM", "G:CUSTOM", "C2:CUSTOM" }));

	trace().clear();
	p->_propagate_deferred_notification(1000, true);
	EXPECT_TRUE(trace().empty());
	MessageQueue::get_singleton()->flush();
	EXPECT_EQ(trace(), (std::vector<std::string>{ "G:CUSTOM", "C1:CUSTOM", "C2:CUSTOM", "P:CUSTOM" }));

	root()->remove_child(p);
	EXPECT_REPORT(p->_propagate_deferred_notification(1000, false), "Condition ' !is_inside_tree() ' is true.");
	memdelete(p);
}

TEST_F(NodeTreeTest, QueuedDeletionFreesAtTheEndOfTheStep) {
	TraceNode *a = make_node("A");
	root()->add_child(a);
	ObjectID id = a->get_instance_id();
	a->queue_delete();
	EXPECT_TRUE(a->is_queued_for_deletion());
	EXPECT_NE(ObjectDB::get_instance(id), nullptr);
	tree->_flush_delete_queue();
	EXPECT_EQ(ObjectDB::get_instance(id), nullptr);
	EXPECT_EQ(root()->get_child_count(), 0);
}

TEST_F(NodeTreeTest, RenamingInsideTheTreeEmitsRenamed) {
	TraceNode *a = build("A(B)");
	root()->add_child(a);
	trace().clear();
	a->set_name("Z");
	EXPECT_EQ(trace(), (std::vector<std::string>{ "Z:PATH", "B:PATH", "Z:renamed" }));
}

TEST_F(NodeTreeTest, AHandlerThatFreesANodeOutsideAWalkEndsThePassesAtIt) {
	// A handler of the node added (the root of its passes, so no walk of its
	// parent's is running and the free is not deferred) frees itself, its
	// parent or a sibling from script; a handler of a node further down, whose
	// own free would be deferred, frees the added node's parent. The passes go
	// on for what is left and touch nothing freed. Freed memory is filled
	// (glibc's perturb byte), and stand-in nodes made at once after the free
	// usually take the freed nodes' memory, so that a pass reading a freed
	// node misbehaves, or emits a stand-in's traced "ready", in the release
	// build too, not only under a memory checker.
	struct Case {
		const char *name;
		const char *added; // added under H, which sits under the root with S
		const char *actor;
		int on;
		const char *victim;
		std::vector<std::string> trace;
		std::vector<std::string> gone; // after the message queue's flush
	};
	const int ready = Node::NOTIFICATION_READY;
	const Case cases[] = {
		{ "_ready frees its own node", "A(B)", "A", ready, "A",
				{ "B:_ready", "B:READY", "B:ready", "A:_ready", "A:READY", "A:PREDELETE", "B:tree_exiting", "B:EXIT", "A:tree_exiting", "A:EXIT",
						"B:tree_exited", "A:tree_exited", "B:PREDELETE" },
				{ "A", "B" } },
		{ "_ready frees its parent", "A", "A", ready, "H",
				{ "A:_ready", "A:READY", "H:PREDELETE", "A:tree_exiting", "A:EXIT", "S:tree_exiting", "S:EXIT", "H:tree_exiting", "H:EXIT",
						"S:tree_exited", "A:tree_exited", "H:tree_exited", "A:PREDELETE", "S:PREDELETE" },
				{ "H", "S", "A" } },
		{ "_ready frees a sibling", "A", "A", ready, "S",
				{ "A:_ready", "A:READY", "S:PREDELETE", "S:tree_exiting", "S:EXIT", "A:MOVED", "S:tree_exited", "A:ready" },
				{ "S" } },
		{ "the after-enter notice frees its own node", "A", "A", Node::NOTIFICATION_AFTER_ENTER_TREE, "A",
				{ "A:PREDELETE", "A:tree_exiting", "A:EXIT", "A:tree_exited" },
				{ "A" } },
		// Freed as it is parented, before it is in the tree.
		{ "the parented notice frees its own node", "A(B)", "A", Node::NOTIFICATION_PARENTED, "A",
				{ "A:PREDELETE", "B:PREDELETE" }, { "A", "B" } },
		// H's after-exit pass walks all its children, A among them.
		{ "the parented notice frees the new parent", "A", "A", Node::NOTIFICATION_PARENTED, "H",
				{ "H:PREDELETE", "S:tree_exiting", "S:EXIT", "H:tree_exiting", "H:EXIT", "S:tree_exited", "A:tree_exited", "H:tree_exited",
						"A:PREDELETE", "S:PREDELETE" },
				{ "H", "S", "A" } },
		{ "the enter notice frees its own node", "A(B)", "A", Node::NOTIFICATION_ENTER_TREE, "A",
				{ "A:PREDELETE", "A:tree_exiting", "A:EXIT", "B:tree_exited", "A:tree_exited", "B:PREDELETE" }, { "A", "B" } },
		// The parent's free waits until the adding returns; the added nodes
		// go with it, so their passes end there, and they are freed with it.
		{ "a child's _ready frees the added node's parent", "A(B)", "B", ready, "H",
				{ "B:_ready", "B:READY", "H:PREDELETE", "B:tree_exiting", "B:EXIT", "A:tree_exiting", "A:EXIT", "S:tree_exiting", "S:EXIT",
						"H:tree_exiting", "H:EXIT", "S:tree_exited", "B:tree_exited", "A:tree_exited", "H:tree_exited", "A:PREDELETE", "B:PREDELETE",
						"S:PREDELETE" },
				{ "H", "S", "A", "B" } },
	};
	mallopt(M_PERTURB, 0xA5);
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		nodes.clear();
		TraceNode *h = build("H(S)");
		root()->add_child(h);
		TraceNode *added = build(c.added);
		std::map<std::string, ObjectID> ids;
		for (const auto &n : nodes) {
			ids[n.first] = n.second->get_instance_id();
		}
		TraceNode *actor = nodes[c.actor];
		actor->action_on = c.on;
		const ObjectID victim = ids[c.victim];
		std::vector<TraceNode *> stand_ins;
		actor->action = [victim, &ids, &stand_ins](TraceNode *p_self) {
			// Copied first: clearing the action destroys this closure.
			const ObjectID freed = victim;
			std::map<std::string, ObjectID> *all = &ids;
			std::vector<TraceNode *> *made = &stand_ins;
			p_self->action = nullptr;
			Variant::CallError err;
			ObjectDB::get_instance(freed)->call("free", nullptr, 0, err);
			for (const auto &id : *all) {
				if (!ObjectDB::get_instance(id.second)) {
					TraceNode *x = make_node("X");
					x->trace_signals();
					made->push_back(x);
				}
			}
		};
		trace().clear();
		h->add_child(added);
		MessageQueue::get_singleton()->flush();
		// Everything a stand-in gets is kept.
		std::vector<std::string> got;
		for (const std::string &e : filtered({ ":PARENTED", ":UNPARENTED", ":ENTER", ":_enter_tree", ":tree_entered", ":AFTER_ENTER", ":_exit_tree" })) {
			if (e != "X:PATH") {
				got.push_back(e);
			}
		}
		for (const std::string &e : trace()) {
			if (e == "X:tree_entered") {
				got.push_back(e);
			}
		}
		EXPECT_EQ(got, c.trace);
		for (const auto &id : ids) {
			const bool gone = std::find(c.gone.begin(), c.gone.end(), id.first) != c.gone.end();
			EXPECT_EQ(ObjectDB::get_instance(id.second) == nullptr, gone) << id.first;
		}
		Object *h_left = ObjectDB::get_instance(ids["H"]);
		if (h_left) {
			memdelete(h_left);
		}
		for (TraceNode *x : stand_ins) {
			memdelete(x);
		}
	}
	mallopt(M_PERTURB, 0);
}

// A script whose callback of the given name frees a node, every time it runs.
class FreeingScriptInstance : public TraceScriptInstance {
public:
	std::string frees_on;
	ObjectID victim = 0;

	void call_multilevel(const StringName &p_method, const Variant **p_args, int p_argcount) override {
		TraceScriptInstance::call_multilevel(p_method, p_args, p_argcount);
		Object *target = utf8(p_method) == frees_on ? ObjectDB::get_instance(victim) : nullptr;
		if (target) {
			Variant::CallError err;
			target->call("free", nullptr, 0, err);
		}
	}
};

TEST_F(NodeTreeTest, ANodeFreedFromItsOwnExitPassGoesAtOnceAndLeavesOnce) {
	// A is removed from H; a handler of A's exit pass frees A, its parent or
	// its parent's parent, each time it runs. The free goes at once, with no
	// report: it finishes the removal under way from where that had got to,
	// so every step of A's leaving runs once, and the removal that was
	// running ends there. The step a game runs it in holds a scope, as here.
	enum How {
		SCRIPT_EXIT_TREE,
		TREE_EXITING_SIGNAL,
		EXIT_NOTICE,
	};
	struct Case {
		const char *name;
		How how;
		const char *victim;
		std::vector<std::string> gone;
	};
	const Case cases[] = {
		{ "_exit_tree frees its own node", SCRIPT_EXIT_TREE, "A", { "A", "B" } },
		{ "tree_exiting frees its own node", TREE_EXITING_SIGNAL, "A", { "A", "B" } },
		{ "the exit notice frees its own node", EXIT_NOTICE, "A", { "A", "B" } },
		{ "_exit_tree frees the parent", SCRIPT_EXIT_TREE, "H", { "H", "A", "B" } },
		{ "tree_exiting frees the parent", TREE_EXITING_SIGNAL, "H", { "H", "A", "B" } },
		{ "the exit notice frees the parent", EXIT_NOTICE, "H", { "H", "A", "B" } },
		{ "tree_exiting frees the parent's parent", TREE_EXITING_SIGNAL, "G", { "G", "H", "A", "B" } },
	};
	mallopt(M_PERTURB, 0xA5);
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		nodes.clear();
		TraceNode *g = build("G(H(A(B)))");
		root()->add_child(g);
		std::map<std::string, ObjectID> ids;
		for (const auto &n : nodes) {
			ids[n.first] = n.second->get_instance_id();
		}
		TraceNode *a = nodes["A"];
		Node *h = nodes["H"];
		const ObjectID victim = ids[c.victim];
		switch (c.how) {
			case SCRIPT_EXIT_TREE: {
				FreeingScriptInstance *si = memnew(FreeingScriptInstance);
				si->owner = a;
				si->methods = { "_exit_tree" };
				Ref<TraceScript> script;
				script.instance();
				si->script = script;
				si->frees_on = "_exit_tree";
				si->victim = victim;
				a->set_script_instance(si);
			} break;
			case TREE_EXITING_SIGNAL: {
				a->connect("tree_exiting", ObjectDB::get_instance(victim), "free");
			} break;
			case EXIT_NOTICE: {
				a->action_on = Node::NOTIFICATION_EXIT_TREE;
				a->action = [victim](TraceNode *) {
					Variant::CallError err;
					Object *target = ObjectDB::get_instance(victim);
					if (target) {
						target->call("free", nullptr, 0, err);
					}
				};
			} break;
		}
		trace().clear();
		{
			const Object::CallOutScope step(nullptr);
			EXPECT_NO_REPORT(h->remove_child(a));

			for (const char *told : { "A:EXIT", "A:tree_exited", "A:UNPARENTED", "B:EXIT", "B:tree_exited" }) {
				EXPECT_EQ(std::count(trace().begin(), trace().end(), told), 1) << told;
			}
			// A freed by a slot of its tree_exiting emits nothing more: the
			// tracing slot after it may not hear it.
			EXPECT_LE(std::count(trace().begin(), trace().end(), "A:tree_exiting"), 1);
			EXPECT_EQ(std::count(trace().begin(), trace().end(), "A:PREDELETE"), 1);
			for (const auto &id : ids) {
				const bool gone = std::find(c.gone.begin(), c.gone.end(), id.first) != c.gone.end();
				EXPECT_EQ(ObjectDB::get_instance(id.second) == nullptr, gone) << id.first;
			}
			// Read while the step's scope keeps the memory of what went.
			EXPECT_EQ(a->get_parent(), nullptr);
			EXPECT_FALSE(a->is_inside_tree());
			EXPECT_EQ(h->get_child_count(), 0);
		}
		EXPECT_NO_REPORT(MessageQueue::get_singleton()->flush());
		// The root and whatever of G's branch is left in the tree.
		int inside = 1;
		for (const auto &id : ids) {
			Node *n = Object::cast_to<Node>(ObjectDB::get_instance(id.second));
			inside += n && n->is_inside_tree();
		}
		EXPECT_EQ(tree->get_node_count(), inside);
		if (ObjectDB::get_instance(ids["G"])) {
			memdelete(g);
		}
	}
	mallopt(M_PERTURB, 0);
}

// A script instance that runs an action whenever its _exit_tree runs, or
// whenever its _notification gets the exit notice.
class ActingScriptInstance : public TraceScriptInstance {
public:
	std::function<void()> on_exit_tree;
	std::function<void()> on_exit_notice;

	void call_multilevel(const StringName &p_method, const Variant **p_args, int p_argcount) override {
		TraceScriptInstance::call_multilevel(p_method, p_args, p_argcount);
		if (on_exit_tree && utf8(p_method) == "_exit_tree") {
			on_exit_tree();
		}
	}
	void notification(int p_notification) override {
		if (on_exit_notice && p_notification == Node::NOTIFICATION_EXIT_TREE) {
			on_exit_notice();
		}
	}
};

TEST_F(NodeTreeTest, ANodeRemovedByItsOwnExitHandlersLeavesOnce) {
	// A is removed from H; a handler of A's exit pass removes A, or H from G,
	// every time it runs (as a script that knows nothing of the removal
	// already under way would). The removal it starts finishes the exit that
	// is running: every step of it runs once, and none starts over.
	enum How {
		SCRIPT_EXIT_TREE,
		TREE_EXITING_SIGNAL,
		SCRIPT_EXIT_NOTICE,
		// A class's own handler, before the base classes' handlers have it.
		CLASS_EXIT_NOTICE,
	};
	const struct {
		const char *name;
		How how;
		const char *victim;
	} cases[] = {
		{ "_exit_tree removes its own node", SCRIPT_EXIT_TREE, "A" },
		{ "tree_exiting removes its own node", TREE_EXITING_SIGNAL, "A" },
		{ "the script's exit notice removes its own node", SCRIPT_EXIT_NOTICE, "A" },
		{ "the class's exit notice removes its own node", CLASS_EXIT_NOTICE, "A" },
		{ "_exit_tree removes the parent", SCRIPT_EXIT_TREE, "H" },
		{ "tree_exiting removes the parent", TREE_EXITING_SIGNAL, "H" },
		{ "the script's exit notice removes the parent", SCRIPT_EXIT_NOTICE, "H" },
		{ "the class's exit notice removes the parent", CLASS_EXIT_NOTICE, "H" },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		nodes.clear();
		TraceNode *g = build("G(H(A(B)))");
		root()->add_child(g);
		TraceNode *a = nodes["A"];
		TraceNode *h = nodes["H"];
		Node *victim = nodes[c.victim];
		// Bounded, so that a removal that starts the exit over shows as a
		// count rather than as a stack running out.
		int acted = 0;
		std::function<void()> act = [&acted, victim] {
			if (acted++ < 8 && victim->get_parent()) {
				victim->get_parent()->remove_child(victim);
			}
		};
		ExitHook *hook = memnew(ExitHook);
		hook->action = act;
		switch (c.how) {
			case SCRIPT_EXIT_TREE:
			case SCRIPT_EXIT_NOTICE: {
				ActingScriptInstance *si = memnew(ActingScriptInstance);
				si->owner = a;
				si->methods = { "_exit_tree" };
				Ref<TraceScript> script;
				script.instance();
				si->script = script;
				(c.how == SCRIPT_EXIT_TREE ? si->on_exit_tree : si->on_exit_notice) = act;
				a->set_script_instance(si);
			} break;
			case TREE_EXITING_SIGNAL: {
				a->connect("tree_exiting", hook, "run");
			} break;
			case CLASS_EXIT_NOTICE: {
				a->action_on = Node::NOTIFICATION_EXIT_TREE;
				a->action = [act](TraceNode *) { act(); };
			} break;
		}
		trace().clear();
		h->remove_child(a);

		std::vector<std::string> t = trace();
		for (const char *step : { "A:_exit_tree", "A:tree_exiting", "A:EXIT", "A:UNPARENTED", "A:tree_exited", "B:_exit_tree", "B:EXIT", "B:tree_exited" }) {
			EXPECT_EQ(std::count(t.begin(), t.end(), step), 1) << step;
		}
		EXPECT_FALSE(a->is_inside_tree());
		EXPECT_FALSE(nodes["B"]->is_inside_tree());
		EXPECT_EQ(a->get_parent(), nullptr);
		EXPECT_EQ(h->get_child_count(), 0);
		if (victim == h) {
			EXPECT_EQ(std::count(t.begin(), t.end(), "H:EXIT"), 1);
			EXPECT_EQ(h->get_parent(), nullptr);
			EXPECT_FALSE(h->is_inside_tree());
			memdelete(h);
		}
		// The root, G and, when it stayed, H.
		EXPECT_EQ(tree->get_node_count(), victim == h ? 2 : 3);
		if (a->is_connected("tree_exiting", hook, "run")) {
			a->disconnect("tree_exiting", hook, "run");
		}
		memdelete(hook);
		memdelete(a);
		memdelete(g);
	}
}

TEST_F(NodeTreeTest, AChildMovedByAHandlerWhileItsParentIsFreedBelongsToItsNewParent) {
	// H is freed; a handler moves H's child A elsewhere meanwhile: A's own
	// when H takes it away, or H's when H leaves the tree. A node moved to O
	// (under the root or outside the tree) stays there, alive; one moved
	// under its sibling B goes with B. No list is left holding a freed node,
	// and no node a freed parent.
	struct Case {
		const char *name;
		bool in_tree;
		const char *actor;
		int on;
		const char *to; // the new parent
		std::vector<std::string> gone; // once H is freed
	};
	const int unparented = Node::NOTIFICATION_UNPARENTED;
	const Case cases[] = {
		{ "moved to a node outside the tree", false, "A", unparented, "O", { "H", "B" } },
		{ "moved to a node inside the tree", true, "A", unparented, "O", { "H", "B" } },
		{ "moved under its sibling", true, "A", unparented, "B", { "H", "A", "B" } },
		{ "moved by its parent's exit notice", true, "H", Node::NOTIFICATION_EXIT_TREE, "O", { "H", "B" } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		nodes.clear();
		TraceNode *h = build("H(B,A)");
		TraceNode *o = build("O");
		if (c.in_tree) {
			root()->add_child(h);
			root()->add_child(o);
		}
		std::map<std::string, ObjectID> ids;
		for (const auto &n : nodes) {
			ids[n.first] = n.second->get_instance_id();
		}
		TraceNode *a = nodes["A"];
		TraceNode *actor = nodes[c.actor];
		actor->action_on = c.on;
		Node *to = nodes[c.to];
		actor->action = [a, to](TraceNode *p_self) {
			p_self->action = nullptr; // Once: this destroys the closure.
			a->get_parent()->remove_child(a);
			to->add_child(a);
		};
		EXPECT_NO_REPORT(memdelete(h));
		for (const auto &id : ids) {
			const bool gone = std::find(c.gone.begin(), c.gone.end(), id.first) != c.gone.end();
			EXPECT_EQ(ObjectDB::get_instance(id.second) == nullptr, gone) << id.first;
		}
		if (ObjectDB::get_instance(ids["A"])) {
			EXPECT_EQ(a->get_parent(), o);
			ASSERT_EQ(o->get_child_count(), 1);
			EXPECT_EQ(o->get_child(0), a);
			EXPECT_EQ(a->is_inside_tree(), c.in_tree);
		}
		EXPECT_EQ(tree->get_node_count(), c.in_tree ? 1 + o->get_child_count() + 1 : 1);
		memdelete(o);
		EXPECT_EQ(ObjectDB::get_instance(ids["A"]), nullptr);
	}
}

TEST_F(NodeTreeTest, TheRootIsFreedOnceByItsTreeWhateverItsHandlersFree) {
	// The tree ends (finish, or destroyed without one) and a handler of its
	// last passes frees the root: the root's own, a child's or a
	// grandchild's, as the nodes leave the tree or as the root frees them.
	// The tree drives the root to the end and frees it itself, once, with
	// everything below it: a free during the exit passes is refused, and one
	// from the root's own freeing is refused as a second free of it.
	enum How {
		SCRIPT_EXIT_TREE,
		TREE_EXITING_SIGNAL,
		TREE_EXITED_SIGNAL,
		EXIT_NOTICE,
		UNPARENTED_NOTICE,
		PREDELETE_NOTICE,
	};
	struct Case {
		const char *name;
		const char *actor; // "root", or a node of the root's child A(B)
		How how;
		std::vector<std::string> reports;
	};
	const std::string refused = "Can't free the root viewport 'root': its scene tree frees it when the tree ends.";
	const std::string again = "Can't free an object while its deletion is under way.";
	const Case cases[] = {
		{ "the root's _exit_tree", "root", SCRIPT_EXIT_TREE, { refused } },
		{ "the root's tree_exiting", "root", TREE_EXITING_SIGNAL, { refused } },
		{ "the root's tree_exited", "root", TREE_EXITED_SIGNAL, { refused } },
		{ "a child's _exit_tree", "A", SCRIPT_EXIT_TREE, { refused } },
		{ "a child's tree_exiting", "A", TREE_EXITING_SIGNAL, { refused } },
		{ "a grandchild's tree_exited", "B", TREE_EXITED_SIGNAL, { refused } },
		{ "a child's exit notice", "A", EXIT_NOTICE, { refused } },
		{ "a child's unparented notice", "A", UNPARENTED_NOTICE, { again } },
		{ "a child's pre-delete notice", "A", PREDELETE_NOTICE, { again } },
	};
	mallopt(M_PERTURB, 0xA5);
	for (bool finished : { true, false }) {
		for (const Case &c : cases) {
			SCOPED_TRACE(std::string(c.name) + (finished ? ", at finish" : ", destroying the tree"));
			nodes.clear();
			root()->add_child(build("A(B)"));
			Node *actor = std::string(c.actor) == "root" ? root() : nodes[c.actor];
			std::vector<ObjectID> ids = { root()->get_instance_id(), nodes["A"]->get_instance_id(), nodes["B"]->get_instance_id() };
			const ObjectID victim = ids[0];
			switch (c.how) {
				case SCRIPT_EXIT_TREE: {
					FreeingScriptInstance *si = memnew(FreeingScriptInstance);
					si->owner = actor;
					si->methods = { "_exit_tree" };
					Ref<TraceScript> script;
					script.instance();
					si->script = script;
					si->frees_on = "_exit_tree";
					si->victim = victim;
					actor->set_script_instance(si);
				} break;
				case TREE_EXITING_SIGNAL:
				case TREE_EXITED_SIGNAL: {
					actor->connect(c.how == TREE_EXITING_SIGNAL ? "tree_exiting" : "tree_exited", root(), "free");
				} break;
				case EXIT_NOTICE:
				case UNPARENTED_NOTICE:
				case PREDELETE_NOTICE: {
					TraceNode *t = nodes[c.actor];
					const int notices[] = { Node::NOTIFICATION_EXIT_TREE, Node::NOTIFICATION_UNPARENTED, Node::NOTIFICATION_PREDELETE };
					t->action_on = notices[c.how - EXIT_NOTICE];
					t->action = [victim](TraceNode *) {
						Variant::CallError err;
						Object *target = ObjectDB::get_instance(victim);
						if (target) {
							target->call("free", nullptr, 0, err);
						}
					};
				} break;
			}
			trace().clear();
			if (finished) {
				EXPECT_REPORTS(tree->finish(), c.reports);
				EXPECT_EQ(tree->get_root(), nullptr);
				memdelete(tree);
			} else {
				EXPECT_REPORTS(memdelete(tree), c.reports);
			}
			tree = nullptr;
			EXPECT_NO_REPORT(MessageQueue::get_singleton()->flush());
			for (size_t i = 0; i < ids.size(); i++) {
				EXPECT_EQ(ObjectDB::get_instance(ids[i]), nullptr) << i;
			}
			EXPECT_EQ(std::count(trace().begin(), trace().end(), "A:PREDELETE"), 1);
			EXPECT_EQ(std::count(trace().begin(), trace().end(), "B:PREDELETE"), 1);
			tree = memnew(SceneTree);
			tree->init();
		}
	}
	mallopt(M_PERTURB, 0);
}

TEST_F(NodeTreeTest, FreeingTheRootOfARunningTreeIsRefused) {
	// The tree steps, draws and ends through its root: freeing it from a
	// script or from code would leave the tree on freed memory.
	root()->add_child(make_node("A"));
	const ObjectID id = root()->get_instance_id();
	const std::string refused = "Can't free the root viewport 'root': its scene tree frees it when the tree ends.";
	EXPECT_REPORT(memdelete(root()), refused);
	Variant::CallError err;
	EXPECT_REPORT(root()->call("free", nullptr, 0, err), refused);
	ASSERT_EQ(ObjectDB::get_instance(id), root());
	EXPECT_EQ(root()->get_child_count(), 1);
	EXPECT_TRUE(root()->is_inside_tree());
	EXPECT_NO_REPORT(tree->iteration(0.1));
	EXPECT_NO_REPORT(tree->idle(0.1));
	tree->finish();
	EXPECT_EQ(ObjectDB::get_instance(id), nullptr);
}

TEST_F(NodeTreeTest, NoNodeJoinsANodeBeingFreedNorIsPutAnywhereWhileFreed) {
	// P(C1,C2) sits under the root beside O and is freed. A handler of the
	// freeing gives P a child (C2 putting itself back, or a new node, each of
	// which would do it again) or puts P under O.
	// Each add is refused: P and its children go, with nothing left in a
	// list, nothing freed under the loop that frees the children, and no
	// end to the nodes the handlers would make.
	enum What {
		PUT_ITSELF_BACK,
		ADD_A_NEW_CHILD,
		PUT_THE_PARENT_UNDER_O,
	};
	struct Case {
		const char *name;
		const char *actor;
		int on;
		What what;
		std::vector<std::string> reports;
	};
	auto refused = [](const char *p_child, const char *p_parent, const char *p_freed) {
		return "Can't add child '" + std::string(p_child) + "' to node '" + p_parent + "': node '" + p_freed + "' is being freed.";
	};
	const int unparented = Node::NOTIFICATION_UNPARENTED;
	const int predelete = Node::NOTIFICATION_PREDELETE;
	const Case cases[] = {
		{ "the child takes itself out and puts itself back", "C2", unparented, PUT_ITSELF_BACK, { refused("C2", "P", "P") } },
		{ "the child adds a new child", "C2", unparented, ADD_A_NEW_CHILD, { refused("N", "P", "P") } },
		{ "the child puts the parent under another node", "C2", unparented, PUT_THE_PARENT_UNDER_O, { refused("P", "O", "P") } },
		{ "the child puts the parent under another node as it is freed", "C2", predelete, PUT_THE_PARENT_UNDER_O, { refused("P", "O", "P") } },
	};
	mallopt(M_PERTURB, 0xA5);
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		nodes.clear();
		TraceNode *p = build("P(C1,C2)");
		TraceNode *o = build("O");
		root()->add_child(p);
		root()->add_child(o);
		std::vector<ObjectID> ids = { p->get_instance_id(), nodes["C1"]->get_instance_id(), nodes["C2"]->get_instance_id() };
		int made = 0;
		std::function<void(TraceNode *)> act = [&, what = c.what](TraceNode *p_self) {
			// Copied first: clearing the action destroys this closure.
			const What how = what;
			Node *parent = ObjectDB::get_instance(ids[0]) ? p : nullptr;
			Node *other = o;
			int *count = &made;
			std::function<void(TraceNode *)> *again = &act;
			switch (how) {
				case PUT_ITSELF_BACK: {
					p_self->action = nullptr;
					if (p_self->get_parent()) {
						p_self->get_parent()->remove_child(p_self);
					}
					parent->add_child(p_self);
				} break;
				case ADD_A_NEW_CHILD: {
					// Bounded, so that a loop that takes them all ends.
					if (++*count > 100) {
						return;
					}
					TraceNode *n = make_node("N");
					n->action_on = Node::NOTIFICATION_UNPARENTED;
					n->action = *again;
					parent->add_child(n);
					if (!n->get_parent()) {
						memdelete(n);
					}
				} break;
				case PUT_THE_PARENT_UNDER_O: {
					p_self->action = nullptr;
					if (parent->get_parent()) {
						parent->get_parent()->remove_child(parent);
					}
					other->add_child(parent);
				} break;
			}
		};
		TraceNode *actor = nodes[c.actor];
		actor->action_on = c.on;
		actor->action = act;
		EXPECT_REPORTS(memdelete(p), c.reports);
		for (size_t i = 0; i < ids.size(); i++) {
			EXPECT_EQ(ObjectDB::get_instance(ids[i]), nullptr) << i;
		}
		EXPECT_LE(made, 1);
		EXPECT_EQ(o->get_child_count(), 0);
		ASSERT_EQ(root()->get_child_count(), 1);
		EXPECT_EQ(root()->get_child(0), o);
		EXPECT_EQ(tree->get_node_count(), 2);
		EXPECT_NO_REPORT(MessageQueue::get_singleton()->flush());
		memdelete(o);
	}
	mallopt(M_PERTURB, 0);
}

} // namespace
