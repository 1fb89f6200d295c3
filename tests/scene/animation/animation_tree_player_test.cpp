// The legacy tree player: its graph (adding, connecting and cutting,
// cycles, completeness, renames, transition inputs) with the error codes;
// every kind's settings and their reports; evaluation seen through the
// values linear animations write (each value track writes the weighted sum
// of its animations); transforms, bones, method keys called after the
// write-out, targets freed between steps; the saved `data` dictionary.

#include "scene/animation/animation_test_util.h"

#include "scene/3d/visual_3d_test_util.h"

#include "core/io/resource_loader.h"
#include "core/io/resource_saver.h"
#include "core/message_queue.h"
#include "scene/3d/skeleton.h"
#include "scene/animation/animation_tree_player.h"
#include "scene/resources/packed_scene.h"
#include "support/freed_memory_poison_scope.h"
#include "support/project_dir_scope.h"
#include "support/test_support.h"

#include <climits>
#include <cmath>

namespace animation_tree_player_test {

using namespace tandu_test;

typedef AnimationTreePlayer ATP;

// value = p_offset + t over [0, p_length] on the path.
Ref<Animation> legacy_linear(float p_length, float p_offset, const char *p_path = "t:value", bool p_loop = false) {
	return value_animation(p_length, p_path, { { 0.0f, p_offset }, { p_length, p_offset + p_length } }, Animation::UPDATE_CONTINUOUS, p_loop);
}

// A method that frees what it is given and removes a node of the player:
// method keys must not run in the middle of the step.
class LegacyVandal : public Node {
	TDCLASS(LegacyVandal, Node);

protected:
	static void _bind_methods() {
		ClassDB::bind_method("strike", &LegacyVandal::strike);
	}

public:
	Node *victim = nullptr;
	ATP *player = nullptr;
	int strikes = 0;
	void strike() {
		strikes++;
		if (victim) {
			memdelete(victim);
			victim = nullptr;
		}
		if (player) {
			player->remove_node("l1");
		}
	}
};

class LegacyPlayerTest : public PlayerTreeTest {
protected:
	ATP *atp = nullptr;
	ObjectID atp_id = 0;

	void SetUp() override {
		PlayerTreeTest::SetUp();
		static bool registered = false;
		if (!registered) {
			ClassDB::register_class<LegacyVandal>();
			registered = true;
		}
		renew_legacy();
	}

	// The player as SetUp makes it, in place of the one there, which is
	// freed unless a case freed it: a case that wants a new graph, or may
	// free the player, starts with one.
	void renew_legacy() {
		free_if_left(atp_id);
		atp = add_named(scene, memnew(ATP), "legacy");
		atp_id = atp->get_instance_id();
	}

	// Node "n" of the kind takes animation nodes "l0", "l1", ... playing the
	// given animations on its inputs in order, and feeds "out".
	void wire(ATP::NodeType p_kind, std::vector<Ref<Animation>> p_animations) {
		atp->add_node(p_kind, "n");
		for (size_t i = 0; i < p_animations.size(); i++) {
			const String name = "l" + itos(i);
			atp->add_node(ATP::NODE_ANIMATION, name);
			atp->animation_node_set_animation(name, p_animations[i]);
			atp->connect_nodes(name, "n", i);
		}
		ASSERT_EQ(atp->connect_nodes("n", "out", 0), OK);
	}

