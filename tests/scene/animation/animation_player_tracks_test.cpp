// AnimationPlayer tracks: how each kind of track reaches its target (values
// blended per pass and written once, discrete and trigger keys, deferred
// method calls, captures, audio players, nested players and skeleton bones),
// the target caches and their invalidation, and targets freed mid-pass.
//
// The 3D skeleton node does not exist yet: bone tracks are tested on a
// test-only skeleton of the same class name with the three methods the
// player calls.

#include "scene/animation/animation_test_util.h"
#include "scene/3d/skeleton.h"
#include "servers/audio/audio_stream.h"
#include "support/freed_memory_poison_scope.h"
#include "support/recording_visual_server.h"

#include <cmath>
#include <malloc.h>


namespace {

using namespace tandu_test;

// What a pass reports for an animation whose track caches stay out of date.
std::string stale_caches_text(const std::string &p_why) {
	return "Condition ' p_anim->node_cache.size() != p_anim->animation->get_track_count() ' is true. Animation \"a\" of AnimationPlayer \"/root/scene/player\" is not applied in this pass: " + p_why + ".";
}

// A stream of a fixed length that plays nothing.
class TimedStream : public AudioStream {
	TDCLASS(TimedStream, AudioStream);

public:
	float length = 0;
	Ref<AudioStreamPlayback> instance_playback() override { return Ref<AudioStreamPlayback>(); }
	String get_stream_name() const override { return "timed"; }
	float get_length() const override { return length; }
};

Ref<TimedStream> timed_stream(float p_length) {
	Ref<TimedStream> s;
	s.instance();
	s->length = p_length;
	return s;
}

// Answers the three calls audio tracks make, logged; `on_call` runs inside
// each with the call's name, as the node's script would.
class FakeAudioPlayer : public Node {
	TDCLASS(FakeAudioPlayer, Node);

	void _called(const char *p_what) {
		if (on_call) {
			on_call(p_what);
		}
	}

protected:
	static void _bind_methods() {
		ClassDB::bind_method("set_stream", &FakeAudioPlayer::set_stream);
		ClassDB::bind_method("play", &FakeAudioPlayer::play);
		ClassDB::bind_method("stop", &FakeAudioPlayer::stop);
	}

public:
	std::function<void(const std::string &)> on_call;

	void set_stream(const RES &p_stream) {
		anim_log("audio.set_stream(" + anim_text(Ref<TimedStream>(p_stream)->length) + ")");
		_called("set_stream");
	}
	void play(float p_from) {
		anim_log("audio.play(" + anim_text(p_from) + ")");
		_called("play");
	}
	void stop() {
		anim_log("audio.stop");
		_called("stop");
	}
};

class TracksTest : public PlayerTreeTest {
protected:
	void SetUp() override {
		// Only the targets' writes are logged here.
		hear_playback = false;
		PlayerTreeTest::SetUp();
		static bool registered = false;
		if (!registered) {
			ClassDB::register_class<FakeAudioPlayer>();
			ClassDB::register_class<TimedStream>();
			registered = true;
		}
	}

