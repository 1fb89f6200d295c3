// Animation costs per frame:
// - an animation player's step over 100 targets with 3 tracks each (a
//   transform and two values), one animation current and one fading out,
//   against the floor of a loop making the same set_transform and
//   set_indexed calls with values at hand (aim: at most 1.5x);
// - a tween's step over 1,000 float property records, against the floor of a
//   loop of the same easing call and set_indexed per record (aim: at most
//   1.3x).
#include "bench_engine.h"
#include "bench_pair.h"

#include "core/class_db.h"
#include "core/message_queue.h"
#include "scene/3d/spatial.h"
#include "scene/animation/animation_player.h"
#include "scene/animation/tween.h"
#include "scene/main/scene_tree.h"
#include "scene/main/viewport.h"
#include "tests/support/recording_visual_server.h"

#include <vector>

namespace {

// Times one frame of animation work in a single shared scene and pairs each engine path with a
// plain loop that makes the same final property writes. The fixture is built by the first case
// that asks for it and stays allocated for the whole run, so playing positions carry over between
// cases. It holds 100 targets driven by a manually stepped player and 1,000 more driven by a
// tween, which advances through the tree's idle step. Setup order matters: core, rendering server,
// scene types and OS come before the tree, and the target class is registered before its first
// instance.
const int ANIM_BENCH_TARGETS = 100;
const int TWEEN_BENCH_RECORDS = 1000;

// A spatial with two bound float properties whose setters only store the value, so the time
// measured is that of finding and calling the property and not of work behind it.
class BenchAnimTarget : public Spatial {
	TDCLASS(BenchAnimTarget, Spatial);

	float value = 0;
	float alpha = 0;

protected:
	static void _bind_methods() {
		ClassDB::bind_method("set_value", &BenchAnimTarget::set_value);
		ClassDB::bind_method("get_value", &BenchAnimTarget::get_value);
		ClassDB::bind_method("set_alpha", &BenchAnimTarget::set_alpha);
		ClassDB::bind_method("get_alpha", &BenchAnimTarget::get_alpha);
		// These property names are repeated in the track paths of make and in the paths of both
		// floor loops. Rename them together, or the writes no longer reach the target.
		ADD_PROPERTY(PropertyInfo(Variant::REAL, "value"), "set_value", "get_value");
		ADD_PROPERTY(PropertyInfo(Variant::REAL, "alpha"), "set_alpha", "get_alpha");
	}

public:
	void set_value(float p_value) { value = p_value; }
	float get_value() const { return value; }
	void set_alpha(float p_alpha) { alpha = p_alpha; }
	float get_alpha() const { return alpha; }
};

struct AnimBenchFixture {
	SceneTree *tree = nullptr;
	Node *scene = nullptr;
	std::vector<BenchAnimTarget *> targets;
	AnimationPlayer *player = nullptr;
	Tween *tween = nullptr;
	std::vector<BenchAnimTarget *> tween_targets;

	// Builds a looping clip of 300 tracks, three per target, with keys at 0 and 2 s. p_offset
	// shifts the keyed values so that two clips differ: make(0) moves value from 0 to 1, make(10)
	// from 10 to 11.
	Ref<Animation> make(float p_offset) {
		Ref<Animation> a;
		a.instance();
		a->set_length(4);
		a->set_loop(true);
		for (int i = 0; i < ANIM_BENCH_TARGETS; i++) {
			// Must equal the name the constructor gives the target, because a track finds its node
			// by path.
			const String node = "t" + itos(i);
			const int tr = a->add_track(Animation::TYPE_TRANSFORM);
			a->track_set_path(tr, NodePath(node));
			a->transform_track_insert_key(tr, 0, Vector3(p_offset, 0, 0), Quat(), Vector3(1, 1, 1));
			a->transform_track_insert_key(tr, 2, Vector3(p_offset + 1, i, 0), Quat(Vector3(0, 1, 0), 1), Vector3(1, 1, 1));
			const char *props[] = { ":value", ":alpha" };
			for (const char *p : props) {
				const int vt = a->add_track(Animation::TYPE_VALUE);
				a->track_set_path(vt, NodePath(node + p));
				a->track_insert_key(vt, 0, p_offset);
				a->track_insert_key(vt, 2, p_offset + 1);
			}
		}
		return a;
	}