	// The first step after creation seeks everything to 0.
	float step(float p_delta) {
		anim_tick()++;
		atp->advance(p_delta);
		return target->get_value();
	}
};

TEST_F(LegacyPlayerTest, ANewPlayerHoldsOnlyItsOutput) {
	List<StringName> names;
	atp->get_node_list(&names);
	ASSERT_EQ(names.size(), 1);
	EXPECT_EQ(utf8(names.front()->get()), "out");
	EXPECT_EQ(atp->node_get_type("out"), ATP::NODE_OUTPUT);
	EXPECT_EQ(atp->node_get_position("out"), Vector2(40, 40));
	EXPECT_EQ(atp->node_get_input_count("out"), 1);
	EXPECT_EQ(atp->get_last_error(), ATP::CONNECT_INCOMPLETE);
	EXPECT_EQ(atp->get_base_path(), NodePath(".."));
	EXPECT_EQ(atp->get_animation_process_mode(), ATP::ANIMATION_PROCESS_IDLE);
	EXPECT_FALSE(atp->is_active());
	EXPECT_EQ(atp->get_configuration_warning(), "");
	const PoolVector<String> listed = atp->call("get_node_list");
	EXPECT_EQ(listed.size(), 1);

	struct Kind {
		ATP::NodeType type;
		int inputs;
	};
	const Kind kinds[] = {
		{ ATP::NODE_ANIMATION, 0 }, { ATP::NODE_ONESHOT, 2 }, { ATP::NODE_MIX, 2 }, { ATP::NODE_BLEND2, 2 }, { ATP::NODE_BLEND3, 3 },
		{ ATP::NODE_BLEND4, 4 }, { ATP::NODE_TIMESCALE, 1 }, { ATP::NODE_TIMESEEK, 1 }, { ATP::NODE_TRANSITION, 1 }
	};
	for (const Kind &k : kinds) {
		const StringName name = "k" + itos(k.type);
		atp->add_node(k.type, name);
		EXPECT_EQ(atp->node_get_type(name), k.type);
		EXPECT_EQ(atp->node_get_input_count(name), k.inputs);
	}
	// Defaults the Part leaves open are 0.
	EXPECT_EQ(atp->mix_node_get_amount("k3"), 0);
	EXPECT_EQ(atp->oneshot_node_get_autorestart_random_delay("k2"), 0);
	EXPECT_EQ(atp->oneshot_node_get_autorestart_delay("k2"), 1);
	EXPECT_EQ(atp->timescale_node_get_scale("k7"), 1);
	EXPECT_REPORT(atp->add_node(ATP::NODE_OUTPUT, "x"), _ERR_CONDITION_TEXT(p_type == NODE_OUTPUT));
	atp->blend2_node_set_amount("k4", 0.3);
	EXPECT_REPORT(atp->add_node(ATP::NODE_MIX, "k4"), _ERR_CONDITION_TEXT(node_map.has(p_node)));
	EXPECT_EQ(atp->node_get_type("k4"), ATP::NODE_BLEND2);
	EXPECT_EQ(atp->blend2_node_get_amount("k4"), 0.3f);
	EXPECT_REPORT(atp->add_node(ATP::NodeType(42), "bad"), "Index p_type=42 out of size (NODE_MAX=10)");
	EXPECT_FALSE(atp->node_exists("bad"));
}

TEST_F(LegacyPlayerTest, ConnectingCutsTheOldLinkAndTestsTheGraph) {
	atp->add_node(ATP::NODE_ANIMATION, "a");
	atp->add_node(ATP::NODE_BLEND2, "b");
	atp->add_node(ATP::NODE_ANIMATION, "c");
	EXPECT_EQ(atp->connect_nodes("a", "out", 0), OK);
	EXPECT_EQ(atp->get_last_error(), ATP::CONNECT_OK);
	// "a" feeds one input only: moving it cuts "out".
	EXPECT_EQ(atp->connect_nodes("a", "b", 1), ERR_UNCONFIGURED);
	EXPECT_TRUE(atp->are_nodes_connected("a", "b", 1));
	EXPECT_FALSE(atp->are_nodes_connected("a", "out", 0));
	EXPECT_EQ(atp->connect_nodes("b", "out", 0), ERR_UNCONFIGURED);
	EXPECT_EQ(atp->connect_nodes("c", "b", 0), OK);
	// The output as a source of a node it reaches: a cycle, kept.
	EXPECT_EQ(atp->connect_nodes("out", "b", 0), ERR_CYCLIC_LINK);
	EXPECT_EQ(atp->get_last_error(), ATP::CONNECT_CYCLE);
	List<ATP::Connection> connections;
	atp->get_connection_list(&connections);
	EXPECT_EQ(connections.size(), 3);
	EXPECT_EQ(atp->connect_nodes("c", "b", 0), OK);

	EXPECT_REPORT(EXPECT_EQ(atp->connect_nodes("a", "b", 2), ERR_INVALID_PARAMETER), "Index p_dst_input=2 out of size (dst->inputs.size()=2)");
	EXPECT_REPORT(EXPECT_EQ(atp->connect_nodes("b", "b", 0), ERR_INVALID_PARAMETER), _ERR_CONDITION_V_TEXT(p_src_node == p_dst_node, ERR_INVALID_PARAMETER));
	EXPECT_REPORT(EXPECT_EQ(atp->connect_nodes("z", "b", 0), ERR_INVALID_PARAMETER), _ERR_CONDITION_V_TEXT(!node_map.has(p_src_node), ERR_INVALID_PARAMETER));
	EXPECT_NO_REPORT(EXPECT_FALSE(atp->are_nodes_connected("a", "b", 7)));
	EXPECT_EQ(atp->get_last_error(), ATP::CONNECT_OK);

	// A node the output does not reach changes nothing, but disconnecting
	// any input says incomplete all the same.
	atp->add_node(ATP::NODE_BLEND3, "loose");
	atp->remove_node("loose");
	EXPECT_EQ(atp->get_last_error(), ATP::CONNECT_OK);
	atp->add_node(ATP::NODE_BLEND3, "loose");
	atp->disconnect_nodes("loose", 1);
	EXPECT_EQ(atp->get_last_error(), ATP::CONNECT_INCOMPLETE);

	EXPECT_REPORT(atp->remove_node("out"), _ERR_CONDITION_TEXT(p_node == out_name));
	atp->remove_node("b");
	EXPECT_EQ(atp->node_get_input_source("out", 0), StringName());
	EXPECT_EQ(atp->get_last_error(), ATP::CONNECT_INCOMPLETE);
}

TEST_F(LegacyPlayerTest, RenamesAndTransitionInputs) {
	atp->add_node(ATP::NODE_ANIMATION, "a");
	atp->connect_nodes("a", "out", 0);
	struct Case {
		const char *from, *to;
		Error result;
	};
	const Case cases[] = {
		{ "same", "same", OK },
		{ "missing", "x", ERR_ALREADY_EXISTS },
		{ "a", "out", ERR_ALREADY_EXISTS },
		{ "a", "", ERR_INVALID_DATA },
		{ "out", "o2", ERR_INVALID_DATA },
		{ "a", "walk", OK },
	};
	for (const Case &k : cases) {
		SCOPED_TRACE(std::string(k.from) + " -> " + k.to);
		Error got = OK;
		{
			ReportCapture quiet;
			got = atp->node_rename(k.from, k.to);
		}
		EXPECT_EQ(got, k.result);
	}
	EXPECT_EQ(atp->node_get_input_source("out", 0), StringName("walk"));

	atp->add_node(ATP::NODE_TRANSITION, "t");
	EXPECT_REPORT(atp->transition_node_set_input_count("t", 0), _ERR_CONDITION_TEXT(p_inputs < 1));
	EXPECT_REPORT(atp->transition_node_set_input_auto_advance("t", 1, true), "Index p_input=1 out of size (n->input_data.size()=1)");
	atp->transition_node_set_input_count("t", 3);
	atp->transition_node_set_input_auto_advance("t", 1, true);
	EXPECT_TRUE(atp->transition_node_has_input_auto_advance("t", 1));
	atp->add_node(ATP::NODE_ANIMATION, "x");
	atp->add_node(ATP::NODE_ANIMATION, "y");
	atp->connect_nodes("x", "t", 1);
	atp->connect_nodes("y", "t", 2);
	atp->transition_node_set_current("t", 2);
	EXPECT_REPORT(atp->transition_node_set_current("t", 3), "Index p_current=3 out of size (inputs.size()=3)");
	// Deleting input 0 moves the others down with their sources and flags;
	// the current input stays within the inputs.
	atp->transition_node_delete_input("t", 0);
	EXPECT_EQ(atp->transition_node_get_input_count("t"), 2);
	EXPECT_EQ(atp->node_get_input_source("t", 0), StringName("x"));
	EXPECT_TRUE(atp->transition_node_has_input_auto_advance("t", 0));
	EXPECT_EQ(atp->transition_node_get_current("t"), 1);
	atp->transition_node_delete_input("t", 1);
	EXPECT_EQ(atp->transition_node_get_current("t"), 0);
	EXPECT_NO_REPORT(atp->transition_node_delete_input("t", 0));
	EXPECT_EQ(atp->transition_node_get_input_count("t"), 1);
}

// An input count from a script or a file is bounded before inputs are made
// for it: a count near the integer range asked for gigabytes of inputs.
TEST_F(LegacyPlayerTest, ATransitionInputCountPastTheLimitIsRefused) {
	atp->add_node(ATP::NODE_TRANSITION, "t");
	atp->add_node(ATP::NODE_ANIMATION, "a");
	atp->connect_nodes("a", "t", 0);
	atp->connect_nodes("t", "out", 0);
	atp->transition_node_set_input_count("t", 2);
	for (int count : { ATP::MAX_TRANSITION_INPUTS + 1, 1 << 30, INT_MAX }) {
		SCOPED_TRACE(count);
		EXPECT_REPORT(atp->transition_node_set_input_count("t", count), "Condition ' p_inputs > MAX_TRANSITION_INPUTS ' is true. AnimationTreePlayer \"/root/scene/legacy\": transition node \"t\" is given " + std::to_string(count) + " inputs, more than the 4096 a transition may have; it keeps its 2.");
		EXPECT_EQ(atp->transition_node_get_input_count("t"), 2);
	}
	atp->transition_node_set_input_count("t", ATP::MAX_TRANSITION_INPUTS);
	EXPECT_EQ(atp->transition_node_get_input_count("t"), ATP::MAX_TRANSITION_INPUTS);
}

// Testing and evaluating the graph recurse once per node on a path from the
// output: a path longer than the limit is refused as an incomplete graph,
// with one report, where some tens of thousands overflowed the stack.
TEST_F(LegacyPlayerTest, APathFromTheOutputLongerThanTheLimitIsNeverEvaluated) {
	struct Case {
		int scalers; // time scale nodes between the animation and the output
		Error result;
		bool evaluated;
	};
	// The output and the animation are on the path too.
	const Case cases[] = {
		{ ATP::MAX_GRAPH_DEPTH - 2, OK, true },
		{ ATP::MAX_GRAPH_DEPTH - 1, ERR_UNCONFIGURED, false },
		{ 3 * ATP::MAX_GRAPH_DEPTH, ERR_UNCONFIGURED, false },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.scalers);
		renew_legacy();
		atp->add_node(ATP::NODE_ANIMATION, "anim");
		atp->animation_node_set_animation("anim", legacy_linear(4, 10));
		String below = "anim";
		for (int i = 0; i < c.scalers; i++) {
			const String name = "s" + itos(i);
			atp->add_node(ATP::NODE_TIMESCALE, name);
			atp->connect_nodes(below, name, 0);
			below = name;
		}
		if (c.evaluated) {
			EXPECT_NO_REPORT(EXPECT_EQ(atp->connect_nodes(below, "out", 0), c.result));
		} else {
			EXPECT_REPORT(EXPECT_EQ(atp->connect_nodes(below, "out", 0), c.result), "A path from the output runs through more than " + std::to_string(ATP::MAX_GRAPH_DEPTH) + " nodes: the graph is not evaluated.");
		}
		EXPECT_EQ(atp->get_last_error(), c.evaluated ? ATP::CONNECT_OK : ATP::CONNECT_INCOMPLETE);
		target->set_value(-3);
		step(0);
		EXPECT_NEAR(step(0.5), c.evaluated ? 10.5 : -3, 1e-4);
	}
}

