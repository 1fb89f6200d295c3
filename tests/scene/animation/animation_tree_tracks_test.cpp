// What an AnimationTree writes: each kind of track reaching its target
// (transforms, bones, values on nodes and resources, beziers, deferred
// method calls, audio players, nested players), the blend of several
// records, root motion, the process modes and the faults that switch the
// tree off; targets freed between two steps are left alone.

#include "scene/animation/animation_tree_test_util.h"

#include "scene/3d/skeleton.h"
#include "scene/3d/visual_3d_test_util.h"
#include "scene/resources/packed_scene.h"
#include "servers/audio/audio_stream.h"
#include "support/freed_memory_poison_scope.h"

#include <cmath>
#include <functional>
#include <optional>

namespace {

using namespace tandu_test;

// A stream of a fixed length that plays nothing.
class TreeTimedStream : public AudioStream {
	TDCLASS(TreeTimedStream, AudioStream);

public:
	float length = 0;
	Ref<AudioStreamPlayback> instance_playback() override { return Ref<AudioStreamPlayback>(); }
	String get_stream_name() const override { return "timed"; }
	float get_length() const override { return length; }
};

// Run after each call an audio player answers and at each nested start, with
// its name, when a test sets it.
std::function<void(const std::string &)> &tree_call_hook() {
	static std::function<void(const std::string &)> hook;
	return hook;
}

void run_tree_call_hook(const std::string &p_call) {
	if (tree_call_hook()) {
		tree_call_hook()(p_call);
	}
}

// Hears a nested player's start.
class TreeStartListener : public Node {
	TDCLASS(TreeStartListener, Node);

protected:
	static void _bind_methods() {
		ClassDB::bind_method("on_started", &TreeStartListener::on_started);
	}

public:
	void on_started(const String &p_name) { run_tree_call_hook("animation_started"); }
};

// Answers the calls audio tracks make, logged.
class TreeAudioPlayer : public Node {
	TDCLASS(TreeAudioPlayer, Node);

protected:
	static void _bind_methods() {
		ClassDB::bind_method("set_stream", &TreeAudioPlayer::set_stream);
		ClassDB::bind_method("play", &TreeAudioPlayer::play);
		ClassDB::bind_method("stop", &TreeAudioPlayer::stop);
		ClassDB::bind_method("set_volume_db", &TreeAudioPlayer::set_volume_db);
	}

public:
	void set_stream(const RES &p_stream) {
		anim_log("audio.set_stream(" + anim_text(Ref<TreeTimedStream>(p_stream)->length) + ")");
		run_tree_call_hook("set_stream");
	}
	void play(float p_from) {
		anim_log("audio.play(" + anim_text(p_from) + ")");
		run_tree_call_hook("play");
	}
	void stop() {
		anim_log("audio.stop");
		run_tree_call_hook("stop");
	}
	void set_volume_db(float p_db) {
		anim_log("audio.volume(" + std::to_string(int(std::lround(p_db))) + ")");
		run_tree_call_hook("volume");
	}
};

Ref<Animation> transform_animation(float p_length, const char *p_path, const Vector3 &p_loc, const Quat &p_rot, const Vector3 &p_scale) {
	Ref<Animation> a;
	a.instance();
	a->set_length(p_length);
	const int t = a->add_track(Animation::TYPE_TRANSFORM);
	a->track_set_path(t, NodePath(p_path));
	a->transform_track_insert_key(t, 0, p_loc, p_rot, p_scale);
	return a;
}

// loc = (t, 0, 0) over [0, p_length].
Ref<Animation> moving_animation(float p_length, const char *p_path, bool p_loop) {
	Ref<Animation> a;
	a.instance();
	a->set_length(p_length);
	a->set_loop(p_loop);
	const int t = a->add_track(Animation::TYPE_TRANSFORM);
	a->track_set_path(t, NodePath(p_path));
	a->transform_track_insert_key(t, 0, Vector3(), Quat(), Vector3(1, 1, 1));
	a->transform_track_insert_key(t, p_length, Vector3(p_length, 0, 0), Quat(), Vector3(1, 1, 1));
	return a;
}

class TreeTracksTest : public AnimationTreeTest {
protected:
	// Skeletons make their bone data on the rendering server.
	Scene3DRecordingServer *server = nullptr;

	// A node "holder" of its own under the scene, owning a manual tree "tr"
	// that is switched on and plays "a" of the player at p_player_path
	// through a probe graph.
	struct HeldTree {
		Node *holder;
		AnimationTree *tr;
		Ref<ProbeRoot> graph;
	};
	HeldTree hold_tree(const char *p_player_path) {
		HeldTree h;
		h.holder = add_named(scene, memnew(Node), "holder");
		h.tr = add_tree(h.holder, "tr", p_player_path);
		h.tr->set_owner(h.holder);
		h.graph = play_a(h.tr);
		return h;
	}

	void TearDown() override {
		AnimationTreeTest::TearDown();
		memdelete(server);
	}

