// Blend trees under an AnimationTree: the mixing nodes give their inputs the
// weights of their amount, which the written value of linear animations
// exposes, and report the remaining time of the input that leads.

#include "scene/animation/animation_tree_test_util.h"

#include "scene/animation/animation_blend_space_2d.h"

#include <cmath>

namespace {

using namespace tandu_test;

class BlendTest : public AnimationTreeTest {
protected:
	void SetUp() override {
		AnimationTreeTest::SetUp();
		// a: t over 4 s; b: 100 + t over 2 s; c: 200 + t over 3 s.
		player->add_animation("a", linear_animation(4, 0));
		player->add_animation("b", linear_animation(2, 100));
		player->add_animation("c", linear_animation(3, 200));
	}
};

TEST_F(BlendTest, MixersWeighTheirInputsByTheAmount) {
	struct Case {
		const char *kind;
		float amount;
		// Expected value after one step of 0.5 s: the first animation with
		// weight sets the value, each later one pulls it by its weight.
		float value;
		float remaining;
	};
	const float a = 0.5, b = 100.5, c = 200.5;
	const Case cases[] = {
		{ "Blend2", 0.5, a + (b - a) * 0.5f, 3.5 },
		{ "Blend2", 0.51, a + (b - a) * 0.51f, 1.5 },
		{ "Blend2", 0.0, a, 3.5 },
		{ "Blend3", -0.5, b + (a - b) * 0.5f, 1.5 }, // a on "-blend", b in the middle
		{ "Blend3", -0.6, a + (b - a) * 0.4f, 3.5 },
		{ "Blend3", 0.7, b + (c - b) * 0.7f, 2.5 },
		{ "Add2", 0.3, a + (b - a) * 0.3f, 3.5 },
		{ "Add3", -0.3, a + (b - a) * 1.0f, 1.5 }, // "-add" a at 0.3 first, then the base b at 1.0
		{ "Add3", 0.0, b, 1.5 },
		{ "Add3", 0.4, b + (c - b) * 0.4f, 1.5 },
	};
	for (const Case &k : cases) {
		SCOPED_TRACE(std::string(k.kind) + " at " + std::to_string(k.amount));
		Ref<AnimationNode> node(Object::cast_to<AnimationNode>(ClassDB::instance(String("AnimationNode") + k.kind)));
		const bool three = String(k.kind).ends_with("3");
		use_graph(wire(node, three ? std::vector<const char *>{ "a", "b", "c" } : std::vector<const char *>{ "a", "b" }));
		set_param(String(k.kind).begins_with("Add") ? "n/add_amount" : "n/blend_amount", k.amount);
		restart();
		const float remaining = step(0.5);
		EXPECT_NEAR(target->get_value(), k.value, 1e-4);
		EXPECT_NEAR(remaining, k.remaining, 1e-5);
		EXPECT_FALSE(anim_tree->is_state_invalid());
	}
}

TEST_F(BlendTest, AnAmountOutsideItsRangeIsUsedAsGiven) {
	use_graph(wire(memnew(AnimationNodeBlend2), { "a", "b" }));
	set_param("n/blend_amount", 1.5);
	restart();
	step(0.5);
	// Input 0 gets -0.5 (below the zero weight: not blended), input 1 1.5.
	EXPECT_NEAR(target->get_value(), 100.5, 1e-4);
}

TEST_F(BlendTest, MutedInputsStandStillUnlessSynced) {
	for (bool sync : { false, true }) {
		SCOPED_TRACE(sync ? "synced" : "not synced");
		Ref<AnimationNodeBlend2> blend;
		blend.instance();
		blend->set_use_sync(sync);
		use_graph(wire(blend, { "a", "b" }));
		set_param("n/blend_amount", 0.0);
		anim_tree->set_active(false);
		anim_tree->set_active(true);
		step(0.5);
		step(0.5);
		EXPECT_NEAR(float(param("l0/time")), 1.0, 1e-6);
		// The seek that starts the tree reaches every input.
		EXPECT_NEAR(float(param("l1/time")), sync ? 1.0 : 0.0, 1e-6);
	}
}

TEST_F(BlendTest, TimeNodesScaleAndSeekTheirInput) {
	Ref<AnimationNodeTimeScale> scale;
	scale.instance();
	use_graph(wire(scale, { "a" }));
	set_param("n/scale", 2.0);
	step(0.5);
	EXPECT_NEAR(target->get_value(), 1.0, 1e-5);
	set_param("n/scale", 0.0);
	step(0.5);
	EXPECT_NEAR(target->get_value(), 1.0, 1e-5);

	Ref<AnimationNodeTimeSeek> seek;
	seek.instance();
	use_graph(wire(seek, { "a" }));
	anim_tree->set_active(false);
	anim_tree->set_active(true);
	// Never written: the default 1.0 seeks once, then time passes.
	step(0.25);
	EXPECT_NEAR(target->get_value(), 1.0, 1e-5);
	EXPECT_NEAR(float(param("n/seek_position")), -1.0, 1e-6);
	step(0.25);
	EXPECT_NEAR(target->get_value(), 1.25, 1e-5);
	set_param("n/seek_position", 3.0);
	step(0.25);
	EXPECT_NEAR(target->get_value(), 3.0, 1e-5);
}

TEST_F(BlendTest, LeavesLoopOrClampTheirPosition) {
	player->add_animation("loop2", linear_animation(2, 0, "t:value", true));
	player->add_animation("once2", linear_animation(2, 0));
	struct Case {
		const char *animation;
		float from;
		float step;
		bool seek;
		float position;
		float remaining;
	};
	const Case cases[] = {
		{ "once2", 1.5, 1.0, false, 2.0, 0.0 },
		{ "loop2", 1.5, 1.0, false, 0.5, 1.5 },
		{ "once2", 0.5, -1.0, false, 0.0, 2.0 },
		{ "loop2", 0.0, 5.0, true, 1.0, 1.0 },
		{ "loop2", 0.0, -0.5, true, 1.5, 0.5 },
		{ "once2", 0.0, -0.5, true, -0.5, 2.5 },
		// What is no number never becomes the position: a step or a seek
		// target that is none leaves it where it was, a stored one counts
		// as 0.
		{ "once2", 1.5, NAN, false, 1.5, 0.5 },
		{ "loop2", 1.5, INFINITY, false, 1.5, 0.5 },
		{ "once2", 1.0, NAN, true, 1.0, 1.0 },
		{ "loop2", NAN, 0.5, false, 0.5, 1.5 },
	};
	for (const Case &k : cases) {
		SCOPED_TRACE(std::string(k.animation) + " from " + std::to_string(k.from) + " by " + std::to_string(k.step));
		use_graph(leaf(k.animation));
		restart();
		set_param("time", k.from);
		probe->force_seek = k.seek;
		probe->seek_position = k.step;
		const float remaining = step(k.seek ? 0.0f : k.step);
		probe->force_seek = false;
		EXPECT_NEAR(float(param("time")), k.position, 1e-5);
		EXPECT_NEAR(remaining, k.remaining, 1e-5);
	}
}

TEST_F(BlendTest, AWeightThatIsNoNumberWritesNothing) {
	// An amount or a position that a game computed as no number (0 / 0, say)
	// gives weights that are none: they count as no weight at all, so no
	// target takes a value that is no number.
	Ref<AnimationNodeBlend2> synced;
	synced.instance();
	synced->set_use_sync(true);
	Ref<AnimationNodeBlendSpace2D> space;
	space.instance();
	space->add_blend_point(leaf("a"), Vector2(0, 0));
	space->add_blend_point(leaf("b"), Vector2(1, 0));
	space->add_blend_point(leaf("c"), Vector2(0, 1));
	const struct {
		const char *what;
		Ref<AnimationNode> graph;
		const char *parameter;
		Variant bad;
		Variant good;
	} cases[] = {
		{ "a synced Blend2", wire(synced, { "a", "b" }), "n/blend_amount", NAN, 0.0 },
		{ "a 2D blend space", space, "blend_position", Vector2(NAN, 0), Vector2(0, 0) },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.what);
		use_graph(c.graph);
		restart();
		set_param(c.parameter, c.bad);
		target->set_value(-1);
		step(0.5);
		EXPECT_EQ(target->get_value(), -1);
		set_param(c.parameter, c.good);
		step(0.5);
		EXPECT_NEAR(target->get_value(), 1.0, 1e-5);
	}
}