TEST_F(LegacyPlayerTest, SettingsAreStoredAsGivenAndCheckTheirKind) {
	atp->add_node(ATP::NODE_BLEND2, "b");
	atp->add_node(ATP::NODE_TIMESCALE, "s");
	atp->add_node(ATP::NODE_ONESHOT, "o");
	atp->add_node(ATP::NODE_ANIMATION, "a");
	EXPECT_REPORT(atp->mix_node_set_amount("b", 1), _ERR_CONDITION_TEXT(node_map[p_node]->type != NODE_MIX));
	EXPECT_REPORT(EXPECT_EQ(atp->blend2_node_get_amount("zz"), 0), _ERR_CONDITION_V_TEXT(!node_map.has(p_node), 0));
	EXPECT_REPORT(EXPECT_EQ(atp->blend4_node_get_amount("zz"), Vector2()), _ERR_CONDITION_V_TEXT(!node_map.has(p_node), Vector2()));
	EXPECT_REPORT(EXPECT_EQ(atp->transition_node_get_current("b"), -1), _ERR_CONDITION_V_TEXT(node_map[p_node]->type != NODE_TRANSITION, -1));
	EXPECT_REPORT(EXPECT_EQ(atp->animation_node_get_master_animation("zz"), String()), _ERR_CONDITION_V_TEXT(!node_map.has(p_node), String()));
	atp->timescale_node_set_scale("s", -2);
	atp->blend2_node_set_amount("b", 1.5);
	atp->oneshot_node_set_fadein_time("o", -1);
	EXPECT_EQ(atp->timescale_node_get_scale("s"), -2);
	EXPECT_EQ(atp->blend2_node_get_amount("b"), 1.5f);
	EXPECT_EQ(atp->oneshot_node_get_fadein_time("o"), -1);
	atp->oneshot_node_start("o");
	EXPECT_TRUE(atp->oneshot_node_is_active("o"));
	atp->oneshot_node_stop("o");
	EXPECT_FALSE(atp->oneshot_node_is_active("o"));
	atp->animation_node_set_filter_path("a", NodePath("t:value"), true);
	atp->animation_node_set_filter_path("a", NodePath("t:value"), true);
	EXPECT_TRUE(atp->animation_node_is_path_filtered("a", NodePath("t:value")));
	atp->animation_node_set_filter_path("a", NodePath("t:value"), false);
	EXPECT_FALSE(atp->animation_node_is_path_filtered("a", NodePath("t:value")));
	EXPECT_NO_REPORT(atp->animation_node_set_filter_path("a", NodePath("t:never"), false));
}

TEST_F(LegacyPlayerTest, NodeKindsWeighTheirInputs) {
	// After the seeking first step and one of 0.5 s.
	const float a = 0.5, b = 100.5, c = 200.5, d = 300.5;
	struct Case {
		const char *what;
		ATP::NodeType kind;
		int animations;
		std::function<void(ATP *)> set;
		float value;
	};
	const Case cases[] = {
		{ "mix 0.3", ATP::NODE_MIX, 2, [](ATP *p) { p->mix_node_set_amount("n", 0.3); }, a + 0.3f * b },
		{ "blend2 0.25", ATP::NODE_BLEND2, 2, [](ATP *p) { p->blend2_node_set_amount("n", 0.25); }, 0.75f * a + 0.25f * b },
		{ "blend3 -0.5", ATP::NODE_BLEND3, 3, [](ATP *p) { p->blend3_node_set_amount("n", -0.5); }, 0.5f * a + 0.5f * b },
		{ "blend3 0.7", ATP::NODE_BLEND3, 3, [](ATP *p) { p->blend3_node_set_amount("n", 0.7); }, 0.3f * b + 0.7f * c },
		{ "blend4 (0.25, 0.5)", ATP::NODE_BLEND4, 4, [](ATP *p) { p->blend4_node_set_amount("n", Vector2(0.25, 0.5)); }, 0.75f * a + 0.25f * b + 0.5f * c + 0.5f * d },
		{ "time scale 2", ATP::NODE_TIMESCALE, 1, [](ATP *p) { p->timescale_node_set_scale("n", 2); }, 1.0f },
		{ "time scale 0", ATP::NODE_TIMESCALE, 1, [](ATP *p) { p->timescale_node_set_scale("n", 0); }, 0.0f },
		{ "time seek", ATP::NODE_TIMESEEK, 1, [](ATP *p) { p->timeseek_node_seek("n", 1.5); }, 1.5f },
	};
	for (const Case &k : cases) {
		SCOPED_TRACE(k.what);
		renew_legacy();
		std::vector<Ref<Animation>> animations;
		for (int i = 0; i < k.animations; i++) {
			animations.push_back(legacy_linear(4, 100 * i));
		}
		wire(k.kind, animations);
		step(0);
		k.set(atp);
		EXPECT_NEAR(step(0.5), k.value, 1e-3);
	}
	// A time seek holds once; the steps after it advance.
	EXPECT_NEAR(step(0.5), 2.0, 1e-5);

	// A filtered path takes input 0 alone at full weight.
	renew_legacy();
	wire(ATP::NODE_BLEND2, { legacy_linear(4, 0), legacy_linear(4, 100) });
	atp->blend2_node_set_amount("n", 0.5);
	atp->blend2_node_set_filter_path("n", NodePath("t:value"), true);
	step(0);
	EXPECT_NEAR(step(0.5), a, 1e-4);
}

