/*
 * Drives the timer node and the scene tree's own one-off timers by stepping frames by hand, then
 * checks the time left and the timeouts received. Each test passes seconds to the tree's idle or
 * physics step, so the results follow from plain subtraction and not from the real clock. The
 * fixture owns one counter object that the timers' signals are connected to. That counter records
 * each arrival first and only then runs an action chosen by the test, which lets a handler restart
 * a timer or create another one in the middle of a frame.
 */
#include "scene/main/timer.h"

#include "scene/main/scene_tree.h"
#include "scene/main/scene_tree_timer.h"
#include "scene/main/viewport.h"

#include "../scene_test_util.h"
#include "support/test_os.h"

#include <cmath>
#include <limits>

using namespace tandu_test;

namespace {

// Counts the timeouts it receives and looks at the timer as each arrives.
class TimeoutCounter : public Object {
	TDCLASS(TimeoutCounter, Object);

public:
	int count = 0;
	bool stopped_during_signal = false;
	// Starts at -1 so that a reading of 0 taken during a timeout differs from no reading at all.
	float time_left_during_signal = -1;
	// Not owned. While it is null, a timeout is only counted and the two readings above keep their
	// old values.
	Timer *timer = nullptr;
	std::function<void()> action;

	void on_timeout() {
		count++;
		if (timer) {
			stopped_during_signal = timer->is_stopped();
			time_left_during_signal = timer->get_time_left();
		}
		// Runs after the readings, so an action that restarts the timer can't change what was
		// recorded.
		if (action) {
			action();
		}
	}
	std::vector<std::string> names;
	// The name comes from the arguments bound at connection, so the order of the list is the order
	// in which the timers fired.
	void on_named(const String &p_name) {
		names.push_back(utf8(p_name));
		if (action) {
			action();
		}
	}

	// The signals are connected by method name, so a handler has to be bound here to be reached.
	static void _bind_methods() {
		ClassDB::bind_method("on_timeout", &TimeoutCounter::on_timeout);
		ClassDB::bind_method("on_named", &TimeoutCounter::on_named);
	}
};

class TimerTest : public TreeTest {
protected:
	TimeoutCounter counter;

	static void register_once() {
		// Static, because each test gets a new fixture object while the class registration lasts
		// for the whole run.
		static bool done = false;
		if (!done) {
			ClassDB::register_class<TimeoutCounter>();
			done = true;
		}
	}

	void SetUp() override {
		TreeTest::SetUp();
		register_once();
	}

