// Animation tree steps at 1/60 s over 1, 10 and 100 characters, each a
// skeleton of 60 bones whose animations have one transform track per bone:
// - a one-leaf tree against an AnimationPlayer playing the same animation
//   on the same bones (two engine paths; aim: the tree within 1.5x);
// - a one-leaf tree and a Blend2 of two animations, each against the floor
//   of a loop that samples the same tracks, blends them and sets the same
//   bone poses (aim: the second animation costs the tree at most 1.2x what
//   it costs the floor).
// - a BlendSpace2D with three points weighted inside their triangle and a
//   state machine held in a cross-fade between two states, each against the
//   floor sampling and blending the same animations (aim: each active
//   animation within 1.2x of the floor's).
// - the legacy tree player's blend2 of the same two animations against the
//   tree's Blend2 (two engine paths; aim: within 1.2x), and against an
//   AnimationPlayer playing one of them (reported).
// Each tree case counts the allocations of its steady steps through the C
// allocator and fails when there is any.
#include "bench_allocations.h"
#include "bench_engine.h"
#include "bench_pair.h"

#include "core/class_db.h"
#include "core/message_queue.h"
#include "scene/3d/skeleton.h"
#include "scene/animation/animation_blend_space_2d.h"
#include "scene/animation/animation_blend_tree.h"
#include "scene/animation/animation_node_animation.h"
#include "scene/animation/animation_node_mixers.h"
#include "scene/animation/animation_node_state_machine.h"
#include "scene/animation/animation_player.h"
#include "scene/animation/animation_tree.h"
#include "scene/animation/animation_tree_player.h"
#include "scene/main/scene_tree.h"
#include "scene/main/viewport.h"
#include "tests/support/recording_visual_server.h"

#include <cstdlib>
#include <string>
#include <vector>


namespace {

// Steps up to 100 skeleton characters through several animation paths and compares them with each
// other or with hand-written loops that sample, blend and pose the same bones. One fixture, built
// when the first case runs and kept until exit, gives each character its own skeleton, players and
// trees over three shared clips. tree_bench_run is the common timed loop: it steps the first
// characters of the fixture, tallies allocations around them and flushes deferred messages with
// the clock stopped. The cases are registered during static initialisation. They share the
// skeletons and playing positions, so state carries over from one case to the next.
const int TREE_BENCH_BONES = 60;
// Upper limit for the character count of a case: tree_bench_run indexes the vector without a
// check, and the largest registered count is 100.
const int TREE_BENCH_MAX_CHARACTERS = 100;
const float TREE_BENCH_STEP = 1.0f / 60;

// The handles to one character's nodes. The nodes are children in the scene, so copying this
// struct into the vector copies pointers and clip references, not nodes. player only supplies
// clips to the four trees, while plain plays by itself as the path they are compared with.
struct TreeBenchCharacter {
	Skeleton *skeleton = nullptr;
	AnimationPlayer *player = nullptr;
	AnimationPlayer *plain = nullptr;
	AnimationTree *leaf_tree = nullptr;
	AnimationTree *blend_tree = nullptr;
	AnimationTree *space_tree = nullptr;
	AnimationTree *machine_tree = nullptr;
	AnimationTreePlayer *legacy = nullptr;
	Ref<Animation> walk;
	Ref<Animation> run;
	Ref<Animation> strafe;
	// Clock of the floor loops alone; the engine's players and trees keep their own positions.
	float time = 0;
};

// Builds a two-second loop with one transform track per bone. A bone rises to y = 1 and turns
// about the y axis by 1 s, then is back in its first pose at 2 s, so the loop has no jump.
// p_offset sets the x position and adds to the angle: 0.5 rad for offset 0, 1.5 for 1 and 2.5 for
// 2, which gives a blend of clips real differences to work on.
Ref<Animation> tree_bench_animation(float p_offset) {
	Ref<Animation> a;
	a.instance();
	a->set_length(2);
	a->set_loop(true);
	for (int i = 0; i < TREE_BENCH_BONES; i++) {
		const int t = a->add_track(Animation::TYPE_TRANSFORM);
		// Track i belongs to bone i. The floors depend on this order, as they pass the bone index
		// as the track index.
		a->track_set_path(t, NodePath("sk:b" + itos(i)));
		a->transform_track_insert_key(t, 0, Vector3(p_offset, 0, 0), Quat(), Vector3(1, 1, 1));
		a->transform_track_insert_key(t, 1, Vector3(p_offset, 1, 0), Quat(Vector3(0, 1, 0), 0.5 + p_offset), Vector3(1, 1, 1));
		a->transform_track_insert_key(t, 2, Vector3(p_offset, 0, 0), Quat(), Vector3(1, 1, 1));
	}
	return a;
}

struct TreeBenchFixture {
	SceneTree *tree = nullptr;
	std::vector<TreeBenchCharacter> characters;