TEST_F(LegacyPlayerTest, AOneShotFadesInPlaysAndFadesOut) {
	wire(ATP::NODE_ONESHOT, { legacy_linear(4, 0), legacy_linear(2, 100) });
	atp->oneshot_node_set_fadein_time("n", 0.5);
	atp->oneshot_node_set_fadeout_time("n", 0.5);
	step(0);
	atp->oneshot_node_start("n");
	// The shot starts seeking, so it stands a step ahead of its own clock.
	struct Row {
		float fade; // the shot's weight this step
		float shot_time;
	};
	const Row rows[] = { { 0, 0.25 }, { 0.5, 0.5 }, { 1, 0.75 }, { 1, 1.0 }, { 1, 1.25 }, { 1, 1.5 }, { 1, 1.75 }, { 0.5, 2.0 } };
	float base_time = 0;
	for (const Row &r : rows) {
		base_time += 0.25;
		SCOPED_TRACE(base_time);
		const float expected = (1 - r.fade) * base_time + r.fade * (100 + r.shot_time);
		EXPECT_NEAR(step(0.25), expected, 1e-3);
	}
	EXPECT_FALSE(atp->oneshot_node_is_active("n"));
	EXPECT_NEAR(step(0.25), base_time + 0.25, 1e-4) << "input 0 alone once the shot ended";

	// With mix set the base keeps its full weight.
	atp->oneshot_node_set_mix_mode("n", true);
	atp->oneshot_node_start("n");
	step(0.25);
	EXPECT_NEAR(step(0.25), base_time + 0.75 + 0.5f * 100.5f, 1e-3);
}

TEST_F(LegacyPlayerTest, ATransitionCrossFadesAndAdvancesByItself) {
	atp->add_node(ATP::NODE_TRANSITION, "n");
	atp->connect_nodes("n", "out", 0);
	atp->transition_node_set_input_count("n", 2);
	atp->add_node(ATP::NODE_ANIMATION, "l0");
	atp->animation_node_set_animation("l0", legacy_linear(4, 0));
	atp->add_node(ATP::NODE_ANIMATION, "l1");
	atp->animation_node_set_animation("l1", legacy_linear(4, 100));
	atp->connect_nodes("l0", "n", 0);
	ASSERT_EQ(atp->connect_nodes("l1", "n", 1), OK);
	atp->transition_node_set_xfade_time("n", 1.0);
	step(0);
	atp->transition_node_set_current("n", 1);
	// The switch step starts input 1 at 0 with no weight; halfway both
	// weigh 0.5; then input 1 alone.
	const float expected[] = { 0.5, 0.5f * 1.0f + 0.5f * 100.5f, 101, 101.5 };
	for (float v : expected) {
		EXPECT_NEAR(step(0.5), v, 1e-3);
	}

	// Auto-advance moves on once the time left is within the fade.
	renew_legacy();
	atp->add_node(ATP::NODE_TRANSITION, "n");
	atp->transition_node_set_input_count("n", 2);
	atp->add_node(ATP::NODE_ANIMATION, "l0");
	atp->animation_node_set_animation("l0", legacy_linear(4, 0));
	atp->add_node(ATP::NODE_ANIMATION, "l1");
	atp->animation_node_set_animation("l1", legacy_linear(4, 100));
	atp->connect_nodes("l0", "n", 0);
	atp->connect_nodes("l1", "n", 1);
	atp->connect_nodes("n", "out", 0);
	atp->transition_node_set_input_auto_advance("n", 0, true);
	atp->transition_node_set_xfade_time("n", 0.5);
	step(0);
	const int currents[] = { 0, 0, 0, 1 };
	for (int c : currents) {
		step(1.0);
		EXPECT_EQ(atp->transition_node_get_current("n"), c);
	}
}

TEST_F(LegacyPlayerTest, TransformsBonesAndIdleTargetsAreWrittenEveryStep) {
	// Skeletons keep their bones on the rendering server.
	ensure_canvas_test_types();
	Scene3DRecordingServer *server = memnew(Scene3DRecordingServer);
	Skeleton *sk = memnew(Skeleton);
	sk->set_name("sk");
	scene->add_child(sk);
	sk->add_bone("hip");
	sk->add_bone("still");
	sk->set_bone_ignore_animation(1, true);
	sk->set_bone_pose(1, Transform(Basis(), Vector3(9, 9, 9)));

	auto turning = [](float p_angle, const Vector3 &p_loc) {
		Ref<Animation> an;
		an.instance();
		an->set_length(1);
		const char *paths[] = { "t", "sk:hip", "sk:still" };
		for (const char *path : paths) {
			const int tr = an->add_track(Animation::TYPE_TRANSFORM);
			an->track_set_path(tr, NodePath(path));
			an->transform_track_insert_key(tr, 0, p_loc, Quat(Vector3(0, 1, 0), p_angle), Vector3(2, 2, 2));
		}
		return an;
	};
	Ref<Animation> idle = value_animation(1, "t:offset", { { 0.0f, Vector2(5, 5) } });
	wire(ATP::NODE_BLEND2, { turning(1.0, Vector3(2, 0, 0)), turning(0.4, Vector3(0, 4, 0)) });
	atp->blend2_node_set_amount("n", 0.5);
	step(0);
	step(0.1);
	for (const Transform &xf : { target->get_transform(), sk->get_bone_pose(0) }) {
		EXPECT_LT(xf.origin.distance_to(Vector3(1, 2, 0)), 1e-5);
		const Quat q = xf.basis.get_rotation_quat();
		EXPECT_LT(std::fabs(q.y - std::sin(0.35)), 1e-4) << "angles add by weight: 0.7 about y";
		EXPECT_NEAR(xf.basis.get_scale().x, 2, 1e-4);
	}
	EXPECT_EQ(sk->get_bone_pose(1).origin, Vector3(9, 9, 9)) << "a bone that ignores animation";

	// A target no reached node animates is still written: its zero.
	target->set_offset(Vector2(3, 3));
	atp->add_node(ATP::NODE_ANIMATION, "spare");
	atp->animation_node_set_animation("spare", idle);
	atp->add_node(ATP::NODE_MIX, "m");
	atp->connect_nodes("n", "m", 0);
	atp->connect_nodes("spare", "m", 1);
	ASSERT_EQ(atp->connect_nodes("m", "out", 0), OK);
	step(0.1);
	EXPECT_EQ(target->get_offset(), Vector2(0, 0));
	memdelete(sk);
	MessageQueue::get_singleton()->flush();
	memdelete(server);
}

