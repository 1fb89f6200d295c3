/*
 * Checks node groups from both sides: what a node remembers of its membership and what the scene
 * tree lists, calls, notifies and sets. Most tests call build(), which puts a five-node tree under
 * root() and in group "g", then read the order back through members() or through trace(), where
 * the nodes log what ran on them. The trace is shared and keeps growing, so it is cleared before
 * the step to be measured. Realtime group calls can be read back at once, deferred ones need the
 * message queue flushed first, and unique ones need _flush_ugc().
 */
#include "scene/main/node.h"

#include "scene/main/scene_tree.h"

#include "../scene_test_util.h"
#include "support/test_os.h"

using namespace tandu_test;

namespace {

class NodeGroupsTest : public TreeTest {
protected:
	// Gives names instead of pointers, so a whole order can be compared with one literal list and
	// a mismatch can be read. The order is the one the tree hands out; nothing is sorted here.
	static std::vector<std::string> members(SceneTree *p_tree, const char *p_group) {
		List<Node *> list;
		p_tree->get_nodes_in_group(p_group, &list);
		std::vector<std::string> out;
		for (List<Node *>::Element *E = list.front(); E; E = E->next()) {
			out.push_back(utf8(E->get()->get_name()));
		}
		return out;
	}

	// P(A(A1,A2),B), all in group "g", joined in a scrambled order.
	TraceNode *p = nullptr, *a = nullptr, *a1 = nullptr, *a2 = nullptr, *b = nullptr;

