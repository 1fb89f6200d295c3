// Blend-tree graphs and the node base: editing refusals and signals, the
// saved form (save, load and save again give the same text), filters, the
// parameter store of the tree and refusal of graphs that reach themselves,
// nest too deep or unfold to too many positions.

#include "scene/animation/animation_tree_test_util.h"

#include "core/io/resource_loader.h"
#include "core/io/resource_saver.h"
#include "scene/resources/packed_scene.h"
#include "support/project_dir_scope.h"
#include "support/test_support.h"

#include <functional>

namespace {

using namespace tandu_test;

// Counts the two signals of a graph resource.
class GraphListener : public Object {
	TDCLASS(GraphListener, Object);

protected:
	static void _bind_methods() {
		ClassDB::bind_method("on_changed", &GraphListener::on_changed);
		ClassDB::bind_method("on_tree_changed", &GraphListener::on_tree_changed);
	}

public:
	std::vector<std::string> log;
	void on_changed() { log.push_back("changed"); }
	void on_tree_changed() { log.push_back("tree_changed"); }
	void listen(Object *p_graph) {
		p_graph->connect("changed", this, "on_changed");
		p_graph->connect("tree_changed", this, "on_tree_changed");
	}
};

class GraphTest : public AnimationTreeTest {
protected:
	void SetUp() override {
		AnimationTreeTest::SetUp();
		static bool registered = false;
		if (!registered) {
			ClassDB::register_class<GraphListener>();
			registered = true;
		}
		player->add_animation("a", linear_animation(4, 0));
		player->add_animation("b", linear_animation(2, 100));
		player->add_animation("c", linear_animation(3, 200));
	}
};

// A node of two inputs that counts how often a walk of the graph lists its
// children (it has none).
class CountedNode : public AnimationNode {
	TDCLASS(CountedNode, AnimationNode);

public:
	static int &listings() {
		static int count = 0;
		return count;
	}
	CountedNode() {
		add_input("a");
		add_input("b");
	}
	void get_child_nodes(List<ChildNode> *r_child_nodes) override { listings()++; }
};

Ref<AnimationNodeBlend2> blend2() {
	Ref<AnimationNodeBlend2> b;
	b.instance();
	return b;
}

TEST_F(GraphTest, ANewTreeHoldsOnlyItsOutput) {
	Ref<AnimationNodeBlendTree> bt;
	bt.instance();
	List<StringName> names;
	bt->get_node_list(&names);
	ASSERT_EQ(names.size(), 1);
	EXPECT_EQ(String(names.front()->get()), "output");
	EXPECT_EQ(bt->get_node_position("output"), Vector2(300, 150));
	EXPECT_EQ(bt->get_node_connection_array("output").size(), 1);

	List<PropertyInfo> props;
	bt->get_property_list(&props);
	std::vector<std::string> stored;
	for (List<PropertyInfo>::Element *E = props.front(); E; E = E->next()) {
		if (E->get().usage & PROPERTY_USAGE_STORAGE) {
			stored.push_back(utf8(E->get().name));
		}
	}
	// The graph's own stored properties, in this order.
	std::vector<std::string> graph;
	for (const std::string &name : stored) {
		if (name != "script" && name != "resource_local_to_scene" && name != "resource_name" && name != "resource_path") {
			graph.push_back(name);
		}
	}
	EXPECT_EQ(graph, (std::vector<std::string>{ "graph_offset", "nodes/output/position", "node_connections" }));
	EXPECT_EQ(Array(bt->get("node_connections")).size(), 0);
}

TEST_F(GraphTest, EditsAreRefusedWhereTheyWouldBreakTheGraph) {
	Ref<AnimationNodeBlendTree> bt;
	bt.instance();
	Ref<AnimationNodeBlend2> first = blend2();
	bt->add_node("b", first);
	bt->add_node("a1", leaf("a"));
	bt->add_node("a2", leaf("a"));
	GraphListener *listener = memnew(GraphListener);
	listener->listen(bt.ptr());

	// Each refusal reports and leaves the graph as it was.
	EXPECT_REPORT(bt->add_node("output", blend2()), _ERR_CONDITION_TEXT(nodes.has(p_name)));
	EXPECT_REPORT(bt->add_node("x/y", blend2()), _ERR_CONDITION_TEXT(String(p_name).find("/") != -1));
	EXPECT_REPORT(bt->add_node("b", blend2()), _ERR_CONDITION_TEXT(nodes.has(p_name)));
	EXPECT_EQ(bt->get_node("b"), Ref<AnimationNode>(first));
	EXPECT_REPORT(bt->connect_node("b", 0, "output"), _ERR_CONDITION_TEXT(p_output_node == SceneStringNames::get_singleton()->output));
	EXPECT_REPORT(bt->connect_node("b", 0, "b"), _ERR_CONDITION_TEXT(p_input_node == p_output_node));
	EXPECT_REPORT(bt->remove_node("output"), _ERR_CONDITION_TEXT(p_name == SceneStringNames::get_singleton()->output));
	EXPECT_REPORT(bt->rename_node("b", "output"), _ERR_CONDITION_TEXT(nodes.has(p_new_name)));
	EXPECT_REPORT(bt->rename_node("output", "q"), _ERR_CONDITION_TEXT(p_name == SceneStringNames::get_singleton()->output));
	EXPECT_TRUE(listener->log.empty());

	// One output feeds one input in the whole graph.
	bt->connect_node("b", 0, "a1");
	EXPECT_REPORT(bt->connect_node("b", 1, "a1"), _ERR_CONDITION_TEXT(output == p_output_node));
	EXPECT_EQ(bt->can_connect_node("b", 1, "a1"), AnimationNodeBlendTree::CONNECTION_ERROR_CONNECTION_EXISTS);
	// An occupied slot is overwritten by connect_node, refused by the query.
	EXPECT_EQ(bt->can_connect_node("b", 0, "a2"), AnimationNodeBlendTree::CONNECTION_ERROR_CONNECTION_EXISTS);
	bt->connect_node("b", 0, "a2");
	EXPECT_EQ(String(bt->get_node_connection_array("b")[0]), "a2");

	struct Query {
		const char *input;
		int index;
		const char *output;
		int answer;
	};
	const Query queries[] = {
		{ "b", 1, "output", AnimationNodeBlendTree::CONNECTION_ERROR_NO_OUTPUT },
		{ "b", 1, "none", AnimationNodeBlendTree::CONNECTION_ERROR_NO_OUTPUT },
		{ "none", 0, "a1", AnimationNodeBlendTree::CONNECTION_ERROR_NO_INPUT },
		{ "b", 1, "b", AnimationNodeBlendTree::CONNECTION_ERROR_SAME_NODE },
		{ "b", 2, "a1", AnimationNodeBlendTree::CONNECTION_ERROR_NO_INPUT_INDEX },
		{ "b", -1, "a1", AnimationNodeBlendTree::CONNECTION_ERROR_NO_INPUT_INDEX },
		{ "b", 1, "a1", AnimationNodeBlendTree::CONNECTION_OK },
	};
	for (const Query &q : queries) {
		EXPECT_EQ(bt->can_connect_node(q.input, q.index, q.output), q.answer) << q.input << " " << q.index << " " << q.output;
	}
	memdelete(listener);
}

TEST_F(GraphTest, RemovingAndRenamingRewriteTheSlotsAndSignalTheOwner) {
	Ref<AnimationNodeBlendTree> bt;
	bt.instance();
	GraphListener *listener = memnew(GraphListener);
	listener->listen(bt.ptr());
	Ref<AnimationNodeTransition> tr;
	tr.instance();
	tr->set_enabled_inputs(3);
	bt->add_node("t", tr);
	bt->add_node("a", leaf("a"));
	bt->add_node("c", leaf("c"));
	bt->connect_node("t", 0, "a");
	bt->connect_node("t", 2, "c");
	bt->disconnect_node("t", 0);
	bt->connect_node("t", 0, "a");
	bt->rename_node("a", "z");
	EXPECT_EQ(String(bt->get_node_connection_array("t")[0]), "z");
	bt->rename_node("t", "u");
	// After a rename the child's changes resize the slots under the new name.
	tr->set_enabled_inputs(2);
	EXPECT_EQ(bt->get_node_connection_array("u").size(), 2);
	tr->set_enabled_inputs(3);
	EXPECT_EQ(String(bt->get_node_connection_array("u")[2]), "");
	bt->remove_node("z");
	EXPECT_EQ(String(bt->get_node_connection_array("u")[0]), "");
	EXPECT_EQ(listener->log, (std::vector<std::string>{
									 "changed", "tree_changed", // add t
									 "changed", "tree_changed", // add a
									 "changed", "tree_changed", // add c
									 "changed", "changed", // connect twice
									 "changed", // connect again; disconnecting says nothing
									 "tree_changed", "tree_changed", // two renames
									 "changed", "tree_changed", // remove
							 }));
	memdelete(listener);
}

TEST_F(GraphTest, GraphsThatWouldContainThemselvesAreRefused) {
	Ref<AnimationNodeBlendTree> outer;
	outer.instance();
	Ref<AnimationNodeBlendTree> inner;
	inner.instance();
	EXPECT_REPORT(outer->add_node("self", outer), AnimationNode::GRAPH_CYCLE_REFUSED);
	inner->add_node("leaf", leaf("a"));
	outer->add_node("inner", inner);
	// Through a level between: the inner tree would hold its container.
	EXPECT_REPORT(inner->add_node("outer", outer), AnimationNode::GRAPH_CYCLE_REFUSED);
	EXPECT_FALSE(inner->has_node("outer"));
	// The saved form refuses the same.
	EXPECT_REPORT(inner->set("nodes/outer/node", outer), AnimationNode::GRAPH_CYCLE_REFUSED);
	EXPECT_FALSE(inner->has_node("outer"));
	// The graph still runs.
	use_graph(outer);
	outer->connect_node("output", 0, "inner");
	inner->connect_node("output", 0, "leaf");
	restart();
	step(0.5);
	EXPECT_NEAR(target->get_value(), 0.5, 1e-5);
}

// Level 0 is the leaf "a"; every level above is a blend tree holding the
// level below twice, as "in" and "add" of one Add2 that feeds its output.
// The graph has 4 nodes per level but 2^levels paths.
Ref<AnimationNode> doubling_graph(int p_levels) {
	Ref<AnimationNode> below = leaf("a");
	for (int level = 1; level <= p_levels; level++) {
		Ref<AnimationNodeBlendTree> bt;
		bt.instance();
		Ref<AnimationNodeAdd2> add;
		add.instance();
		bt->add_node("add", add);
		bt->add_node("in", below);
		bt->add_node("more", below);
		bt->connect_node("add", 0, "in");
		bt->connect_node("add", 1, "more");
		bt->connect_node("output", 0, "add");
		below = bt;
	}
	return below;
}

TEST_F(GraphTest, AResourceHeldUnderTwoNamesIsNoCycleAndCostsItsNodesNotItsPaths) {
	TempDir dir;
	ProjectDirScope project{ dir.path() };
	struct Case {
		int levels;
		bool evaluated; // false: more node positions than the tree keeps
	};
	// Level k unfolds to 2^(k + 2) - 3 positions, the probe root adds one:
	// 12 levels are just inside the bound. A pass enters 3 nodes per level
	// (a tree, its output, the Add2), so 21 levels are the deepest a graph
	// may nest; there, walking every path at any step (the containers'
	// checks, the save, the load, the tree) would take 2^21 walks.
	const Case cases[] = { { 21, false }, { 12, true } };
	for (const Case &c : cases) {
		SCOPED_TRACE(c.levels);
		Ref<AnimationNode> built;
		EXPECT_NO_REPORT(built = doubling_graph(c.levels));
		const String path = "res://doubling_" + itos(c.levels) + ".tres";
		ASSERT_EQ(ResourceSaver::save(path, built), OK);
		Ref<AnimationNodeBlendTree> graph;
		EXPECT_NO_REPORT(graph = ResourceLoader::load(path, "", true));
		ASSERT_TRUE(graph.is_valid());
		Ref<AnimationNodeBlendTree> below = graph->get_node("in");
		ASSERT_TRUE(below.is_valid());
		EXPECT_EQ(below, graph->get_node("more"));

		use_graph(graph);
		if (c.evaluated) {
			restart();
			step(0.5);
			EXPECT_FALSE(anim_tree->is_state_invalid()) << utf8(anim_tree->get_invalid_state_reason());
			EXPECT_NEAR(target->get_value(), 0.5, 1e-5);
		} else {
			const String refusal = vformat(AnimationTree::GRAPH_TOO_LARGE, AnimationTree::MAX_GRAPH_POSITIONS);
			EXPECT_REPORT(restart(), utf8(refusal));
			// Refused whole: no parameter of it is listed or kept.
			List<PropertyInfo> properties;
			anim_tree->get_property_list(&properties);
			for (const List<PropertyInfo>::Element *E = properties.front(); E; E = E->next()) {
				EXPECT_FALSE(E->get().name.begins_with("parameters/")) << utf8(E->get().name);
			}
			EXPECT_EQ(anim_tree->get("parameters/child/add/add_amount").get_type(), Variant::NIL);
			EXPECT_NO_REPORT(step(0.5));
			EXPECT_TRUE(anim_tree->is_state_invalid());
			EXPECT_EQ(utf8(anim_tree->get_invalid_state_reason()), "- " + utf8(refusal));
		}
	}
}

TEST_F(GraphTest, AChainTooDeepIsRefusedAsTooDeepNotAsACycle) {
	const std::string too_deep = utf8(vformat(AnimationNode::GRAPH_TOO_DEEP_REFUSED, AnimationNode::MAX_GRAPH_DEPTH));
	// Level k holds level k - 1 as "inner"; level 0 is a leaf. A graph of
	// MAX_GRAPH_DEPTH levels is the deepest a container may have.
	const int chain = 20000;
	Ref<AnimationNode> below = leaf("a");
	int first_refused = -1;
	int refusals = 0;
	{
		ReportCapture capture;
		for (int level = 1; level <= chain; level++) {
			Ref<AnimationNodeBlendTree> bt;
			bt.instance();
			const size_t before = capture.messages().size();
			bt->add_node("inner", below);
			if (!bt->has_node("inner")) {
				refusals++;
				if (first_refused < 0) {
					first_refused = level;
				}
				ASSERT_EQ(capture.messages().size(), before + 1);
				ASSERT_EQ(capture.messages().back(), too_deep) << level;
			}
			below = bt;
		}
		EXPECT_EQ(capture.messages().size(), (size_t)refusals);
	}
	EXPECT_EQ(first_refused, (int)AnimationNode::MAX_GRAPH_DEPTH);
	// Each refusal starts a fresh chain under a tree that holds only its
	// output node, two levels like level 1, so refusals come every
	// MAX_GRAPH_DEPTH - 1 levels after the first.
	EXPECT_EQ(refusals, 1 + (chain - AnimationNode::MAX_GRAPH_DEPTH) / (AnimationNode::MAX_GRAPH_DEPTH - 1));

	// The same chain as a file: each sub-resource holds the one before.
	TempDir dir;
	ProjectDirScope project{ dir.path() };
	std::string text = "[tu_resource type=\"AnimationNodeBlendTree\" load_steps=" + std::to_string(chain + 1) + " format=2]\n\n";
	text += "[sub_resource type=\"AnimationNodeAnimation\" id=1]\nanimation = \"a\"\n\n";
	for (int level = 1; level < chain; level++) {
		text += "[sub_resource type=\"AnimationNodeBlendTree\" id=" + std::to_string(level + 1) + "]\n";
		text += "nodes/inner/node = SubResource( " + std::to_string(level) + " )\n\n";
	}
	text += "[resource]\nnodes/inner/node = SubResource( " + std::to_string(chain) + " )\n";
	dir.write("chain.tres", text);
	ReportCapture capture;
	Ref<AnimationNodeBlendTree> loaded = ResourceLoader::load("res://chain.tres");
	ASSERT_TRUE(loaded.is_valid());
	EXPECT_EQ(capture.messages(), std::vector<std::string>(refusals, too_deep));
}

// A pass enters every node on the way down: a tree, its "output", and each
// node wired between them. Nesting wired trees, or wiring a long chain inside
// one, is refused at the edit that would make the pass deeper than
// MAX_GRAPH_DEPTH levels, so every graph that was accepted plays each frame
// without a report.
TEST_F(GraphTest, WiringThatWouldMakeThePassTooDeepIsRefusedAndWhatIsKeptPlays) {
	const std::string too_deep = utf8(vformat(AnimationNode::GRAPH_TOO_DEEP_REFUSED, AnimationNode::MAX_GRAPH_DEPTH));
	struct Case {
		const char *what;
		std::function<Ref<AnimationNodeBlendTree>(int)> build;
		int size;
		bool refused;
	};
	// Level k holds level k - 1 as "inner" wired to its output: the pass
	// enters 2k + 1 nodes.
	const auto nested = [](int p_levels) {
		Ref<AnimationNode> below = leaf("a");
		Ref<AnimationNodeBlendTree> bt;
		for (int level = 1; level <= p_levels; level++) {
			bt.instance();
			bt->add_node("inner", below);
			bt->connect_node("output", 0, "inner");
			below = bt;
		}
		return bt;
	};
	// One tree: output <- s(n-1) <- ... <- s0 <- leaf, wired from the leaf
	// up: the pass enters n + 3 nodes.
	const auto chained = [](int p_length) {
		Ref<AnimationNodeBlendTree> bt;
		bt.instance();
		bt->add_node("l", leaf("a"));
		String below = "l";
		for (int i = 0; i < p_length; i++) {
			Ref<AnimationNodeTimeScale> scale;
			scale.instance();
			const String name = "s" + itos(i);
			bt->add_node(name, scale);
			bt->connect_node(name, 0, below);
			below = name;
		}
		bt->connect_node("output", 0, below);
		return bt;
	};
	const int most = AnimationNode::MAX_GRAPH_DEPTH;
	const Case cases[] = {
		{ "nested, deepest kept", nested, (most - 1) / 2, false },
		{ "nested, one level more", nested, (most - 1) / 2 + 1, true },
		{ "nested, sixty levels", nested, 60, true },
		{ "chained, longest kept", chained, most - 3, false },
		{ "chained, one node more", chained, most - 2, true },
		{ "chained, a thousand", chained, 1000, true },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		Ref<AnimationNodeBlendTree> graph;
		{
			ReportCapture capture;
			graph = c.build(c.size);
			if (c.refused) {
				ASSERT_FALSE(capture.messages().empty());
				EXPECT_EQ(capture.messages().front(), too_deep);
			} else {
				EXPECT_TRUE(capture.messages().empty());
			}
		}
		anim_tree->set_tree_root(graph);
		restart();
		for (int frame = 0; frame < 3; frame++) {
			EXPECT_NO_REPORT(step(0.1));
		}
		if (!c.refused) {
			EXPECT_NEAR(float(target->get("value")), 0.3f, 1e-5);
		}
	}
}

// A stored wiring is checked for the depth of the pass once, not once per
// connection: loading a tree of n counted nodes, wired as a binary tree
// under "output", lists each node once (a check per connection listed every
// node at each of the n connections).
TEST_F(GraphTest, AStoredWiringIsCheckedForDepthOnceForTheWholeTree) {
	static bool registered = false;
	if (!registered) {
		ClassDB::register_class<CountedNode>();
		registered = true;
	}
	for (int n : { 300, 600 }) {
		SCOPED_TRACE(n);
		Ref<AnimationNodeBlendTree> bt;
		bt.instance();
		Array wiring;
		wiring.push_back("output");
		wiring.push_back(0);
		wiring.push_back("c0");
		for (int i = 0; i < n; i++) {
			Ref<CountedNode> node;
			node.instance();
			bt->add_node("c" + itos(i), node);
			for (int input = 0; input < 2; input++) {
				const int fed_by = 2 * i + 1 + input;
				if (fed_by < n) {
					wiring.push_back("c" + itos(i));
					wiring.push_back(input);
					wiring.push_back("c" + itos(fed_by));
				}
			}
		}
		CountedNode::listings() = 0;
		EXPECT_NO_REPORT(bt->set("node_connections", wiring));
		EXPECT_EQ(CountedNode::listings(), n);
		EXPECT_EQ(Array(bt->get("node_connections")).size(), wiring.size());
	}
}

// A stored chain too deep for a pass is cut where the pass would pass the
// bound, told once, and what is kept plays: output <- s99 <- ... <- s0 <- l
// keeps the 62 nodes nearest "output", as wiring it by hand keeps them.
TEST_F(GraphTest, AStoredChainTooDeepIsCutWhereThePassWouldPassTheBound) {
	const int length = 100;
	Ref<AnimationNodeBlendTree> bt;
	bt.instance();
	bt->add_node("l", leaf("a"));
	Array wiring;
	String below = "l";
	for (int i = 0; i < length; i++) {
		Ref<AnimationNodeTimeScale> scale;
		scale.instance();
		const String name = "s" + itos(i);
		bt->add_node(name, scale);
		wiring.push_back(name);
		wiring.push_back(0);
		wiring.push_back(below);
		below = name;
	}
	wiring.push_back("output");
	wiring.push_back(0);
	wiring.push_back(below);
	EXPECT_REPORT(bt->set("node_connections", wiring), utf8(vformat(AnimationNode::GRAPH_TOO_DEEP_REFUSED, AnimationNode::MAX_GRAPH_DEPTH)));
	const int most = AnimationNode::MAX_GRAPH_DEPTH;
	// The pass enters the tree, "output" and each kept node: s99 down to
	// s(length - (most - 2)).
	const int lowest_kept = length - (most - 2);
	EXPECT_EQ(bt->get_node_connection_array("s" + itos(lowest_kept + 1))[0], StringName("s" + itos(lowest_kept)));
	EXPECT_EQ(bt->get_node_connection_array("s" + itos(lowest_kept))[0], StringName()) << "cut";
	EXPECT_EQ(bt->get_node_connection_array("s" + itos(lowest_kept - 1))[0], StringName("s" + itos(lowest_kept - 2))) << "entered by no pass";
	anim_tree->set_tree_root(bt);
	restart();
	EXPECT_NO_REPORT(step(0.1));
}

TEST_F(GraphTest, SavedGraphsLoadAndSaveBackToTheSameText) {
	TempDir dir;
	ProjectDirScope project{ dir.path() };

	Ref<AnimationNodeBlendTree> bt;
	bt.instance();
	Ref<AnimationNodeOneShot> shot;
	shot.instance();
	shot->set_mix_mode(AnimationNodeOneShot::MIX_MODE_ADD);
	shot->set_fadein_time(0.3);
	shot->set_autorestart(true);
	shot->set_filter_enabled(true);
	shot->set_filter_path(NodePath("t:value"), true);
	shot->set_filter_path(NodePath("t:offset"), true);
	Ref<AnimationNodeTransition> tr;
	tr.instance();
	tr->set_enabled_inputs(2);
	tr->set_input_caption(1, "run");
	tr->set_input_as_auto_advance(0, true);
	tr->set_cross_fade_time(0.2);
	bt->add_node("shot", shot, Vector2(10, 20));
	bt->add_node("tr", tr);
	bt->add_node("b2", blend2());
	bt->add_node("a", leaf("a"));
	bt->add_node("b", leaf("b"));
	bt->add_node("c", leaf("c"));
	bt->connect_node("tr", 0, "a");
	bt->connect_node("tr", 1, "b");
	bt->connect_node("b2", 0, "tr");
	bt->connect_node("b2", 1, "c");
	bt->connect_node("shot", 0, "b2");
	bt->connect_node("output", 0, "shot");
	bt->set_graph_offset(Vector2(5, 6));

	ASSERT_EQ(ResourceSaver::save("res://graph.tres", bt), OK);
	const std::string first = read_file(dir.file("graph.tres"));
	Ref<AnimationNodeBlendTree> back = ResourceLoader::load("res://graph.tres", "", true);
	ASSERT_TRUE(back.is_valid());
	ASSERT_EQ(ResourceSaver::save("res://again.tres", back), OK);
	EXPECT_EQ(read_file(dir.file("again.tres")), first);

	for (const char *key : { "nodes/shot/node = SubResource", "node_connections = [", "mix_mode = 1", "input_1/name = \"run\"", "filters = [ \"t:offset\", \"t:value\" ]" }) {
		EXPECT_NE(first.find(key), std::string::npos) << key << "\n"
													  << first;
	}
	Ref<AnimationNodeOneShot> shot_back = back->get_node("shot");
	ASSERT_TRUE(shot_back.is_valid());
	EXPECT_EQ(shot_back->get_mix_mode(), AnimationNodeOneShot::MIX_MODE_ADD);
	EXPECT_EQ(back->get_node_position("shot"), Vector2(10, 20));
	Ref<AnimationNodeTransition> tr_back = back->get_node("tr");
	EXPECT_EQ(utf8(tr_back->get_input_name(1)), "run");
	EXPECT_EQ(String(back->get_node_connection_array("output")[0]), "shot");
}

TEST_F(GraphTest, ConnectionArraysAreTakenInWholeTriples) {
	Ref<AnimationNodeBlendTree> bt;
	bt.instance();
	bt->add_node("b", blend2());
	bt->add_node("x", leaf("a"));
	bt->add_node("y", leaf("b"));
	Array seven;
	for (const Variant &v : { Variant("b"), Variant(0), Variant("x"), Variant("b"), Variant(1), Variant("y"), Variant("b") }) {
		seven.push_back(v);
	}
	EXPECT_REPORT(bt->set("node_connections", seven), _ERR_CONDITION_V_TEXT(conns.size() % 3 != 0, false));
	EXPECT_EQ(String(bt->get_node_connection_array("b")[0]), "");
	// A refused triple does not stop the others.
	Array six;
	for (const Variant &v : { Variant("b"), Variant(0), Variant("output"), Variant("b"), Variant(1), Variant("y") }) {
		six.push_back(v);
	}
	EXPECT_REPORT(bt->set("node_connections", six), _ERR_CONDITION_TEXT(p_output_node == SceneStringNames::get_singleton()->output));
	EXPECT_EQ(String(bt->get_node_connection_array("b")[1]), "y");
}

TEST_F(GraphTest, FiltersShapeTheWeightsThatReachAnInput) {
	// A track on "t:offset" beside "t:value": the filter names "t:value".
	player->add_animation("v", value_animation(2, "t:value", { { 0.0f, 10.0 } }));
	Ref<Animation> o = value_animation(2, "t:value", { { 0.0f, 20.0 } });
	const int track = o->add_track(Animation::TYPE_VALUE);
	o->track_set_path(track, NodePath("t:offset"));
	o->track_insert_key(track, 0, Vector2(4, 0));
	player->add_animation("o", o);
	Ref<Animation> base = value_animation(2, "t:value", { { 0.0f, 0.0 } });
	const int base_track = base->add_track(Animation::TYPE_VALUE);
	base->track_set_path(base_track, NodePath("t:offset"));
	base->track_insert_key(base_track, 0, Vector2(0, 0));
	player->add_animation("base", base);

	struct Case {
		bool enabled;
		float amount;
		float value;
		float offset_x;
	};
	// Blend2: input 0 "base" by FILTER_BLEND, input 1 "o" by FILTER_PASS.
	const Case cases[] = {
		{ false, 0.5, 10, 2 }, // no filter: both tracks blend by half
		{ true, 0.5, 10, 0 }, // filter: only "t:value" of "o" passes
		{ true, 0.0, 0, 0 },
		{ true, 1.0, 20, 0 }, // base keeps its weight on the unfiltered track
	};
	for (const Case &k : cases) {
		SCOPED_TRACE(std::to_string(k.enabled) + " " + std::to_string(k.amount));
		Ref<AnimationNodeBlend2> b = blend2();
		b->set_filter_enabled(k.enabled);
		b->set_filter_path(NodePath("t:value"), true);
		b->set_filter_path(NodePath("t:missing"), true);
		use_graph(wire(b, { "base", "o" }));
		set_param("n/blend_amount", k.amount);
		restart();
		step(0.5);
		EXPECT_NEAR(target->get_value(), k.value, 1e-5);
		EXPECT_NEAR(target->get_offset().x, k.offset_x, 1e-5);
	}
}

TEST_F(GraphTest, TheNodeBaseRefusesBadInputNamesAndWorksOnlyInAPass) {
	Ref<AnimationNodeBlend2> b = blend2();
	for (const char *bad : { "a.b", "a/b" }) {
		EXPECT_REPORT(b->add_input(bad), _ERR_CONDITION_TEXT(p_name.find(".") != -1 || p_name.find("/") != -1) " AnimationNodeBlend2: the input name \"" + std::string(bad) + "\" holds \".\" or \"/\", which input names may not; no input is added.");
		EXPECT_REPORT(b->set_input_name(1, bad), _ERR_CONDITION_TEXT(p_name.find(".") != -1 || p_name.find("/") != -1) " AnimationNodeBlend2: the name for input 1 \"" + std::string(bad) + "\" holds \".\" or \"/\", which input names may not; the input keeps its name.");
	}
	EXPECT_EQ(utf8(b->get_input_name(1)), "blend");
	Ref<AnimationNodeAnimation> root_kind = leaf("a");
	EXPECT_REPORT(root_kind->add_input("x"), _ERR_CONDITION_TEXT(Object::cast_to<AnimationRootNode>(this) != NULL));
	EXPECT_EQ(b->get_input_count(), 2);
	EXPECT_EQ(root_kind->get_input_count(), 0);
	EXPECT_REPORT(b->get_parameter("blend_amount"), _ERR_CONDITION_V_TEXT(!state, Variant()));

	// Filters come back sorted; setting them replaces.
	Array paths;
	paths.push_back("z:b");
	paths.push_back("a:c");
	b->set("filters", paths);
	const Array sorted = b->get("filters");
	ASSERT_EQ(sorted.size(), 2);
	EXPECT_EQ(String(sorted[0]), "a:c");
	EXPECT_EQ(String(sorted[1]), "z:b");
	Array one;
	one.push_back("m:n");
	b->set("filters", one);
	EXPECT_FALSE(b->is_path_filtered(NodePath("a:c")));
	EXPECT_TRUE(b->is_path_filtered(NodePath("m:n")));
}

TEST_F(GraphTest, TreeParametersFollowTheGraph) {
	// Before a root: no parameters, and unknown names are refused.
	bool valid = true;
	anim_tree->set("parameters/child/n/blend_amount", 0.3, &valid);
	EXPECT_FALSE(valid);
	Ref<AnimationNodeBlendTree> bt = wire(blend2(), { "a", "b" });
	use_graph(bt);
	List<PropertyInfo> props;
	anim_tree->get_property_list(&props);
	std::vector<std::string> names;
	for (List<PropertyInfo>::Element *E = props.front(); E; E = E->next()) {
		names.push_back(utf8(E->get().name));
	}
	const auto root_at = std::find(names.begin(), names.end(), "tree_root");
	const auto param_at = std::find(names.begin(), names.end(), "parameters/child/n/blend_amount");
	ASSERT_NE(param_at, names.end());
	EXPECT_LT(root_at, param_at);
	EXPECT_NE(std::find(names.begin(), names.end(), "parameters/child/l0/time"), names.end());

	set_param("n/blend_amount", 0.3);
	// Renaming the node and its parameters keeps the value under the new name.
	bt->rename_node("n", "m");
	anim_tree->rename_parameter("parameters/child/n/", "parameters/child/m/");
	EXPECT_NEAR(float(param("m/blend_amount")), 0.3, 1e-6);
	// The old name still answers but is no longer listed.
	EXPECT_NEAR(float(param("n/blend_amount")), 0.3, 1e-6);
	props.clear();
	anim_tree->get_property_list(&props);
	for (List<PropertyInfo>::Element *E = props.front(); E; E = E->next()) {
		EXPECT_NE(utf8(E->get().name), "parameters/child/n/blend_amount");
	}

	// A new root with the same parameter names keeps the values.
	Ref<ProbeRoot> again;
	again.instance();
	again->child = wire(blend2(), { "a", "b" });
	Ref<AnimationNodeBlendTree>(again->child)->rename_node("n", "m");
	anim_tree->set_tree_root(again);
	EXPECT_NEAR(float(anim_tree->get("parameters/child/m/blend_amount")), 0.3, 1e-6);
}

TEST_F(GraphTest, ConnectionActivityIsTheWeightOfTheLatestPass) {
	Ref<AnimationNodeBlendTree> bt = wire(blend2(), { "a", "b" });
	use_graph(bt);
	set_param("n/blend_amount", 0.25);
	restart();
	step(0.1);
	EXPECT_NEAR(anim_tree->get_connection_activity("parameters/child/n", 0), 0.75, 1e-6);
	EXPECT_NEAR(anim_tree->get_connection_activity("parameters/child/n", 1), 0.25, 1e-6);
	EXPECT_EQ(anim_tree->get_connection_activity("parameters/child/n", 2), 0);
	EXPECT_EQ(anim_tree->get_connection_activity("parameters/child/l0", 0), 0);
	// Optimised away in this pass: an older record no longer counts.
	set_param("n/blend_amount", 0.0);
	step(0.1);
	EXPECT_EQ(anim_tree->get_connection_activity("parameters/child/n", 1), 0);
}

// One node resource under two names, the one wired into the other: each
// place plays with its own parameters and weights, the outer one going on
// after the inner one returns.
TEST_F(GraphTest, ANodeWiredIntoItselfUnderAnotherNamePlaysBothPlaces) {
	Ref<AnimationNodeBlend2> mix = blend2();
	Ref<AnimationNodeBlendTree> bt;
	bt.instance();
	bt->add_node("outer", mix);
	bt->add_node("inner", mix);
	bt->add_node("a", leaf("a"));
	bt->add_node("b", leaf("b"));
	bt->add_node("c", leaf("c"));
	bt->connect_node("output", 0, "outer");
	bt->connect_node("outer", 0, "inner");
	bt->connect_node("outer", 1, "b");
	bt->connect_node("inner", 0, "a");
	bt->connect_node("inner", 1, "c");
	Ref<AnimationNodeTimeScale> scale;
	scale.instance();
	bt->add_node("slow", scale);
	bt->add_node("fast", scale);
	bt->add_node("timed", leaf("a"));
	use_graph(bt);
	set_param("outer/blend_amount", 0.5);
	set_param("inner/blend_amount", 0.25);
	restart();
	EXPECT_NO_REPORT(step(0.5));
	EXPECT_FALSE(anim_tree->is_state_invalid());
	// Records in pass order: a at 0.5 * 0.75, c at 0.5 * 0.25, b at 0.5.
	float v = 0.5;
	v += (200.5 - v) * 0.125;
	v += (100.5 - v) * 0.5;
	EXPECT_NEAR(target->get_value(), v, 1e-3);
	EXPECT_NEAR(anim_tree->get_connection_activity("parameters/child/outer", 0), 0.5, 1e-6);
	EXPECT_NEAR(anim_tree->get_connection_activity("parameters/child/inner", 1), 0.125, 1e-6);

	// The same with time: each place scales the step by its own factor.
	bt->disconnect_node("output", 0);
	bt->connect_node("output", 0, "slow");
	bt->connect_node("slow", 0, "fast");
	bt->connect_node("fast", 0, "timed");
	use_graph(bt);
	set_param("slow/scale", 0.5);
	set_param("fast/scale", 3.0);
	restart();
	EXPECT_NO_REPORT(step(0.5));
	EXPECT_NEAR(target->get_value(), 0.75, 1e-5);
}

TEST_F(GraphTest, ChangesDeepInTheGraphRebuildTheParametersOnce) {
	Ref<AnimationNodeBlendTree> inner;
	inner.instance();
	Ref<AnimationNodeBlendTree> outer;
	outer.instance();
	outer->add_node("inner", inner);
	anim_tree->set_tree_root(outer);
	anim_tree->get("parameters/inner/x/time"); // builds the properties
	inner->add_node("x", leaf("a"));
	inner->add_node("y", leaf("a"));
	// Not yet rebuilt; one deferred rebuild lists both.
	MessageQueue::get_singleton()->flush();
	List<PropertyInfo> props;
	anim_tree->get_property_list(&props);
	int found = 0;
	for (List<PropertyInfo>::Element *E = props.front(); E; E = E->next()) {
		found += E->get().name == "parameters/inner/x/time" || E->get().name == "parameters/inner/y/time";
	}
	EXPECT_EQ(found, 2);
}

TEST_F(GraphTest, TheBoundRebuildOfTheParametersReturnsNothing) {
	// Whether the tree is still there after the rebuild is the engine's own
	// business: scripts and the deferred call see a method of no result.
	MethodBind *rebuild = ClassDB::get_method("AnimationTree", "_update_properties");
	ASSERT_NE(rebuild, nullptr);
	EXPECT_FALSE(rebuild->has_return());

	anim_tree->set_tree_root(leaf("a"));
	Variant::CallError err;
	const Variant answer = anim_tree->call("_update_properties", nullptr, 0, err);
	EXPECT_EQ(err.error, Variant::CallError::CALL_OK);
	EXPECT_EQ(answer.get_type(), Variant::NIL);
}

TEST_F(GraphTest, TheWarningNamesWhatIsMissing) {
	anim_tree->set_animation_player(NodePath("../nothing"));
	const String warning = anim_tree->get_configuration_warning();
	EXPECT_EQ(warning.get_slice_count("\n"), 2);
	anim_tree->set_animation_player(NodePath("../player"));
	use_graph(leaf("a"));
	EXPECT_EQ(anim_tree->get_configuration_warning(), String());
	anim_tree->set_animation_player(NodePath("../t"));
	EXPECT_EQ(anim_tree->get_configuration_warning().get_slice_count("\n"), 1);
	EXPECT_NE(anim_tree->get_configuration_warning(), String());
}

} // namespace
