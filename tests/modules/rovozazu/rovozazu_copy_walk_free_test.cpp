#include "modules/rovozazu/rovozazu.h"
#include "scene/2d/canvas_test_util.h"
#include "scene/main/node.h"
#include "scene/main/scene_tree.h"
#include "scene/resources/packed_scene.h"

#include "rovozazu_scene_suite.h"

#include "support/test_os.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

// Walks over a node's children that run the children's scripts on the way
// (copying, packing, clearing resource paths, skipping a node): a script
// frees a node the walk has passed, one it has not reached, its own node or
// the walked node, and the game runs on. The walk reaches every other node
// once and ends where the walked node goes; nothing keeps a freed node.

// Named, as the test batch builds this file together with the others.
namespace copy_walk_free_test {

using namespace tandu_test;

// Each node's script counts what the walk asks of it and, once armed, acts
// on its victim the first time: frees it, moves itself under it, or has it
// removed while keeping its children.
const char *const ACTOR =
		"extends Node\n"
		"var victim = null\n"
		"var armed = \"\"\n"
		"var action = \"free\"\n"
		"var listed = 0\n"
		"var entered = 0\n"
		"var exited = 0\n"
		"func _act(where):\n"
		"\tif armed != where or victim == null:\n"
		"\t\treturn\n"
		"\tvar v = victim\n"
		"\tvictim = null\n"
		"\tif action == \"move\":\n"
		"\t\tget_parent().remove_child(self)\n"
		"\t\tv.add_child(self)\n"
		"\telif action == \"skip\":\n"
		"\t\tv.remove_and_skip()\n"
		"\telse:\n"
		"\t\tv.free()\n"
		"func _get_property_list():\n"
		"\tlisted += 1\n"
		"\t_act(\"listing\")\n"
		"\treturn []\n"
		"func _enter_tree():\n"
		"\tentered += 1\n"
		"\t_act(\"enter\")\n"
		"func _exit_tree():\n"
		"\texited += 1\n"
		"\t_act(\"exit\")\n";

enum Walk {
	COPY, // P.duplicate(): P, A, B, C listed in turn
	REOWN, // P.duplicate_and_reown(): the same
	PACK, // a PackedScene packs P: the same
	CLEAR_PATHS, // P.clear_internal_tree_resource_paths(): the same
	SKIP_EXIT, // P.remove_and_skip(): A, B, C leave P, then enter G
	SKIP_ENTER, // the same, B's entering under G acting
};

class ROVozazuCopyWalkFree : public CanvasTreeTest {
protected:
	Ref<ROVozazu> actor;
	std::map<std::string, Node *> nodes;
	std::map<std::string, ObjectID> ids;

	static void SetUpTestSuite() { start_rovozazu_for_scenes(); }
	static void TearDownTestSuite() { stop_rovozazu_for_scenes(); }

	void SetUp() override {
		CanvasTreeTest::SetUp();
		actor.instance();
		actor->set_source_code(String::utf8(ACTOR));
		ASSERT_EQ(actor->reload(), OK);
	}

	Node *make(const char *p_name) {
		Node *n = memnew(Node);
		n->set_name(p_name);
		n->set_script(actor.get_ref_ptr());
		nodes[p_name] = n;
		ids[p_name] = n->get_instance_id();
		return n;
	}

	// G under the root, the current scene; P under G, A, B, C under P,
	// owned by P; P owned by G.
	void build() {
		nodes.clear();
		ids.clear();
		Node *g = make("G");
		root()->add_child(g);
		tree->set_current_scene(g);
		Node *p = make("P");
		g->add_child(p);
		p->set_owner(g);
		for (const char *name : { "A", "B", "C" }) {
			Node *c = make(name);
			p->add_child(c);
			c->set_owner(p);
		}
		for (const auto &e : nodes) {
			e.second->set("listed", 0);
			e.second->set("entered", 0);
			e.second->set("exited", 0);
		}
	}

	Node *alive(const std::string &p_name) { return Object::cast_to<Node>(ObjectDB::get_instance(ids[p_name])); }

	static std::vector<std::string> child_names(const Node *p_node) {
		std::vector<std::string> names;
		for (int i = 0; i < p_node->get_child_count(); i++) {
			names.push_back(utf8(String(p_node->get_child(i)->get_name())));
		}
		return names;
	}