TEST_F(LegacyPlayerTest, MethodKeysRunAfterTheWriteOutAndFreedTargetsAreLeftAlone) {
	LegacyVandal *vandal = memnew(LegacyVandal);
	vandal->set_name("vandal");
	scene->add_child(vandal);
	AnimTarget *doomed = make_anim_target("doomed");
	scene->add_child(doomed);
	vandal->victim = doomed;
	vandal->player = atp;

	Ref<Animation> calls = legacy_linear(4, 0);
	const int m = calls->add_track(Animation::TYPE_METHOD);
	calls->track_set_path(m, NodePath("vandal"));
	Dictionary key;
	key["method"] = "strike";
	key["args"] = Array();
	calls->track_insert_key(m, 0.2, key);
	const int take = calls->add_track(Animation::TYPE_METHOD);
	calls->track_set_path(take, NodePath("t"));
	Dictionary two;
	two["method"] = "take";
	Array args;
	args.push_back(7);
	args.push_back(Variant());
	args.push_back("ignored");
	two["args"] = args;
	calls->track_insert_key(take, 0.2, two);
	const int v = calls->add_track(Animation::TYPE_VALUE);
	calls->track_set_path(v, NodePath("doomed:value"));
	calls->track_insert_key(v, 0, 1.0);
	calls->track_insert_key(v, 4, 5.0);

	wire(ATP::NODE_BLEND2, { calls, legacy_linear(4, 100) });
	step(0);
	trace().clear();
	step(0.3);
	EXPECT_EQ(vandal->strikes, 1);
	// The values went out first; the call passed the arguments up to the
	// first empty one.
	const std::vector<std::string> log = trace();
	ASSERT_FALSE(log.empty());
	EXPECT_EQ(log, (std::vector<std::string>{ "2 t.value=0.3", "2 doomed.value=1.3", "2 t.take(7)" }));
	EXPECT_FALSE(atp->node_exists("l1"));
	EXPECT_EQ(atp->get_last_error(), ATP::CONNECT_INCOMPLETE);

	// The graph lost "l1": incomplete, so steps write nothing.
	EXPECT_NO_REPORT(step(0.3));
	EXPECT_NEAR(target->get_value(), 0.3, 1e-4);
	atp->add_node(ATP::NODE_ANIMATION, "l1");
	atp->animation_node_set_animation("l1", legacy_linear(4, 100));
	ASSERT_EQ(atp->connect_nodes("l1", "n", 1), OK);
	atp->blend2_node_set_amount("n", 0.5);
	// The freed target is not written; its track is left out, with a
	// report, once the table is rebuilt.
	{
		ReportCapture rebuilt;
		step(0.3);
		EXPECT_EQ(rebuilt.messages().back(), "Animation track references unknown Node: 'doomed:value'.");
	}
	// The new node was never seeked: it starts from 0.
	EXPECT_NEAR(target->get_value(), 0.5f * 0.6f + 0.5f * 100.3f, 1e-3);
}

TEST_F(LegacyPlayerTest, TheMasterPlayerLendsItsAnimationsByName) {
	player->add_animation("walk", legacy_linear(4, 0));
	atp->add_node(ATP::NODE_ANIMATION, "a");
	atp->animation_node_set_master_animation("a", "walk");
	EXPECT_TRUE(atp->animation_node_get_animation("a").is_null()) << "no master yet";
	atp->set_master_player(NodePath("../player"));
	EXPECT_EQ(atp->animation_node_get_animation("a"), player->get_animation("walk"));
	atp->connect_nodes("a", "out", 0);
	step(0);
	EXPECT_NEAR(step(0.75), 0.75, 1e-5);
	EXPECT_NEAR(atp->animation_node_get_position("a"), 0.75, 1e-6);
	EXPECT_REPORT(atp->set_master_player(NodePath("../t")), _ERR_CONDITION_TEXT(!ap));
	EXPECT_EQ(atp->get_master_player(), NodePath());

	// Activation seeks everything to 0 first; reset does the same.
	atp->set_active(true);
	EXPECT_TRUE(atp->is_processing_internal());
	EXPECT_NEAR(step(0.5), 0, 1e-5);
	atp->reset();
	step(0.5);
	EXPECT_NEAR(step(0.5), 0.5, 1e-5);
	atp->set_animation_process_mode(ATP::ANIMATION_PROCESS_PHYSICS);
	EXPECT_FALSE(atp->is_processing_internal());
	EXPECT_TRUE(atp->is_physics_processing_internal());
	atp->set_active(false);
	EXPECT_FALSE(atp->is_physics_processing_internal());
}