	void build() {
		p = make_node("P");
		a = make_node("A");
		a1 = make_node("A1");
		a2 = make_node("A2");
		b = make_node("B");
		p->add_child(a);
		a->add_child(a1);
		a->add_child(a2);
		p->add_child(b);
		root()->add_child(p);
		// The nodes join only once they are in the tree, and B, A2, P, A1, A is neither tree order
		// nor its reverse, so a list kept in joining order would fail the order tests.
		for (TraceNode *n : { b, a2, p, a1, a }) {
			n->add_to_group("g");
		}
	}
};

TEST_F(NodeGroupsTest, MembershipOnTheNodeSide) {
	TraceNode *n = make_node("N");
	n->add_to_group("g", true);
	n->add_to_group("g", false); // Already in: the first flag stays.
	EXPECT_TRUE(n->is_in_group("g"));
	EXPECT_TRUE(n->has_persistent_groups());
	List<Node::GroupInfo> groups;
	n->get_groups(&groups);
	ASSERT_EQ(groups.size(), 1);
	EXPECT_TRUE(groups.front()->get().persistent);

	EXPECT_REPORT(n->add_to_group(""), "Condition ' !p_identifier.operator String().length() ' is true.");
	EXPECT_REPORT(n->remove_from_group("nope"), "Condition ' !data.grouped.has(p_identifier) ' is true.");

	// Outside the tree the record does not exist; it appears on entering.
	EXPECT_FALSE(tree->has_group("g"));
	root()->add_child(n);
	EXPECT_TRUE(tree->has_group("g"));
	// Leaving the tree takes the last member away, so the tree drops its record, while the node
	// still remembers the group and brings it back when it enters again.
	root()->remove_child(n);
	EXPECT_FALSE(tree->has_group("g"));
	EXPECT_TRUE(n->is_in_group("g"));

	root()->add_child(n);
	// Leaving the group while inside the tree must clear both sides at once: the node's own entry
	// and the tree's record.
	n->remove_from_group("g");
	EXPECT_FALSE(tree->has_group("g"));
	EXPECT_FALSE(n->is_in_group("g"));
	memdelete(n);
}

TEST_F(NodeGroupsTest, MembersComeInTreeOrder) {
	build();
	EXPECT_EQ(members(tree, "g"), (std::vector<std::string>{ "P", "A", "A1", "A2", "B" }));
	// Greater means later in tree order: B comes after all of A's subtree, and a child comes after
	// its parent. The comparison is strict, so a node is not greater than itself.
	EXPECT_TRUE(b->is_greater_than(a2));
	EXPECT_TRUE(a1->is_greater_than(a));
	EXPECT_FALSE(a->is_greater_than(a1));
	EXPECT_FALSE(a->is_greater_than(a));

	Node *outside = make_node("O");
	// The inner check covers the returned false and the outer one the report, so a refused
	// comparison is tested for both.
	EXPECT_REPORT(EXPECT_FALSE(a->is_greater_than(outside)), "Condition ' !p_node->data.inside_tree ' is true. returned: false");
	EXPECT_REPORT(EXPECT_FALSE(outside->is_greater_than(a)), "Condition ' !data.inside_tree ' is true. returned: false");
	EXPECT_REPORT(EXPECT_FALSE(a->is_greater_than(nullptr)), "Parameter ' p_node ' is null.");
	memdelete(outside);
}

TEST_F(NodeGroupsTest, MovingAMemberReSortsItsGroups) {
	build();
	// Reading the list before the move makes the tree put it in the old order first. The second
	// read then passes only if move_child() itself causes the group to be sorted again.
	EXPECT_EQ(members(tree, "g"), (std::vector<std::string>{ "P", "A", "A1", "A2", "B" }));
	p->move_child(b, 0);
	EXPECT_EQ(members(tree, "g"), (std::vector<std::string>{ "P", "B", "A", "A1", "A2" }));
}

TEST_F(NodeGroupsTest, RealtimeCallsInOrderAndReverse) {
	build();
	trace().clear();
	tree->call_group_flags(SceneTree::GROUP_CALL_REALTIME, "g", "on_method", 1);
	EXPECT_EQ(trace(), (std::vector<std::string>{ "P:on_method(1)", "A:on_method(1)", "A1:on_method(1)", "A2:on_method(1)", "B:on_method(1)" }));

	trace().clear();
	tree->call_group_flags(SceneTree::GROUP_CALL_REALTIME | SceneTree::GROUP_CALL_REVERSE, "g", "on_plain");
	EXPECT_EQ(trace(), (std::vector<std::string>{ "B:on_plain", "A2:on_plain", "A1:on_plain", "A:on_plain", "P:on_plain" }));

	// A Nil in the middle ends the argument list: the one-argument method runs.
	trace().clear();
	tree->call_group_flags(SceneTree::GROUP_CALL_REALTIME, "g", "on_method", 7, Variant(), 9);
	EXPECT_EQ(trace().size(), 5u);

	// A member without the method is passed over silently.
	EXPECT_NO_REPORT(tree->call_group_flags(SceneTree::GROUP_CALL_REALTIME, "g", "no_such_method"));
}

TEST_F(NodeGroupsTest, DeferredCallsNotificationsAndSets) {
	build();
	trace().clear();
	// Without flags the three requests are only queued, so the trace stays empty and stored stays
	// 0 until the flush.
	tree->call_group("g", "on_plain");
	tree->notify_group("g", 1000);
	tree->set_group("g", "stored", 5);
	EXPECT_TRUE(trace().empty());
	EXPECT_EQ(b->stored, 0);
	MessageQueue::get_singleton()->flush();
	// Five on_plain calls and five notifications make 10 entries; the sets leave none. Entry 5
	// being P's notification shows that the first request reached all five members before the
	// second began.
	EXPECT_EQ(trace().size(), 10u);
	EXPECT_EQ(trace()[0], "P:on_plain");
	EXPECT_EQ(trace()[5], "P:CUSTOM");
	EXPECT_EQ(b->stored, 5);

	tree->set_group_flags(SceneTree::GROUP_CALL_REALTIME, "g", "stored", 6);
	EXPECT_EQ(a1->stored, 6);
	trace().clear();
	tree->notify_group_flags(SceneTree::GROUP_CALL_REALTIME | SceneTree::GROUP_CALL_REVERSE, "g", 1000);
	EXPECT_EQ(trace().front(), "B:CUSTOM");
}

TEST_F(NodeGroupsTest, UniqueCallsRunOnceWithTheFirstArguments) {
	build();
	trace().clear();
	for (int i = 1; i <= 3; i++) {
		// Asks three times with 1, 2 and 3. The later requests fold into the first, so each member
		// runs once and with 1, not with the latest value.
		tree->call_group_flags(SceneTree::GROUP_CALL_UNIQUE, "g", "on_method", i);
	}
	EXPECT_TRUE(trace().empty());
	tree->_flush_ugc();
	EXPECT_EQ(trace(), (std::vector<std::string>{ "P:on_method(1)", "A:on_method(1)", "A1:on_method(1)", "A2:on_method(1)", "B:on_method(1)" }));

	// A unique call on a group without members is not even queued.
	tree->call_group_flags(SceneTree::GROUP_CALL_UNIQUE, "empty", "on_plain");
	trace().clear();
	tree->_flush_ugc();
	EXPECT_TRUE(trace().empty());
}

TEST_F(NodeGroupsTest, UniqueCallsFromAUniqueCallAreRefused) {
	build();
	// The handler asks for another unique call while the flush runs.
	TraceNode *only = make_node("Only");
	root()->add_child(only);
	only->add_to_group("solo");
	only->action_on = 1000;
	std::vector<std::string> reports;
	only->action = [this, &reports](TraceNode *) {
		// The capture sits inside the handler because the refusal is reported there, in the middle
		// of the flush. The messages are copied out to be compared once the flush is over.
		ReportCapture capture;
		tree->call_group_flags(SceneTree::GROUP_CALL_UNIQUE, "solo", "on_plain");
		reports = capture.messages();
	};
	// Calling propagate_notification as the group method is what brings 1000 to Only's handler
	// while the unique queue is being flushed.
	tree->call_group_flags(SceneTree::GROUP_CALL_UNIQUE, "solo", "propagate_notification", 1000);
	tree->_flush_ugc();
	EXPECT_EQ(reports, std::vector<std::string>{ "Condition ' ugc_locked ' is true." });
}

TEST_F(NodeGroupsTest, MembersFreedOrAddedDuringAWalk) {
	build();
	trace().clear();
	// A's handler frees B (not yet visited) and adds a new member.
	a->action_on = 1000;
	TraceNode *late = make_node("Late");
	// B must be skipped without being read once freed, and Late, which joins while the walk runs,
	// must not be visited by it although the group lists it afterwards. B is set to null so that
	// the handler would not free it a second time.
	a->action = [this, late](TraceNode *) {
		if (b) {
			p->remove_child(b);
			memdelete(b);
			b = nullptr;
		}
		late->add_to_group("g");
		if (!late->get_parent()) {
			root()->add_child(late);
		}
	};
	tree->notify_group_flags(SceneTree::GROUP_CALL_REALTIME, "g", 1000);
	// Taking B out and putting Late in can log entries of their own, so only the custom
	// notifications are compared.
	std::vector<std::string> custom;
	for (const std::string &e : trace()) {
		if (e.find(":CUSTOM") != std::string::npos) {
			custom.push_back(e);
		}
	}
	EXPECT_EQ(custom, (std::vector<std::string>{ "P:CUSTOM", "A:CUSTOM", "A1:CUSTOM", "A2:CUSTOM" }));
	EXPECT_EQ(members(tree, "g"), (std::vector<std::string>{ "P", "A", "A1", "A2", "Late" }));
}

// Members leaving from the front, the middle, the back and here and there,
// each of the three ways a node leaves, with reads and a late member joining
// at the front between the leaves: the rest keep tree order, in the list and
// in a group call, after every few leaves.
TEST_F(NodeGroupsTest, MembersLeavingFromAnyPlaceKeepTheRestInOrder) {
	enum Leave {
		LEAVE_GROUP,
		LEAVE_TREE,
		FREED,
	};
	enum Order {
		FROM_FRONT, // the order they joined: a level cleared as it was made
		FROM_BACK,
		FROM_MIDDLE, // the middle first, then outwards
		EVERY_OTHER,
		SCATTERED,
	};
	constexpr int members_made = 64;
	constexpr int leaves = 48;
	// Checks come after 7, 14, 21, 28, 35 and 42 leaves. As 48 is no multiple of 7, the last leave
	// is checked separately.
	constexpr int check_every = 7;
	for (Leave leave : { LEAVE_GROUP, LEAVE_TREE, FREED }) {
		for (Order order : { FROM_FRONT, FROM_BACK, FROM_MIDDLE, EVERY_OTHER, SCATTERED }) {
			SCOPED_TRACE("leave " + std::to_string(leave) + ", order " + std::to_string(order));
			Node *parent = make_node("P");
			root()->add_child(parent);
			std::vector<TraceNode *> made;
			for (int i = 0; i < members_made; i++) {
				TraceNode *n = make_node(("N" + std::to_string(i)).c_str());
				parent->add_child(n);
				n->add_to_group("g");
				made.push_back(n);
			}
			// Picks are indices into made, not child positions, so neither earlier leaves nor Late
			// at the front shift them. Within an order they must not repeat, since a picked node
			// may already be freed.
			std::vector<int> picks;
			for (int i = 0; i < leaves; i++) {
				switch (order) {
					case FROM_FRONT:
						picks.push_back(i);
						break;
					case FROM_BACK:
						picks.push_back(members_made - 1 - i);
						break;
					case FROM_MIDDLE:
						// Gives 32, 33, 31, 34, 30 and so on; the 48 picks end up covering 9 to
						// 56.
						picks.push_back(members_made / 2 + (i % 2 ? (i + 1) / 2 : -(i / 2)));
						break;
					case EVERY_OTHER:
						// The first 32 picks are the even indices 0 to 62, the other 16 the odd
						// ones 1 to 31, so 33, 35 up to 63 stay.
						picks.push_back(i < members_made / 2 ? 2 * i : 2 * (i - members_made / 2) + 1);
						break;
					case SCATTERED:
						// Gives 11, 48, 21 and so on. Having no common factor with 64 is what
						// keeps the picks distinct.
						picks.push_back((i * 37 + 11) % members_made); // 37 is prime to 64
						break;
				}
			}
			// The members in the order the tree holds them: the parent's
			// children that are in the group.
			auto expected = [&]() {
				std::vector<std::string> out;
				for (int i = 0; i < parent->get_child_count(); i++) {
					// In the LEAVE_GROUP runs the nodes that left are still children of the
					// parent, so being a child is not enough to be expected.
					if (parent->get_child(i)->is_in_group("g")) {
						out.push_back(utf8(parent->get_child(i)->get_name()));
					}
				}
				return out;
			};
			auto called = [&]() {
				trace().clear();
				tree->call_group_flags(SceneTree::GROUP_CALL_REALTIME, "g", "on_plain");
				std::vector<std::string> out;
				for (const std::string &e : trace()) {
					// Cuts "N3:on_plain" down to "N3", so the call order can be compared with the
					// same list of names.
					out.push_back(e.substr(0, e.find(':')));
				}
				return out;
			};
			for (int k = 0; k < leaves; k++) {
				TraceNode *n = made[picks[k]];
				switch (leave) {
					case LEAVE_GROUP:
						n->remove_from_group("g");
						break;
					case LEAVE_TREE:
						parent->remove_child(n);
						memdelete(n);
						break;
					case FREED:
						// Here the node is deleted while still a child and a member, so its
						// destruction alone has to take it out of the group.
						memdelete(n);
						break;
				}
				// Late joins after the 25th leave and is first seen by the check after 28. It is
				// last to join but first in the tree, so appending it to the list would not be
				// enough.
				if (k == leaves / 2) {
					TraceNode *late = make_node("Late");
					parent->add_child(late);
					parent->move_child(late, 0);
					late->add_to_group("g");
				}
				if (k % check_every == check_every - 1 || k == leaves - 1) {
					ASSERT_EQ(members(tree, "g"), expected()) << "after " << k + 1 << " leaves";
					ASSERT_EQ(called(), expected()) << "after " << k + 1 << " leaves";
				}
			}
			// Frees the 16 nodes left and Late with the parent, so the group loses its last
			// members and the next run can use the same name from an empty start.
			memdelete(parent);
			EXPECT_FALSE(tree->has_group("g"));
		}
	}
}

TEST_F(NodeGroupsTest, ProcessNotificationsFollowPriorityThenTreeOrder) {
	build();
	for (TraceNode *n : { p, a, a1, a2, b }) {
		n->set_process(true);
	}
	b->set_process_priority(-1);
	a1->set_process_priority(5);
	trace().clear();
	tree->_notify_group_pause("idle_process", Node::NOTIFICATION_PROCESS);
	// Lower priorities go first: B with -1, then P, A and A2 with 0 in tree order, then A1 with 5,
	// though A1 precedes A2 in the tree.
	EXPECT_EQ(trace(), (std::vector<std::string>{ "B:PROCESS", "P:PROCESS", "A:PROCESS", "A2:PROCESS", "A1:PROCESS" }));

	// Paused nodes and nodes with the switch off are skipped.
	a->set_process(false);
	tree->set_pause(true);
	// B and A1 set no pause mode of their own and still run, as they take P's, A1 through A. A is
	// left out for its switch and A2 for its own stop mode.
	p->set_pause_mode(Node::PAUSE_MODE_PROCESS);
	a2->set_pause_mode(Node::PAUSE_MODE_STOP);
	trace().clear();
	tree->_notify_group_pause("idle_process", Node::NOTIFICATION_PROCESS);
	EXPECT_EQ(trace(), (std::vector<std::string>{ "B:PROCESS", "P:PROCESS", "A1:PROCESS" }));
	tree->set_pause(false);
}

TEST_F(NodeGroupsTest, InputCallsStopOnceHandled) {
	build();
	a->attach_script({ "_input" });
	b->attach_script({ "_input" });
	a1->attach_script({ "_input" });
	trace().clear();
	b->action_on = -1;
	tree->_call_input_pause("g", "_input", Ref<InputEvent>());
	// Input goes through the group in reverse tree order, so later nodes get it first. P and A2
	// have no script with the method and do not appear.
	EXPECT_EQ(trace(), (std::vector<std::string>{ "B:_input", "A1:_input", "A:_input" }));

	// Paused members are passed over; the walk goes on past them.
	tree->set_pause(true);
	p->set_pause_mode(Node::PAUSE_MODE_PROCESS);
	a1->set_pause_mode(Node::PAUSE_MODE_STOP);
	trace().clear();
	tree->_call_input_pause("g", "_input", Ref<InputEvent>());
	EXPECT_EQ(trace(), (std::vector<std::string>{ "B:_input", "A:_input" }));
	tree->set_pause(false);
	a1->set_pause_mode(Node::PAUSE_MODE_INHERIT);

	// The first one to handle it ends the walk.
	struct Handler : public TraceScriptInstance {
		SceneTree *tree = nullptr;
		void call_multilevel(const StringName &p_method, const Variant **p_args, int p_argcount) override {
			TraceScriptInstance::call_multilevel(p_method, p_args, p_argcount);
			tree->set_input_as_handled();
		}
	};
	Handler *h = memnew(Handler);
	h->owner = a1;
	h->methods = { "_input" };
	h->tree = tree;
	a1->set_script_instance(h);
	trace().clear();
	tree->_call_input_pause("g", "_input", Ref<InputEvent>());
	// B comes before A1 in the walk and leaves the input unhandled; A, which would be next, is no
	// longer called.
	EXPECT_EQ(trace(), (std::vector<std::string>{ "B:_input", "A1:_input" }));
}

TEST_F(NodeGroupsTest, ScriptFormsCheckTheirArguments) {
	build();
	Variant::CallError ce;
	Variant flags = 2.0, group = "g", method = "on_plain", path = NodePath("on_plain");
	const Variant *args[] = { &flags, &group, &method };
	trace().clear();
	EXPECT_NO_REPORT(tree->_call_group_flags(args, 3, ce));
	EXPECT_EQ(trace().size(), 5u); // 2.0 acts as realtime.

	// The path holds the same text as the method name, so only its type can be the reason for the
	// refusal.
	const Variant *bad[] = { &flags, &group, &path };
	EXPECT_REPORT(tree->_call_group_flags(bad, 3, ce), "Condition ' p_args[2]->get_type() != Variant::STRING ' is true. returned: Variant()");
	// The arrays are full here and below; only the count passed is too small, so the refusal must
	// come from the count.
	EXPECT_REPORT(tree->_call_group_flags(args, 2, ce), "Condition ' p_argcount < 3 ' is true. returned: Variant()");
	const Variant *two[] = { &group, &method };
	EXPECT_REPORT(tree->_call_group(two, 1, ce), "Condition ' p_argcount < 2 ' is true. returned: Variant()");
	trace().clear();
	tree->_call_group(two, 2, ce);
	// This form takes no flags and is deferred, unlike the realtime call above, so the five
	// entries appear only after the flush.
	MessageQueue::get_singleton()->flush();
	EXPECT_EQ(trace().size(), 5u);
}

} // namespace