	Ref<Animation> transform_animation(float p_length, const char *p_path, const Vector3 &p_loc, const Quat &p_rot = Quat()) {
		Ref<Animation> a;
		a.instance();
		a->set_length(p_length);
		const int t = a->add_track(Animation::TYPE_TRANSFORM);
		a->track_set_path(t, NodePath(p_path));
		a->transform_track_insert_key(t, 0, p_loc, p_rot, Vector3(1, 1, 1));
		return a;
	}
};

TEST_F(TracksTest, FadingAnimationsPullTheCurrentValueByTheirWeight) {
	// b holds 0 (and animates offset alone), a holds 10; a fades in over 1 s.
	Ref<Animation> b = value_animation(2, "t:value", { { 0, 0.0 } });
	const int offset_track = b->add_track(Animation::TYPE_VALUE);
	b->track_set_path(offset_track, NodePath("t:offset"));
	b->track_insert_key(offset_track, 0, Vector2(3, 4));
	player->add_animation("b", b);
	player->add_animation("a", value_animation(2, "t:value", { { 0, 10.0 } }));
	player->play("b");
	player->play("a", 1.0f);
	// Weight 1 while the fade is new, then the 0.25 it has left: one write
	// of each target per pass, 10 pulled toward 0 by 0.25.
	EXPECT_EQ(advances({ 0.75f, 0.125f }), (std::vector<std::string>{
												   "1 t.value=0", "1 t.offset=(3, 4)",
												   "2 t.value=7.5", "2 t.offset=(3, 4)",
										   }));
}

TEST_F(TracksTest, RotationsBlendAlongTheSphere) {
	const Quat quarter(Vector3(0, 1, 0), Math_PI / 2);
	player->add_animation("turned", transform_animation(2, "t", Vector3(4, 0, 0), quarter));
	player->add_animation("still", transform_animation(2, "t", Vector3(0, 0, 0)));
	player->play("turned");
	player->play("still", 1.0f);
	target->watch_transforms();
	advances({ 0.5f });
	trace().clear();
	advance(0.5f);
	// Half way between the two: 45 degrees, a unit rotation, and half the
	// location.
	EXPECT_EQ(trace(), (std::vector<std::string>{ "2 t.transform=(2, 0, 0)" }));
	const Quat got = target->get_transform().basis.get_rotation_quat();
	const Quat expected(Vector3(0, 1, 0), Math_PI / 4);
	EXPECT_NEAR(std::fabs(got.dot(expected)), 1.0, 1e-5);
}

TEST_F(TracksTest, DiscreteAndTriggerKeysFireOncePerPassWhileSeeksSample) {
	struct Case {
		const char *name;
		Animation::UpdateMode mode;
		bool loop;
		std::function<void()> run;
		std::vector<std::string> log;
	};
	auto keyed = [](Animation::UpdateMode p_mode, bool p_loop) {
		return value_animation(1, "t:count", { { 0.0f, 1 }, { 0.5f, 2 }, { 0.75f, 3 } }, p_mode, p_loop);
	};
	const Case cases[] = {
		{ "discrete, played through", Animation::UPDATE_DISCRETE, false, [&] { player->play("k"); advance(0.6f); advance(0.3f); },
				{ "1 t.count=1", "1 t.count=2", "2 t.count=3" } },
		{ "discrete, sought: sampled and accumulated", Animation::UPDATE_DISCRETE, false, [&] { player->play("k"); player->seek(0.6f, true); },
				{ "0 t.count=2" } },
		{ "trigger, sought: nothing", Animation::UPDATE_TRIGGER, false, [&] { player->play("k"); player->seek(0.6f, true); },
				{} },
		{ "trigger, across a loop wrap", Animation::UPDATE_TRIGGER, true, [&] { player->play("k"); player->seek(0.7f); advance(0.4f); },
				{ "1 t.count=3", "1 t.count=1" } },
		{ "trigger, backwards", Animation::UPDATE_TRIGGER, false, [&] { player->play_backwards("k"); advance(0.4f); },
				{ "1 t.count=3" } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		player->stop();
		if (player->has_animation("k")) {
			player->remove_animation("k");
		}
		player->add_animation("k", keyed(c.mode, c.loop));
		anim_tick() = 0;
		trace().clear();
		c.run();
		EXPECT_EQ(trace(), c.log);
	}
	// A fading animation sets no discrete keys.
	player->stop();
	player->remove_animation("k");
	player->add_animation("k", keyed(Animation::UPDATE_DISCRETE, false));
	player->add_animation("quiet", value_animation(1, "t:value", { { 0, 1.0 } }));
	player->play("k");
	player->play("quiet", 1.0f);
	anim_tick() = 0;
	EXPECT_EQ(advances({ 0.6f }), (std::vector<std::string>{ "1 t.value=1" }));
}

TEST_F(TracksTest, MethodKeysAreDeferredAndKeepTheirLeadingArguments) {
	Ref<Animation> a;
	a.instance();
	a->set_length(1);
	const int track = a->add_track(Animation::TYPE_METHOD);
	a->track_set_path(track, NodePath("t"));
	auto key = [&](float p_time, Array p_args) {
		Dictionary d;
		d["method"] = "take";
		d["args"] = p_args;
		a->track_insert_key(track, p_time, d);
	};
	Array some;
	some.push_back(1);
	some.push_back(Variant());
	some.push_back(3);
	key(0.25f, some);
	Array six;
	for (int i = 0; i < 6; i++) {
		six.push_back(i);
	}
	key(0.5f, six);
	Array one;
	one.push_back("x");
	key(0.75f, one);
	player->add_animation("calls", a);
	player->play("calls");
	std::vector<std::string> during;
	EXPECT_REPORT(during = advances({ 1.0f }), "Condition ' s > 5 ' is true. Continuing..:");
	EXPECT_EQ(during, (std::vector<std::string>{}));
	MessageQueue::get_singleton()->flush();
	EXPECT_EQ(trace(), (std::vector<std::string>{ "1 t.take(1)", "1 t.take(x)" }));
	// A seek calls nothing.
	trace().clear();
	player->play("calls");
	player->seek(0.8f, true);
	MessageQueue::get_singleton()->flush();
	EXPECT_EQ(trace(), (std::vector<std::string>{}));

	// Outside the tree nothing is queued.
	Node *off = memnew(Node);
	AnimTarget *t2 = make_anim_target("t");
	off->add_child(t2);
	AnimationPlayer *p2 = memnew(AnimationPlayer);
	off->add_child(p2);
	p2->add_animation("calls", a);
	p2->play("calls");
	EXPECT_REPORT(p2->advance(1.0f), "Condition ' s > 5 ' is true. Continuing..:");
	MessageQueue::get_singleton()->flush();
	EXPECT_EQ(trace(), (std::vector<std::string>{}));
	memdelete(off);
}

TEST_F(TracksTest, AMethodKeyThatFreesThePlayerRunsAfterThePass) {
	// The key's call is queued, so the free comes when the queue is flushed,
	// after the pass and the rest of the step; the value track after it is
	// still written.
	Ref<Animation> a;
	a.instance();
	a->set_length(1);
	const int calls = a->add_track(Animation::TYPE_METHOD);
	a->track_set_path(calls, NodePath("player"));
	Dictionary d;
	d["method"] = "free";
	d["args"] = Array();
	a->track_insert_key(calls, 0.25f, d);
	const int value = a->add_track(Animation::TYPE_VALUE);
	a->track_set_path(value, NodePath("t:value"));
	a->track_insert_key(value, 0, 0.0);
	a->track_insert_key(value, 1, 1.0);
	player->add_animation("doom", a);
	player->play("doom");
	const ObjectID id = player->get_instance_id();
	EXPECT_EQ(advances({ 0.5f }), (std::vector<std::string>{ "1 t.value=0.5" }));
	EXPECT_NE(ObjectDB::get_instance(id), nullptr);
	MessageQueue::get_singleton()->flush();
	EXPECT_EQ(ObjectDB::get_instance(id), nullptr);
	player = nullptr;
}

TEST_F(TracksTest, AMethodKeyThatFreesItsTargetLeavesItsLaterCallsNobody) {
	// The keys' calls are queued by id: at the flush the first frees t, the
	// second then finds nobody and is dropped, and u's call still comes. The
	// player lives on, and its caches have forgotten t.
	AnimTarget *u = make_anim_target("u");
	scene->add_child(u);
	Ref<Animation> a;
	a.instance();
	a->set_length(2);
	const int on_t = a->add_track(Animation::TYPE_METHOD);
	a->track_set_path(on_t, NodePath("t"));
	const int on_u = a->add_track(Animation::TYPE_METHOD);
	a->track_set_path(on_u, NodePath("u"));
	auto key = [&](int p_track, float p_time, const char *p_method, const Array &p_args) {
		Dictionary d;
		d["method"] = p_method;
		d["args"] = p_args;
		a->track_insert_key(p_track, p_time, d);
	};
	Array one;
	one.push_back(1);
	Array two;
	two.push_back(2);
	key(on_t, 0.25f, "free", Array());
	key(on_t, 0.5f, "take", one);
	key(on_u, 0.5f, "take", two);
	player->add_animation("doom", a);
	player->play("doom");
	const ObjectID t_id = target->get_instance_id();
	EXPECT_EQ(advances({ 0.75f }), (std::vector<std::string>{}));
	MessageQueue::get_singleton()->flush();
	target = nullptr;
	EXPECT_EQ(ObjectDB::get_instance(t_id), nullptr);
	EXPECT_EQ(trace(), (std::vector<std::string>{ "1 u.take(2)" }));
	// The next step finds no t for its track and says so.
	ReportCapture capture;
	advance(0.5f);
	const std::vector<std::string> messages = capture.messages();
	ASSERT_EQ(messages.size(), 2u);
	EXPECT_NE(messages[1].find("track 0 (\"t\") finds no node \"t\""), std::string::npos) << messages[1];
	EXPECT_TRUE(player->is_playing());
}

TEST_F(TracksTest, ACaptureEasesFromThePropertysValueAtTheStart) {
	target->set_value(4);
	Ref<Animation> a = value_animation(2, "t:value", { { 0, 10.0 }, { 1, 20.0 } }, Animation::UPDATE_CAPTURE);
	a->track_set_key_transition(0, 0, 2.0f);
	player->add_animation("cap", a);
	player->play("cap");
	advance(0.5f);
	// ease(0.5, 2.0) = 0.25 of the way from 4 to key 1's 20.
	EXPECT_FLOAT_EQ(target->get_value(), 8);
	advance(1.0f);
	EXPECT_FLOAT_EQ(target->get_value(), 20);
	// A first key later than 0: from the captured value with transition 1.
	target->set_value(4);
	player->add_animation("late", value_animation(2, "t:value", { { 0.5f, 8.0 } }, Animation::UPDATE_CAPTURE));
	player->play("late");
	advance(0.25f);
	EXPECT_FLOAT_EQ(target->get_value(), 6);
}

TEST_F(TracksTest, AudioKeysStartStreamsAndTheirEndStopsThem) {
	FakeAudioPlayer *audio = memnew(FakeAudioPlayer);
	audio->set_name("audio");
	scene->add_child(audio);
	Ref<Animation> a;
	a.instance();
	a->set_length(4);
	const int track = a->add_track(Animation::TYPE_AUDIO);
	a->track_set_path(track, NodePath("audio"));
	a->audio_track_insert_key(track, 0.5f, timed_stream(2), 0, 0.5f);
	player->add_animation("sound", a);
	player->play("sound");
	// Started by the step whose window holds its key (0.5 to 1.0), stopped
	// on the first step more than 1.5 s (2 - 0.5) after that step's time.
	std::vector<std::string> log = advances({ 0.5f, 0.5f, 0.5f, 0.5f, 0.25f, 0.5f });
	EXPECT_EQ(log, (std::vector<std::string>{ "2 audio.set_stream(2)", "2 audio.play(0)", "6 audio.stop" }));

	// After a seek past the clip's playable part: stopped, not started.
	Ref<Animation> b;
	b.instance();
	b->set_length(8);
	const int t2 = b->add_track(Animation::TYPE_AUDIO);
	b->track_set_path(t2, NodePath("audio"));
	b->audio_track_insert_key(t2, 1.0f, timed_stream(3), 0, 1);
	player->add_animation("late", b);
	player->play("late");
	player->seek(3.5f);
	anim_tick() = 0;
	EXPECT_EQ(advances({ 0.1f }), (std::vector<std::string>{ "1 audio.stop" }));
	// A stop stops what the tracks started, once.
	player->seek(1.5f);
	advance(0.1f);
	trace().clear();
	player->stop();
	player->stop();
	EXPECT_EQ(trace(), (std::vector<std::string>{ "2 audio.stop" }));
}

TEST_F(TracksTest, NestedPlayersArePositionedStartedAndStopped) {
	AnimationPlayer *inner = memnew(AnimationPlayer);
	inner->set_name("inner");
	scene->add_child(inner);
	inner->add_animation("walk", value_animation(2, "t:value", { { 0, 0.0 }, { 2, 2.0 } }));
	Ref<Animation> a;
	a.instance();
	a->set_length(10);
	const int track = a->add_track(Animation::TYPE_ANIMATION);
	a->track_set_path(track, NodePath("inner"));
	a->animation_track_insert_key(track, 1, "walk");
	a->animation_track_insert_key(track, 6, "[stop]");
	player->add_animation("outer", a);

	// Idle nested player: assigned and sought with an update, not started.
	player->set_assigned_animation("outer");
	player->seek(1.5f, true);
	EXPECT_FALSE(inner->is_playing());
	EXPECT_EQ(inner->get_current_animation_position(), 0.5f);
	// Sought 3 s past the key of a 2-second animation: at its end.
	player->play("outer");
	player->seek(4, true);
	EXPECT_EQ(inner->get_current_animation_position(), 2.0f);
	// Played through its key: started; through "[stop]": stopped.
	player->seek(0.5f);
	advance(1.0f);
	EXPECT_TRUE(inner->is_playing());
	player->seek(5.5f);
	advance(0.1f);
	advance(1.0f);
	EXPECT_FALSE(inner->is_playing());
}

TEST_F(TracksTest, ANestedPlayerFreedByItsStartedHandlerIsNotSoughtAfterwards) {
	// The handler makes a stand-in player at once, which usually takes the
	// freed one's memory: a seek through the stale pointer would reach it
	// and report that it has no animation.
	AnimationPlayer *stand_in = nullptr;
	AnimationPlayer *inner = memnew(AnimationPlayer);
	inner->set_name("inner");
	scene->add_child(inner);
	inner->add_animation("walk", value_animation(2, "t:value", { { 0, 0.0 }, { 2, 2.0 } }));
	listener->listen(inner);
	const ObjectID inner_id = inner->get_instance_id();
	listener->on_started_action = [&](const String &p_name) {
		Object *o = ObjectDB::get_instance(inner_id);
		if (o && p_name == "walk") {
			memdelete(o);
			stand_in = memnew(AnimationPlayer);
		}
	};
	Ref<Animation> a;
	a.instance();
	a->set_length(10);
	const int track = a->add_track(Animation::TYPE_ANIMATION);
	a->track_set_path(track, NodePath("inner"));
	a->animation_track_insert_key(track, 1, "walk");
	player->add_animation("outer", a);
	player->play("outer");
	player->seek(1.5f);
	EXPECT_NO_REPORT(advance(0.5f));
	listener->on_started_action = nullptr;
	ASSERT_NE(stand_in, nullptr);
	memdelete(stand_in);
	EXPECT_EQ(ObjectDB::get_instance(inner_id), nullptr);
	EXPECT_EQ(trace(), (std::vector<std::string>{ "1 started(walk)" }));
	EXPECT_TRUE(player->is_playing());
	EXPECT_EQ(player->get_current_animation_position(), 2.0f);
}

TEST_F(TracksTest, APlayerNamedByItsOwnAnimationTrackIsNotDrivenAgain) {
	// Positioning itself with an update would start a pass inside the
	// pass, without end.
	Ref<Animation> a;
	a.instance();
	a->set_length(1);
	const int track = a->add_track(Animation::TYPE_ANIMATION);
	a->track_set_path(track, NodePath("player"));
	a->animation_track_insert_key(track, 0, "self");
	player->add_animation("self", a);
	player->set_assigned_animation("self");
	player->seek(0.5f, true);
	player->play("self");
	player->seek(0.25f, true);
	advance(0.25f);
	EXPECT_TRUE(player->is_playing());
	EXPECT_EQ(player->get_current_animation_position(), 0.5f);
}

TEST_F(TracksTest, BoneTracksPoseBonesAndSkipUnknownOrIgnoredOnes) {
	// A skeleton keeps a rendering-server skeleton: a server for this test.
	RecordingVisualServer *vs = memnew(RecordingVisualServer);
	Skeleton *skel = memnew(Skeleton);
	skel->set_name("skel");
	skel->add_bone("arm");
	skel->add_bone("leg");
	skel->set_bone_ignore_animation(1, true);
	scene->add_child(skel);
	Ref<Animation> a;
	a.instance();
	a->set_length(1);
	const char *paths[] = { "skel:arm", "skel:leg", "skel:nothing" };
	for (const char *p : paths) {
		const int t = a->add_track(Animation::TYPE_TRANSFORM);
		a->track_set_path(t, NodePath(p));
		a->transform_track_insert_key(t, 0, Vector3(1, 2, 3), Quat(), Vector3(1, 1, 1));
	}
	player->add_animation("pose", a);
	player->play("pose");
	EXPECT_NO_REPORT(advances({ 0.5f }));
	EXPECT_EQ(skel->get_bone_pose(0).origin, Vector3(1, 2, 3));
	EXPECT_EQ(skel->get_bone_pose(1).origin, Vector3()) << "the ignored bone keeps its pose";
	// Without a sub-name the skeleton moves as a whole.
	player->add_animation("whole", transform_animation(1, "skel", Vector3(5, 0, 0)));
	player->play("whole");
	advance(0.5f);
	EXPECT_EQ(skel->get_transform().origin, Vector3(5, 0, 0));
	player->stop();
	scene->remove_child(skel);
	memdelete(skel);
	MessageQueue::get_singleton()->flush();
	memdelete(vs);
}

TEST_F(TracksTest, APathThroughAResourceAnimatesTheResource) {
	Ref<AnimResource> res;
	res.instance();
	target->set_resource(res);
	player->add_animation("r", value_animation(1, "t:resource:amount", { { 0, 0.0 }, { 1, 4.0 } }));
	player->play("r");
	advance(0.5f);
	EXPECT_EQ(res->amount, 2.0f);
	// The record holds the resource: it outlives the node's reference.
	target->set_resource(Ref<AnimResource>());
	AnimResource *held = res.ptr();
	res = Ref<AnimResource>();
	advance(0.25f);
	EXPECT_EQ(held->amount, 3.0f);
}

TEST_F(TracksTest, AChangeOfTracksWhilePlayingActsAsASeek) {
	FakeAudioPlayer *audio = memnew(FakeAudioPlayer);
	audio->set_name("audio");
	scene->add_child(audio);
	Ref<Animation> a;
	a.instance();
	a->set_length(4);
	const int track = a->add_track(Animation::TYPE_AUDIO);
	a->track_set_path(track, NodePath("audio"));
	a->audio_track_insert_key(track, 0.5f, timed_stream(2));
	player->add_animation("sound", a);
	player->play("sound");
	advances({ 0.5f, 0.5f });
	// The next moving step places the clip as after a seek: from 0.75 in.
	// A track without a path resolves to the root without a report.
	a->add_track(Animation::TYPE_VALUE);
	std::vector<std::string> log;
	EXPECT_NO_REPORT(log = advances({ 0.25f }));
	EXPECT_EQ(log, (std::vector<std::string>{ "3 audio.set_stream(2)", "3 audio.play(0.75)" }));
}

TEST_F(TracksTest, AudioOfALoopStopsWhenItsTimeRunsOutAcrossTheWrap) {
	FakeAudioPlayer *audio = memnew(FakeAudioPlayer);
	audio->set_name("audio");
	scene->add_child(audio);
	Ref<Animation> a;
	a.instance();
	a->set_length(2);
	a->set_loop(true);
	const int track = a->add_track(Animation::TYPE_AUDIO);
	a->track_set_path(track, NodePath("audio"));
	// 0.5 s of a 1-second stream (end offset 0.5), keyed at 1.75.
	a->audio_track_insert_key(track, 1.75f, timed_stream(1), 0, 0.5f);
	player->add_animation("loop", a);
	player->play("loop");
	// Started by the step to 1.8; 0.4 after it, across the wrap, it plays
	// on; at 0.6 it stops.
	EXPECT_EQ(advances({ 1.5f, 0.3f, 0.4f, 0.2f }), (std::vector<std::string>{ "2 audio.set_stream(1)", "2 audio.play(0)", "4 audio.stop" }));
}

TEST_F(TracksTest, TheFirstThousandAndTwentyFourTargetsOfAPassAreWritten) {
	Ref<Animation> a;
	a.instance();
	a->set_length(1);
	std::vector<AnimTarget *> many;
	for (int i = 0; i < 1025; i++) {
		AnimTarget *t = make_anim_target(("m" + std::to_string(i)).c_str());
		scene->add_child(t);
		many.push_back(t);
		const int track = a->add_track(Animation::TYPE_VALUE);
		a->track_set_path(track, NodePath(String("m") + itos(i) + ":count"));
		a->track_insert_key(track, 0, 7);
	}
	player->add_animation("many", a);
	player->play("many");
	EXPECT_REPORT(player->advance(0.1f), "Condition ' cache_update_prop_size >= NODE_CACHE_UPDATE_MAX ' is true. Continuing..:");
	EXPECT_EQ(many[1023]->get_count(), 7);
	EXPECT_EQ(many[1024]->get_count(), 0);
}

TEST_F(TracksTest, TracksOfEveryAnimationShareOneRecordPerTarget) {
	// Two animations on one target, through two forms of its path: one
	// write per pass; the absolute form reaches the same record.
	player->add_animation("rel", value_animation(1, "t:value", { { 0, 1.0 } }));
	player->add_animation("abs", value_animation(1, "/root/scene/t:value", { { 0, 3.0 } }));
	player->play("rel");
	player->play("abs", 1.0f);
	advances({ 0.5f });
	EXPECT_EQ(advances({ 0.25f }), (std::vector<std::string>{ "2 t.value=2" }));
}

TEST_F(TracksTest, CachesFollowTheTreeAndTheLibrary) {
	player->add_animation("a", value_animation(2, "t:value", { { 0, 1.0 } }));
	player->play("a");
	advance(0.1f);
	// Another node takes the target's path; the old one left the tree, so
	// the next pass resolves the path anew.
	scene->remove_child(target);
	AnimTarget *other = make_anim_target("t");
	scene->add_child(other);
	EXPECT_EQ(advances({ 0.1f }), (std::vector<std::string>{ "2 t.value=1" }));
	EXPECT_EQ(other->get_value(), 1);
	memdelete(target);
	target = other;

	// A change of an animation's tracks clears the caches and is announced.
	trace().clear();
	player->get_animation("a")->add_track(Animation::TYPE_VALUE);
	EXPECT_EQ(trace(), (std::vector<std::string>{ "2 caches_cleared" }));

	// A root that resolves to nothing applies nothing, with a report each time.
	player->set_root(NodePath("nowhere"));
	ReportCapture capture;
	advance(0.1f);
	const std::vector<std::string> messages = capture.messages();
	EXPECT_NE(std::find(messages.begin(), messages.end(), "Condition ' !parent ' is true. Animation \"a\" of AnimationPlayer \"/root/scene/player\" finds no root node \"nowhere\"."), messages.end());
	EXPECT_NE(std::find(messages.begin(), messages.end(), stale_caches_text("its root node is not found")), messages.end());
}

TEST_F(TracksTest, ASetterThatFreesAnotherTargetMidPassLeavesNoStalePointer) {
	AnimTarget *victim = make_anim_target("victim");
	scene->add_child(victim);
	Ref<Animation> a = value_animation(2, "t:count", { { 0.0f, 1 }, { 0.5f, 2 } }, Animation::UPDATE_DISCRETE);
	const int v = a->add_track(Animation::TYPE_VALUE);
	a->track_set_path(v, NodePath("victim:value"));
	a->track_insert_key(v, 0, 5.0);
	const int d = a->add_track(Animation::TYPE_VALUE);
	a->track_set_path(d, NodePath("victim:count"));
	a->value_track_set_update_mode(d, Animation::UPDATE_DISCRETE);
	a->track_insert_key(d, 0.5f, 7);
	player->add_animation("a", a);
	player->play("a");
	advance(0.1f);
	// The target's setter frees the victim, whose tracks come later in the
	// same pass and whose value waits for the write-back.
	target->on_write = [&](AnimTarget *) {
		target->on_write = nullptr;
		memdelete(victim);
	};
	EXPECT_EQ(advances({ 0.5f }), (std::vector<std::string>{ "2 t.count=2" }));
	// The caches were dropped after the pass; the next one finds no victim.
	std::vector<std::string> after;
	EXPECT_REPORTS(after = advances({ 0.1f }),
			"Condition ' !node ' is true. returned: __null Node not found: \"victim:value\" (relative to \"/root/scene\").",
			"Condition ' !child ' is true. Continuing..: Animation \"a\" of AnimationPlayer \"/root/scene/player\", track 1 (\"victim:value\") finds no node \"victim\" from Node \"/root/scene\"; the track is not applied.",
			"Condition ' !node ' is true. returned: __null Node not found: \"victim:count\" (relative to \"/root/scene\").",
			"Condition ' !child ' is true. Continuing..: Animation \"a\" of AnimationPlayer \"/root/scene/player\", track 2 (\"victim:count\") finds no node \"victim\" from Node \"/root/scene\"; the track is not applied.");
	EXPECT_EQ(after, (std::vector<std::string>{}));
}

TEST_F(TracksTest, AGetterRunWhileTracksAreResolvedTouchesNothingItFreed) {
	// The player's root is "stage", which does not hold the player. Track 0
	// names "u", track 1 reads s's resource, whose getter acts while the
	// player resolves its tracks: it frees the root, the root's holder, s or
	// the player, replaces the animation in the library or adds a track to
	// it. Nothing freed is touched again: a freed root leaves the rest
	// unresolved, a freed s its own track alone; a replaced animation plays
	// to the end of the pass and its successor from the next; an edited one
	// is skipped for the pass and resolved anew at the next. Freed memory is
	// filled, so that a touch shows in the release build too.
	struct Rig {
		TrackStage nodes;
		AnimationPlayer *player;
		Animation *a;
	};
	struct Case {
		const char *acts;
		Object *(*frees)(const Rig &); // what the getter frees, if it frees
		void (*edits)(const Rig &); // else what it does
		bool out_of_tree; // the scene taken out of the tree: no node hears of leaving it
		std::vector<std::string> log; // of two passes when nothing is freed, else of one
		std::vector<std::string> reports;
		float amount; // s's resource after them
	};
	const auto stage = [](const Rig &r) -> Object * { return r.nodes.stage; };
	const auto holder = [](const Rig &r) -> Object * { return r.nodes.holder; };
	const auto s = [](const Rig &r) -> Object * { return r.nodes.s; };
	const auto the_player = [](const Rig &r) -> Object * { return r.player; };
	const auto replace_a = [](const Rig &r) { r.player->add_animation("a", value_animation(1, "u:value", { { 0, 7.0 } })); };
	const auto add_a_track = [](const Rig &r) { r.a->track_set_path(r.a->add_track(Animation::TYPE_VALUE), NodePath("u:flag")); };
	const std::string unresolved = "Condition ' !child ' is true. Continuing..: Animation \"a\" of AnimationPlayer \"/root/scene/player\", track 1 (\"s:resource:amount\") finds no node \"s\" from Node \"/root/scene/holder/stage\"; the track is not applied.";
	const Case cases[] = {
		{ "stage", stage, nullptr, false, {}, {}, 0 },
		{ "holder", holder, nullptr, false, {}, {}, 0 },
		{ "holder", holder, nullptr, true, {}, {}, 0 },
		{ "s", s, nullptr, false, { "1 u.value=2" }, { unresolved }, 0 },
		{ "replaces a", nullptr, replace_a, false, { "1 u.value=2", "2 u.value=7" }, {}, 2 },
		{ "edits a", nullptr, add_a_track, false, { "1 caches_cleared", "1 caches_cleared", "2 u.value=2" }, { stale_caches_text("a script run while its track paths were resolved changed its tracks") }, 3 },
		{ "player", the_player, nullptr, false, {}, {}, 0 },
	};
	FreedMemoryPoisonScope poison;
	for (const Case &c : cases) {
		SCOPED_TRACE(std::string(c.acts) + (c.out_of_tree ? ", out of the tree" : ""));
		renew_player();
		const TrackStage nodes = make_track_stage(scene);
		player->set_root(NodePath("../holder/stage"));
		Ref<Animation> a = value_animation(1, "u:value", { { 0, 2.0 } });
		const int track = a->add_track(Animation::TYPE_VALUE);
		a->track_set_path(track, NodePath("s:resource:amount"));
		a->track_insert_key(track, 0, 0.0);
		a->track_insert_key(track, 1, 4.0);
		player->add_animation("a", a);
		const Rig rig = { nodes, player, a.ptr() };
		a = Ref<Animation>(); // the library holds it alone
		player->play("a");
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
		if (c.out_of_tree) {
			root()->remove_child(scene);
		}
		anim_tick() = 0;
		trace().clear();
		ReportCapture capture;
		advance(0.5f);
		if (!freed) {
			advance(0.25f);
		}
		EXPECT_EQ(trace(), c.log);
		EXPECT_EQ(capture.messages(), c.reports);
		if (freed) {
			EXPECT_EQ(ObjectDB::get_instance(freed_id), nullptr);
		}
		EXPECT_EQ(nodes.res->amount, c.amount);
		if (c.out_of_tree) {
			root()->add_child(scene);
		}
		free_if_left(holder_id);
	}
}

TEST_F(TracksTest, CodeThatFreesThePlayerFromInsideItsOwnWorkEndsThatWorkThere) {
	// Each row frees a player from code the player itself called: a setter,
	// a transform notice, an audio node, a nested player's pass or a handler
	// of a nested player's start. Nothing of
	// the freed player may be touched afterwards: u's track comes after the
	// one that frees, so u is never written once the player is gone. Freed
	// memory is filled (glibc's perturb byte), so that a player touched after
	// its free misbehaves in the release build too, not only under a memory
	// checker.
	AnimTarget *u = make_anim_target("u");
	scene->add_child(u);
	// What a row makes afresh.
	struct Rig {
		Node *holder;
		AnimationPlayer *doomed;
		AnimationPlayer *inner;
	};
	struct Case {
		const char *name;
		Object *(*frees)(const Rig &);
		std::function<void(Animation *)> tracks; // before u's track
		std::function<void()> arm; // sets the hook that runs free_once
		std::function<void()> run;
		std::vector<std::string> log;
	};
	const auto the_doomed = [](const Rig &r) -> Object * { return r.doomed; };
	const auto the_holder = [](const Rig &r) -> Object * { return r.holder; };
	const auto the_inner = [](const Rig &r) -> Object * { return r.inner; };
	AnimationPlayer *doomed = nullptr;
	AnimationPlayer *inner = nullptr;
	FakeAudioPlayer *audio = nullptr;
	// The row's free, run once by the hook its arm sets.
	std::function<void()> free_once;
	auto track = [](Animation *p_anim, Animation::TrackType p_type, const char *p_path) {
		const int t = p_anim->add_track(p_type);
		p_anim->track_set_path(t, NodePath(p_path));
		return t;
	};
	auto value_track = [&](Animation *p_anim) {
		p_anim->track_insert_key(track(p_anim, Animation::TYPE_VALUE, "t:value"), 0, 1.0);
	};
	auto audio_track = [&](Animation *p_anim) {
		p_anim->audio_track_insert_key(track(p_anim, Animation::TYPE_AUDIO, "audio"), 0, timed_stream(2));
	};
	auto nested_track = [&](Animation *p_anim) {
		p_anim->animation_track_insert_key(track(p_anim, Animation::TYPE_ANIMATION, "inner"), 0, "walk");
	};
	auto on_t_write = [&] {
		target->on_write = [&](AnimTarget *) { run_once(free_once); };
	};
	auto on_audio = [&](const char *p_call) {
		return [&, p_call] {
			audio->on_call = [&, p_call](const std::string &p_what) {
				if (p_what == p_call) {
					run_once(free_once);
				}
			};
		};
	};
	// The inner player's start is heard; the listener logs it.
	auto on_inner_started = [&] {
		listener->listen(inner);
		listener->on_started_action = [&](const String &) { run_once(free_once); };
	};
	auto step = [&] {
		anim_tick()++;
		doomed->advance(0.5f);
	};
	auto play_and_step = [&] {
		doomed->play("a");
		step();
	};
	// The inner player is idle: the outer seek assigns "walk" and seeks it
	// with an update, a pass of the inner player inside the outer one.
	auto seek_outer = [&] {
		doomed->set_assigned_animation("a");
		doomed->seek(0.5f, true);
	};
	const Case cases[] = {
		{ "a value's write-back", the_doomed, value_track, on_t_write, play_and_step, { "1 t.value=1" } },
		{ "a value's write-back frees the parent", the_holder, value_track, on_t_write, play_and_step, { "1 t.value=1" } },
		{ "a discrete key", the_doomed,
				[&](Animation *p_anim) {
					const int t = track(p_anim, Animation::TYPE_VALUE, "t:count");
					p_anim->value_track_set_update_mode(t, Animation::UPDATE_DISCRETE);
					p_anim->track_insert_key(t, 0, 1);
					p_anim->track_insert_key(t, 0.25f, 2);
				},
				on_t_write, play_and_step, { "1 t.count=1" } },
		{ "a transform notice", the_doomed,
				[&](Animation *p_anim) {
					p_anim->transform_track_insert_key(track(p_anim, Animation::TYPE_TRANSFORM, "t"), 0, Vector3(1, 2, 3), Quat(), Vector3(1, 1, 1));
					target->watch_transforms();
				},
				on_t_write, play_and_step, { "1 t.transform=(1, 2, 3)" } },
		{ "an audio node's set_stream", the_doomed, audio_track, on_audio("set_stream"), play_and_step, { "1 audio.set_stream(2)" } },
		{ "an audio node's play", the_doomed, audio_track, on_audio("play"), play_and_step, { "1 audio.set_stream(2)", "1 audio.play(0)" } },
		{ "an audio node's stop, from play", the_doomed, audio_track, on_audio("stop"), [&] { play_and_step(); doomed->play("other"); },
				{ "1 audio.set_stream(2)", "1 audio.play(0)", "1 u.value=2", "1 audio.stop" } },
		{ "an audio node's stop, from stop", the_doomed, audio_track, on_audio("stop"), [&] { play_and_step(); doomed->stop(); },
				{ "1 audio.set_stream(2)", "1 audio.play(0)", "1 u.value=2", "1 audio.stop" } },
		{ "a nested player's pass frees the outer one", the_doomed, nested_track, on_t_write, seek_outer, { "0 t.value=0.5" } },
		{ "a nested player's pass frees the nested one", the_inner, nested_track, on_t_write, seek_outer, { "0 t.value=0.5", "0 u.value=2" } },
		// Started by the step whose window holds its key.
		{ "an inner player's start frees the outer one", the_doomed, nested_track, on_inner_started, play_and_step, { "1 started(walk)" } },
		{ "an inner player's start frees the holder", the_holder, nested_track, on_inner_started, play_and_step, { "1 started(walk)" } },
		{ "an inner player's start frees itself", the_inner, nested_track, on_inner_started, play_and_step, { "1 started(walk)", "1 u.value=2" } },
	};
	mallopt(M_PERTURB, 0xA5);
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Node *holder = add_named(scene, memnew(Node), "holder");
		doomed = memnew(AnimationPlayer);
		doomed->set_root(NodePath("../.."));
		add_named(holder, doomed, "doomed");
		inner = add_named(scene, memnew(AnimationPlayer), "inner");
		inner->add_animation("walk", value_animation(1, "t:value", { { 0, 0.0 }, { 1, 1.0 } }));
		audio = add_named(scene, memnew(FakeAudioPlayer), "audio");
		Ref<Animation> a;
		a.instance();
		a->set_length(1);
		c.tracks(a.ptr());
		a->track_insert_key(track(a.ptr(), Animation::TYPE_VALUE, "u:value"), 0, 2.0);
		doomed->add_animation("a", a);
		doomed->add_animation("other", value_animation(1, "u:value", { { 0, 3.0 } }));
		const ObjectID freed_id = c.frees({ holder, doomed, inner })->get_instance_id();
		const ObjectID doomed_id = doomed->get_instance_id();
		const ObjectID holder_id = holder->get_instance_id();
		const ObjectID inner_id = inner->get_instance_id();
		free_once = [freed_id] {
			Object *o = ObjectDB::get_instance(freed_id);
			Variant::CallError err;
			o->call("free", nullptr, 0, err);
		};
		c.arm();
		anim_tick() = 0;
		trace().clear();
		c.run();
		EXPECT_EQ(trace(), c.log);
		EXPECT_EQ(ObjectDB::get_instance(freed_id), nullptr);
		target->on_write = nullptr;
		target->set_notify_local_transform(false);
		target->log_transforms = false;
		audio->on_call = nullptr;
		listener->on_started_action = nullptr;
		memdelete(audio);
		for (ObjectID id : { inner_id, doomed_id, holder_id }) {
			free_if_left(id);
		}
	}
	mallopt(M_PERTURB, 0);
}

TEST_F(TracksTest, AStopThatFreesAnotherPlayingNodeLeavesNoStaleRecord) {
	// Two audio nodes play; whichever is stopped first frees the other, whose
	// leaving the tree drops every record at once: the rest of the stop must
	// not read the records it had before. Such a read shows under the address
	// sanitizer; in the release build the filled record's id finds nothing,
	// so there the row checks only what is stopped and freed.
	Ref<Animation> a;
	a.instance();
	a->set_length(2);
	FakeAudioPlayer *audio[2];
	ObjectID ids[2];
	for (int i = 0; i < 2; i++) {
		audio[i] = memnew(FakeAudioPlayer);
		audio[i]->set_name(i ? "audio2" : "audio1");
		scene->add_child(audio[i]);
		ids[i] = audio[i]->get_instance_id();
		const int t = a->add_track(Animation::TYPE_AUDIO);
		a->track_set_path(t, NodePath(i ? "audio2" : "audio1"));
		a->audio_track_insert_key(t, 0, timed_stream(2));
	}
	for (int i = 0; i < 2; i++) {
		const ObjectID other = ids[1 - i];
		audio[i]->on_call = [other](const std::string &p_what) {
			Object *o = ObjectDB::get_instance(other);
			if (p_what == "stop" && o) {
				memdelete(o);
			}
		};
	}
	player->add_animation("sound", a);
	player->play("sound");
	advance(0.5f);
	mallopt(M_PERTURB, 0xA5);
	trace().clear();
	player->stop();
	mallopt(M_PERTURB, 0);
	EXPECT_EQ(trace(), (std::vector<std::string>{ "1 audio.stop" }));
	const int alive = (ObjectDB::get_instance(ids[0]) != nullptr) + (ObjectDB::get_instance(ids[1]) != nullptr);
	EXPECT_EQ(alive, 1);
	for (int i = 0; i < 2; i++) {
		if (ObjectDB::get_instance(ids[i])) {
			audio[i]->on_call = nullptr;
		}
	}
}

} // namespace