TEST_F(LegacyPlayerTest, TheDataDictionarySavesAndLoadsTheWholeGraph) {
	TempDir dir;
	ProjectDirScope project{ dir.path() };
	player->add_animation("walk", legacy_linear(4, 0));
	atp->set_master_player(NodePath("../player"));
	atp->add_node(ATP::NODE_ANIMATION, "walk");
	atp->animation_node_set_master_animation("walk", "walk");
	atp->add_node(ATP::NODE_ANIMATION, "own");
	atp->animation_node_set_animation("own", legacy_linear(2, 100));
	atp->animation_node_set_filter_path("own", NodePath("t:value"), true);
	atp->add_node(ATP::NODE_ONESHOT, "shot");
	atp->oneshot_node_set_fadein_time("shot", 0.25);
	atp->oneshot_node_set_autorestart("shot", true);
	atp->add_node(ATP::NODE_BLEND2, "b2");
	atp->blend2_node_set_amount("b2", 0.4);
	atp->add_node(ATP::NODE_BLEND4, "b4");
	atp->blend4_node_set_amount("b4", Vector2(0.1, 0.2));
	atp->add_node(ATP::NODE_MIX, "mix");
	atp->mix_node_set_amount("mix", 0.7);
	atp->add_node(ATP::NODE_TIMESCALE, "scale");
	atp->timescale_node_set_scale("scale", 3);
	atp->add_node(ATP::NODE_TIMESEEK, "seek");
	atp->add_node(ATP::NODE_TRANSITION, "tr");
	atp->transition_node_set_input_count("tr", 3);
	atp->transition_node_set_input_auto_advance("tr", 2, true);
	atp->transition_node_set_xfade_time("tr", 0.6);
	atp->node_set_position("tr", Vector2(7, 8));
	atp->connect_nodes("walk", "b2", 0);
	atp->connect_nodes("own", "b2", 1);
	atp->connect_nodes("b2", "tr", 0);
	atp->connect_nodes("tr", "out", 0);

	const Dictionary data = atp->get("data");
	ATP *copy = memnew(ATP);
	scene->add_child(copy);
	bool valid = false;
	copy->set("data", data, &valid);
	EXPECT_TRUE(valid);
	EXPECT_EQ(utf8(String(copy->get("data"))), utf8(String(Variant(data))));
	EXPECT_EQ(copy->transition_node_get_input_count("tr"), 3);
	EXPECT_EQ(copy->node_get_position("tr"), Vector2(7, 8));
	EXPECT_EQ(copy->get_master_player(), NodePath("../player"));
	const Array nodes = data["nodes"];
	for (int i = 0; i < nodes.size(); i++) {
		const Dictionary node = nodes[i];
		if (String(node["id"]) == "walk") {
			EXPECT_TRUE(node.has("from"));
			EXPECT_FALSE(node.has("animation"));
		}
	}
	memdelete(copy);

	// Through the text scene format: save, load, save gives the same text.
	atp->set_owner(scene);
	player->set_owner(scene);
	target->set_owner(scene);
	Ref<PackedScene> packed;
	packed.instance();
	ASSERT_EQ(packed->pack(scene), OK);
	ASSERT_EQ(ResourceSaver::save("res://legacy.tscn", packed), OK);
	const std::string first = read_file(dir.file("legacy.tscn"));
	EXPECT_NE(first.find("\"type\": \"transition\""), std::string::npos) << first;
	Ref<PackedScene> loaded = ResourceLoader::load("res://legacy.tscn", "", true);
	ASSERT_TRUE(loaded.is_valid());
	Node *instance = loaded->instance();
	ASSERT_TRUE(instance);
	Ref<PackedScene> again;
	again.instance();
	ASSERT_EQ(again->pack(instance), OK);
	ASSERT_EQ(ResourceSaver::save("res://again.tscn", again), OK);
	EXPECT_EQ(read_file(dir.file("again.tscn")), first);
	memdelete(instance);
}

TEST_F(LegacyPlayerTest, BrokenDataLoadsWhatItCanAndNeverEvaluatesABrokenGraph) {
	Dictionary data;
	Array nodes;
	auto entry = [](const char *p_id, const char *p_type) {
		Dictionary d;
		d["id"] = p_id;
		d["type"] = p_type;
		return d;
	};
	nodes.push_back(entry("a", "animation"));
	nodes.push_back(entry("weird", "sprocket"));
	nodes.push_back(entry("b", "blend2"));
	// A transition without "transitions" asks for no inputs: refused, kept.
	nodes.push_back(entry("t", "transition"));
	data["nodes"] = nodes;
	Array connections;
	for (const Variant &v : { Variant("a"), Variant("b"), Variant(0), Variant("b"), Variant("out"), Variant(0), Variant("zz"), Variant("b"), Variant(1), Variant("a"), Variant("b"), Variant(9) }) {
		connections.push_back(v);
	}
	data["connections"] = connections;
	data["active"] = true;
	{
		ReportCapture quiet;
		atp->set("data", data);
	}
	EXPECT_TRUE(atp->node_exists("a"));
	EXPECT_TRUE(atp->node_exists("b"));
	EXPECT_FALSE(atp->node_exists("weird"));
	EXPECT_EQ(atp->transition_node_get_input_count("t"), 1);
	EXPECT_TRUE(atp->are_nodes_connected("b", "out", 0));
	EXPECT_TRUE(atp->is_active());
	// "b" lacks its input 1: incomplete, so no step evaluates it.
	EXPECT_EQ(atp->get_last_error(), ATP::CONNECT_INCOMPLETE);
	target->set_value(-3);
	EXPECT_NO_REPORT(step(0.5));
	EXPECT_EQ(target->get_value(), -3);

	// Missing keys read as empty values; a partial triple is refused whole.
	ATP *fresh = add_named(scene, memnew(ATP), "fresh");
	EXPECT_NO_REPORT(fresh->set("data", Dictionary()));
	Dictionary four;
	Array bad;
	EXPECT_EQ(bad.resize(4), OK);
	four["connections"] = bad;
	EXPECT_REPORT(fresh->set("data", four), _ERR_CONDITION_TEXT(connections.size() % 3));
	EXPECT_EQ(fresh->get_last_error(), ATP::CONNECT_INCOMPLETE);
	fresh->set("playback/active", true);
	EXPECT_TRUE(fresh->is_active());

	// A transition listing more inputs than one may have: one report, and
	// the node keeps its single input.
	Dictionary many;
	Array one;
	Dictionary big = entry("t", "transition");
	Array transitions;
	EXPECT_EQ(transitions.resize(ATP::MAX_TRANSITION_INPUTS + 1), OK);
	for (int i = 0; i < transitions.size(); i++) {
		transitions[i] = Dictionary();
	}
	big["transitions"] = transitions;
	one.push_back(big);
	many["nodes"] = one;
	EXPECT_REPORT(fresh->set("data", many), _ERR_CONDITION_TEXT(p_inputs > MAX_TRANSITION_INPUTS) " AnimationTreePlayer \"/root/scene/fresh\": transition node \"t\" is given 4097 inputs, more than the 4096 a transition may have; it keeps its 1.");
	EXPECT_EQ(fresh->transition_node_get_input_count("t"), 1);
	memdelete(fresh);
}