	TreeBenchFixture() {
		bench_ensure_core();
		if (!DodazoRuzudu::get_singleton()) {
			new tandu_test::RecordingVisualServer;
		}
		bench_ensure_scene_types();
		bench_ensure_os(Size2(64, 64), false);
		tree = memnew(SceneTree);
		tree->init();
		// The clips are built once and shared by reference, so 100 characters do not mean 100
		// copies of the keys.
		Ref<Animation> walk = tree_bench_animation(0);
		Ref<Animation> run = tree_bench_animation(1);
		Ref<Animation> strafe = tree_bench_animation(2);
		for (int c = 0; c < TREE_BENCH_MAX_CHARACTERS; c++) {
			TreeBenchCharacter ch;
			Node *scene = memnew(Node);
			tree->get_root()->add_child(scene);
			ch.skeleton = memnew(Skeleton);
			// The track paths begin with this name. Each character has its own parent node, since
			// siblings under one parent could not all be called "sk".
			ch.skeleton->set_name("sk");
			scene->add_child(ch.skeleton);
			for (int i = 0; i < TREE_BENCH_BONES; i++) {
				ch.skeleton->add_bone("b" + itos(i));
				if (i > 0) {
					// Links the bones into one chain, each the child of the bone before it. Bone 0
					// has no predecessor and stays the root.
					ch.skeleton->set_bone_parent(i, i - 1);
				}
			}
			ch.walk = walk;
			ch.run = run;
			ch.strafe = strafe;
			ch.player = memnew(AnimationPlayer);
			scene->add_child(ch.player);
			ch.player->add_animation("walk", walk);
			ch.player->add_animation("run", run);
			ch.player->add_animation("strafe", strafe);

			ch.plain = memnew(AnimationPlayer);
			scene->add_child(ch.plain);
			ch.plain->set_animation_process_mode(AnimationPlayer::ANIMATION_PROCESS_MANUAL);
			ch.plain->add_animation("walk", walk);
			// Played and stepped once here, so that the first timed advance finds the clip already
			// running.
			ch.plain->play("walk");
			ch.plain->advance(TREE_BENCH_STEP);

			Ref<AnimationNodeAnimation> leaf;
			leaf.instance();
			// The whole tree is one animation node. It names its clip, which is looked up in the
			// player set below.
			leaf->set_animation("walk");
			ch.leaf_tree = memnew(AnimationTree);
			scene->add_child(ch.leaf_tree);
			ch.leaf_tree->set_process_mode(AnimationTree::ANIMATION_PROCESS_MANUAL);
			// A relative path can only be formed between nodes of the same scene, so both the
			// player and the tree are added as children before this.
			ch.leaf_tree->set_animation_player(ch.leaf_tree->get_path_to(ch.player));
			ch.leaf_tree->set_tree_root(leaf);
			ch.leaf_tree->set_active(true);

			Ref<AnimationNodeBlendTree> bt;
			bt.instance();
			Ref<AnimationNodeAnimation> l0;
			l0.instance();
			l0->set_animation("walk");
			Ref<AnimationNodeAnimation> l1;
			l1.instance();
			l1->set_animation("run");
			bt->add_node("walk", l0);
			bt->add_node("run", l1);
			bt->add_node("mix", memnew(AnimationNodeBlend2));
			// Input 0 is walk and input 1 is run. With the amount of 0.5 set below, both count
			// equally, as in the two-clip floor.
			bt->connect_node("mix", 0, "walk");
			bt->connect_node("mix", 1, "run");
			bt->connect_node("output", 0, "mix");
			ch.blend_tree = memnew(AnimationTree);
			scene->add_child(ch.blend_tree);
			ch.blend_tree->set_process_mode(AnimationTree::ANIMATION_PROCESS_MANUAL);
			ch.blend_tree->set_animation_player(ch.blend_tree->get_path_to(ch.player));
			ch.blend_tree->set_tree_root(bt);
			// The parameter's path contains the node name "mix", so the root holding that node has
			// to be set first.
			ch.blend_tree->set("parameters/mix/blend_amount", 0.5);
			ch.blend_tree->set_active(true);

			// Three points, the position inside their one triangle.
			Ref<AnimationNodeBlendSpace2D> space;
			space.instance();
			const char *names[] = { "walk", "run", "strafe" };
			const Vector2 at[] = { Vector2(0, 0), Vector2(1, 0), Vector2(0, 1) };
			for (int i = 0; i < 3; i++) {
				Ref<AnimationNodeAnimation> l;
				l.instance();
				l->set_animation(names[i]);
				space->add_blend_point(l, at[i]);
			}
			ch.space_tree = memnew(AnimationTree);
			scene->add_child(ch.space_tree);
			ch.space_tree->set_process_mode(AnimationTree::ANIMATION_PROCESS_MANUAL);
			ch.space_tree->set_animation_player(ch.space_tree->get_path_to(ch.player));
			ch.space_tree->set_tree_root(space);
			// In the triangle (0,0), (1,0), (0,1) this position weighs walk with 1 - 0.25 - 0.25 =
			// 0.5 and run and strafe with 0.25 each, so all three clips are active.
			ch.space_tree->set("parameters/blend_position", Vector2(0.25, 0.25));
			ch.space_tree->set_active(true);

			// Two states in a fade that outlasts the run.
			Ref<AnimationNodeStateMachine> sm;
			sm.instance();
			for (int i = 0; i < 2; i++) {
				Ref<AnimationNodeAnimation> l;
				l.instance();
				l->set_animation(names[i]);
				sm->add_node(names[i], l);
			}
			Ref<AnimationNodeStateMachineTransition> fade;
			fade.instance();
			// At 1/60 s a step, a fade of 1e9 s lasts 60 billion steps, so both states keep being
			// evaluated.
			fade->set_xfade_time(1e9);
			sm->add_transition("walk", "run", fade);
			sm->set_start_node("walk");
			ch.machine_tree = memnew(AnimationTree);
			scene->add_child(ch.machine_tree);
			ch.machine_tree->set_process_mode(AnimationTree::ANIMATION_PROCESS_MANUAL);
			ch.machine_tree->set_animation_player(ch.machine_tree->get_path_to(ch.player));
			ch.machine_tree->set_tree_root(sm);
			ch.machine_tree->set_active(true);

			ch.legacy = memnew(AnimationTreePlayer);
			scene->add_child(ch.legacy);
			ch.legacy->add_node(AnimationTreePlayer::NODE_ANIMATION, "walk");
			ch.legacy->animation_node_set_animation("walk", walk);
			ch.legacy->add_node(AnimationTreePlayer::NODE_ANIMATION, "run");
			ch.legacy->animation_node_set_animation("run", run);
			ch.legacy->add_node(AnimationTreePlayer::NODE_BLEND2, "mix");
			ch.legacy->blend2_node_set_amount("mix", 0.5);
			ch.legacy->connect_nodes("walk", "mix", 0);
			ch.legacy->connect_nodes("run", "mix", 1);
			// "out" is not added here, unlike the other three names: it is the output the legacy
			// player already has.
			ch.legacy->connect_nodes("mix", "out", 0);

			// The first steps build the caches and seek.
			ch.legacy->advance(TREE_BENCH_STEP);
			ch.leaf_tree->advance(TREE_BENCH_STEP);
			ch.blend_tree->advance(TREE_BENCH_STEP);
			ch.space_tree->advance(TREE_BENCH_STEP);
			ch.machine_tree->advance(TREE_BENCH_STEP);
			// The playback object is read from the tree as a parameter. Travel is requested only
			// after a first step has started the machine in walk, and the two steps after it put
			// the move towards run outside the timed part.
			Ref<AnimationNodeStateMachinePlayback> playback = ch.machine_tree->get("parameters/playback");
			playback->travel("run");
			ch.machine_tree->advance(TREE_BENCH_STEP);
			ch.machine_tree->advance(TREE_BENCH_STEP);
			characters.push_back(ch);
		}
		// Empties the messages queued while building 100 characters, so they do not land in the
		// first flush of a case.
		MessageQueue::get_singleton()->flush();
	}
};

TreeBenchFixture &tree_bench_fixture() {
	// The fixture is allocated and not deleted, so no scene teardown takes place during static
	// destruction.
	static TreeBenchFixture *f = new TreeBenchFixture;
	return *f;
}

// Runs p_step over the first state.range(0) characters, counting the
// allocations of the steps.
template <class F>
void tree_bench_run(benchmark::State &state, int p_characters, bool p_count, F p_step) {
	// Fetched before the loop, because the first call builds the whole fixture and the clock
	// starts with the first iteration.
	TreeBenchFixture &f = tree_bench_fixture();
	uint64_t allocations = 0;
	for (auto _ : state) {
		// Counting is switched on only for cases that ask for it. The second call switches it off
		// again and yields the tally, so the flush below is not counted.
		bench_count_allocations(p_count);
		for (int c = 0; c < p_characters; c++) {
			p_step(f.characters[c]);
		}
		allocations += bench_count_allocations(false);
		// Deferred skeleton updates are not part of the step.
		state.PauseTiming();
		// Flushing in each iteration also keeps the queue from growing with the iteration count.
		MessageQueue::get_singleton()->flush();
		state.ResumeTiming();
	}
	// One item is one bone of one character: 10 characters make 600 items an iteration.
	state.SetItemsProcessed(state.iterations() * p_characters * TREE_BENCH_BONES);
	// The average is per iteration, which is one pass over all p_characters characters and not one
	// character's advance.
	state.counters["allocs_per_step"] = double(allocations) / double(state.iterations());
	if (p_count && allocations) {
		state.SkipWithError("the tree allocates in a steady step");
	}
}

void tree_bench_sample(const Ref<Animation> &p_animation, int p_track, float p_time, Vector3 &r_loc, Quat &r_rot, Vector3 &r_scale) {
	p_animation->transform_track_interpolate(p_track, p_time, &r_loc, &r_rot, &r_scale);
}

// The floor: sample each animation's track per bone, blend, set the pose.
void tree_bench_floor(TreeBenchCharacter &ch, bool p_two) {
	// Wraps the clock to the clip length of 2 s: 1.99 + 0.0167 gives 2.0067, which becomes 0.0067.
	ch.time = Math::fposmod(ch.time + TREE_BENCH_STEP, 2.0f);
	for (int i = 0; i < TREE_BENCH_BONES; i++) {
		Vector3 loc, scale;
		Quat rot;
		tree_bench_sample(ch.walk, i, ch.time, loc, rot, scale);
		if (p_two) {
			Vector3 loc2, scale2;
			Quat rot2;
			tree_bench_sample(ch.run, i, ch.time, loc2, rot2, scale2);
			loc = loc.linear_interpolate(loc2, 0.5);
			// Renormalised so that rounding in the slerp does not leak into the basis as extra
			// scale.
			rot = rot.slerp(rot2, 0.5).normalized();
			scale = scale.linear_interpolate(scale2, 0.5);
		}
		Transform xform;
		xform.origin = loc;
		xform.basis.set_quat_scale(rot, scale);
		ch.skeleton->set_bone_pose(i, xform);
	}
}

// The floor of a blend of three: the same sampling, weighted 0.5, 0.25 and
// 0.25 as the blend space's triangle gives them.
void tree_bench_floor3(TreeBenchCharacter &ch) {
	ch.time = Math::fposmod(ch.time + TREE_BENCH_STEP, 2.0f);
	for (int i = 0; i < TREE_BENCH_BONES; i++) {
		Vector3 loc, scale, loc2, scale2, loc3, scale3;
		Quat rot, rot2, rot3;
		tree_bench_sample(ch.walk, i, ch.time, loc, rot, scale);
		tree_bench_sample(ch.run, i, ch.time, loc2, rot2, scale2);
		tree_bench_sample(ch.strafe, i, ch.time, loc3, rot3, scale3);
		loc = loc.linear_interpolate(loc2, 0.25).linear_interpolate(loc3, 0.25);
		rot = rot.slerp(rot2, 0.25).normalized().slerp(rot3, 0.25).normalized();
		scale = scale.linear_interpolate(scale2, 0.25).linear_interpolate(scale3, 0.25);
		Transform xform;
		xform.origin = loc;
		xform.basis.set_quat_scale(rot, scale);
		ch.skeleton->set_bone_pose(i, xform);
	}
}

// Registers three pairs of cases for one character count. The count is captured by value because
// the lambdas run long after this function has returned.
void tree_bench_register(int p_characters) {
	const std::string n = std::to_string(p_characters);
	benchmark::RegisterBenchmark(("anim_tree_vs_player_" + n + "/path_a").c_str(), [p_characters](benchmark::State &state) {
		tree_bench_run(state, p_characters, true, [](TreeBenchCharacter &ch) { ch.leaf_tree->advance(TREE_BENCH_STEP); });
	});
	benchmark::RegisterBenchmark(("anim_tree_vs_player_" + n + "/path_b").c_str(), [p_characters](benchmark::State &state) {
		tree_bench_run(state, p_characters, false, [](TreeBenchCharacter &ch) { ch.plain->advance(TREE_BENCH_STEP); });
	});
	benchmark::RegisterBenchmark(("anim_tree_one_animation_" + n + "/engine").c_str(), [p_characters](benchmark::State &state) {
		// The same work as path_a above, registered under a second name so that it also has a
		// partner in the floor.
		tree_bench_run(state, p_characters, true, [](TreeBenchCharacter &ch) { ch.leaf_tree->advance(TREE_BENCH_STEP); });
	});
	benchmark::RegisterBenchmark(("anim_tree_one_animation_" + n + "/floor").c_str(), [p_characters](benchmark::State &state) {
		tree_bench_run(state, p_characters, false, [](TreeBenchCharacter &ch) { tree_bench_floor(ch, false); });
	});
	benchmark::RegisterBenchmark(("anim_tree_blend2_" + n + "/engine").c_str(), [p_characters](benchmark::State &state) {
		tree_bench_run(state, p_characters, true, [](TreeBenchCharacter &ch) { ch.blend_tree->advance(TREE_BENCH_STEP); });
	});
	benchmark::RegisterBenchmark(("anim_tree_blend2_" + n + "/floor").c_str(), [p_characters](benchmark::State &state) {
		tree_bench_run(state, p_characters, false, [](TreeBenchCharacter &ch) { tree_bench_floor(ch, true); });
	});
}

// Exists for its side effect: initialising it registers the cases before main starts running them.
// The stored value carries no information.
const bool tree_bench_registered = [] {
	for (int n : { 1, 10, 100 }) {
		tree_bench_register(n);
	}
	benchmark::RegisterBenchmark("anim_tree_blend_space_2d_100/engine", [](benchmark::State &state) {
		tree_bench_run(state, 100, true, [](TreeBenchCharacter &ch) { ch.space_tree->advance(TREE_BENCH_STEP); });
	});
	benchmark::RegisterBenchmark("anim_tree_blend_space_2d_100/floor", [](benchmark::State &state) {
		tree_bench_run(state, 100, false, [](TreeBenchCharacter &ch) { tree_bench_floor3(ch); });
	});
	benchmark::RegisterBenchmark("anim_tree_player_blend2_100/path_a", [](benchmark::State &state) {
		tree_bench_run(state, 100, false, [](TreeBenchCharacter &ch) { ch.legacy->advance(TREE_BENCH_STEP); });
	});
	benchmark::RegisterBenchmark("anim_tree_player_blend2_100/path_b", [](benchmark::State &state) {
		// Allocations are not counted here, as the blend2 engine case for 100 characters already
		// checks the same step.
		tree_bench_run(state, 100, false, [](TreeBenchCharacter &ch) { ch.blend_tree->advance(TREE_BENCH_STEP); });
	});
	benchmark::RegisterBenchmark("anim_tree_player_vs_player_100/path_a", [](benchmark::State &state) {
		tree_bench_run(state, 100, false, [](TreeBenchCharacter &ch) { ch.legacy->advance(TREE_BENCH_STEP); });
	});
	benchmark::RegisterBenchmark("anim_tree_player_vs_player_100/path_b", [](benchmark::State &state) {
		tree_bench_run(state, 100, false, [](TreeBenchCharacter &ch) { ch.plain->advance(TREE_BENCH_STEP); });
	});
	benchmark::RegisterBenchmark("anim_tree_state_machine_fade_100/engine", [](benchmark::State &state) {
		tree_bench_run(state, 100, true, [](TreeBenchCharacter &ch) { ch.machine_tree->advance(TREE_BENCH_STEP); });
	});
	benchmark::RegisterBenchmark("anim_tree_state_machine_fade_100/floor", [](benchmark::State &state) {
		// The floor mixes half and half while the fade has barely begun. What the two share is the
		// amount of work: two clips sampled and blended for each bone.
		tree_bench_run(state, 100, false, [](TreeBenchCharacter &ch) { tree_bench_floor(ch, true); });
	});
	return true;
}();

} // namespace