	// Runs the walk; answers the names it produced (the copy's children,
	// the packed scene's nodes below its root, G's children after the
	// skip), or {"none"} where it produced nothing.
	std::vector<std::string> run(Walk p_walk) {
		Node *p = nodes["P"];
		switch (p_walk) {
			case COPY: {
				Variant::CallError err;
				Node *copy = Object::cast_to<Node>(p->call("duplicate", nullptr, 0, err));
				if (!copy) {
					return { "none" };
				}
				const std::vector<std::string> names = child_names(copy);
				memdelete(copy);
				return names;
			}
			case REOWN: {
				// Only the nodes the parent's owner owns are copied so, and
				// the copy owns their copies.
				for (const char *name : { "A", "B", "C" }) {
					nodes[name]->set_owner(nodes["G"]);
				}
				Map<Node *, Node *> reown;
				reown[nodes["G"]] = p;
				Node *copy = p->duplicate_and_reown(reown);
				if (!copy) {
					return { "none" };
				}
				const std::vector<std::string> names = child_names(copy);
				memdelete(copy);
				return names;
			}
			case PACK: {
				Ref<PackedScene> scene;
				scene.instance();
				if (scene->pack(p) != OK) {
					return { "none" };
				}
				std::vector<std::string> names;
				Ref<SceneState> state = scene->get_state();
				for (int i = 1; i < state->get_node_count(); i++) {
					names.push_back(utf8(String(state->get_node_name(i))));
				}
				return names;
			}
			case CLEAR_PATHS:
				p->clear_internal_tree_resource_paths();
				return alive("P") ? child_names(p) : std::vector<std::string>{ "none" };
			case SKIP_EXIT:
			case SKIP_ENTER: {
				Variant::CallError err;
				p->call("remove_and_skip", nullptr, 0, err);
				Node *g = alive("G");
				return g ? child_names(g) : std::vector<std::string>{ "none" };
			}
		}
		return {};
	}
};

const char *walk_name(Walk p_walk) {
	static const char *const names[] = { "copy", "copy and reown", "pack", "clear resource paths", "skip, exiting", "skip, entering" };
	return names[p_walk];
}

// What each node's script was asked, by the walk's count.
const char *counter(Walk p_walk) {
	switch (p_walk) {
		case SKIP_EXIT:
			return "exited";
		case SKIP_ENTER:
			return "entered";
		default:
			return "listed";
	}
}

const char *armed_at(Walk p_walk) {
	switch (p_walk) {
		case SKIP_EXIT:
			return "exit";
		case SKIP_ENTER:
			return "enter";
		default:
			return "listing";
	}
}

// B's script frees A (passed already), C (not reached), B itself, P (the
// walked node, the others' owner) or G (P's parent and owner, the current
// scene) as the walk asks B. Each row states what the walk made, which
// nodes went, and which survivors were asked.
TEST_F(ROVozazuCopyWalkFree, AScriptAWalkRunsFreesANodeAndTheWalkGoesOnWithoutIt) {
	const char *const not_copied_b = "Node 'B' is not copied: a script freed it, or a node of it, while it was being copied.";
	const char *const not_packed_b = "Node 'B' is not packed: a script freed it while its properties were being read.";
	struct Row {
		Walk walk;
		const char *victim;
		std::vector<std::string> made;
		std::vector<std::string> gone;
		std::vector<std::string> reports;
		// The survivors the walk asked, once each; any other was not asked.
		const char *asked;
	};
	const Row rows[] = {
		{ COPY, "A", { "A", "B", "C" }, { "A" }, {}, "BC" },
		{ COPY, "C", { "A", "B" }, { "C" }, {}, "AB" },
		{ COPY, "B", { "none" }, { "B" }, { not_copied_b }, "AB" },
		{ COPY, "P", { "none" }, { "P", "A", "B", "C" }, { not_copied_b }, "" },
		{ COPY, "G", { "none" }, { "G", "P", "A", "B", "C" }, { not_copied_b }, "" },
		{ REOWN, "A", { "A", "B", "C" }, { "A" }, {}, "BC" },
		{ REOWN, "C", { "A", "B" }, { "C" }, {}, "AB" },
		{ REOWN, "B", { "A", "C" }, { "B" }, {}, "AC" },
		{ REOWN, "P", { "none" }, { "P", "A", "B", "C" }, {}, "" },
		{ REOWN, "G", { "none" }, { "G", "P", "A", "B", "C" }, {}, "" },
		{ PACK, "A", { "A", "B", "C" }, { "A" }, {}, "BC" },
		{ PACK, "C", { "A", "B" }, { "C" }, {}, "AB" },
		{ PACK, "B", { "none" }, { "B" }, { not_packed_b, "Method/Function Failed, returning: err" }, "A" },
		{ PACK, "P", { "none" }, { "P", "A", "B", "C" }, { not_packed_b, "Method/Function Failed, returning: err" }, "" },
		{ PACK, "G", { "none" }, { "G", "P", "A", "B", "C" }, { not_packed_b, "Method/Function Failed, returning: err" }, "" },
		{ CLEAR_PATHS, "A", { "B", "C" }, { "A" }, {}, "BC" },
		{ CLEAR_PATHS, "C", { "A", "B" }, { "C" }, {}, "AB" },
		{ CLEAR_PATHS, "B", { "A", "C" }, { "B" }, {}, "AC" },
		{ CLEAR_PATHS, "P", { "none" }, { "P", "A", "B", "C" }, {}, "" },
		{ CLEAR_PATHS, "G", { "none" }, { "G", "P", "A", "B", "C" }, {}, "" },
		{ SKIP_EXIT, "A", { "B", "C" }, { "A" }, {}, "BC" },
		{ SKIP_EXIT, "C", { "A", "B" }, { "C" }, {}, "AB" },
		{ SKIP_EXIT, "B", { "A", "C" }, { "B" }, {}, "AC" },
		{ SKIP_EXIT, "P", { "A" }, { "P", "B", "C" }, {}, "A" },
		{ SKIP_EXIT, "G", { "none" }, { "G", "P", "A", "B", "C" }, {}, "" },
		{ SKIP_ENTER, "A", { "B", "C" }, { "A" }, {}, "BC" },
		{ SKIP_ENTER, "C", { "A", "B" }, { "C" }, {}, "AB" },
		{ SKIP_ENTER, "B", { "A", "C" }, { "B" }, {}, "AC" },
		{ SKIP_ENTER, "P", { "A", "B", "C" }, { "P" }, {}, "ABC" },
		{ SKIP_ENTER, "G", { "none" }, { "G", "P", "A", "B", "C" }, {}, "" },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(std::string(walk_name(row.walk)) + ", B frees " + row.victim);
		build();
		nodes["B"]->set("victim", nodes[row.victim]);
		nodes["B"]->set("armed", armed_at(row.walk));
		std::vector<std::string> made;
		{
			ReportCapture capture;
			made = run(row.walk);
			EXPECT_EQ(capture.messages(), row.reports);
		}
		EXPECT_EQ(made, row.made);
		for (const std::string &name : row.gone) {
			EXPECT_EQ(alive(name), nullptr) << name;
		}
		EXPECT_EQ(tree->get_current_scene(), alive("G"));
		// Every survivor the walk reached was asked once: none twice, none
		// passed over (G is not walked; P leaves nothing to ask in a skip).
		// A walk refused on the way asks none after the refusal.
		for (const char *name : { "A", "B", "C" }) {
			if (Node *n = alive(name)) {
				const int once = std::string(row.asked).find(name) != std::string::npos ? 1 : 0;
				EXPECT_EQ(int(n->get(counter(row.walk))), once) << name;
			}
		}
		// The game runs on, and every list left holds live nodes only.
		for (int frame = 0; frame < 3; frame++) {
			tree->iteration(1.0 / 60);
			step();
		}
		for (const char *name : { "G", "P", "A", "B", "C" }) {
			Node *n = alive(name);
			if (!n) {
				continue;
			}
			for (int i = 0; i < n->get_child_count(); i++) {
				EXPECT_EQ(ObjectDB::get_instance(n->get_child(i)->get_instance_id()), n->get_child(i)) << name;
				EXPECT_EQ(n->get_child(i)->get_parent(), n) << name;
			}
		}
		for (const char *name : { "G", "P", "A", "B", "C" }) {
			if (Node *n = alive(name)) {
				if (!n->get_parent() || n->get_parent() == root()) {
					memdelete(n);
				}
			}
		}
	}
}

// A skip that meets a child it can't take out (its exit handler moved it
// under another node, or it is leaving already) gives every child it took
// out to the parent all the same, and goes on with the others: no child is
// left with no parent.
TEST_F(ROVozazuCopyWalkFree, ASkipMeetingAChildItCantTakeLosesNoChild) {
	struct Row {
		const char *label;
		const char *action;
		bool remove_b; // B is being removed from P as its handler acts
		std::vector<std::string> under_g;
		std::vector<std::string> under_x;
		std::vector<std::string> under_p;
	};
	const Row rows[] = {
		{ "B moves under X as it leaves", "move", false, { "A", "C" }, { "B" }, {} },
		{ "B, leaving P, has P skipped", "skip", true, { "A", "B", "C" }, {}, {} },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.label);
		build();
		Node *x = make("X");
		root()->add_child(x);
		Node *p = nodes["P"];
		Node *b = nodes["B"];
		b->set("action", row.action);
		b->set("victim", row.remove_b ? p : x);
		b->set("armed", "exit");
		if (row.remove_b) {
			p->remove_child(b);
		} else {
			Variant::CallError err;
			p->call("remove_and_skip", nullptr, 0, err);
		}
		EXPECT_EQ(child_names(nodes["G"]), row.under_g);
		EXPECT_EQ(child_names(x), row.under_x);
		EXPECT_EQ(child_names(p), row.under_p);
		EXPECT_EQ(p->get_parent(), nullptr);
		for (const char *name : { "A", "C" }) {
			EXPECT_EQ(nodes[name]->get_parent(), nodes["G"]) << name;
			EXPECT_EQ(nodes[name]->get_owner(), nodes["G"]) << name;
		}
		for (int frame = 0; frame < 3; frame++) {
			tree->iteration(1.0 / 60);
			step();
		}
		for (const char *name : { "G", "P", "A", "B", "C", "X" }) {
			Node *n = alive(name);
			if (n && (!n->get_parent() || n->get_parent() == root())) {
				memdelete(n);
			}
		}
	}
}

} // namespace copy_walk_free_test