	// Returns a timer that is in the tree but not started. The counter's timer pointer moves to
	// the newest one, so with two timers the readings come from the second while the timeouts of
	// both are counted.
	Timer *add_timer(float p_wait, bool p_one_shot = false) {
		Timer *t = memnew(Timer);
		t->set_wait_time(p_wait);
		t->set_one_shot(p_one_shot);
		t->connect("timeout", &counter, "on_timeout");
		counter.timer = t;
		root()->add_child(t);
		return t;
	}
};

TEST_F(TimerTest, NewTimerIsStopped) {
	Timer t;
	EXPECT_TRUE(t.is_stopped());
	EXPECT_EQ(t.get_time_left(), 0);
	EXPECT_EQ(t.get_wait_time(), 1);
	EXPECT_EQ(t.get_timer_process_mode(), Timer::TIMER_PROCESS_IDLE);
	EXPECT_FALSE(t.has_autostart());
	EXPECT_FALSE(t.is_one_shot());
}

TEST_F(TimerTest, WaitTimeMustBePositive) {
	Timer t;
	EXPECT_REPORT(t.set_wait_time(0), "Condition ' p_time <= 0 ' is true.");
	EXPECT_REPORT(t.set_wait_time(-1), "Condition ' p_time <= 0 ' is true.");
	// A refused value leaves the earlier wait time in place, here the default of 1.
	EXPECT_EQ(t.get_wait_time(), 1);
	// Not a number passes a "not above 0" test; kept, a repeating timer
	// fired every frame.
	EXPECT_REPORT(t.set_wait_time(std::numeric_limits<float>::quiet_NaN()), "Condition ' Math::is_nan(p_time) ' is true.");
	EXPECT_EQ(t.get_wait_time(), 1);
}

TEST_F(TimerTest, RepeatingTimerCarriesItsOvershoot) {
	Timer *t = add_timer(0.1);
	t->start();
	// One timeout per frame, the time left falling by 0.15 each time: it
	// stays behind and reads as 0.
	const double expected_left[] = { -0.05, -0.2, -0.35 };
	// Each step takes off the frame and adds one wait: 0.1 - 0.25 + 0.1 = -0.05, then -0.05 - 0.25
	// + 0.1 = -0.2. The wait is added once per frame, however many waits the frame covered.
	for (double left : expected_left) {
		int before = counter.count;
		tree->idle(0.25);
		EXPECT_EQ(counter.count, before + 1);
		EXPECT_NEAR(t->get_time_left(), std::max(left, 0.0), 1e-5);
	}
	EXPECT_TRUE(t->is_stopped()); // still behind, so it reads as run out

	// Short frames: a timeout in every frame until time left is positive.
	Timer *u = add_timer(0.1);
	counter.timer = u;
	counter.count = 0;
	// Both timers report to the same counter, so the first has to stop before the second one's
	// timeouts are counted.
	t->stop();
	u->start();
	tree->idle(0.35); // -0.25 +0.1 = -0.15
	tree->idle(0.01); // -0.16 +0.1 = -0.06
	tree->idle(0.01); // -0.07 +0.1 = 0.03
	EXPECT_EQ(counter.count, 3);
	tree->idle(0.01); // 0.02
	EXPECT_EQ(counter.count, 3);
	EXPECT_NEAR(u->get_time_left(), 0.02, 1e-5);
}

TEST_F(TimerTest, OneShotStopsBeforeItsTimeout) {
	Timer *t = add_timer(0.5, true);
	t->start();
	tree->idle(0.3);
	EXPECT_EQ(counter.count, 0);
	// 0.5 - 0.3 leaves 0.2, and this frame takes it to -0.1, which fires.
	tree->idle(0.3);
	EXPECT_EQ(counter.count, 1);
	// The timer has already stopped when the signal goes out. Stopping after it would undo a start
	// made by the handler, which the second half of this test relies on.
	EXPECT_TRUE(counter.stopped_during_signal);
	EXPECT_EQ(counter.time_left_during_signal, 0);
	tree->idle(1.0);
	EXPECT_EQ(counter.count, 1);
	EXPECT_FALSE(t->is_processing_internal());

	// A handler may start it again.
	counter.action = [t]() { t->start(); };
	t->start();
	tree->idle(0.6);
	EXPECT_EQ(counter.count, 2);
	EXPECT_FALSE(t->is_stopped());
	// The action holds a plain pointer to the timer and the counter outlives this test body, so it
	// is cleared here.
	counter.action = nullptr;
}

TEST_F(TimerTest, ExactlyZeroFiresInTheNextStep) {
	Timer *t = add_timer(0.5);
	t->start();
	tree->idle(0.5);
	// 0.5 - 0.5 is exactly 0, and a timeout needs the time left to be below 0.
	EXPECT_EQ(counter.count, 0);
	// Reads as stopped because no time is left, yet the countdown is still active and fires in the
	// next frame.
	EXPECT_TRUE(t->is_stopped());
	tree->idle(0.01);
	EXPECT_EQ(counter.count, 1);
}

TEST_F(TimerTest, StartWithATimeKeepsIt) {
	Timer *t = add_timer(1);
	t->start(2.5);
	EXPECT_EQ(t->get_wait_time(), 2.5);
	EXPECT_FLOAT_EQ(t->get_time_left(), 2.5);
	t->start();
	EXPECT_EQ(t->get_wait_time(), 2.5);
	// Zero and negative times count as no time given: the timer starts with the wait time it
	// already has.
	t->start(0);
	EXPECT_EQ(t->get_wait_time(), 2.5);
	t->start(-3);
	EXPECT_EQ(t->get_wait_time(), 2.5);
}

TEST_F(TimerTest, PausingHoldsTheTimeLeft) {
	Timer *t = add_timer(1);
	t->start();
	tree->idle(0.25);
	t->set_paused(true);
	tree->idle(0.25);
	EXPECT_FLOAT_EQ(t->get_time_left(), 0.75);
	t->set_paused(false);
	tree->idle(0.25);
	EXPECT_FLOAT_EQ(t->get_time_left(), 0.5);

	// Stopped while held: a later start stays held.
	t->set_paused(true);
	t->stop();
	// Stopping does not lift the pause. The start below refills the time left to 1, but nothing is
	// taken off until the pause ends.
	EXPECT_TRUE(t->is_paused());
	t->start();
	tree->idle(0.25);
	EXPECT_FLOAT_EQ(t->get_time_left(), 1);
	t->set_paused(false);
	tree->idle(0.25);
	EXPECT_FLOAT_EQ(t->get_time_left(), 0.75);
}

TEST_F(TimerTest, ProcessModeChoosesTheFrames) {
	Timer *t = add_timer(1);
	t->set_timer_process_mode(Timer::TIMER_PROCESS_PHYSICS);
	t->start();
	tree->idle(0.25);
	// The idle frame passes without effect, since only physics steps count in this mode.
	EXPECT_FLOAT_EQ(t->get_time_left(), 1);
	tree->iteration(0.25);
	EXPECT_FLOAT_EQ(t->get_time_left(), 0.75);

	// Switching while running moves the countdown without resetting it.
	t->set_timer_process_mode(Timer::TIMER_PROCESS_IDLE);
	EXPECT_TRUE(t->is_processing_internal());
	EXPECT_FALSE(t->is_physics_processing_internal());
	tree->iteration(0.25);
	EXPECT_FLOAT_EQ(t->get_time_left(), 0.75);
	tree->idle(0.25);
	EXPECT_FLOAT_EQ(t->get_time_left(), 0.5);
}

TEST_F(TimerTest, AutostartOnceAtReady) {
	Timer *t = memnew(Timer);
	t->set_autostart(true);
	t->set_wait_time(0.5);
	EXPECT_TRUE(t->is_stopped());
	root()->add_child(t);
	EXPECT_FALSE(t->is_stopped());
	EXPECT_FALSE(t->has_autostart());
	// Stopped first, so that a second automatic start on re-entering the tree would show.
	t->stop();
	root()->remove_child(t);
	root()->add_child(t);
	EXPECT_TRUE(t->is_stopped());
}

TEST_F(TimerTest, StartedOutsideATreeWaitsForOne) {
	Timer *t = memnew(Timer);
	t->start(1);
	tree->idle(0.5);
	// The start has set the time left, but no frame reaches a node outside the tree. Entering it
	// later continues from 1 and does not start again.
	EXPECT_FLOAT_EQ(t->get_time_left(), 1);
	root()->add_child(t);
	tree->idle(0.5);
	EXPECT_FLOAT_EQ(t->get_time_left(), 0.5);
}

TEST_F(TimerTest, PausedTreeStopsTimersThatMayNotProcess) {
	Timer *held = add_timer(1);
	Timer *running = add_timer(1);
	running->set_pause_mode(Node::PAUSE_MODE_PROCESS);
	held->start();
	running->start();
	tree->set_pause(true);
	tree->idle(0.25);
	EXPECT_FLOAT_EQ(held->get_time_left(), 1);
	EXPECT_FLOAT_EQ(running->get_time_left(), 0.75);
	tree->set_pause(false);
}

TEST_F(TimerTest, ScriptInterface) {
	Timer t;
	List<PropertyInfo> props;
	ClassDB::get_property_list("Timer", &props, true);
	std::vector<std::string> names;
	for (List<PropertyInfo>::Element *E = props.front(); E; E = E->next()) {
		names.push_back(utf8(E->get().name));
	}
	// Compared as a whole list, so an added, renamed or reordered property fails here.
	EXPECT_EQ(names, std::vector<std::string>({ "process_mode", "wait_time", "one_shot", "autostart", "paused", "time_left" }));
	t.set("wait_time", 2.0);
	EXPECT_EQ(float(t.get("wait_time")), 2.0f);
	// Calling by name takes the same path as in C++: a positive time also becomes the wait time.
	t.call("start", 3.0);
	EXPECT_EQ(float(t.get("wait_time")), 3.0f);
	EXPECT_EQ(int(ClassDB::get_integer_constant("Timer", "TIMER_PROCESS_IDLE")), 1);
}

// Adds nothing to the fixture and gives these tests a suite name of their own. None of them sets
// the counter's timer pointer.
class SceneTreeTimerTest : public TimerTest {};

TEST_F(SceneTreeTimerTest, CountsDownInIdleFramesAndFiresBelowZero) {
	Ref<SceneTreeTimer> t = tree->create_timer(1.0);
	t->connect("timeout", &counter, "on_timeout");
	const float expected[] = { 0.75, 0.5, 0.25, 0.0 };
	for (float e : expected) {
		tree->idle(0.25);
		EXPECT_FLOAT_EQ(t->get_time_left(), e);
		EXPECT_EQ(counter.count, 0);
	}
	// Physics steps don't count for these timers. Otherwise this one would take the time from 0 to
	// -0.25 and fire.
	tree->iteration(0.25);
	EXPECT_EQ(counter.count, 0);
	tree->idle(0.25);
	EXPECT_EQ(counter.count, 1);
	// Fired timers are let go: setting the time again fires nothing.
	t->set_time_left(0.1);
	tree->idle(1);
	EXPECT_EQ(counter.count, 1);
}

TEST_F(SceneTreeTimerTest, ZeroAndNegativeTimes) {
	Ref<SceneTreeTimer> zero = tree->create_timer(0);
	Ref<SceneTreeTimer> negative = tree->create_timer(-1);
	zero->connect("timeout", &counter, "on_named", Node::make_binds(String("zero")));
	negative->connect("timeout", &counter, "on_named", Node::make_binds(String("negative")));
	// A frame of no length separates the two: -1 is already below 0 and fires, while 0 stays at 0
	// until the next frame takes it to -0.01.
	tree->idle(0);
	EXPECT_EQ(counter.names, std::vector<std::string>({ "negative" }));
	tree->idle(0.01);
	EXPECT_EQ(counter.names, std::vector<std::string>({ "negative", "zero" }));
}

// A time that is not a number could never run out: it is refused. An
// infinite time is a timer that never fires, and minus infinity fires at the
// first count, as any negative time does.
TEST_F(SceneTreeTimerTest, NotANumberIsRefusedAndInfiniteTimesAreKept) {
	struct Case {
		const char *name;
		float seconds;
		bool refused;
		int fired_after_frames; // Timeouts after three frames of a second.
	};
	const float infinity = std::numeric_limits<float>::infinity();
	const Case cases[] = {
		{ "not a number", std::numeric_limits<float>::quiet_NaN(), true, 0 },
		{ "infinity", infinity, false, 0 },
		{ "minus infinity", -infinity, false, 1 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		// The rows share one counter, so each starts from zero.
		counter.count = 0;
		Ref<SceneTreeTimer> t;
		::tandu_test::ReportCapture capture;
		t = tree->create_timer(c.seconds);
		if (c.refused) {
			EXPECT_TRUE(t.is_null());
			EXPECT_EQ(capture.messages(), std::vector<std::string>{ "Condition ' Math::is_nan(p_delay_sec) ' is true. returned: Ref<SceneTreeTimer>()" });
			continue;
		}
		ASSERT_TRUE(t.is_valid());
		EXPECT_EQ(capture.messages(), std::vector<std::string>{});
		t->connect("timeout", &counter, "on_timeout");
		// Three frames, so that a timer firing again after its first timeout would be noticed.
		for (int i = 0; i < 3; i++) {
			tree->idle(1);
		}
		// The tree still holds the infinity row's timer while the last row runs. It adds nothing
		// to the count, as infinity less a second is still infinity.
		EXPECT_EQ(counter.count, c.fired_after_frames);
	}
}

TEST_F(SceneTreeTimerTest, PauseModeProcess) {
	// The second argument decides whether the timer counts while the tree is paused; left out, it
	// does.
	Ref<SceneTreeTimer> held = tree->create_timer(1, false);
	Ref<SceneTreeTimer> counting = tree->create_timer(1);
	EXPECT_TRUE(counting->is_pause_mode_process());
	tree->set_pause(true);
	tree->idle(0.25);
	EXPECT_FLOAT_EQ(held->get_time_left(), 1);
	EXPECT_FLOAT_EQ(counting->get_time_left(), 0.75);
	tree->set_pause(false);
	tree->idle(0.25);
	EXPECT_FLOAT_EQ(held->get_time_left(), 0.75);
}

TEST_F(SceneTreeTimerTest, SameFrameInCreationOrderAndNewTimersWait) {
	Ref<SceneTreeTimer> first = tree->create_timer(0.1);
	Ref<SceneTreeTimer> second = tree->create_timer(0.2);
	first->connect("timeout", &counter, "on_named", Node::make_binds(String("first")));
	second->connect("timeout", &counter, "on_named", Node::make_binds(String("second")));
	Ref<SceneTreeTimer> made;
	counter.action = [&]() {
		// The action runs for every named timeout, and this check keeps it to a single new timer.
		if (made.is_null()) {
			made = tree->create_timer(0);
			made->connect("timeout", &counter, "on_named", Node::make_binds(String("made")));
		}
	};
	tree->idle(0.5);
	EXPECT_EQ(counter.names, std::vector<std::string>({ "first", "second" }));
	ASSERT_TRUE(made.is_valid());
	// Had the new timer been counted in the frame that made it, it would have gone from 0 to -0.5
	// and fired already.
	EXPECT_FLOAT_EQ(made->get_time_left(), 0);
	tree->idle(0.5);
	EXPECT_EQ(counter.names, std::vector<std::string>({ "first", "second", "made" }));
	// The action refers to a local variable of this test, so it must not outlive it.
	counter.action = nullptr;
}

TEST_F(SceneTreeTimerTest, UnreferencedTimerLivesUntilItFires) {
	ObjectID id;
	{
		Ref<SceneTreeTimer> t = tree->create_timer(0.1);
		t->connect("timeout", &counter, "on_timeout");
		// An id holds no reference, so it can tell whether the timer still exists without keeping
		// it alive.
		id = t->get_instance_id();
	}
	// The only reference here is gone, so it is the tree that keeps the timer alive until it
	// fires.
	ASSERT_NE(ObjectDB::get_instance(id), nullptr);
	tree->idle(0.5);
	EXPECT_EQ(counter.count, 1);
	EXPECT_EQ(ObjectDB::get_instance(id), nullptr);
}

TEST_F(SceneTreeTimerTest, ScriptForm) {
	// Called by name with the time alone, so the pause argument takes its default.
	Variant v = tree->call("create_timer", 2.0);
	Ref<SceneTreeTimer> t = v;
	ASSERT_TRUE(t.is_valid());
	EXPECT_TRUE(t->is_pause_mode_process());
	EXPECT_FLOAT_EQ(float(t->get("time_left")), 2.0f);
}

} // namespace