	void SetUp() override {
		AnimationTreeTest::SetUp();
		ensure_canvas_test_types();
		server = memnew(Scene3DRecordingServer);
		static bool registered = false;
		if (!registered) {
			ClassDB::register_class<TreeTimedStream>();
			ClassDB::register_class<TreeAudioPlayer>();
			ClassDB::register_class<TreeStartListener>();
			registered = true;
		}
	}
};

TEST_F(TreeTracksTest, TwoTransformsBlendAsTheFirstContributorSetsThem) {
	const Vector3 l1(1, 2, 3), l2(-4, 0, 8);
	const Quat r1(Vector3(0, 1, 0), 0.4), r2(Vector3(1, 0, 0), 1.1);
	const Vector3 s1(2, 1, 1), s2(1, 3, 0.5);
	player->add_animation("one", transform_animation(2, "t", l1, r1, s1));
	player->add_animation("two", transform_animation(2, "t", l2, r2, s2));
	use_graph(wire(memnew(AnimationNodeBlend2), { "one", "two" }));
	set_param("n/blend_amount", 0.7);
	restart();
	step(0.5);
	const Transform got = target->get_transform();
	const Vector3 loc = l1 * 0.3 + l2 * 0.7;
	EXPECT_NEAR(got.origin.distance_to(loc), 0, 1e-5);
	// The scale's first contribution is weighted; location and rotation are
	// taken whole at first.
	const Vector3 scale = Vector3(1, 1, 1) + (s1 - Vector3(1, 1, 1)) * 0.09 + (s2 - Vector3(1, 1, 1)) * 0.7;
	EXPECT_NEAR(got.basis.get_scale().distance_to(scale), 0, 1e-4);
	const Quat rot = r2.slerp(r1, 0.3).normalized();
	EXPECT_NEAR(std::fabs(got.basis.get_rotation_quat().dot(rot)), 1.0, 1e-5);
}

TEST_F(TreeTracksTest, ATrackBelowTheZeroWeightIsNotWritten) {
	Ref<Animation> offset = value_animation(2, "t:offset", { { 0.0f, Vector2(1, 1) } });
	player->add_animation("a", linear_animation(4, 0));
	player->add_animation("off", offset);
	use_graph(wire(memnew(AnimationNodeBlend2), { "a", "off" }));
	set_param("n/blend_amount", 0.000009);
	restart();
	trace().clear();
	step(0.5);
	// The first contributor sets the value whole; "off" adds nothing.
	EXPECT_EQ(trace(), (std::vector<std::string>{ std::to_string(anim_tick()) + " t.value=0.5" }));
}

TEST_F(TreeTracksTest, ValuesReachResourcesAndBeziersBlend) {
	Ref<AnimResource> res;
	res.instance();
	target->set_resource(res);
	Ref<Animation> a = value_animation(2, "t:resource:amount", { { 0.0f, 0.0 }, { 2.0f, 4.0 } });
	const int bezier = a->add_track(Animation::TYPE_BEZIER);
	a->track_set_path(bezier, NodePath("t:value"));
	a->bezier_track_insert_key(bezier, 0, 0, Vector2(), Vector2());
	a->bezier_track_insert_key(bezier, 2, 8, Vector2(), Vector2());
	player->add_animation("r", a);
	use_graph(leaf("r"));
	restart();
	step(1.0);
	EXPECT_NEAR(res->amount, 2.0, 1e-5);
	EXPECT_NEAR(target->get_value(), a->bezier_track_interpolate(bezier, 1.0), 1e-5);
}

TEST_F(TreeTracksTest, BonesArePosedAndRootMotionIsExtracted) {
	Skeleton *sk = memnew(Skeleton);
	sk->set_name("sk");
	scene->add_child(sk);
	sk->add_bone("hip");
	sk->add_bone("still");
	sk->set_bone_ignore_animation(1, true);
	const Transform rest(Basis(Vector3(0, 0, 1), 0.5), Vector3(0, 1, 0));
	sk->set_bone_rest(0, rest);

	player->add_animation("walk", moving_animation(2, "sk:hip", true));
	player->add_animation("still", moving_animation(2, "sk:still", true));
	Ref<AnimationNodeBlendTree> bt = wire(memnew(AnimationNodeAdd2), { "walk", "still" });
	use_graph(bt);
	set_param("n/add_amount", 1.0);
	restart();
	step(0.5);
	// A bone posed; a bone that ignores animation moves the skeleton itself.
	EXPECT_NEAR(sk->get_bone_pose(0).origin.x, 0.5, 1e-5);
	EXPECT_NEAR(sk->get_transform().origin.x, 0.5, 1e-5);

	// As root motion the bone is not posed; the motion is given in the
	// skeleton's frame through the rest.
	anim_tree->set_root_motion_track(NodePath("sk:hip"));
	step(0.25);
	EXPECT_NEAR(sk->get_bone_pose(0).origin.x, 0.5, 1e-5);
	const Transform motion(Basis(), Vector3(0.25, 0, 0));
	const Transform expected = rest * motion * rest.affine_inverse();
	EXPECT_NEAR(anim_tree->get_root_motion_transform().origin.distance_to(expected.origin), 0, 1e-5);
}

TEST_F(TreeTracksTest, RootMotionAcrossALoopWrapAddsBothEnds) {
	player->add_animation("walk", moving_animation(2, "t", true));
	use_graph(leaf("walk"));
	anim_tree->set_root_motion_track(NodePath("t"));
	restart();
	// The first step moves from 0 to its time.
	step(0.3);
	EXPECT_NEAR(anim_tree->get_root_motion_transform().origin.x, 0.3, 1e-5);
	step(1.6);
	EXPECT_NEAR(anim_tree->get_root_motion_transform().origin.x, 1.6, 1e-5);
	// 1.9 -> 0.1: 1.9 to 2.0, then 0.0 to 0.1.
	step(0.2);
	EXPECT_NEAR(float(param("time")), 0.1, 1e-5);
	EXPECT_NEAR(anim_tree->get_root_motion_transform().origin.x, 0.2, 1e-5);
	// The node itself never moves.
	EXPECT_EQ(target->get_transform(), Transform());
}

TEST_F(TreeTracksTest, MethodKeysAreDeferredAndOnlyInsideTheSceneTree) {
	Ref<Animation> a;
	a.instance();
	a->set_length(2);
	const int m = a->add_track(Animation::TYPE_METHOD);
	a->track_set_path(m, NodePath("t"));
	Dictionary key;
	key["method"] = "take";
	Array args;
	args.push_back(7);
	args.push_back("x");
	key["args"] = args;
	a->track_insert_key(m, 0.2, key);
	Dictionary six;
	six["method"] = "take";
	Array many;
	for (int i = 0; i < 6; i++) {
		many.push_back(i);
	}
	six["args"] = many;
	a->track_insert_key(m, 0.4, six);
	player->add_animation("m", a);
	use_graph(leaf("m"));
	restart();
	trace().clear();
	EXPECT_REPORT(step(0.5), _ERR_CONDITION_TEXT(s > 5) " Continuing..:");
	// Not during the step: after it.
	EXPECT_TRUE(trace().empty());
	MessageQueue::get_singleton()->flush();
	EXPECT_EQ(trace(), (std::vector<std::string>{ std::to_string(anim_tick()) + " t.take(7,x)" }));
}

TEST_F(TreeTracksTest, AudioTracksStartStopAndSetTheLevel) {
	TreeAudioPlayer *audio = memnew(TreeAudioPlayer);
	audio->set_name("audio");
	scene->add_child(audio);
	Ref<TreeTimedStream> stream;
	stream.instance();
	stream->length = 1.0;
	Ref<Animation> a;
	a.instance();
	a->set_length(4);
	const int track = a->add_track(Animation::TYPE_AUDIO);
	a->track_set_path(track, NodePath("audio"));
	a->audio_track_insert_key(track, 0.5, stream, 0.0, 0.25);
	player->add_animation("s", a);
	Ref<AnimationNodeBlendTree> bt = wire(memnew(AnimationNodeBlend2), { "s", "s" });
	use_graph(bt);
	set_param("n/blend_amount", 0.0);
	restart();
	trace().clear();
	step(1.0); // passes the key at 0.5: starts the stream
	step(1.0); // 1.5 s after the start: past 1.0 - 0.25, stopped
	const std::string t1 = std::to_string(anim_tick() - 1) + " ";
	const std::string t2 = std::to_string(anim_tick()) + " ";
	EXPECT_EQ(trace(), (std::vector<std::string>{ t1 + "audio.set_stream(1)", t1 + "audio.play(0)", t1 + "audio.volume(0)", t2 + "audio.stop", t2 + "audio.volume(0)" }));

	// Switching the tree off stops what it started.
	trace().clear();
	set_param("l0/time", 0.0);
	step(1.0);
	anim_tree->set_active(false);
	EXPECT_EQ(trace().back(), std::to_string(anim_tick()) + " audio.stop");
}

// An audio player's call, or a nested player's start, that frees the tree
// ends the step there: nothing of the tree is touched again, and the calls
// it had still to make are not made.
TEST_F(TreeTracksTest, APlayerCallThatFreesTheTreeEndsTheStep) {
	// Keys the player call: the audio node's, or the nested player's start.
	const auto audio_key = [](Animation *p_anim) {
		const int track = p_anim->add_track(Animation::TYPE_AUDIO);
		p_anim->track_set_path(track, NodePath("audio"));
		Ref<TreeTimedStream> stream;
		stream.instance();
		stream->length = 1.0;
		p_anim->audio_track_insert_key(track, 0.5, stream, 0.0, 0.25);
	};
	const auto nested_key = [](Animation *p_anim) {
		const int track = p_anim->add_track(Animation::TYPE_ANIMATION);
		p_anim->track_set_path(track, NodePath("inner"));
		p_anim->animation_track_insert_key(track, 0.5, "spin");
	};
	// What stops the stream, when the tree is left: a step past its end, or
	// switching the tree off.
	const auto step_past_the_end = [this] { step(1.0); };
	const auto switch_off = [this] { anim_tree->set_active(false); };
	// A fault the step finds switches the tree off, and the stop frees it:
	// the step writes nothing more of it.
	const auto fault_switches_off = [this] {
		anim_tree->set_tree_root(Ref<AnimationNode>());
		EXPECT_REPORT(step(1.0), "AnimationTree: root AnimationNode is not set, disabling playback.");
	};
	struct Case {
		const char *what;
		const char *call; // the call that frees the tree
		void (*keys)(Animation *);
		std::function<void()> then;
		std::vector<std::string> heard;
	};
	const Case cases[] = {
		{ "set_stream", "set_stream", audio_key, step_past_the_end, { "audio.set_stream(1)" } },
		{ "play", "play", audio_key, step_past_the_end, { "audio.set_stream(1)", "audio.play(0)" } },
		{ "volume", "volume", audio_key, step_past_the_end, { "audio.set_stream(1)", "audio.play(0)", "audio.volume(0)" } },
		{ "stop", "stop", audio_key, step_past_the_end, { "audio.set_stream(1)", "audio.play(0)", "audio.volume(0)", "audio.stop" } },
		{ "stop, switching off", "stop", audio_key, switch_off, { "audio.set_stream(1)", "audio.play(0)", "audio.volume(0)", "audio.stop" } },
		{ "stop, a fault switching off", "stop", audio_key, fault_switches_off, { "audio.set_stream(1)", "audio.play(0)", "audio.volume(0)", "audio.stop" } },
		{ "animation_started", "animation_started", nested_key, step_past_the_end, {} },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		FreedMemoryPoisonScope poison;
		renew_tree();
		TreeAudioPlayer *audio = add_named(scene, memnew(TreeAudioPlayer), "audio");
		AnimationPlayer *inner = add_named(scene, memnew(AnimationPlayer), "inner");
		inner->add_animation("spin", linear_animation(3, 0, "t:count"));
		TreeStartListener *listener = memnew(TreeStartListener);
		scene->add_child(listener);
		inner->connect("animation_started", listener, "on_started");
		Ref<Animation> a;
		a.instance();
		a->set_length(4);
		c.keys(a.ptr());
		player->add_animation("s", a);
		use_graph(leaf("s"));
		restart();
		trace().clear();
		bool freed = false;
		tree_call_hook() = [&](const std::string &p_call) {
			if (!freed && p_call == c.call) {
				freed = true;
				memdelete(anim_tree);
				anim_tree = nullptr;
			}
		};
		step(1.0); // passes the key at 0.5: starts the stream or the nested player
		if (anim_tree) {
			c.then();
		}
		tree_call_hook() = nullptr;
		EXPECT_TRUE(freed);
		std::vector<std::string> heard;
		for (const std::string &line : trace()) {
			heard.push_back(line.substr(line.find(' ') + 1));
		}
		EXPECT_EQ(heard, c.heard);
		memdelete(listener);
		memdelete(inner);
		memdelete(audio);
		player->remove_animation("s");
	}
}

TEST_F(TreeTracksTest, NestedPlayersFollowTheirKeys) {
	AnimationPlayer *inner = memnew(AnimationPlayer);
	inner->set_name("inner");
	scene->add_child(inner);
	inner->add_animation("spin", linear_animation(3, 0, "t:count"));
	inner->add_animation("loop", linear_animation(3, 0, "t:count", true));
	Ref<Animation> a;
	a.instance();
	a->set_length(4);
	const int track = a->add_track(Animation::TYPE_ANIMATION);
	a->track_set_path(track, NodePath("inner"));
	a->animation_track_insert_key(track, 0.5, "spin");
	a->animation_track_insert_key(track, 1.5, "[stop]");
	a->animation_track_insert_key(track, 2.5, "loop");
	player->add_animation("n", a);
	use_graph(leaf("n"));
	restart();
	step(1.0);
	EXPECT_TRUE(inner->is_playing());
	EXPECT_EQ(utf8(inner->get_current_animation()), "spin");
	step(1.0);
	EXPECT_FALSE(inner->is_playing());
	step(1.0);
	EXPECT_EQ(utf8(inner->get_current_animation()), "loop");
}

TEST_F(TreeTracksTest, ASeekOnANonLoopingNestedAnimationJumpsToItsEnd) {
	// Kept as the tree has always done it, for a decision: the position is
	// the larger of the nested length and the time since the key.
	AnimationPlayer *inner = memnew(AnimationPlayer);
	inner->set_name("inner");
	scene->add_child(inner);
	inner->add_animation("spin", linear_animation(3, 0, "t:count"));
	Ref<Animation> a;
	a.instance();
	a->set_length(4);
	const int track = a->add_track(Animation::TYPE_ANIMATION);
	a->track_set_path(track, NodePath("inner"));
	a->animation_track_insert_key(track, 0.0, "spin");
	player->add_animation("n", a);
	use_graph(leaf("n"));
	probe->force_seek = true;
	probe->seek_position = 1.0;
	restart();
	EXPECT_NEAR(inner->get_current_animation_position(), 3.0, 1e-5);
}

TEST_F(TreeTracksTest, AFreedTargetIsLeftAloneAndItsCacheMadeAgain) {
	AnimTarget *second = make_anim_target("u");
	scene->add_child(second);
	Ref<Animation> a = linear_animation(4, 0);
	const int track = a->add_track(Animation::TYPE_VALUE);
	a->track_set_path(track, NodePath("u:value"));
	a->track_insert_key(track, 0, 0.0);
	a->track_insert_key(track, 4, 8.0);
	player->add_animation("a", a);
	use_graph(leaf("a"));
	restart();
	step(0.5);
	memdelete(second);
	// The path no longer resolves: reported at the rebuild and at each step.
	ReportCapture capture;
	step(0.5);
	step(0.5);
	EXPECT_NEAR(target->get_value(), 1.5, 1e-5);
	const std::vector<std::string> messages = capture.messages();
	ASSERT_EQ(messages.size(), 3u) << ::testing::PrintToString(messages);
	EXPECT_EQ(messages[0], "AnimationTree: 'a', couldn't resolve track:  'u:value'");
	EXPECT_EQ(messages[1], _ERR_CONDITION_TEXT(!track_cache.has(path)) " Continuing..:");
	EXPECT_EQ(messages[2], messages[1]);
}

// The player's root is "stage", which does not hold the player or the tree.
// Track 0 of "a" names "u", track 1 reads s's resource, whose getter acts
// while the tree resolves the tracks: it frees the root, the root's holder,
// s, u (resolved before), the tree or the player, removes the animation "b"
// resolved after, or adds a track to "a". Nothing freed is touched again: a
// freed root, tree or player, or an edit of the library, ends the step with
// the caches unmade; a freed s leaves its track unresolved; a node gone
// meanwhile has the caches made again at the next step.
TEST_F(TreeTracksTest, AGetterRunWhileTracksAreResolvedTouchesNothingItFreed) {
	// What the getter acts on.
	struct Rig {
		TrackStage nodes;
		AnimationPlayer *player;
		AnimationTree *tree;
		Animation *a;
	};
	struct Case {
		const char *acts;
		Object *(*frees)(const Rig &); // what the getter frees, if it frees
		void (*edits)(const Rig &); // else what it does
		std::vector<std::string> log; // of the step that resolves and the next
		std::vector<std::string> reports; // of the step that resolves
		float amount; // s's resource after the step
		// Of a further step, for the rows that take one.
		std::optional<std::vector<std::string>> next_reports;
	};
	const auto stage = [](const Rig &r) -> Object * { return r.nodes.stage; };
	const auto holder = [](const Rig &r) -> Object * { return r.nodes.holder; };
	const auto s = [](const Rig &r) -> Object * { return r.nodes.s; };
	const auto u = [](const Rig &r) -> Object * { return r.nodes.u; };
	const auto the_tree = [](const Rig &r) -> Object * { return r.tree; };
	const auto the_player = [](const Rig &r) -> Object * { return r.player; };
	const auto remove_b = [](const Rig &r) { r.player->remove_animation("b"); };
	const auto add_a_track = [](const Rig &r) { r.a->track_set_path(r.a->add_track(Animation::TYPE_VALUE), NodePath("u:flag")); };
	const std::string s_unresolved = "AnimationTree: 'a', couldn't resolve track:  's:resource:amount'";
	// Said by each record that blends the unresolved track; the start step
	// blends two.
	const std::string uncached = _ERR_CONDITION_TEXT(!track_cache.has(path)) " Continuing..:";
	const Case cases[] = {
		{ "stage", stage, nullptr, {}, {}, 0, {} },
		{ "holder", holder, nullptr, {}, {}, 0, {} },
		{ "s", s, nullptr, { "1 u.value=2", "2 u.value=2" }, { s_unresolved, uncached, uncached }, 0, std::vector<std::string>{ uncached } },
		{ "u", u, nullptr, {}, { "AnimationTree: 'b', couldn't resolve track:  'u:count'" }, 5, {} },
		{ "removes b", nullptr, remove_b, { "2 u.value=2" }, {}, 0, std::vector<std::string>{} },
		{ "edits a", nullptr, add_a_track, { "1 caches_cleared", "1 caches_cleared", "2 u.value=2" }, {}, 0, std::vector<std::string>{} },
		{ "tree", the_tree, nullptr, {}, {}, 0, {} },
		{ "player", the_player, nullptr, {}, {}, 0, {} },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.acts);
		FreedMemoryPoisonScope poison;
		renew_tree();
		renew_player();
		const TrackStage nodes = make_track_stage(scene);
		player->set_root(NodePath("../holder/stage"));
		Ref<Animation> a = value_animation(4, "u:value", { { 0, 2.0 } });
		const int track = a->add_track(Animation::TYPE_VALUE);
		a->track_set_path(track, NodePath("s:resource:amount"));
		a->track_insert_key(track, 0, 5.0);
		player->add_animation("a", a);
		player->add_animation("b", value_animation(4, "u:count", { { 0, 1 } }));
		use_graph(leaf("a"));
		const Rig rig = { nodes, player, anim_tree, a.ptr() };
		Object *freed = c.frees ? c.frees(rig) : nullptr;
		const ObjectID freed_id = freed ? freed->get_instance_id() : 0;
		const ObjectID holder_id = nodes.holder->get_instance_id();
		nodes.s->on_read = [&c, rig, freed] {
			if (freed) {
				memdelete(freed);
			} else {
				c.edits(rig);
			}
		};
		anim_tick() = 0;
		trace().clear();
		{
			ReportCapture capture;
			restart();
			EXPECT_EQ(capture.messages(), c.reports);
		}
		if (freed) {
			EXPECT_EQ(ObjectDB::get_instance(freed_id), nullptr);
		}
		EXPECT_EQ(nodes.res->amount, c.amount);
		if (c.next_reports) {
			ReportCapture next;
			step(0.5);
			EXPECT_EQ(next.messages(), *c.next_reports);
		}
		EXPECT_EQ(trace(), c.log);
		free_if_left(holder_id);
	}
}

