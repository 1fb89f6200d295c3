// State machines: the graph and its saved form, the condition parameters,
// and the playback: automatic start, stop, requests, automatic advance by
// priority and condition, the switch modes, cross-fade weights, travel
// routes chosen by the best-first search, and the end state's report.

#include "scene/animation/animation_tree_test_util.h"

#include "core/io/resource_loader.h"
#include "core/io/resource_saver.h"
#include "scene/animation/animation_node_state_machine.h"
#include "support/project_dir_scope.h"
#include "support/test_support.h"

#include <cmath>

namespace {

using namespace tandu_test;

typedef AnimationNodeStateMachineTransition SMTransition;

Ref<SMTransition> sm_transition(SMTransition::SwitchMode p_mode = SMTransition::SWITCH_MODE_IMMEDIATE, float p_xfade = 0, int p_priority = 1) {
	Ref<SMTransition> t;
	t.instance();
	t->set_switch_mode(p_mode);
	t->set_xfade_time(p_xfade);
	t->set_priority(p_priority);
	return t;
}

class MachineTest : public AnimationTreeTest {
protected:
	Ref<AnimationNodeStateMachine> sm;

	void SetUp() override {
		AnimationTreeTest::SetUp();
		// "zero" and "one" hold their value for 10 s, looping; "short" holds
		// 1 for 1 s; "half" holds 2 for 0.5 s.
		player->add_animation("zero", value_animation(10, "t:value", { { 0.0f, 0.0 } }, Animation::UPDATE_CONTINUOUS, true));
		player->add_animation("one", value_animation(10, "t:value", { { 0.0f, 1.0 } }, Animation::UPDATE_CONTINUOUS, true));
		player->add_animation("short", value_animation(1, "t:value", { { 0.0f, 1.0 } }));
		player->add_animation("short_loop", value_animation(1, "t:value", { { 0.0f, 1.0 } }, Animation::UPDATE_CONTINUOUS, true));
		player->add_animation("half", value_animation(0.5, "t:value", { { 0.0f, 2.0 } }));
		sm.instance();
	}

