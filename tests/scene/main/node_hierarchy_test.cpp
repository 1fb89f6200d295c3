#include "scene/main/node.h"

#include <algorithm>
#include <map>

#include "core/project_settings.h"
#include "scene/main/viewport.h"

#include "../scene_test_util.h"
#include "support/test_os.h"

using namespace tandu_test;

namespace {

class NodeHierarchyTest : public SceneTest {
protected:
	std::vector<Node *> roots;

	Node *keep(Node *p_root) {
		roots.push_back(p_root);
		return p_root;
	}

	void TearDown() override {
		for (Node *n : roots) {
			memdelete(n);
		}
		ProjectSettings::get_singleton()->set_setting("node/name_num_separator", 0);
		ProjectSettings::get_singleton()->set_setting("node/name_casing", 0);
		SceneTest::TearDown();
	}

	static std::vector<std::string> names(const Node *p_parent) {
		std::vector<std::string> out;
		for (int i = 0; i < p_parent->get_child_count(); i++) {
			out.push_back(utf8(p_parent->get_child(i)->get_name()));
		}
		return out;
	}
};

TEST_F(NodeHierarchyTest, SettingsAreRegisteredWithTheirDefaults) {
	EXPECT_EQ(int(ProjectSettings::get_singleton()->get("node/name_num_separator")), 0);
	EXPECT_EQ(int(ProjectSettings::get_singleton()->get("node/name_casing")), 0);
}

TEST_F(NodeHierarchyTest, FastUniqueNamesUseTheProcessWideCounter) {
	Node *p = keep(make_node("P"));
	p->add_child(make_node("Sprite"));
	p->add_child(make_node("Sprite"));
	// A generated name begins with "@": it is made anew in another parent.
	Node *moved = p->get_child(1);
	p->remove_child(moved);
	Node *q = keep(make_node("Q"));
	q->add_child(moved);
	p->add_child(memnew(Node));
	p->add_child(make_node("Sprite"));

	std::vector<std::string> n = names(p);
	ASSERT_EQ(n.size(), 3u);
	EXPECT_EQ(n[0], "Sprite");
	std::string moved_name = utf8(moved->get_name());
	// "@", the old name, "@" and the next counter value; each call counts on.
	ASSERT_EQ(moved_name.rfind("@@Sprite@", 0), 0u);
	ASSERT_EQ(n[1].rfind("@@", 0), 0u);
	ASSERT_EQ(n[2].rfind("@Sprite@", 0), 0u);
	int c1 = std::stoi(moved_name.substr(moved_name.rfind('@') + 1));
	int c2 = std::stoi(n[1].substr(2));
	int c3 = std::stoi(n[2].substr(8));
	EXPECT_GE(c1, 2);
	EXPECT_EQ(c2, c1 + 1);
	EXPECT_EQ(c3, c2 + 1);
}

struct LegibleCase {
	int separator;
	const char *existing;
	const char *added;
	const char *expected;
};

TEST_F(NodeHierarchyTest, LegibleNamesFollowTheSeparatorSetting) {
	const LegibleCase cases[] = {
		{ 0, "Sprite", "Sprite", "Sprite2" },
		{ 1, "Sprite", "Sprite", "Sprite 2" },
		{ 2, "Sprite", "Sprite", "Sprite_2" },
		{ 3, "Sprite", "Sprite", "Sprite-2" },
		{ 0, "Enemy3", "Enemy3", "Enemy4" },
		{ 2, "Enemy_2", "Enemy_2", "Enemy_3" },
		{ 2, "Enemy2", "Enemy2", "Enemy2_2" },
		{ 0, "Item9", "Item9", "Item10" },
		{ 0, "Item099", "Item099", "Item100" },
		{ 0, "Item009", "Item009", "Item010" },
		{ 3, "Item-9", "Item-9", "Item-10" },
		{ 3, "Item9", "Item9", "Item9-2" },
		{ 4, "A", "A", "A 2" }, // Unknown values give a blank.
		{ 0, "Free", "Other", "Other" },
	};
	for (const LegibleCase &c : cases) {
		SCOPED_TRACE(std::string(c.existing) + " + " + c.added + " sep " + std::to_string(c.separator));
		ProjectSettings::get_singleton()->set_setting("node/name_num_separator", c.separator);
		Node *p = make_node("P");
		p->add_child(make_node(c.existing));
		Node *added = make_node(c.added);
		p->add_child(added, true);
		EXPECT_EQ(utf8(added->get_name()), c.expected);
		memdelete(p);
	}
}

TEST_F(NodeHierarchyTest, LegibleNamesCountPastTakenNumbers) {
	Node *p = keep(make_node("P"));
	p->add_child(make_node("Enemy"));
	p->add_child(make_node("Enemy2"));
	p->add_child(make_node("Enemy3"));
	Node *added = make_node("Enemy");
	p->add_child(added, true);
	EXPECT_EQ(utf8(added->get_name()), "Enemy4");
}

TEST_F(NodeHierarchyTest, LegibleEmptyNameTakesTheClassNameWithTheCasing) {
	const std::pair<int, const char *> cases[] = { { 0, "Viewport" }, { 1, "viewport" }, { 2, "viewport" } };
	for (const auto &c : cases) {
		ProjectSettings::get_singleton()->set_setting("node/name_casing", c.first);
		Node *p = make_node("P");
		Node *child = memnew(Viewport);
		p->add_child(child, true);
		EXPECT_EQ(utf8(child->get_name()), c.second);
		memdelete(p);
	}
	// A class name of several words.
	ProjectSettings::get_singleton()->set_setting("node/name_casing", 2);
	Node *p = keep(make_node("P"));
	Node *child = memnew(TraceNode);
	p->add_child(child, true);
	EXPECT_EQ(utf8(child->get_name()), "trace_node");
	ProjectSettings::get_singleton()->set_setting("node/name_casing", 1);
	Node *second = memnew(TraceNode);
	p->add_child(second, true);
	EXPECT_EQ(utf8(second->get_name()), "traceNode");
}

TEST_F(NodeHierarchyTest, SetNameDropsInvalidCharactersAndRefusesEmptyNames) {
	Node *p = keep(make_node("P"));
	Node *a = make_node("A");
	Node *b = make_node("B");
	p->add_child(a);
	p->add_child(b);

	a->set_name("a.b/c");
	EXPECT_EQ(utf8(a->get_name()), "abc");
	a->set_name("x:y@z\"w");
	EXPECT_EQ(utf8(a->get_name()), "xyzw");

	EXPECT_REPORT(a->set_name(".."), "Condition ' name == \"\" ' is true.");
	EXPECT_EQ(utf8(a->get_name()), "xyzw");

	// A rename into a sibling's name gives the "@" form.
	a->set_name("B");
	EXPECT_EQ(utf8(a->get_name()).rfind("@B@", 0), 0u);

	String text = "a/b";
	EXPECT_FALSE(Node::_validate_node_name(text));
	EXPECT_EQ(utf8(text), "ab");
	text = "fine";
	EXPECT_TRUE(Node::_validate_node_name(text));
}

TEST_F(NodeHierarchyTest, AddChildRefusals) {
	Node *p = keep(make_node("P"));
	Node *c = make_node("C");
	p->add_child(c);

	EXPECT_REPORT(p->add_child(nullptr), "Parameter ' p_child ' is null.");
	EXPECT_REPORT(p->add_child(p), "Condition ' p_child == this ' is true.");
	Node *other = keep(make_node("O"));
	EXPECT_REPORT(other->add_child(c), "Condition ' p_child->data.parent ' is true.");
	EXPECT_EQ(c->get_parent(), p);
	// An ancestor as a child would make a cycle.
	EXPECT_REPORT(c->add_child(p), "Condition ' p_child->is_a_parent_of(this) ' is true. returned: false");
	EXPECT_EQ(p->get_parent(), nullptr);
	EXPECT_EQ(c->get_child_count(), 0);
}

TEST_F(NodeHierarchyTest, MoveChildAndIndexes) {
	Node *p = keep(make_node("P"));
	TraceNode *a = make_node("A");
	TraceNode *b = make_node("B");
	TraceNode *c = make_node("C");
	p->add_child(a);
	p->add_child(b);
	p->add_child(c);
	trace().clear();

	p->move_child(a, p->get_child_count()); // Past the end: the last position.
	EXPECT_EQ(names(p), (std::vector<std::string>{ "B", "C", "A" }));
	EXPECT_EQ(a->get_index(), 2);
	EXPECT_EQ(b->get_index(), 0);
	EXPECT_EQ(trace(), (std::vector<std::string>{ "B:MOVED", "C:MOVED", "A:MOVED" }));

	trace().clear();
	p->move_child(b, 0); // Already there: nothing is sent.
	EXPECT_TRUE(trace().empty());

	EXPECT_REPORT(p->move_child(a, 4), "Index p_pos=4 out of size (data.children.size() + 1=4)");
	Node *stranger = keep(make_node("S"));
	EXPECT_REPORT(p->move_child(stranger, 0), "Condition ' p_child->data.parent != this ' is true.");
	EXPECT_REPORT(p->move_child(nullptr, 0), "Parameter ' p_child ' is null.");

	c->raise();
	EXPECT_EQ(names(p), (std::vector<std::string>{ "B", "A", "C" }));
	EXPECT_REPORT(EXPECT_EQ(p->get_child(3), nullptr), "Index p_index=3 out of size (data.children.size()=3)");
}

TEST_F(NodeHierarchyTest, AddChildBelowNode) {
	Node *p = keep(make_node("P"));
	Node *a = make_node("A");
	Node *b = make_node("B");
	p->add_child(a);
	p->add_child(b);
	Node *x = make_node("X");
	p->add_child_below_node(a, x);
	EXPECT_EQ(names(p), (std::vector<std::string>{ "A", "X", "B" }));

	Node *stranger = keep(make_node("S"));
	Node *y = make_node("Y");
	EXPECT_REPORT(p->add_child_below_node(stranger, y), "Cannot move under node S as Y does not share a parent.");
	EXPECT_EQ(names(p), (std::vector<std::string>{ "A", "X", "B", "Y" }));

	// A grandchild is no sibling either: its index says nothing here.
	a->add_child(make_node("G"));
	Node *z = make_node("Z");
	EXPECT_REPORT(p->add_child_below_node(a->get_child(0), z), "Cannot move under node G as Z does not share a parent.");
	EXPECT_EQ(names(p), (std::vector<std::string>{ "A", "X", "B", "Y", "Z" }));
}

TEST_F(NodeHierarchyTest, RemoveChildRenumbersAndNotifiesLaterSiblings) {
	Node *p = keep(make_node("P"));
	TraceNode *a = make_node("A");
	TraceNode *b = make_node("B");
	TraceNode *c = make_node("C");
	p->add_child(a);
	p->add_child(b);
	p->add_child(c);
	b->set_owner(p);
	trace().clear();

	// The moved siblings see their new index already.
	std::vector<int> seen;
	c->action_on = Node::NOTIFICATION_MOVED_IN_PARENT;
	c->action = [&seen](TraceNode *n) { seen.push_back(n->get_index()); };

	p->remove_child(a);
	EXPECT_EQ(trace(), (std::vector<std::string>{ "A:UNPARENTED", "B:MOVED", "C:MOVED" }));
	EXPECT_EQ(seen, std::vector<int>{ 1 });
	EXPECT_EQ(a->get_parent(), nullptr);
	EXPECT_EQ(a->get_index(), -1);
	EXPECT_EQ(b->get_index(), 0);
	memdelete(a);

	p->remove_child(b);
	EXPECT_EQ(b->get_owner(), nullptr); // The owner is no longer an ancestor.
	memdelete(b);

	EXPECT_REPORT(p->remove_child(nullptr), "Parameter ' p_child ' is null.");
	Node *stranger = keep(make_node("S"));
	EXPECT_REPORT(p->remove_child(stranger), "Condition ' idx == -1 ' is true.");
}

TEST_F(NodeHierarchyTest, OwnerRules) {
	Node *r = keep(make_node("R"));
	Node *a = make_node("A");
	Node *b = make_node("B");
	r->add_child(a);
	a->add_child(b);

	b->set_owner(r);
	EXPECT_EQ(b->get_owner(), r);
	a->set_owner(r);

	List<Node *> owned;
	r->get_owned_by(r, &owned);
	ASSERT_EQ(owned.size(), 2);
	EXPECT_EQ(owned.front()->get(), a); // Parents before their children.

	// A non-ancestor leaves the node without owner: the old one is released first.
	Node *stranger = keep(make_node("S"));
	EXPECT_REPORT(b->set_owner(stranger), "Condition ' !owner_valid ' is true.");
	EXPECT_EQ(b->get_owner(), nullptr);
	EXPECT_REPORT(b->set_owner(b), "Condition ' p_owner == this ' is true.");

}

TEST_F(NodeHierarchyTest, FreeingReleasesOwnedNodesAndChildrenLastFirst) {
	Node *r = make_node("R");
	TraceNode *a = make_node("A");
	TraceNode *b = make_node("B");
	TraceNode *c = make_node("C");
	r->add_child(a);
	r->add_child(b);
	b->add_child(c);
	a->set_owner(r);
	c->set_owner(b);
	trace().clear();

	// Freeing the owner first clears the owner of what it owned.
	r->remove_child(b);
	memdelete(b);
	EXPECT_EQ(trace(), (std::vector<std::string>{ "B:UNPARENTED", "B:PREDELETE", "C:UNPARENTED", "C:PREDELETE" }));

	trace().clear();
	TraceNode *d = make_node("D");
	r->add_child(d);
	trace().clear();
	memdelete(r);
	EXPECT_EQ(trace(), (std::vector<std::string>{ "R:PREDELETE", "D:UNPARENTED", "D:PREDELETE", "A:UNPARENTED", "A:PREDELETE" }));
}

TEST_F(NodeHierarchyTest, HierarchyChangesAreRefusedDuringAWalk) {
	Node *p = keep(make_node("P"));
	TraceNode *a = make_node("A");
	p->add_child(a);
	Node *extra = keep(make_node("X"));

	std::vector<std::string> reports;
	a->action_on = 1000;
	a->action = [&](TraceNode *n) {
		ReportCapture capture;
		p->add_child(extra);
		p->remove_child(n);
		p->move_child(n, 0);
		reports = capture.messages();
	};
	p->propagate_notification(1000);
	EXPECT_EQ(reports, (std::vector<std::string>{ "Condition ' data.blocked > 0 ' is true.", "Condition ' data.blocked > 0 ' is true.", "Condition ' data.blocked > 0 ' is true." }));
	EXPECT_EQ(p->get_child_count(), 1);
	EXPECT_EQ(extra->get_parent(), nullptr);
}

TEST_F(NodeHierarchyTest, FreeingANodeDuringAWalkTakesItOutAtOnce) {
	Node *p = make_node("P");
	TraceNode *a = make_node("A");
	TraceNode *b = make_node("B");
	p->add_child(a);
	p->add_child(b);
	ObjectID a_id = a->get_instance_id();

	// A's handler frees A while the walk over P's children is running: A
	// leaves P's list at once, and the walk goes on to B.
	a->action_on = 1000;
	a->action = [](TraceNode *n) { memdelete(n); };
	trace().clear();
	EXPECT_NO_REPORT(p->propagate_notification(1000));
	EXPECT_EQ(ObjectDB::get_instance(a_id), nullptr);
	EXPECT_EQ(trace(), (std::vector<std::string>{ "P:CUSTOM", "A:CUSTOM", "A:PREDELETE", "A:UNPARENTED", "B:MOVED", "B:CUSTOM" }));
	ASSERT_EQ(p->get_child_count(), 1);
	EXPECT_EQ(p->get_child(0), b);
	EXPECT_EQ(b->get_index(), 0);
	memdelete(p);
}

TEST_F(NodeHierarchyTest, ChildrenAddedDuringConstructionAreParentOwned) {
	Node *p = keep(make_node("P"));
	Node *c = make_node("C");
	p->add_child(c);
	EXPECT_FALSE(c->is_owned_by_parent());
	EXPECT_FALSE(p->get_scene_instance_load_placeholder());
	p->set_scene_instance_load_placeholder(true);
	EXPECT_TRUE(p->get_scene_instance_load_placeholder());
}

} // namespace