// A node of the graph may run a script that frees the tree or the player
// while the graph is evaluated; the rest of the graph still reads both (the
// player's animations, the tree's records). Nothing is written then, and the
// step ends there. Each row has a holder of its own with a player "p", its
// target "w" and a tree "tr".
TEST_F(TreeTracksTest, AGraphNodeThatFreesTheTreeOrThePlayerEndsTheStep) {
	struct Rig {
		Node *holder;
		AnimationPlayer *p;
		AnimationTree *tr;
	};
	struct Case {
		const char *frees;
		Object *(*freed)(const Rig &);
		// Of the next step, for the rows that leave the tree.
		std::optional<std::vector<std::string>> next_reports;
	};
	const Case cases[] = {
		{ "tr", [](const Rig &r) -> Object * { return r.tr; }, {} },
		{ "p", [](const Rig &r) -> Object * { return r.p; }, std::vector<std::string>{ "AnimationTree: no valid AnimationPlayer path set, disabling playback" } },
		{ "holder", [](const Rig &r) -> Object * { return r.holder; }, {} },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.frees);
		FreedMemoryPoisonScope poison;
		Rig rig;
		rig.holder = add_named(scene, memnew(Node), "holder");
		rig.p = add_named(rig.holder, memnew(AnimationPlayer), "p");
		AnimTarget *w = make_anim_target("w");
		rig.holder->add_child(w);
		rig.p->add_animation("a", value_animation(4, "w:value", { { 0, 2.0 } }));
		rig.tr = add_tree(rig.holder, "tr", "../p");
		Ref<ProbeRoot> graph = play_a(rig.tr);
		Object *freed = c.freed(rig);
		const ObjectID freed_id = freed->get_instance_id();
		const ObjectID holder_id = rig.holder->get_instance_id();
		graph->on_process = [freed] { memdelete(freed); };
		trace().clear();
		anim_tick() = 1;
		rig.tr->advance(0.5f);
		EXPECT_EQ(trace(), std::vector<std::string>{});
		EXPECT_EQ(ObjectDB::get_instance(freed_id), nullptr);
		if (c.next_reports) {
			ReportCapture next;
			rig.tr->advance(0.5f);
			EXPECT_EQ(next.messages(), *c.next_reports);
		}
		free_if_left(holder_id);
	}
}

