// One-shot and transition nodes: the weights they give their inputs step by
// step (constant animations of 0 and 1 make the written value the weight of
// the second), their restarts, and the refusals of the transition's slots.

#include "scene/animation/animation_tree_test_util.h"

#include <cmath>

namespace {

using namespace tandu_test;

class ShotTest : public AnimationTreeTest {
protected:
	void SetUp() override {
		AnimationTreeTest::SetUp();
		// "zero" holds 0 and runs long; "one" holds 1 for half a second.
		player->add_animation("zero", value_animation(10, "t:value", { { 0.0f, 0.0 } }, Animation::UPDATE_CONTINUOUS, true));
		player->add_animation("one", value_animation(0.5, "t:value", { { 0.0f, 1.0 } }));
	}

	// Steps of p_delta, the written value after each.
	std::vector<float> values(int p_steps, float p_delta) {
		std::vector<float> out;
		for (int i = 0; i < p_steps; i++) {
			step(p_delta);
			out.push_back(target->get_value());
		}
		return out;
	}
};

void expect_near(const std::vector<float> &p_got, const std::vector<float> &p_expected) {
	ASSERT_EQ(p_got.size(), p_expected.size());
	for (size_t i = 0; i < p_got.size(); i++) {
		EXPECT_NEAR(p_got[i], p_expected[i], 1e-5) << "step " << i + 1;
	}
}

Ref<AnimationNodeOneShot> one_shot(float p_in, float p_out) {
	Ref<AnimationNodeOneShot> shot;
	shot.instance();
	shot->set_fadein_time(p_in);
	shot->set_fadeout_time(p_out);
	return shot;
}

TEST_F(ShotTest, AShotFadesInPlaysAndFadesOut) {
	// Times in eighths of a second, exact in binary: fades of 0.125 s,
	// steps of 0.0625 s, a shot of 0.5 s.
	struct Case {
		const char *name;
		float fade_in;
		float fade_out;
		std::vector<float> weights;
	};
	const Case cases[] = {
		{ "both fades", 0.125, 0.125, { 0, 0.5, 1, 1, 1, 1, 1, 1, 0.5, 0, 0 } },
		{ "no fade-in", 0, 0.125, { 1, 1, 1, 1, 1, 1, 1, 1, 0.5, 0, 0 } },
		{ "no fade-out", 0.125, 0, { 0, 0.5, 1, 1, 1, 1, 1, 1, 1, 0, 0 } },
	};
	for (const Case &k : cases) {
		SCOPED_TRACE(k.name);
		use_graph(wire(one_shot(k.fade_in, k.fade_out), { "zero", "one" }));
		restart();
		set_param("n/active", true);
		expect_near(values(11, 0.0625), k.weights);
		EXPECT_FALSE(bool(param("n/active")));
	}
}

TEST_F(ShotTest, AnAddedShotKeepsTheMainInputRunning) {
	for (AnimationNodeOneShot::MixMode mode : { AnimationNodeOneShot::MIX_MODE_BLEND, AnimationNodeOneShot::MIX_MODE_ADD }) {
		SCOPED_TRACE(int(mode));
		Ref<AnimationNodeOneShot> shot = one_shot(0, 0);
		shot->set_mix_mode(mode);
		use_graph(wire(shot, { "zero", "one" }));
		restart();
		set_param("n/active", true);
		values(4, 0.0625);
		// At full shot weight a blended main input is skipped.
		EXPECT_NEAR(float(param("l0/time")), mode == AnimationNodeOneShot::MIX_MODE_ADD ? 0.25 : 0.0, 1e-6);
	}
}

TEST_F(ShotTest, AutoRestartWaitsItsDelayAfterTheEnd) {
	Ref<AnimationNodeOneShot> shot = one_shot(0, 0);
	shot->set_autorestart(true);
	shot->set_autorestart_delay(1.0);
	use_graph(wire(shot, { "zero", "one" }));
	restart();
	set_param("n/active", true);
	// The first step seeks the shot to 0, so 0.5 s of shot take three
	// steps; then 1.0 s of waiting ends in the fifth step after the end
	// (the steps must pass 1.0, not reach it).
	expect_near(values(3, 0.25), { 1, 1, 1 });
	EXPECT_FALSE(bool(param("n/active")));
	expect_near(values(5, 0.25), { 0, 0, 0, 0, 1 });
	EXPECT_TRUE(bool(param("n/active")));
}

// A delay that is no number would make the wait none, which reads as no
// restart pending: the shot would never come again.
TEST_F(ShotTest, AutoRestartDelaysOfNoNumberAreRefused) {
	Ref<AnimationNodeOneShot> shot = one_shot(0, 0);
	shot->set_autorestart(true);
	shot->set_autorestart_delay(1.0);
	EXPECT_REPORT(shot->set_autorestart_delay(NAN), _ERR_CONDITION_TEXT(Math::is_nan(p_time)) " AnimationNodeOneShot: autorestart_delay is given nan, not a number; it keeps its value.");
	EXPECT_REPORT(shot->set_autorestart_random_delay(NAN), _ERR_CONDITION_TEXT(Math::is_nan(p_time)) " AnimationNodeOneShot: autorestart_random_delay is given nan, not a number; it keeps its value.");
	EXPECT_EQ(shot->get_autorestart_delay(), 1.0f);
	EXPECT_EQ(shot->get_autorestart_random_delay(), 0.0f);
	use_graph(wire(shot, { "zero", "one" }));
	restart();
	set_param("n/active", true);
	expect_near(values(3, 0.25), { 1, 1, 1 });
	expect_near(values(5, 0.25), { 0, 0, 0, 0, 1 });
	EXPECT_TRUE(bool(param("n/active")));
}

TEST_F(ShotTest, ClearingActiveEndsTheShotAtOnce) {
	use_graph(wire(one_shot(0, 0.125), { "zero", "one" }));
	restart();
	set_param("n/active", true);
	expect_near(values(2, 0.0625), { 1, 1 });
	set_param("n/active", false);
	expect_near(values(1, 0.0625), { 0 });
	// Set again: a fresh shot from its start.
	set_param("n/active", true);
	expect_near(values(1, 0.0625), { 1 });
	EXPECT_NEAR(float(param("l1/time")), 0.0, 1e-6);
}

class TransitionTest : public ShotTest {
protected:
	Ref<AnimationNodeTransition> transition;