TEST_F(LegacyPlayerTest, NonFiniteSettingsAndStepsAreRefusedAndClocksStayFinite) {
	atp->add_node(ATP::NODE_ONESHOT, "o");
	atp->add_node(ATP::NODE_MIX, "m");
	atp->add_node(ATP::NODE_BLEND2, "b2");
	atp->add_node(ATP::NODE_BLEND3, "b3");
	atp->add_node(ATP::NODE_BLEND4, "b4");
	atp->add_node(ATP::NODE_TIMESCALE, "s");
	atp->add_node(ATP::NODE_TRANSITION, "x");
	struct Setting {
		const char *what;
		std::function<void(ATP *, float)> set;
		std::function<float(ATP *)> get;
		const char *condition;
		const char *refused; // the setter and its node, as the report names them
		const char *given; // the value given, with the bad number as %s
	};
	const Setting settings[] = {
		{ "fade in", [](ATP *p, float v) { p->oneshot_node_set_fadein_time("o", v); }, [](ATP *p) { return p->oneshot_node_get_fadein_time("o"); }, _ERR_CONDITION_TEXT(!is_finite(p_time)), "oneshot_node_set_fadein_time of node \"o\"", "%s" },
		{ "fade out", [](ATP *p, float v) { p->oneshot_node_set_fadeout_time("o", v); }, [](ATP *p) { return p->oneshot_node_get_fadeout_time("o"); }, _ERR_CONDITION_TEXT(!is_finite(p_time)), "oneshot_node_set_fadeout_time of node \"o\"", "%s" },
		{ "mix", [](ATP *p, float v) { p->mix_node_set_amount("m", v); }, [](ATP *p) { return p->mix_node_get_amount("m"); }, _ERR_CONDITION_TEXT(!is_finite(p_amount)), "mix_node_set_amount of node \"m\"", "%s" },
		{ "blend2", [](ATP *p, float v) { p->blend2_node_set_amount("b2", v); }, [](ATP *p) { return p->blend2_node_get_amount("b2"); }, _ERR_CONDITION_TEXT(!is_finite(p_amount)), "blend2_node_set_amount of node \"b2\"", "%s" },
		{ "blend3", [](ATP *p, float v) { p->blend3_node_set_amount("b3", v); }, [](ATP *p) { return p->blend3_node_get_amount("b3"); }, _ERR_CONDITION_TEXT(!is_finite(p_amount)), "blend3_node_set_amount of node \"b3\"", "%s" },
		{ "blend4 y", [](ATP *p, float v) { p->blend4_node_set_amount("b4", Vector2(0.5, v)); }, [](ATP *p) { return p->blend4_node_get_amount("b4").y; }, _ERR_CONDITION_TEXT(!is_finite(p_amount)), "blend4_node_set_amount of node \"b4\"", "(0.5, %s)" },
		{ "time scale", [](ATP *p, float v) { p->timescale_node_set_scale("s", v); }, [](ATP *p) { return p->timescale_node_get_scale("s"); }, _ERR_CONDITION_TEXT(!is_finite(p_scale)), "timescale_node_set_scale of node \"s\"", "%s" },
		{ "cross-fade", [](ATP *p, float v) { p->transition_node_set_xfade_time("x", v); }, [](ATP *p) { return p->transition_node_get_xfade_time("x"); }, _ERR_CONDITION_TEXT(!is_finite(p_time)), "transition_node_set_xfade_time of node \"x\"", "%s" },
	};
	for (const Setting &k : settings) {
		SCOPED_TRACE(k.what);
		k.set(atp, 0.25);
		for (const NotFinite &bad : not_finite_numbers()) {
			std::string given = k.given;
			given.replace(given.find("%s"), 2, bad.text);
			EXPECT_REPORT(k.set(atp, bad.value), std::string(k.condition) + " AnimationTreePlayer \"/root/scene/legacy\": " + k.refused + " is given " + given + ", not a finite number; the node keeps its value.");
			EXPECT_EQ(k.get(atp), 0.25f);
		}
		k.set(atp, -3);
		EXPECT_EQ(k.get(atp), -3.0f) << "finite values are kept as given";
	}
	// A mode no constant names is stored as given.
	EXPECT_NO_REPORT(atp->set_animation_process_mode(ATP::AnimationProcessMode(5)));
	EXPECT_EQ(int(atp->get_animation_process_mode()), 5);
	atp->set_animation_process_mode(ATP::ANIMATION_PROCESS_IDLE);

	// A saved graph goes through the same setters: its other values load.
	Dictionary saved;
	Dictionary node;
	node["id"] = "loaded";
	node["type"] = "blend2";
	node["blend"] = NAN;
	node["position"] = Vector2(3, 4);
	Array nodes;
	nodes.push_back(node);
	saved["nodes"] = nodes;
	EXPECT_REPORT(atp->set("data", saved), _ERR_CONDITION_TEXT(!is_finite(p_amount)) " AnimationTreePlayer \"/root/scene/legacy\": blend2_node_set_amount of node \"loaded\" is given nan, not a finite number; the node keeps its value.");
	EXPECT_EQ(atp->blend2_node_get_amount("loaded"), 0);
	EXPECT_EQ(atp->node_get_position("loaded"), Vector2(3, 4));

	// A looping animation behind a time scale: a NaN or infinite step, or
	// a scale that makes the step infinite, would leave its clock NaN.
	renew_legacy();
	wire(ATP::NODE_TIMESCALE, { legacy_linear(4, 0, "t:value", true) });
	atp->add_node(ATP::NODE_TIMESEEK, "seek");
	EXPECT_REPORT(atp->timeseek_node_seek("seek", INFINITY), _ERR_CONDITION_TEXT(!is_finite(p_pos)) " AnimationTreePlayer \"/root/scene/legacy\": timeseek_node_seek of node \"seek\" is given inf, not a finite number; the node keeps its value.");
	step(0);
	EXPECT_NEAR(step(0.5), 0.5, 1e-5);
	const NotFinite bad_steps[] = { { NAN, "nan" }, { INFINITY, "inf" } };
	for (const NotFinite &bad : bad_steps) {
		EXPECT_REPORT(step(bad.value), _ERR_CONDITION_TEXT(!is_finite(p_time)) " AnimationTreePlayer \"/root/scene/legacy\": advance is given " + std::string(bad.text) + ", not a finite number; the step is not taken.");
		EXPECT_EQ(atp->animation_node_get_position("l0"), 0.5f);
	}
	EXPECT_NEAR(step(0.5), 1.0, 1e-5);
	atp->timescale_node_set_scale("n", 3e38);
	step(2);
	const float wrapped = atp->animation_node_get_position("l0");
	EXPECT_TRUE(wrapped >= 0 && wrapped < 4) << wrapped;
	EXPECT_EQ(target->get_value(), wrapped);

	// Weights multiplied past the float range count as none: the target
	// gets the zero a step without contributions writes, not infinity.
	renew_legacy();
	atp->add_node(ATP::NODE_BLEND2, "n");
	atp->add_node(ATP::NODE_BLEND2, "inner");
	atp->add_node(ATP::NODE_ANIMATION, "l0");
	atp->add_node(ATP::NODE_ANIMATION, "l1");
	atp->add_node(ATP::NODE_ANIMATION, "l2");
	for (const char *name : { "l0", "l1", "l2" }) {
		atp->animation_node_set_animation(name, legacy_linear(4, 10));
	}
	atp->connect_nodes("l0", "inner", 0);
	atp->connect_nodes("l1", "inner", 1);
	atp->connect_nodes("inner", "n", 0);
	atp->connect_nodes("l2", "n", 1);
	ASSERT_EQ(atp->connect_nodes("n", "out", 0), OK);
	atp->blend2_node_set_amount("n", -1e30);
	atp->blend2_node_set_amount("inner", -1e30);
	step(0);
	step(0.5);
	EXPECT_TRUE(std::isfinite(target->get_value())) << target->get_value();
}