// The tree lists the graph's parameters again when the graph changed, at
// the next step, read, write or listing of its properties, and at a copy or
// a pack of a node that holds it; a graph node's script that lists them may
// free the tree or its holder. Nothing of either is touched after: the step
// writes nothing, the read answers nothing, and the copy or the pack is
// refused with a line naming the node.
TEST_F(TreeTracksTest, AGraphNodeThatFreesTheTreeWhileItsParametersAreListedEndsThere) {
	struct Case {
		const char *via;
		bool frees_holder; // else the tree itself
		std::function<void(const HeldTree &)> ask;
		std::vector<std::string> reports;
	};
	const auto step = [](const HeldTree &h) { h.tr->advance(0.5f); };
	const auto read = [](const HeldTree &h) { EXPECT_EQ(h.tr->get("parameters/child/time"), Variant()); };
	const auto write = [](const HeldTree &h) { h.tr->set("parameters/child/time", 1.0f); };
	const auto list = [](const HeldTree &h) {
		List<PropertyInfo> listed;
		h.tr->get_property_list(&listed);
	};
	const auto copy = [](const HeldTree &h) { EXPECT_EQ(h.holder->duplicate(), nullptr); };
	const auto pack = [](const HeldTree &h) {
		Ref<PackedScene> packed;
		packed.instance();
		EXPECT_EQ(packed->pack(h.holder), ERR_INVALID_DATA);
	};
	const std::vector<std::string> not_copied = { "Node 'tr' is not copied: a script freed it, or a node of it, while it was being copied." };
	const std::vector<std::string> not_packed = { "Node 'tr' is not packed: a script freed it while its properties were being read.", "Method/Function Failed, returning: err" };
	const Case cases[] = {
		{ "a step", false, step, {} },
		{ "a step", true, step, {} },
		{ "a read", false, read, {} },
		{ "a read", true, read, {} },
		{ "a write", false, write, {} },
		{ "a write", true, write, {} },
		{ "a listing", false, list, {} },
		{ "a listing", true, list, {} },
		{ "a copy of the holder", false, copy, not_copied },
		{ "a copy of the holder", true, copy, not_copied },
		{ "a pack of the holder", false, pack, not_packed },
		{ "a pack of the holder", true, pack, not_packed },
	};
	player->add_animation("a", value_animation(4, "t:value", { { 0, 2.0 } }));
	for (const Case &c : cases) {
		SCOPED_TRACE(std::string(c.via) + (c.frees_holder ? ", frees the holder" : ", frees the tree"));
		FreedMemoryPoisonScope poison;
		const HeldTree h = hold_tree("../../player");
		Object *freed = c.frees_holder ? (Object *)h.holder : (Object *)h.tr;
		const ObjectID freed_id = freed->get_instance_id();
		const ObjectID holder_id = h.holder->get_instance_id();
		h.graph->on_parameter_list = [freed] { memdelete(freed); };
		trace().clear();
		anim_tick() = 1;
		{
			ReportCapture capture;
			c.ask(h);
			EXPECT_EQ(capture.messages(), c.reports);
		}
		EXPECT_EQ(ObjectDB::get_instance(freed_id), nullptr);
		EXPECT_EQ(trace(), std::vector<std::string>{});
		free_if_left(holder_id);
	}
}