	Ref<AnimationNodeStateMachinePlayback> playback() {
		return anim_tree->get("parameters/child/playback");
	}
	std::string current() { return utf8(playback()->get_current_node()); }
	std::vector<std::string> path() {
		std::vector<std::string> out;
		const Vector<StringName> p = playback()->get_travel_path();
		for (int i = 0; i < p.size(); i++) {
			out.push_back(utf8(p[i]));
		}
		return out;
	}
	// Runs sm as the graph with a fresh playback (the tree keeps parameter
	// values across graphs with the same names).
	void run_machine() {
		use_graph(sm);
		set_param("playback", sm->get_parameter_default_value("playback"));
		restart();
	}
};

TEST_F(MachineTest, TheGraphRefusesWhatWouldBreakIt) {
	sm->add_node("a", leaf("zero"));
	sm->add_node("b", leaf("one"));
	EXPECT_REPORT(sm->add_node("a", leaf("one")), _ERR_CONDITION_TEXT(states.has(p_name)));
	EXPECT_REPORT(sm->add_node("x/y", leaf("one")), _ERR_CONDITION_TEXT(String(p_name).find("/") != -1));
	EXPECT_REPORT(sm->add_node("self", sm), AnimationNode::GRAPH_CYCLE_REFUSED);
	EXPECT_REPORT(sm->add_transition("a", "a", sm_transition()), _ERR_CONDITION_TEXT(p_from == p_to));
	EXPECT_REPORT(sm->add_transition("a", "c", sm_transition()), _ERR_CONDITION_TEXT(!states.has(p_to)));
	sm->add_transition("a", "b", sm_transition());
	EXPECT_REPORT(sm->add_transition("a", "b", sm_transition()), _ERR_CONDITION_TEXT(transitions[i].from == p_from && transitions[i].to == p_to));
	sm->add_transition("b", "a", sm_transition());
	EXPECT_REPORT(sm->set_start_node("c"), _ERR_CONDITION_TEXT(p_node != StringName() && !states.has(p_node)));
	EXPECT_REPORT(sm->remove_transition_by_index(5), "Index p_transition=5 out of size (transitions.size()=2)");
	EXPECT_NO_REPORT(sm->remove_transition("a", "z"));

	Ref<SMTransition> t = sm_transition();
	EXPECT_REPORT(t->set_advance_condition("a/b"), _ERR_CONDITION_TEXT(cs.find("/") != -1 || cs.find(":") != -1));
	EXPECT_REPORT(t->set_xfade_time(-0.5), _ERR_CONDITION_TEXT(p_xfade < 0));
	t->set_priority(40);
	EXPECT_EQ(t->get_priority(), 40);

	sm->add_node("c", leaf("one"));
	sm->add_transition("c", "a", sm_transition());
	sm->set_start_node("b");
	sm->set_end_node("c");
	sm->rename_node("c", "d");
	EXPECT_EQ(utf8(sm->get_end_node()), "d");
	EXPECT_TRUE(sm->has_transition("d", "a"));
	sm->remove_node("b");
	EXPECT_EQ(utf8(sm->get_start_node()), "");
	ASSERT_EQ(sm->get_transition_count(), 1);
	EXPECT_EQ(utf8(sm->get_transition_from(0)), "d");
}

TEST_F(MachineTest, ConditionsBecomeParametersInNameOrder) {
	sm->add_node("a", leaf("zero"));
	sm->add_node("b", leaf("one"));
	sm->add_node("c", leaf("one"));
	const char *conditions[] = { "run", "idle", "idle" };
	const char *pairs[][2] = { { "a", "b" }, { "b", "c" }, { "c", "a" } };
	for (int i = 0; i < 3; i++) {
		Ref<SMTransition> t = sm_transition();
		t->set_advance_condition(conditions[i]);
		sm->add_transition(pairs[i][0], pairs[i][1], t);
	}
	List<PropertyInfo> params;
	sm->get_parameter_list(&params);
	std::vector<std::string> names;
	for (List<PropertyInfo>::Element *E = params.front(); E; E = E->next()) {
		names.push_back(utf8(E->get().name));
	}
	EXPECT_EQ(names, (std::vector<std::string>{ "playback", "conditions/idle", "conditions/run" }));
	EXPECT_EQ(params.front()->get().usage, uint32_t(PROPERTY_USAGE_DEFAULT | PROPERTY_USAGE_DUPLICATE_UNSHARED));
	// Each default playback is a fresh object.
	Ref<AnimationNodeStateMachinePlayback> one = sm->get_parameter_default_value("playback");
	Ref<AnimationNodeStateMachinePlayback> two = sm->get_parameter_default_value("playback");
	ASSERT_TRUE(one.is_valid());
	EXPECT_NE(one, two);
	EXPECT_EQ(sm->get_parameter_default_value("conditions/run"), Variant(false));
}

TEST_F(MachineTest, ATransitionAddedToARunningMachineBringsItsCondition) {
	// Built from a script while the tree plays it: the condition of a
	// transition added now is a parameter from the next step on.
	sm->add_node("a", leaf("zero"));
	sm->add_node("b", leaf("one"));
	sm->set_start_node("a");
	anim_tree->set_tree_root(sm);
	restart();
	Ref<SMTransition> go = sm_transition();
	go->set_advance_condition("go");
	sm->add_transition("a", "b", go);
	EXPECT_NO_REPORT(step(0.1));
	bool valid = false;
	anim_tree->set("parameters/conditions/go", true, &valid);
	EXPECT_TRUE(valid);
	step(0.1);
	Ref<AnimationNodeStateMachinePlayback> pb = anim_tree->get("parameters/playback");
	ASSERT_TRUE(pb.is_valid());
	EXPECT_EQ(utf8(pb->get_current_node()), "b");
	// Removed again, the condition leaves the listed parameters.
	sm->remove_transition("a", "b");
	step(0.1);
	List<PropertyInfo> props;
	anim_tree->get_property_list(&props);
	for (List<PropertyInfo>::Element *E = props.front(); E; E = E->next()) {
		EXPECT_NE(utf8(E->get().name), "parameters/conditions/go");
	}
}

TEST_F(MachineTest, AMachineStartsByItselfStopsAndRestarts) {
	sm->add_node("a", leaf("zero"));
	sm->add_node("b", leaf("one"));
	run_machine();
	// No start state: stopped, and a travel while stopped is lost.
	EXPECT_FALSE(playback()->is_playing());
	playback()->travel("b");
	EXPECT_REPORT(step(0.1), "Method/Function Failed, returning: 0");
	EXPECT_FALSE(playback()->is_playing());

	sm->set_start_node("b");
	step(0.1);
	EXPECT_TRUE(playback()->is_playing());
	EXPECT_EQ(current(), "b");
	EXPECT_EQ(target->get_value(), 1);
	playback()->stop();
	EXPECT_EQ(step(0.1), 0);
	EXPECT_FALSE(playback()->is_playing());
	// With a start state the next step starts it again.
	step(0.1);
	EXPECT_TRUE(playback()->is_playing());
	// A start of a state that is not there stops the playback.
	playback()->start("nothing");
	step(0.1);
	EXPECT_FALSE(playback()->is_playing());
	EXPECT_EQ(current(), "");
}

TEST_F(MachineTest, AutomaticAdvanceTakesTheLowestPriorityAndTheLaterOfEquals) {
	struct Case {
		int first;
		int second;
		const char *expected;
	};
	const Case cases[] = { { 2, 1, "c" }, { 1, 2, "b" }, { 1, 1, "c" } };
	for (const Case &k : cases) {
		SCOPED_TRACE(std::to_string(k.first) + " " + std::to_string(k.second));
		sm.instance();
		sm->add_node("a", leaf("zero"));
		sm->add_node("b", leaf("one"));
		sm->add_node("c", leaf("one"));
		Ref<SMTransition> ab = sm_transition(SMTransition::SWITCH_MODE_IMMEDIATE, 0, k.first);
		ab->set_auto_advance(true);
		Ref<SMTransition> ac = sm_transition(SMTransition::SWITCH_MODE_IMMEDIATE, 0, k.second);
		ac->set_auto_advance(true);
		sm->add_transition("a", "b", ab);
		sm->add_transition("a", "c", ac);
		sm->set_start_node("a");
		run_machine();
		EXPECT_EQ(current(), k.expected);
	}
	// A condition fires like an automatic advance; false never does.
	sm.instance();
	sm->add_node("a", leaf("zero"));
	sm->add_node("b", leaf("one"));
	Ref<SMTransition> cond = sm_transition();
	cond->set_advance_condition("go");
	sm->add_transition("a", "b", cond);
	sm->set_start_node("a");
	run_machine();
	step(0.1);
	EXPECT_EQ(current(), "a");
	set_param("conditions/go", true);
	step(0.1);
	EXPECT_EQ(current(), "b");
}

TEST_F(MachineTest, ACrossFadeWeighsTheNewStateUpOverItsTime) {
	sm->add_node("a", leaf("zero"));
	sm->add_node("b", leaf("one"));
	sm->add_transition("a", "b", sm_transition(SMTransition::SWITCH_MODE_IMMEDIATE, 0.25));
	sm->set_start_node("a");
	run_machine();
	playback()->travel("b");
	// The switch step positions "b"; the fade runs over the next steps.
	std::vector<float> got;
	for (int i = 0; i < 6; i++) {
		step(0.0625);
		got.push_back(target->get_value());
	}
	const std::vector<float> expected = { 0, 0.25, 0.5, 0.75, 1, 1 };
	for (size_t i = 0; i < got.size(); i++) {
		EXPECT_NEAR(got[i], expected[i], 1e-5) << i;
	}
	EXPECT_EQ(utf8(playback()->get_blend_from_node()), "");
}

// A fade that never ends would hold the machine in it: the switch modes but
// the one at the end wait for a fade to end before switching again.
TEST_F(MachineTest, ACrossFadeOfNoNumberOrWithoutEndIsRefused) {
	const NotFinite fades[] = { { NAN, "nan" }, { INFINITY, "inf" } };
	for (const NotFinite &not_finite : fades) {
		const float fade = not_finite.value;
		SCOPED_TRACE(fade);
		sm.instance();
		sm->add_node("a", leaf("zero"));
		sm->add_node("b", leaf("one"));
		sm->add_node("c", leaf("half"));
		Ref<SMTransition> a_b = sm_transition(SMTransition::SWITCH_MODE_IMMEDIATE, 0.25);
		EXPECT_REPORT(a_b->set_xfade_time(fade), _ERR_CONDITION_TEXT(!is_finite(p_xfade)) " AnimationNodeStateMachineTransition: xfade_time is given " + std::string(not_finite.text) + ", not a finite number; the transition keeps its fade.");
		EXPECT_EQ(a_b->get_xfade_time(), 0.25f);
		a_b->set_auto_advance(true);
		Ref<SMTransition> b_c = sm_transition();
		b_c->set_auto_advance(true);
		sm->add_transition("a", "b", a_b);
		sm->add_transition("b", "c", b_c);
		sm->set_start_node("a");
		run_machine();
		for (int i = 0; i < 10; i++) {
			step(0.1);
		}
		EXPECT_EQ(current(), "c");
		EXPECT_EQ(target->get_value(), 2);
	}
}

TEST_F(MachineTest, AtEndSwitchesNearTheEndOrAtOnceAfterAWrap) {
	struct Case {
		const char *animation;
		float xfade;
		int switch_step; // the step (of 0.125 s) in which "b" takes over
	};
	const Case cases[] = {
		{ "short", 0.25, 6 }, // 1 s: 0.25 s or less left after 0.75 s
		{ "short", 0, 8 }, // no time left after 1 s
	};
	for (const Case &k : cases) {
		SCOPED_TRACE(std::string(k.animation) + " " + std::to_string(k.xfade));
		sm.instance();
		sm->add_node("a", leaf(k.animation));
		sm->add_node("b", leaf("zero"));
		Ref<SMTransition> t = sm_transition(SMTransition::SWITCH_MODE_AT_END, k.xfade);
		t->set_auto_advance(true);
		sm->add_transition("a", "b", t);
		sm->set_start_node("a");
		run_machine();
		int switched = -1;
		for (int i = 1; i <= 10 && switched < 0; i++) {
			step(0.125);
			if (current() == "b") {
				switched = i;
			}
		}
		EXPECT_EQ(switched, k.switch_step);
	}
	// A looping state that has wrapped switches at once, without a fade.
	sm.instance();
	sm->add_node("a", leaf("short_loop"));
	sm->add_node("b", leaf("zero"));
	Ref<SMTransition> t = sm_transition(SMTransition::SWITCH_MODE_AT_END, 0.1);
	sm->add_transition("a", "b", t);
	sm->set_start_node("a");
	run_machine();
	step(0.75);
	step(0.5); // wraps to 0.25
	t->set_auto_advance(true);
	step(0.125);
	EXPECT_EQ(current(), "b");
	EXPECT_EQ(utf8(playback()->get_blend_from_node()), "");
}

TEST_F(MachineTest, SyncStartsTheTargetWhereTheSourceWas) {
	sm->add_node("a", leaf("one"));
	sm->add_node("b", leaf("half"));
	sm->add_transition("a", "b", sm_transition(SMTransition::SWITCH_MODE_SYNC));
	sm->set_start_node("a");
	run_machine();
	step(0.7);
	playback()->travel("b");
	step(0);
	EXPECT_EQ(current(), "b");
	// 0.7 s into a 0.5 s state: at its end.
	EXPECT_NEAR(playback()->get_current_play_pos(), 0.5, 1e-6);
	EXPECT_NEAR(float(param("b/time")), 0.5, 1e-6);
}

TEST_F(MachineTest, TravelFollowsTheFirstRouteTheSearchFinds) {
	// A at (0,0), B at (0,100), D at (100,0), C at (200,0), E at (300,300).
	struct Case {
		const char *name;
		int a_to_d_priority;
		bool direct;
		std::vector<std::string> route;
	};
	const Case cases[] = {
		{ "nearer estimate through D", 1, false, { "D", "C" } },
		{ "D made dearer", 3, false, { "B", "C" } },
		{ "a direct transition wins at once", 3, true, { "C" } },
	};
	for (const Case &k : cases) {
		SCOPED_TRACE(k.name);
		sm.instance();
		const char *names[] = { "A", "B", "C", "D", "E" };
		const Vector2 positions[] = { Vector2(0, 0), Vector2(0, 100), Vector2(200, 0), Vector2(100, 0), Vector2(300, 300) };
		for (int i = 0; i < 5; i++) {
			sm->add_node(names[i], leaf("zero"), positions[i]);
		}
		sm->add_transition("A", "B", sm_transition());
		sm->add_transition("A", "D", sm_transition(SMTransition::SWITCH_MODE_IMMEDIATE, 0, k.a_to_d_priority));
		sm->add_transition("B", "C", sm_transition());
		sm->add_transition("D", "C", sm_transition());
		sm->add_transition("C", "E", sm_transition());
		if (k.direct) {
			sm->add_transition("A", "C", sm_transition());
		}
		sm->set_start_node("A");
		run_machine();
		playback()->travel("C");
		// Each step enters the next state of the route (immediate, no fade).
		std::vector<std::string> visited;
		for (size_t i = 0; i < k.route.size(); i++) {
			step(0.1);
			visited.push_back(current());
		}
		EXPECT_EQ(visited, k.route);
		EXPECT_TRUE(path().empty());
	}
}

TEST_F(MachineTest, TravelWithoutARouteJumpsAndNegativePrioritiesEnd) {
	sm->add_node("A", leaf("zero"), Vector2(0, 0));
	sm->add_node("B", leaf("one"), Vector2(10, 0));
	sm->add_node("C", leaf("one"), Vector2(20, 0));
	sm->add_node("Z", leaf("one"), Vector2(0, 50));
	// A ring with negative priorities, and no way into Z.
	sm->add_transition("A", "B", sm_transition(SMTransition::SWITCH_MODE_IMMEDIATE, 0, -5));
	sm->add_transition("B", "C", sm_transition(SMTransition::SWITCH_MODE_IMMEDIATE, 0, -5));
	sm->add_transition("C", "A", sm_transition(SMTransition::SWITCH_MODE_IMMEDIATE, 0, -5));
	sm->add_transition("C", "B", sm_transition(SMTransition::SWITCH_MODE_IMMEDIATE, 0, -5));
	sm->set_start_node("A");
	run_machine();
	playback()->travel("C");
	step(0.1);
	EXPECT_EQ(current(), "B");
	EXPECT_EQ(path(), (std::vector<std::string>{ "C" }));
	step(0.1);
	playback()->travel("Z");
	step(0.1);
	EXPECT_EQ(current(), "Z");
	EXPECT_TRUE(path().empty());
}

TEST_F(MachineTest, TheEndStateReportsItsLengthWhileAnotherPlays) {
	sm->add_node("a", leaf("one"));
	sm->add_node("end", leaf("half"));
	sm->add_transition("a", "end", sm_transition());
	sm->set_start_node("a");
	sm->set_end_node("end");
	use_graph(sm);
	restart();
	EXPECT_NEAR(step(0.1), 0.5, 1e-6);
	playback()->travel("end");
	step(0.1);
	EXPECT_NEAR(step(0.1), 0.4, 1e-6);
}

// Machines nested in one another: each restart places its state and then
// plays it, so the start of a nest enters the innermost leaf 2^levels times.
// A pass past the entry bound is given up once with a report; by then the
// outer machines have started, and the next step plays at its usual cost.
TEST_F(MachineTest, DeeplyNestedMachinesStartWithoutAPassThatNeverEnds) {
	const std::string too_costly = utf8(vformat(AnimationNode::PASS_TOO_COSTLY, AnimationNode::MAX_PASS_ENTRIES));
	struct Case {
		int levels;
		bool first_step_plays;
	};
	// 16 levels already pass the bound at the start; 60 asked 2^60 entries.
	const Case cases[] = { { 1, true }, { 12, true }, { 16, false }, { 60, false } };
	for (const Case &k : cases) {
		SCOPED_TRACE(k.levels);
		Ref<AnimationNodeStateMachine> nest;
		nest.instance();
		nest->add_node("a", leaf("one"));
		nest->set_start_node("a");
		for (int i = 1; i < k.levels; i++) {
			Ref<AnimationNodeStateMachine> outer;
			outer.instance();
			outer->add_node("s", nest);
			outer->set_start_node("s");
			nest = outer;
		}
		use_graph(nest);
		anim_tree->set_active(false);
		anim_tree->set_active(true);
		target->set_value(-7);
		if (k.first_step_plays) {
			EXPECT_NO_REPORT(step(0.1));
			EXPECT_FALSE(anim_tree->is_state_invalid());
			EXPECT_EQ(target->get_value(), 1);
		} else {
			EXPECT_REPORT(step(0.1), too_costly);
			EXPECT_TRUE(anim_tree->is_state_invalid());
			EXPECT_EQ(utf8(anim_tree->get_invalid_state_reason()), "- " + too_costly);
			EXPECT_EQ(target->get_value(), -7);
		}
		for (int i = 0; i < 3; i++) {
			target->set_value(-7);
			EXPECT_NO_REPORT(step(0.1));
			EXPECT_FALSE(anim_tree->is_state_invalid());
			EXPECT_EQ(target->get_value(), 1);
		}
	}
}

TEST_F(MachineTest, SavedMachinesLoadAndSaveBackToTheSameText) {
	TempDir dir;
	ProjectDirScope project{ dir.path() };
	sm->add_node("idle", leaf("zero"), Vector2(1, 2));
	sm->add_node("walk", leaf("one"), Vector2(3, 4));
	sm->add_node("run", leaf("half"));
	Ref<SMTransition> t = sm_transition(SMTransition::SWITCH_MODE_AT_END, 0.3, 2);
	t->set_advance_condition("moving");
	sm->add_transition("idle", "walk", t);
	sm->add_transition("walk", "run", sm_transition());
	sm->add_transition("run", "idle", t);
	sm->set_start_node("idle");
	sm->set_end_node("run");
	sm->set_graph_offset(Vector2(7, 8));
	ASSERT_EQ(ResourceSaver::save("res://machine.tres", sm), OK);
	const std::string first = read_file(dir.file("machine.tres"));
	Ref<AnimationNodeStateMachine> back = ResourceLoader::load("res://machine.tres", "", true);
	ASSERT_TRUE(back.is_valid());
	ASSERT_EQ(ResourceSaver::save("res://again.tres", back), OK);
	EXPECT_EQ(read_file(dir.file("again.tres")), first);
	EXPECT_EQ(back->get_transition_count(), 3);
	EXPECT_EQ(back->get_transition(0), back->get_transition(2));
	EXPECT_EQ(utf8(back->get_start_node()), "idle");
	EXPECT_NE(first.find("transitions = [ \"idle\", \"walk\", SubResource"), std::string::npos) << first;
	// "transitions" in whole triples only.
	Array seven;
	ASSERT_EQ(seven.resize(7), OK);
	EXPECT_REPORT(back->set("transitions", seven), _ERR_CONDITION_V_TEXT(trans.size() % 3 != 0, false));
}

} // namespace