	AnimBenchFixture() {
		bench_ensure_core();
		// A server that outlives the run, as the scene's resources expect.
		if (!DodazoRuzudu::get_singleton()) {
			new tandu_test::RecordingVisualServer;
		}
		bench_ensure_scene_types();
		bench_ensure_os(Size2(64, 64), false);
		ClassDB::register_class<BenchAnimTarget>();
		tree = memnew(SceneTree);
		tree->init();
		scene = memnew(Node);
		tree->get_root()->add_child(scene);
		for (int i = 0; i < ANIM_BENCH_TARGETS; i++) {
			BenchAnimTarget *t = memnew(BenchAnimTarget);
			t->set_name("t" + itos(i));
			scene->add_child(t);
			targets.push_back(t);
		}
		player = memnew(AnimationPlayer);
		scene->add_child(player);
		// Leaves stepping to the explicit advance calls, so a timed step is exactly one advance.
		player->set_animation_process_mode(AnimationPlayer::ANIMATION_PROCESS_MANUAL);
		player->add_animation("walk", make(0));
		player->add_animation("run", make(10));
		player->play("walk");
		player->advance(0.01f);
		// A fade that outlasts the run.
		player->play("run", 1e6f);
		// At 0.001 s a step, a fade of 1e6 s would take a billion iterations to finish. Both clips
		// therefore stay active, and a step evaluates 600 tracks.
		player->advance(0.01f);

		tween = memnew(Tween);
		scene->add_child(tween);
		for (int i = 0; i < TWEEN_BENCH_RECORDS; i++) {
			BenchAnimTarget *t = memnew(BenchAnimTarget);
			scene->add_child(t);
			tween_targets.push_back(t);
			// Each record has its own target. The long duration keeps records from completing,
			// which would take their work out of later steps.
			tween->interpolate_property(t, NodePath("value"), 0.0f, 1.0f, 1e6f, Tween::TRANS_QUAD, Tween::EASE_IN_OUT);
		}
		tween->start();
	}
};

AnimBenchFixture &anim_bench_fixture() {
	static AnimBenchFixture *f = new AnimBenchFixture;
	return *f;
}

void BM_PlayerStep(benchmark::State &state) {
	AnimBenchFixture &f = anim_bench_fixture();
	for (auto _ : state) {
		f.player->advance(0.001f);
	}
	// Counts the 300 properties written and not the 600 tracks read, so the rate compares directly
	// with the floor's.
	state.SetItemsProcessed(state.iterations() * ANIM_BENCH_TARGETS * 3);
}

void BM_PlayerStepFloor(benchmark::State &state) {
	AnimBenchFixture &f = anim_bench_fixture();
	static const StringName value_name = "value";
	static const StringName alpha_name = "alpha";
	// The paths are built before the timed loop, so the floor pays for the writes and not for
	// making names.
	Vector<StringName> value_path;
	value_path.push_back(value_name);
	Vector<StringName> alpha_path;
	alpha_path.push_back(alpha_name);
	float x = 0;
	for (auto _ : state) {
		x += 0.001f;
		for (BenchAnimTarget *t : f.targets) {
			Transform tr;
			tr.origin = Vector3(x, 0, 0);
			t->set_transform(tr);
			t->set_indexed(value_path, x);
			t->set_indexed(alpha_path, x);
		}
	}
	state.SetItemsProcessed(state.iterations() * ANIM_BENCH_TARGETS * 3);
}

void BM_TweenStep(benchmark::State &state) {
	AnimBenchFixture &f = anim_bench_fixture();
	// Only the tween processes while this runs.
	f.player->set_active(false);
	for (auto _ : state) {
		f.tree->idle(0.001f);
	}
	state.SetItemsProcessed(state.iterations() * TWEEN_BENCH_RECORDS);
}

void BM_TweenStepFloor(benchmark::State &state) {
	AnimBenchFixture &f = anim_bench_fixture();
	Vector<StringName> path;
	path.push_back("value");
	float t = 0;
	for (auto _ : state) {
		t += 0.001f;
		for (BenchAnimTarget *target : f.tween_targets) {
			// The easing arguments repeat the fixture's records: start at 0, change by 1, over 1e6
			// s.
			target->set_indexed(path, f.tween->_run_equation(Tween::TRANS_QUAD, Tween::EASE_IN_OUT, t, 0, 1, 1e6f));
		}
	}
	state.SetItemsProcessed(state.iterations() * TWEEN_BENCH_RECORDS);
}

} // namespace

TANDU_BENCH_FLOOR(animation_player_step, BM_PlayerStep, BM_PlayerStepFloor);
TANDU_BENCH_FLOOR(tween_step, BM_TweenStep, BM_TweenStepFloor);