TEST_F(TreeTracksTest, AMisspeltTrackPathIsReportedWithTheNearPath) {
	AnimTarget *mover = make_anim_target("mover");
	scene->add_child(mover);
	Ref<Animation> a = linear_animation(4, 0);
	const int near = a->add_track(Animation::TYPE_VALUE);
	a->track_set_path(near, NodePath("movr:value"));
	a->track_insert_key(near, 0, 0.0);
	const int far = a->add_track(Animation::TYPE_VALUE);
	a->track_set_path(far, NodePath("elsewhere:value"));
	a->track_insert_key(far, 0, 0.0);
	player->add_animation("a", a);
	use_graph(leaf("a"));
	ReportCapture capture;
	restart();
	const std::vector<std::string> messages = capture.messages();
	ASSERT_GE(messages.size(), 2u) << ::testing::PrintToString(messages);
	EXPECT_EQ(messages[0], "AnimationTree: 'a', couldn't resolve track:  'movr:value' (did you mean \"mover:value\"?)");
	EXPECT_EQ(messages[1], "AnimationTree: 'a', couldn't resolve track:  'elsewhere:value'");
}

TEST_F(TreeTracksTest, ATargetFreedByAnotherTargetsWriteIsNotWritten) {
	// Whichever of the two is written first frees the other, mid write-out.
	AnimTarget *second = make_anim_target("u");
	scene->add_child(second);
	Ref<Animation> a = linear_animation(4, 0);
	const int track = a->add_track(Animation::TYPE_VALUE);
	a->track_set_path(track, NodePath("u:value"));
	a->track_insert_key(track, 0, 0.0);
	a->track_insert_key(track, 4, 8.0);
	player->add_animation("a", a);
	use_graph(leaf("a"));
	restart();
	step(0.5);
	// The log's length when the first write of the step freed the other
	// target: that write is the step's only one, so nothing is logged after.
	AnimTarget *gone = nullptr;
	size_t freed_at = 0;
	const size_t before = trace().size();
	target->on_write = [&](AnimTarget *) {
		if (!gone) {
			gone = second;
			memdelete(second);
			freed_at = trace().size();
		}
	};
	second->on_write = [&](AnimTarget *) {
		if (!gone) {
			gone = target;
			target->on_write = nullptr;
			memdelete(target);
			freed_at = trace().size();
		}
	};
	step(0.5);
	ASSERT_NE(gone, nullptr);
	const std::vector<std::string> written(trace().begin() + before, trace().end());
	const std::string survivor = gone == target ? " u.value=" : " t.value=";
	ASSERT_EQ(freed_at - before, 1u) << ::testing::PrintToString(written);
	EXPECT_NE(written[0].find(survivor), std::string::npos) << written[0];
	EXPECT_EQ(trace().size(), freed_at) << "the freed target was written: " << ::testing::PrintToString(written);
	if (gone == target) {
		target = make_anim_target("t");
		scene->add_child(target);
	} else {
		target->on_write = nullptr;
	}
	ReportCapture quiet;
	step(0.5);
}