// A node goes with a free that waits on it or on any node above it: a scope
// on it answers that it was freed, its signals reach nobody, and once the
// waiting scope ends the whole branch is gone. A node beside the branch is
// untouched.
TEST_F(NodeHierarchyTest, ANodeGoesWithAFreeThatWaitsOnItOrAbove) {
	struct Row {
		const char *freed;
		std::vector<std::string> goes;
	};
	const Row rows[] = {
		{ "A", { "A", "B", "C" } },
		{ "B", { "B", "C" } },
		{ "C", { "C" } },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.freed);
		std::map<std::string, Node *> nodes;
		for (const char *name : { "A", "B", "C", "D" }) {
			nodes[name] = memnew(Node);
			nodes[name]->set_name(name);
		}
		nodes["A"]->add_child(nodes["B"]);
		nodes["B"]->add_child(nodes["C"]);
		std::map<std::string, ObjectID> ids;
		for (const auto &n : nodes) {
			ids[n.first] = n.second->get_instance_id();
		}
		{
			const Object::CallOutScope waiting(nodes[row.freed]);
			memdelete(nodes[row.freed]);
			for (const auto &n : nodes) {
				const bool goes = std::find(row.goes.begin(), row.goes.end(), n.first) != row.goes.end();
				const Object::CallOutScope asked(n.second);
				EXPECT_EQ(asked.freed(), goes) << n.first;
				n.second->add_user_signal("asked");
				EXPECT_EQ(n.second->emit_signal("asked") == OK, !goes) << n.first;
			}
		}
		for (const auto &id : ids) {
			const bool goes = std::find(row.goes.begin(), row.goes.end(), id.first) != row.goes.end();
			EXPECT_EQ(ObjectDB::get_instance(id.second) == nullptr, goes) << id.first;
		}
		for (const char *name : { "A", "D" }) {
			if (Object *left = ObjectDB::get_instance(ids[name])) {
				memdelete(left);
			}
		}
	}
}