	void SetUp() override {
		ShotTest::SetUp();
		player->add_animation("long_one", value_animation(10, "t:value", { { 0.0f, 1.0 } }, Animation::UPDATE_CONTINUOUS, true));
		transition.instance();
		transition->set_enabled_inputs(2);
		transition->set_cross_fade_time(0.25);
		use_graph(wire(transition, { "zero", "long_one" }));
		restart();
	}
};

TEST_F(TransitionTest, ASwitchRestartsTheNewInputAndCrossFades) {
	expect_near(values(1, 0.0625), { 0 });
	set_param("n/current", 1);
	// The new input's weight: 0 (restarted), 0.25, 0.5, 0.75, then alone.
	expect_near(values(6, 0.0625), { 0, 0.25, 0.5, 0.75, 1, 1 });
	EXPECT_EQ(int(param("n/prev")), -1);
	EXPECT_NEAR(float(param("l1/time")), 5 * 0.0625, 1e-6);
}

// A fade of no number or without end would leave both inputs without weight
// after every switch.
TEST_F(TransitionTest, AFadeOfNoNumberOrWithoutEndIsRefusedAndAStoredOneEnds) {
	for (const NotFinite &fade : not_finite_numbers()) {
		EXPECT_REPORT(transition->set_cross_fade_time(fade.value), _ERR_CONDITION_TEXT(!is_finite(p_fade)) " AnimationNodeTransition: xfade_time is given " + std::string(fade.text) + ", not a finite number; the node keeps its fade.");
	}
	EXPECT_EQ(transition->get_cross_fade_time(), 0.25f);
	set_param("n/current", 1);
	expect_near(values(6, 0.0625), { 0, 0.25, 0.5, 0.75, 1, 1 });

	// A script's fade state that is no number ends the fade at the next step.
	set_param("n/current", 0);
	values(1, 0.0625);
	EXPECT_EQ(int(param("n/prev")), 1);
	set_param("n/prev_xfading", NAN);
	values(1, 0.0625);
	EXPECT_EQ(int(param("n/prev")), -1);
	expect_near(values(1, 0.0625), { 0 });
}

TEST_F(TransitionTest, ASwitchDuringAFadeDropsTheFadingInput) {
	set_param("n/current", 1);
	values(2, 0.0625);
	set_param("n/current", 0);
	// Back to input 0: it starts again at full weight fading out input 1.
	expect_near(values(2, 0.0625), { 1, 0.75 });
	EXPECT_EQ(int(param("n/prev")), 1);
}

TEST_F(TransitionTest, AutoAdvanceWrapsToTheFirstInput) {
	player->add_animation("short_one", value_animation(0.25, "t:value", { { 0.0f, 1.0 } }));
	Ref<AnimationNodeTransition> tr;
	tr.instance();
	tr->set_enabled_inputs(2);
	tr->set_input_as_auto_advance(1, true);
	use_graph(wire(tr, { "zero", "short_one" }));
	restart();
	set_param("n/current", 1);
	// The switch restarts it; it ends after two more steps of 0.125 s.
	values(2, 0.125);
	EXPECT_EQ(int(param("n/current")), 1);
	values(1, 0.125);
	EXPECT_EQ(int(param("n/current")), 0);
}

TEST_F(TransitionTest, SlotsAreCheckedAndNameTheInputs) {
	Ref<AnimationNodeTransition> tr;
	tr.instance();
	EXPECT_REPORT(tr->set_enabled_inputs(32), "Index p_inputs=32 out of size (MAX_INPUTS=32)");
	EXPECT_EQ(tr->get_enabled_inputs(), 0);
	tr->set_enabled_inputs(31);
	EXPECT_EQ(tr->get_input_count(), 31);
	EXPECT_EQ(utf8(tr->get_input_name(30)), "state 30");
	// Captions that input names cannot hold are refused, and so cannot
	// stall the input count.
	EXPECT_REPORT(tr->set_input_caption(3, "a/b"), _ERR_CONDITION_TEXT(p_name.find(".") != -1 || p_name.find("/") != -1) " AnimationNodeTransition: the caption for input 3 \"a/b\" holds \".\" or \"/\", which input names may not; the caption is not set.");
	EXPECT_REPORT(tr->set_input_caption(4, "a.b"), _ERR_CONDITION_TEXT(p_name.find(".") != -1 || p_name.find("/") != -1) " AnimationNodeTransition: the caption for input 4 \"a.b\" holds \".\" or \"/\", which input names may not; the caption is not set.");
	EXPECT_EQ(utf8(tr->get_input_caption(3)), "state 3");
	tr->set_enabled_inputs(3);
	tr->set_input_caption(1, "walk");
	List<PropertyInfo> params;
	tr->get_parameter_list(&params);
	EXPECT_EQ(utf8(params.front()->get().hint_string), "state 0,walk,state 2");
	// Slots beyond the enabled ones are not stored.
	List<PropertyInfo> props;
	tr->get_property_list(&props);
	for (List<PropertyInfo>::Element *E = props.front(); E; E = E->next()) {
		if (E->get().name == "input_2/name") {
			EXPECT_NE(E->get().usage, 0u);
		}
		if (E->get().name == "input_3/name") {
			EXPECT_EQ(E->get().usage, 0u);
		}
	}
	// No inputs: every step yields nothing.
	Ref<AnimationNodeTransition> empty;
	empty.instance();
	use_graph(wire(empty, {}));
	restart();
	target->set_value(-1);
	step(0.1);
	EXPECT_EQ(target->get_value(), -1);
}

} // namespace

TEST_F(TransitionTest, AnInputOutOfRangeStopsOnlyWhileItIsChosen) {
	// Two ways a game leaves "current" naming no input: setting it past the
	// inputs, or dropping the inputs under it. Once it names an input again,
	// that input plays from the next step.
	const struct {
		const char *what;
		int out_of_range; // -1: keep 1 and drop to one input
		int back_to;
		float value;
	} cases[] = {
		{ "a current past the inputs", 5, 1, 1 },
		{ "fewer inputs than the current one", -1, 0, 0 },
	};
	for (const auto &c : cases) {
		transition->set_enabled_inputs(2);
		set_param("n/current", 0);
		restart();
		if (c.out_of_range >= 0) {
			set_param("n/current", c.out_of_range);
		} else {
			set_param("n/current", 1);
			values(1, 0.0625);
			transition->set_enabled_inputs(1);
		}
		target->set_value(-1);
		step(0.0625);
		EXPECT_EQ(target->get_value(), -1) << c.what;
		set_param("n/current", c.back_to);
		values(1, 0.0625);
		target->set_value(-1);
		expect_near(values(2, 0.0625), { c.value, c.value });
		EXPECT_EQ(int(param("n/prev")), -1) << c.what;
	}
}