// A discrete key is written while the step still blends; its setter may edit
// an animation of the player (whose caches are then cleared) or the graph and
// read a parameter (which rebuilds the parameters and the nodes' places).
// The records and weights of the step point into both: the rebuild waits for
// the step's end, and the rest of the step is written as it was blended.
TEST_F(TreeTracksTest, ASetterThatEditsTheAnimationsOrTheGraphWaitsForTheStepsEnd) {
	// What the setter edits.
	struct Rig {
		Animation *other;
		AnimationNodeBlendTree *graph;
		AnimationTree *tree;
	};
	const struct {
		const char *what;
		void (*edit)(const Rig &);
		bool lists_more; // the tree lists the parameters of a node "more" at the end
	} cases[] = {
		{ "an animation of the player edited", [](const Rig &r) { r.other->track_insert_key(0, 2, 7.0); }, false },
		{ "the graph edited and a parameter read",
				[](const Rig &r) {
					r.graph->add_node("more", leaf("other"));
					EXPECT_EQ(double(r.tree->get("parameters/s/scale")), 1.0);
				},
				true },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.what);
		FreedMemoryPoisonScope poison;
		Ref<Animation> a = value_animation(4, "t:count", { { 0.0f, 1 }, { 0.75f, 2 } }, Animation::UPDATE_DISCRETE);
		for (const char *path : { "t:flag", "t:value" }) {
			const int track = a->add_track(Animation::TYPE_VALUE);
			a->track_set_path(track, NodePath(path));
			a->track_insert_key(track, 0, 1.0);
			a->track_insert_key(track, 4, 5.0);
		}
		player->add_animation("a", a);
		Ref<Animation> other = linear_animation(4, 0, "t:offset");
		player->add_animation("other", other);
		Ref<AnimationNodeBlendTree> graph;
		graph.instance();
		graph->add_node("l", leaf("a"));
		Ref<AnimationNodeTimeScale> scale;
		scale.instance();
		graph->add_node("s", scale);
		graph->connect_node("s", 0, "l");
		graph->connect_node("output", 0, "s");
		anim_tree->set_tree_root(graph);
		restart();
		step(0.5);
		int edits = 0;
		const Rig rig = { other.ptr(), graph.ptr(), anim_tree };
		target->on_write = [&](AnimTarget *) {
			if (target->get_count() != 2 || edits > 0) {
				return;
			}
			edits++;
			c.edit(rig);
		};
		target->set_flag(false);
		target->set_value(-1);
		step(0.5);
		EXPECT_EQ(edits, 1);
		EXPECT_EQ(target->get_count(), 2);
		EXPECT_TRUE(target->get_flag());
		EXPECT_NEAR(target->get_value(), 2.0, 1e-5);
		target->on_write = nullptr;
		EXPECT_NO_REPORT(step(0.5));
		EXPECT_NEAR(target->get_value(), 2.5, 1e-5);
		List<PropertyInfo> properties;
		anim_tree->get_property_list(&properties);
		bool listed = false;
		for (const List<PropertyInfo>::Element *E = properties.front(); E; E = E->next()) {
			listed = listed || E->get().name == "parameters/more/time";
		}
		EXPECT_EQ(listed, c.lists_more);
		anim_tree->set_active(false);
		player->remove_animation("a");
		player->remove_animation("other");
	}
}