namespace {

// A script whose notification function notes the moved-in-parent notices
// with the index its node reads then.
class MovedNoticeScriptInstance : public TraceScriptInstance {
public:
	void notification(int p_notification) override {
		if (p_notification == Node::NOTIFICATION_MOVED_IN_PARENT) {
			Node *node = Object::cast_to<Node>(owner);
			trace().push_back(utf8(String(node->get_name())) + ":script MOVED@" + std::to_string(node->get_index()));
		}
	}
};

} // namespace

// Siblings of every kind, removed from the front, the middle and the back,
// in turn and at random: after each removal every child reads its position
// as its index, and every later sibling whose class or script acts on the
// notice (a class with a handler of its own, a script with a notification
// function, one given its script only once in the list) hears it once, in
// child order, already reading its new index; siblings with neither hear
// nothing that anything could see.
TEST_F(NodeHierarchyTest, RemovalsFromAnyPlaceKeepIndicesAndTellEveryoneWhoActs) {
	struct Row {
		const char *name;
		std::vector<int> removed; // Positions, in turn; -1 is the last.
	};
	const Row rows[] = {
		{ "from the front", { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 } },
		{ "from the back", { -1, -1, -1, -1, -1, -1 } },
		{ "from the middle", { 5, 4, 3, 6, 2, 1 } },
		{ "front, middle and back in turn", { 0, 4, -1, 0, 3, -1, 0, 1, 0 } },
	};
	const int count = 14;
	for (const Row &row : rows) {
		SCOPED_TRACE(row.name);
		Node *p = keep(make_node("P"));
		std::vector<Node *> kids;
		for (int i = 0; i < count; i++) {
			Node *kid = nullptr;
			switch (i % 4) {
				case 0: { // A class that acts on the notice.
					TraceNode *t = make_node(("T" + std::to_string(i)).c_str());
					t->action_on = Node::NOTIFICATION_MOVED_IN_PARENT;
					t->action = [](TraceNode *n) { trace().push_back(utf8(String(n->get_name())) + ":class MOVED@" + std::to_string(n->get_index())); };
					kid = t;
				} break;
				case 1: // Neither class nor script acts.
					kid = memnew(Node);
					kid->set_name("N" + itos(i));
					break;
				case 2: // A script that acts, given before the node is added.
				case 3: { // ... or once the node is in the list.
					kid = memnew(Node);
					kid->set_name("S" + itos(i));
				} break;
			}
			if (i % 4 == 2) {
				MovedNoticeScriptInstance *si = memnew(MovedNoticeScriptInstance);
				si->owner = kid;
				kid->set_script_instance(si);
			}
			p->add_child(kid);
			if (i % 4 == 3) {
				MovedNoticeScriptInstance *si = memnew(MovedNoticeScriptInstance);
				si->owner = kid;
				kid->set_script_instance(si);
			}
			kids.push_back(kid);
		}
		// The first of the late scripts is taken away again: that node is
		// like any other without one.
		kids[3]->set_script_instance(nullptr);

		for (size_t step = 0; step < row.removed.size(); step++) {
			const int at = row.removed[step] < 0 ? p->get_child_count() - 1 : row.removed[step];
			Node *gone = p->get_child(at);
			std::vector<std::string> expected;
			for (int i = at + 1; i < p->get_child_count(); i++) {
				Node *later = p->get_child(i);
				const std::string name = utf8(String(later->get_name()));
				if (Object::cast_to<TraceNode>(later)) {
					expected.push_back(name + ":MOVED");
					expected.push_back(name + ":class MOVED@" + std::to_string(i - 1));
				} else if (later->get_script_instance()) {
					expected.push_back(name + ":script MOVED@" + std::to_string(i - 1));
				}
			}
			trace().clear();
			p->remove_child(gone);
			std::vector<std::string> told;
			for (const std::string &line : trace()) {
				if (line.find("MOVED") != std::string::npos) {
					told.push_back(line);
				}
			}
			ASSERT_EQ(told, expected) << "step " << step;
			ASSERT_EQ(gone->get_index(), -1);
			ASSERT_EQ(gone->get_parent(), nullptr);
			memdelete(gone);
			for (int i = 0; i < p->get_child_count(); i++) {
				ASSERT_EQ(p->get_child(i)->get_index(), i) << "step " << step;
				ASSERT_EQ(p->get_child(i)->get_position_in_parent(), i) << "step " << step;
			}
		}
		// Moves after the removals renumber as before.
		p->move_child(p->get_child(p->get_child_count() - 1), 0);
		p->add_child(make_node("Late"));
		for (int i = 0; i < p->get_child_count(); i++) {
			ASSERT_EQ(p->get_child(i)->get_index(), i);
		}
	}
}