TEST_F(LegacyPlayerTest, EditedAnimationsAreBoundAfreshAtTheNextStep) {
	Ref<Animation> a = legacy_linear(4, 0);
	const int offset_track = a->add_track(Animation::TYPE_VALUE);
	a->track_set_path(offset_track, NodePath("t:offset"));
	a->track_insert_key(offset_track, 0, Vector2(1, 1));
	a->track_insert_key(offset_track, 4, Vector2(5, 5));
	wire(ATP::NODE_TIMESCALE, { a });
	step(0);
	EXPECT_NEAR(step(0.5), 0.5, 1e-5);
	EXPECT_EQ(target->get_offset(), Vector2(1.5, 1.5));

	// The offset track moves down to index 0: it still drives the offset,
	// and no step reads past the tracks.
	a->remove_track(0);
	EXPECT_NO_REPORT(step(0.5));
	EXPECT_EQ(target->get_offset(), Vector2(2, 2));
	EXPECT_NEAR(target->get_value(), 0.5, 1e-5) << "no longer animated, so no longer written";

	// A track added, and a track pointed elsewhere, take part at once.
	const int value_track = a->add_track(Animation::TYPE_VALUE);
	a->track_set_path(value_track, NodePath("t:value"));
	a->track_insert_key(value_track, 0, 7.0f);
	EXPECT_NEAR(step(0.5), 7, 1e-5);
	a->track_set_path(value_track, NodePath("gone:value"));
	EXPECT_REPORTS(step(0.5), "Condition ' !node ' is true. returned: __null Node not found: \"gone:value\" (relative to \"/root/scene\").", "Animation track references unknown Node: 'gone:value'.");
	EXPECT_EQ(target->get_offset(), Vector2(3, 3));
}

TEST_F(LegacyPlayerTest, AGetterThatFreesThePlayerWhileTracksAreBoundEndsTheStep) {
	// Track 1 reads s's resource, whose getter frees the player (or a holder
	// of it) while the step binds the tracks. The binding and the step end
	// there: nothing is written, and the freed player is not touched again.
	// Freed memory is filled, so that a touch shows in the release build too.
	struct Case {
		const char *frees;
		Object *(*freed)(ATP *p_legacy, Node *p_holder);
	};
	const Case cases[] = {
		{ "legacy", [](ATP *p_legacy, Node *) -> Object * { return p_legacy; } },
		{ "holder", [](ATP *, Node *p_holder) -> Object * { return p_holder; } },
	};
	FreedMemoryPoisonScope poison;
	for (const Case &c : cases) {
		SCOPED_TRACE(c.frees);
		renew_legacy();
		Node *holder = add_named(scene, memnew(Node), "holder");
		scene->remove_child(atp);
		holder->add_child(atp);
		atp->set_base_path(NodePath("../.."));
		AnimTarget *s = make_anim_target("s");
		scene->add_child(s);
		Ref<AnimResource> res;
		res.instance();
		s->set_resource(res);
		Ref<Animation> a = legacy_linear(4, 0);
		const int track = a->add_track(Animation::TYPE_VALUE);
		a->track_set_path(track, NodePath("s:resource:amount"));
		a->track_insert_key(track, 0, 5.0);
		wire(ATP::NODE_TIMESCALE, { a });
		Object *freed = c.freed(atp, holder);
		const ObjectID freed_id = freed->get_instance_id();
		const ObjectID holder_id = holder->get_instance_id();
		s->on_read = [freed] { memdelete(freed); };
		trace().clear();
		{
			ReportCapture capture;
			anim_tick()++;
			atp->advance(0.5);
			EXPECT_EQ(capture.messages(), std::vector<std::string>{});
		}
		EXPECT_EQ(ObjectDB::get_instance(freed_id), nullptr);
		EXPECT_EQ(trace(), std::vector<std::string>{});
		EXPECT_EQ(res->amount, 0.0f);
		free_if_left(holder_id);
		memdelete(s);
	}
}

// Track 1 of "a" reads s's resource, whose getter removes the animation
// node being bound ("l0") or the node that takes it ("n") while the step
// binds the tracks. The binding goes on writing neither record: the step
// ends there with nothing written, and the graph left, now incomplete, is
// never evaluated.
TEST_F(LegacyPlayerTest, AGetterThatRemovesANodeWhileTracksAreBoundEndsTheStep) {
	FreedMemoryPoisonScope poison;
	for (const char *removed : { "l0", "n" }) {
		SCOPED_TRACE(removed);
		renew_legacy();
		AnimTarget *s = make_anim_target("s");
		scene->add_child(s);
		Ref<AnimResource> res;
		res.instance();
		s->set_resource(res);
		Ref<Animation> a = legacy_linear(4, 0);
		const int track = a->add_track(Animation::TYPE_VALUE);
		a->track_set_path(track, NodePath("s:resource:amount"));
		a->track_insert_key(track, 0, 5.0);
		wire(ATP::NODE_TIMESCALE, { a });
		ATP *p = atp;
		const StringName name = removed;
		s->on_read = [p, name] { p->remove_node(name); };
		trace().clear();
		EXPECT_NO_REPORT(step(0.5));
		EXPECT_FALSE(atp->node_exists(name));
		EXPECT_NO_REPORT(step(0.5));
		EXPECT_EQ(trace(), std::vector<std::string>{});
		EXPECT_EQ(res->amount, 0.0f);
		memdelete(s);
	}
}

} // namespace animation_tree_player_test