// A setter run by the tree's step may free the tree: a discrete key's while
// the step blends, a blended value's while it writes, in a step of its own
// or of the physics frame. The step ends there, and what the tree was to
// write after it is not written.
TEST_F(TreeTracksTest, ASetterThatFreesTheTreeEndsTheStep) {
	const struct {
		const char *what;
		Animation::UpdateMode mode;
		AnimationTree::AnimationProcessMode driven;
	} cases[] = {
		{ "a discrete key", Animation::UPDATE_DISCRETE, AnimationTree::ANIMATION_PROCESS_MANUAL },
		{ "a blended value", Animation::UPDATE_CONTINUOUS, AnimationTree::ANIMATION_PROCESS_MANUAL },
		{ "a blended value, in a physics frame", Animation::UPDATE_CONTINUOUS, AnimationTree::ANIMATION_PROCESS_PHYSICS },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.what);
		FreedMemoryPoisonScope poison;
		renew_tree();
		AnimTarget *later = make_anim_target("u");
		scene->add_child(later);
		Ref<Animation> a = value_animation(4, "t:count", { { 0.0f, 1 }, { 0.75f, 2 } }, c.mode);
		const int track = a->add_track(Animation::TYPE_VALUE);
		a->track_set_path(track, NodePath("u:count"));
		a->value_track_set_update_mode(track, c.mode);
		a->track_insert_key(track, 0, 1);
		a->track_insert_key(track, 0.75, 2);
		player->add_animation("a", a);
		use_graph(leaf("a"));
		anim_tree->set_process_mode(c.driven);
		restart();
		step(0.5);
		bool freed = false;
		const auto free_tree = [&](AnimTarget *p_target) {
			if (!freed && p_target->get_count() == 2) {
				freed = true;
				memdelete(anim_tree);
				anim_tree = nullptr;
			}
		};
		target->on_write = free_tree;
		later->on_write = free_tree;
		if (c.driven == AnimationTree::ANIMATION_PROCESS_PHYSICS) {
			tree->iteration(0.5f);
		} else {
			step(0.5);
		}
		EXPECT_TRUE(freed);
		// One of the two was written, the tree freed, the other left.
		EXPECT_EQ(target->get_count() + later->get_count(), 3);
		target->on_write = nullptr;
		memdelete(later);
		player->remove_animation("a");
	}
}

