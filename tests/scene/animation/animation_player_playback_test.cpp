// AnimationPlayer playback: play, play backwards, queue, stop, seek and the
// end of an animation as tables of positions and signals per step; cross-fade
// countdowns, process modes, autoplay and refused times.

#include "scene/animation/animation_test_util.h"

#include <cmath>
#include <malloc.h>

namespace {

using namespace tandu_test;

class PlaybackTest : public PlayerTreeTest {
protected:
	// "a" and "b" of length 1, "loop" of length 1 looping; each moves
	// t.value from 0 to its length.
	void SetUp() override {
		PlayerTreeTest::SetUp();
		player->add_animation("a", value_animation(1, "t:value", { { 0, 0.0 }, { 1, 1.0 } }));
		player->add_animation("b", value_animation(1, "t:value", { { 0, 10.0 }, { 1, 11.0 } }));
		player->add_animation("loop", value_animation(1, "t:value", { { 0, 0.0 }, { 1, 1.0 } }, Animation::UPDATE_CONTINUOUS, true));
	}

	std::vector<std::string> signals_only(const std::vector<std::string> &p_log) {
		std::vector<std::string> out;
		for (const std::string &line : p_log) {
			if (line.find("t.value") == std::string::npos) {
				out.push_back(line);
			}
		}
		return out;
	}
};

TEST_F(PlaybackTest, StepsMoveThePositionAndAnnounceTheEnd) {
	struct Case {
		const char *name;
		std::function<void()> start;
		std::vector<float> deltas;
		std::vector<float> positions; // after each step
		std::vector<std::string> signals;
		bool playing_after;
	};
	const Case cases[] = {
		{ "forward", [&] { player->play("a"); }, { 0.4f, 0.4f, 0.4f }, { 0.4f, 0.8f, 1.0f }, { "0 started(a)", "3 finished(a)" }, false },
		{ "backwards", [&] { player->play_backwards("a"); }, { 0.25f, 0.25f, 0.25f, 0.25f }, { 0.75f, 0.5f, 0.25f, 0.0f }, { "0 started(a)", "4 finished(a)" }, false },
		{ "a loop lands on its end, not its start", [&] { player->play("loop"); player->seek(0.5f); }, { 0.5f, 0.5f }, { 1.0f, 0.5f }, { "0 started(loop)" }, true },
		{ "a step that does not move ends silently at the end", [&] { player->play_backwards("a"); }, { 0 }, { 1.0f }, { "0 started(a)" }, false },
		{ "backwards at 0 never ends", [&] { player->play_backwards("a"); player->seek(0); }, { 0.3f, 0.3f }, { 0.0f, 0.0f }, { "0 started(a)" }, true },
		{ "half speed", [&] { player->play("a", -1, 0.5f); }, { 0.4f }, { 0.2f }, { "0 started(a)" }, true },
		{ "queued after the end", [&] { player->queue("a"); player->queue("b"); }, { 0.6f, 0.6f, 0.6f, 0.6f }, { 0.6f, 0.0f, 0.6f, 1.0f }, { "0 started(a)", "2 started(b)", "2 changed(a,b)", "4 finished(b)" }, false },
		{ "next link queues its successor", [&] { player->animation_set_next("a", "b"); player->play("a"); }, { 1.0f, 1.0f }, { 0.0f, 1.0f }, { "0 started(a)", "1 started(b)", "1 changed(a,b)", "2 finished(b)" }, false },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		player->stop();
		player->animation_set_next("a", StringName());
		anim_tick() = 0;
		trace().clear();
		c.start();
		std::vector<float> positions;
		for (float d : c.deltas) {
			advance(d);
			positions.push_back(player->get_current_animation_position());
		}
		EXPECT_EQ(positions, c.positions);
		EXPECT_EQ(signals_only(trace()), c.signals);
		EXPECT_EQ(player->is_playing(), c.playing_after);
	}
}

TEST_F(PlaybackTest, PlayKeepsOrRestartsThePositionAndStopPausesOrResets) {
	player->play("a");
	advance(0.5f);
	// Played again while playing: the position stays.
	player->play("a");
	EXPECT_EQ(player->get_current_animation_position(), 0.5f);
	// Paused and resumed.
	player->stop(false);
	EXPECT_FALSE(player->is_playing());
	EXPECT_EQ(player->get_assigned_animation(), "a");
	EXPECT_EQ(player->get_current_animation(), "");
	player->play();
	EXPECT_EQ(player->get_current_animation_position(), 0.5f);
	// Finished, then played again: from the start.
	advance(0.5f);
	EXPECT_FALSE(player->is_playing());
	player->play("a");
	EXPECT_EQ(player->get_current_animation_position(), 0.0f);
	// Backwards from 0 starts at the end.
	player->play_backwards("a");
	EXPECT_EQ(player->get_current_animation_position(), 1.0f);
	EXPECT_EQ(player->get_playing_speed(), -1.0f);
	// Reset, then the assigned animation again from 0 without a cross-fade.
	player->set_default_blend_time(0.5f);
	player->stop(true);
	player->play();
	EXPECT_EQ(player->get_current_animation_position(), 0.0f);
	trace().clear();
	advance(0.25f);
	EXPECT_EQ(trace(), (std::vector<std::string>{ "3 t.value=0.25" }));
	// Another animation replaces the queue.
	player->queue("b");
	player->play("loop");
	EXPECT_EQ(player->get_queue().size(), 0);
	// "[stop]" stops with reset; the animation already playing is left alone.
	player->set_current_animation("loop");
	EXPECT_TRUE(player->is_playing());
	player->set_current_animation("[stop]");
	EXPECT_FALSE(player->is_valid());
}

TEST_F(PlaybackTest, AQueuedNameNotInTheLibraryFailsOnlyWhenItsTurnComes) {
	player->play("a");
	player->queue("missing");
	player->queue("b");
	std::vector<std::string> log;
	EXPECT_REPORT(log = advances({ 1.0f }), "Method/Function Failed. Animation \"missing\" does not exist in AnimationPlayer \"/root/scene/player\".");
	// The name left the queue; the finished animation stays current at its end.
	EXPECT_EQ(signals_only(log), (std::vector<std::string>{ "1 changed(a,a)" }));
	EXPECT_TRUE(player->is_playing());
	// The next step does not move: b starts, unannounced.
	EXPECT_EQ(signals_only(advances({ 0.5f })), (std::vector<std::string>{ "2 started(b)" }));
}

TEST_F(PlaybackTest, AFinishedHandlerMayPlayAgain) {
	listener->on_finished_action = [&](const String &) {
		listener->on_finished_action = nullptr;
		player->play("b");
	};
	player->play("a");
	EXPECT_EQ(signals_only(advances({ 1.0f, 0.5f })), (std::vector<std::string>{ "1 finished(a)", "1 started(b)" }));
	EXPECT_TRUE(player->is_playing());
	EXPECT_EQ(player->get_current_animation_position(), 0.5f);
}

TEST_F(PlaybackTest, AStartedHandlerMayStopAtAQueuedTransition) {
	// The handler of the queued animation's start stops the player, which
	// empties the queue the name was taken from; the name's next link is
	// still read, and plays since nothing is playing any more.
	listener->on_started_action = [&](const String &p_name) {
		if (p_name == "b") {
			player->stop();
		}
	};
	player->animation_set_next("b", "loop");
	player->play("a");
	player->queue("b");
	EXPECT_EQ(signals_only(advances({ 1.0f })), (std::vector<std::string>{ "1 started(b)", "1 started(loop)", "1 changed(a,loop)" }));
	EXPECT_TRUE(player->is_playing());
	EXPECT_EQ(player->get_assigned_animation(), "loop");
	EXPECT_EQ(player->get_queue().size(), 0);
}

TEST_F(PlaybackTest, AHandlerMayFreeThePlayer) {
	// Each handler frees the player that emits to it; the player's code after
	// the emission must then leave it alone (the next link of "a" would queue
	// "b", the end would be handled, a playing player marked as sought).
	struct Case {
		const char *name;
		const char *frees_on; // the logged signal whose handler frees
		std::function<void(AnimationPlayer *)> start;
		std::vector<std::string> signals;
	};
	// Freed memory is filled, so that a player touched after its free
	// misbehaves here and not only under a memory checker.
	mallopt(M_PERTURB, 0xA5);
	const Case cases[] = {
		{ "started by play", "started(a)", [](AnimationPlayer *p) { p->play("a"); }, { "0 started(a)" } },
		{ "started at a queued transition", "started(a)", [](AnimationPlayer *p) { p->play("b"); p->queue("a"); p->advance(1.0f); }, { "0 started(b)", "0 started(a)" } },
		{ "changed", "changed(b,loop)", [](AnimationPlayer *p) { p->play("b"); p->queue("loop"); p->advance(1.0f); }, { "0 started(b)", "0 started(loop)", "0 changed(b,loop)" } },
		{ "finished", "finished(b)", [](AnimationPlayer *p) { p->play("b"); p->advance(1.0f); }, { "0 started(b)", "0 finished(b)" } },
		{ "caches cleared", "caches_cleared", [](AnimationPlayer *p) { p->play("b"); p->get_animation("b")->add_track(Animation::TYPE_VALUE); }, { "0 started(b)", "0 caches_cleared" } },
		// Entering again with a ready pass due: the autoplay's start frees
		// it before its first step.
		{ "started by autoplay", "started(b)",
				[](AnimationPlayer *p) {
					Node *parent = p->get_parent();
					parent->remove_child(p);
					p->set_autoplay("b");
					p->request_ready();
					parent->add_child(p);
				},
				{ "0 started(b)" } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		AnimationPlayer *p = memnew(AnimationPlayer);
		p->set_name("doomed");
		p->add_animation("a", value_animation(1, "t:value", { { 0, 0.0 }, { 1, 1.0 } }));
		p->add_animation("b", value_animation(1, "t:value", { { 0, 0.0 }, { 1, 1.0 } }));
		p->add_animation("loop", value_animation(1, "t:value", { { 0, 0.0 }, { 1, 1.0 } }, Animation::UPDATE_CONTINUOUS, true));
		p->animation_set_next("a", "b");
		listener->listen(p);
		const ObjectID id = p->get_instance_id();
		const std::string frees_on = std::string("0 ") + c.frees_on;
		listener->on_any_action = [&](const char *) {
			Object *o = ObjectDB::get_instance(id);
			if (o && trace().back() == frees_on) {
				memdelete(o);
			}
		};
		anim_tick() = 0;
		trace().clear();
		scene->add_child(p);
		c.start(p);
		listener->on_any_action = nullptr;
		EXPECT_EQ(ObjectDB::get_instance(id), nullptr);
		EXPECT_EQ(signals_only(trace()), c.signals);
	}
	mallopt(M_PERTURB, 0);
}

TEST_F(PlaybackTest, SeeksApplyAtOnceOrAtTheNextStep) {
	// Never played: nothing to seek.
	EXPECT_REPORT(player->seek(0.5f), "Condition ' !playback.current.from ' is true.");
	player->set_assigned_animation("a");
	trace().clear();
	player->seek(0.25f, true);
	EXPECT_EQ(trace(), (std::vector<std::string>{ "0 t.value=0.25" }));
	EXPECT_FALSE(player->is_playing());
	// Stopped with reset: the assigned name is made current again.
	player->stop(true);
	player->seek(0.75f);
	EXPECT_EQ(player->get_current_animation_position(), 0.75f);
	// Seeking to the end while playing ends playback without a signal.
	player->play("a");
	trace().clear();
	player->seek(1.0f, true);
	EXPECT_EQ(trace(), (std::vector<std::string>{ "0 t.value=1" }));
	EXPECT_FALSE(player->is_playing());
}

TEST_F(PlaybackTest, TimesThatAreNoNumberAreRefusedAndChangeNothing) {
	player->play("a");
	advance(0.5f);
	const std::string refused = "Condition ' !std::isfinite(p_time) ' is true. AnimationPlayer \"/root/scene/player\": ";
	for (const NotFinite &bad : not_finite_numbers()) {
		EXPECT_REPORT(player->seek(bad.value), refused + "seek is given " + bad.text + ", not a finite number; the position stays where it was.");
		EXPECT_REPORT(player->advance(bad.value), refused + "advance is given " + bad.text + ", not a finite number; the step is not taken.");
		EXPECT_EQ(player->get_current_animation_position(), 0.5f);
	}
	EXPECT_REPORT(player->set_blend_time("a", "b", NAN), refused + "the blend time from \"a\" to \"b\" is given nan, not a finite number; it keeps its value.");
	EXPECT_EQ(player->get_blend_time("a", "b"), 0.0f);
}

TEST_F(PlaybackTest, CrossFadesCountDownAtThePlayersSpeedAndNeverPileUp) {
	// A fade of 0.5 s at double speed, steps of 0.125 s: weights 1, 0.5 and
	// 0, and gone after the step whose countdown drops below 0.
	player->set_speed_scale(2);
	player->play("a");
	advance(0.125f);
	player->play("b", 0.5f);
	EXPECT_EQ(advances({ 0.125f, 0.125f, 0.125f, 0.125f }), (std::vector<std::string>{
																	"2 t.value=0.5", // a alone (weight 1)
																	"3 t.value=5.625", // 10.5 toward 0.75 by 0.5
																	"4 t.value=10.75", // weight 0
																	"5 t.value=11", "5 finished(b)", // the fade is gone
															}));

	// At speed 0 a fade cannot advance: each is dropped after its pass
	// instead of piling up with every play and pulling the value its way.
	player->set_speed_scale(0);
	for (int i = 0; i < 100; i++) {
		player->play(i % 2 ? "a" : "b", 1.0f);
		player->advance(0.1f);
	}
	player->set_speed_scale(1);
	player->play("a", 0);
	anim_tick() = 0;
	EXPECT_EQ(advances({ 0.25f }), (std::vector<std::string>{ "1 t.value=0.25" }));
}

TEST_F(PlaybackTest, AnEndlessCrossFadeIsReportedAndPlaysWithoutAFade) {
	// An endless fade has no weight to give: the new animation plays alone
	// and its values stay numbers.
	struct Case {
		const char *name;
		float custom_blend;
		float default_blend;
	};
	const Case cases[] = {
		{ "custom time", INFINITY, 0 },
		{ "default time", -1, INFINITY },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		player->stop();
		player->set_default_blend_time(c.default_blend);
		anim_tick() = 0;
		player->play("a");
		advance(0.25f);
		EXPECT_REPORT(player->play("b", c.custom_blend), "Condition ' !std::isfinite(blend_time) ' is true. AnimationPlayer \"/root/scene/player\": the cross-fade from \"a\" to \"b\" is given inf, not a finite number; \"b\" plays at once, without a fade.");
		EXPECT_TRUE(player->is_playing());
		EXPECT_EQ(advances({ 0.25f }), (std::vector<std::string>{ "2 t.value=10.25" }));
	}
}

TEST_F(PlaybackTest, ProcessModesChooseTheFramesThatStep) {
	player->play("a");
	tree->idle(0.25f);
	EXPECT_EQ(player->get_current_animation_position(), 0.25f);
	tree->iteration(0.25f);
	EXPECT_EQ(player->get_current_animation_position(), 0.25f);
	player->set_animation_process_mode(AnimationPlayer::ANIMATION_PROCESS_PHYSICS);
	tree->idle(0.25f);
	tree->iteration(0.25f);
	EXPECT_EQ(player->get_current_animation_position(), 0.5f);
	player->set_animation_process_mode(AnimationPlayer::ANIMATION_PROCESS_MANUAL);
	tree->idle(0.25f);
	tree->iteration(0.25f);
	EXPECT_EQ(player->get_current_animation_position(), 0.5f);
	advance(0.25f);
	EXPECT_EQ(player->get_current_animation_position(), 0.75f);
	// Inactive: frozen, still playing; active again: on from there.
	player->set_animation_process_mode(AnimationPlayer::ANIMATION_PROCESS_IDLE);
	player->set_active(false);
	tree->idle(0.1f);
	EXPECT_TRUE(player->is_playing());
	EXPECT_EQ(player->get_current_animation_position(), 0.75f);
	player->set_active(true);
	tree->idle(0.125f);
	EXPECT_EQ(player->get_current_animation_position(), 0.875f);
}

TEST_F(PlaybackTest, AutoplayStartsWhenReadyAndAppliesTheStart) {
	AnimationPlayer *second = memnew(AnimationPlayer);
	second->add_animation("b", value_animation(1, "t:value", { { 0, 10.0 }, { 1, 11.0 } }));
	second->set_autoplay("b");
	trace().clear();
	scene->add_child(second);
	EXPECT_EQ(trace(), (std::vector<std::string>{ "0 t.value=10" }));
	EXPECT_TRUE(second->is_playing());
	// After entering the tree the name no longer matters.
	EXPECT_REPORT(second->set_autoplay("a"), "Setting autoplay after the node has been added to the scene has no effect.");
	// An absent name starts nothing.
	AnimationPlayer *third = memnew(AnimationPlayer);
	third->set_autoplay("nothing");
	scene->add_child(third);
	EXPECT_FALSE(third->is_playing());
}

} // namespace