TEST_F(BlendTest, ANodeInTwoPlacesBlendsWithTheWeightsOfEachPlace) {
	// One leaf resource "b" in two places: "x" under the inner Blend2, "y"
	// on the outer one's second input.
	Ref<AnimationNodeBlendTree> bt;
	bt.instance();
	Ref<AnimationNodeAnimation> shared = leaf("b");
	Ref<AnimationNodeBlend2> outer;
	outer.instance();
	Ref<AnimationNodeBlend2> inner;
	inner.instance();
	bt->add_node("outer", outer);
	bt->add_node("inner", inner);
	bt->add_node("x", shared);
	bt->add_node("a", leaf("a"));
	bt->add_node("y", shared);
	bt->connect_node("inner", 0, "a");
	bt->connect_node("inner", 1, "x");
	bt->connect_node("outer", 0, "inner");
	bt->connect_node("outer", 1, "y");
	bt->connect_node("output", 0, "outer");
	use_graph(bt);
	set_param("outer/blend_amount", 0.25);
	set_param("inner/blend_amount", 0.5);
	restart();
	step(0.5);
	// Records in order: a at 0.375, x at 0.375, y at 0.25.
	float v = 0.5;
	v = v + (100.5f - v) * 0.375f;
	v = v + (100.5f - v) * 0.25f;
	EXPECT_NEAR(target->get_value(), v, 1e-4);
}

} // namespace