TEST_F(TreeTracksTest, TheProcessModeChoosesWhatDrivesTheSteps) {
	player->add_animation("a", linear_animation(4, 0));
	use_graph(leaf("a"));
	struct Case {
		AnimationTree::AnimationProcessMode mode;
		float after_idle;
		float after_physics;
	};
	const Case cases[] = {
		{ AnimationTree::ANIMATION_PROCESS_IDLE, 0.25, 0.25 },
		{ AnimationTree::ANIMATION_PROCESS_PHYSICS, 0.0, 0.25 },
		{ AnimationTree::ANIMATION_PROCESS_MANUAL, 0.0, 0.0 },
	};
	for (const Case &k : cases) {
		SCOPED_TRACE(int(k.mode));
		anim_tree->set_active(false);
		anim_tree->set_process_mode(k.mode);
		set_param("time", 0.0);
		target->set_value(-1);
		anim_tree->set_active(true);
		tree->idle(0.25f);
		EXPECT_NEAR(float(param("time")), k.after_idle, 1e-6);
		tree->iteration(0.25f);
		EXPECT_NEAR(float(param("time")), k.after_physics, 1e-6);
	}
}

TEST_F(TreeTracksTest, AProcessModeOutsideTheThreeIsStored) {
	// A number from a script or a scene file that names no mode is stored as
	// given; the tree then steps on neither tick.
	anim_tree->set_process_mode(AnimationTree::ANIMATION_PROCESS_PHYSICS);
	const int modes[] = { 3, -1, 100 };
	for (int mode : modes) {
		SCOPED_TRACE(mode);
		EXPECT_NO_REPORT(anim_tree->set("process_mode", mode));
		EXPECT_EQ(anim_tree->get("process_mode"), Variant(mode));
	}
}

TEST_F(TreeTracksTest, TheFirstStepAfterSwitchingOnBlendsTheSeekAndTheStep) {
	player->add_animation("a", linear_animation(4, 0));
	player->add_animation("b", linear_animation(2, 100));
	use_graph(wire(memnew(AnimationNodeBlend2), { "a", "b" }));
	set_param("n/blend_amount", 0.5);
	anim_tree->set_active(true);
	step(0.5);
	// Records: a at 0, b at 0 (the seek), a at 0.5, b at 0.5 (the step).
	float v = 0;
	v = v + (100 - v) * 0.5f;
	v = v + (0.5f - v) * 0.5f;
	v = v + (100.5f - v) * 0.5f;
	EXPECT_NEAR(target->get_value(), v, 1e-4);
}

TEST_F(TreeTracksTest, FaultsFoundByAStepSwitchTheTreeOff) {
	player->add_animation("a", linear_animation(4, 0));
	struct Case {
		const char *player_path;
		bool with_root;
		const char *report;
	};
	const Case cases[] = {
		{ "../player", false, "AnimationTree: root AnimationNode is not set, disabling playback." },
		{ "../nothing", true, "AnimationTree: no valid AnimationPlayer path set, disabling playback" },
		{ "../t", true, "AnimationTree: path points to a node not an AnimationPlayer, disabling playback" },
	};
	for (const Case &k : cases) {
		SCOPED_TRACE(k.report);
		anim_tree->set_tree_root(k.with_root ? Ref<AnimationNode>(leaf("a")) : Ref<AnimationNode>());
		anim_tree->set_animation_player(NodePath(k.player_path));
		anim_tree->set_active(true);
		EXPECT_REPORT(step(0.1), k.report);
		EXPECT_FALSE(anim_tree->is_active());
	}
	// A graph that names a missing animation writes nothing and says why.
	anim_tree->set_animation_player(NodePath("../player"));
	use_graph(leaf("nope"));
	target->set_value(-1);
	step(0.1);
	EXPECT_TRUE(anim_tree->is_state_invalid());
	EXPECT_EQ(utf8(anim_tree->get_invalid_state_reason()), "- Animation not found: 'nope'");
	EXPECT_EQ(target->get_value(), -1);
}

TEST_F(TreeTracksTest, ChangesToThePlayerReachTheNextStep) {
	// Each change leaves "t:count" (or the value of another "t") to be
	// written by the next step; none is announced to the tree by a signal.
	struct Rig {
		AnimationPlayer *player;
		AnimationTree *tree;
		Ref<Animation> counting; // of the second player, on "t:count"; the player takes it
		AnimTarget *alt_target; // "t" under "alt"
	};
	struct Case {
		const char *what;
		const char *plays; // the animation the graph plays
		void (*change)(const Rig &);
		bool alt_written; // else the count of the first "t"
	};
	const Case cases[] = {
		{ "an animation added with a track on a new path", "d", [](const Rig &r) { r.player->add_animation("d", r.counting); }, false },
		{ "an animation replaced under its name", "a", [](const Rig &r) { r.player->add_animation("a", r.counting); }, false },
		{ "the tree pointed at another player", "a", [](const Rig &r) { r.tree->set_animation_player(NodePath("../second")); }, false },
		{ "the player's root moved", "a", [](const Rig &r) { r.player->set_root(NodePath("../alt")); }, true },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		AnimationPlayer *second = add_named(scene, memnew(AnimationPlayer), "second");
		Node *alt = add_named(scene, memnew(Node), "alt");
		AnimTarget *alt_target = make_anim_target("t");
		alt->add_child(alt_target);
		player->add_animation("a", linear_animation(4, 0));
		const Ref<Animation> counting = value_animation(4, "t:count", { { 0.0f, 7 } });
		second->add_animation("a", counting);
		use_graph(leaf(c.plays));
		restart();
		ReportCapture quiet;
		step(0.5);
		c.change({ player, anim_tree, counting, alt_target });
		target->set_count(0);
		alt_target->set_value(-1);
		step(0.5);
		if (c.alt_written) {
			EXPECT_NEAR(alt_target->get_value(), 1.0, 1e-5);
		} else {
			EXPECT_EQ(target->get_count(), 7);
		}
		anim_tree->set_active(false);
		anim_tree->set_animation_player(NodePath("../player"));
		player->set_root(NodePath(".."));
		player->remove_animation("a");
		if (player->has_animation("d")) {
			player->remove_animation("d");
		}
		memdelete(second);
		memdelete(alt);
	}
}

} // namespace
