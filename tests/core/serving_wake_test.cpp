// A thread that serves queues while it waits (the main thread in a script's
// Mutex.lock(), Semaphore.wait() or a join) sleeps between looks at its
// queues, for at most ServingWake::LOOK_USEC; whatever it waits for comes
// with a wake, so the wait ends as soon as it can, not at the next look.
// Each row is one thing that wakes such a waiter: the waiter sleeps first
// (the helper thread waits for it to), then the helper wakes it, and the
// time from the wake to the end of the wait is measured over many wakes.
// A wake lost leaves the wait a look late, tens of milliseconds.

#include "core/bind/mutex_bind.h"
#include "core/bind/semaphore_bind.h"
#include "core/command_queue_mt.h"
#include "core/os/memory.h"
#include "core/os/pause_points.h"
#include "core/os/thread.h"
#include "core/serving_wake.h"
#include "core/ustring.h"
#include "support/test_os.h"
#include "support/wait_deadline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

using namespace tandu_test;

namespace serving_wake_test {

typedef std::chrono::steady_clock Clock;

// The median of the wakes' lateness stays under this. A woken wait ends in
// microseconds; a lost wake ends it at the next look (up to LOOK_USEC,
// 50 ms), so 5 ms tells them apart with room for a busy machine's
// scheduling.
constexpr auto WAKE_LATENESS_BOUND = std::chrono::milliseconds(5);
static_assert(std::chrono::microseconds(ServingWake::LOOK_USEC) > 4 * WAKE_LATENESS_BOUND, "a lost wake must stand out");
// Wakes measured a row: enough that the median ignores a few preempted
// ones.
const int WAKES_MEASURED = 40;

// Tells the helper thread that the waiter has gone to sleep.
struct WaiterSleeps {
	static std::mutex lock;
	static std::condition_variable changed;
	static Thread::ID waiter;
	static bool asleep;

	static void hook(PausePoints::Point p_point, const String &) {
		if (p_point != PausePoints::SERVING_WAITER_SLEEPS || Thread::get_caller_id() != waiter) {
			return;
		}
		std::lock_guard<std::mutex> guard(lock);
		asleep = true;
		changed.notify_all();
	}
	static void arm() {
		std::lock_guard<std::mutex> guard(lock);
		asleep = false;
	}
	static bool wait_until_asleep() {
		std::unique_lock<std::mutex> guard(lock);
		WITHIN_DEADLINE(changed.wait(guard, [] { return asleep; }));
		return asleep;
	}

	WaiterSleeps() {
		waiter = Thread::get_caller_id();
		PausePoints::set_hook(hook);
	}
	~WaiterSleeps() { PausePoints::set_hook(nullptr); }
};
std::mutex WaiterSleeps::lock;
std::condition_variable WaiterSleeps::changed;
Thread::ID WaiterSleeps::waiter = 0;
bool WaiterSleeps::asleep = false;

struct AnsweringServer {
	int calls = 0;
	void call() { calls++; }
};

struct WakeState {
	Ref<_Mutex> mutex;
	Ref<_Semaphore> semaphore;
	CommandQueueMT *queue = nullptr;
	AnsweringServer server;
	Thread *helper = nullptr;
	// Set by the helper: what it holds before the waiter waits, the moment
	// it wakes the waiter, and (for a wake that is itself a wait) when its
	// own wait ended.
	std::mutex held_lock;
	std::condition_variable held_changed;
	bool held = false;
	// Set by the waiter once its wait ended: the helper lives until then,
	// so that its end (a wake of its own) cannot stand in for the row's.
	bool ended = false;
	Clock::time_point woken_at;
	Clock::time_point answered_at;
};

struct WakeRow {
	const char *name;
	// On the helper, before the waiter waits: takes what the waiter is to
	// wait for.
	void (*hold)(WakeState &);
	// On the helper, once the waiter sleeps: the wake.
	void (*wake)(WakeState &);
	// On the waiter (which serves a queue): the wait the wake ends.
	void (*wait)(WakeState &);
	// The wait is the join of the helper.
	bool wait_joins;
	// The wait that ends late is the helper's own (its answer).
	bool helper_waits;
};

void nothing(WakeState &) {}
void lock_mutex(WakeState &p_state) { p_state.mutex->lock(); }
void lock_and_unlock_mutex(WakeState &p_state) {
	p_state.mutex->lock();
	p_state.mutex->unlock();
}

// Every wake of a serving waiter (the callers of ServingWake::notify).
const WakeRow wake_rows[] = {
	{ "a script Mutex let go", lock_mutex, [](WakeState &p_state) { p_state.mutex->unlock(); }, lock_and_unlock_mutex, false, false },
	{ "a script Semaphore posted", nothing, [](WakeState &p_state) { p_state.semaphore->post(); }, [](WakeState &p_state) { WITHIN_DEADLINE(p_state.semaphore->wait()); }, false, false },
	{ "a thread's end", nothing, nothing, [](WakeState &p_state) { WITHIN_DEADLINE(Thread::wait_to_finish(p_state.helper)); }, true, false },
	// The waiter, kept in a Mutex.lock(), runs the call a producer waits
	// for an answer to on a queue the waiter serves.
	{ "a producer waiting for its answer", lock_mutex, [](WakeState &p_state) {
		 p_state.queue->push_and_sync(&p_state.server, &AnsweringServer::call);
		 p_state.answered_at = Clock::now();
		 p_state.mutex->unlock();
	 },
			lock_and_unlock_mutex, false, true },
};

struct Helper {
	const WakeRow *row = nullptr;
	WakeState *state = nullptr;
	static void run(void *p_self) {
		Helper *self = static_cast<Helper *>(p_self);
		WakeState &state = *self->state;
		self->row->hold(state);
		{
			std::lock_guard<std::mutex> guard(state.held_lock);
			state.held = true;
			state.held_changed.notify_all();
		}
		WITHIN_DEADLINE(WaiterSleeps::wait_until_asleep());
		state.woken_at = Clock::now();
		self->row->wake(state);
		if (!self->row->wait_joins) {
			std::unique_lock<std::mutex> guard(state.held_lock);
			WITHIN_DEADLINE(state.held_changed.wait(guard, [&] { return state.ended; }));
		}
	}
};

bool wait_until_held(WakeState &p_state) {
	std::unique_lock<std::mutex> guard(p_state.held_lock);
	WITHIN_DEADLINE(p_state.held_changed.wait(guard, [&] { return p_state.held; }));
	return p_state.held;
}

// One wake of p_row: how long after it the wait ended.
Clock::duration lateness_of_one_wake(const WakeRow &p_row, CommandQueueMT *p_queue) {
	WakeState state;
	state.mutex.instance();
	state.semaphore.instance();
	state.queue = p_queue;
	Helper helper;
	helper.row = &p_row;
	helper.state = &state;
	WaiterSleeps::arm();
	state.helper = Thread::create(Helper::run, &helper);
	EXPECT_NE(state.helper, nullptr);
	if (!state.helper) {
		return Clock::duration::zero();
	}
	WITHIN_DEADLINE(wait_until_held(state));
	WITHIN_DEADLINE(p_row.wait(state));
	const Clock::time_point ended_at = Clock::now();
	if (!p_row.wait_joins) {
		{
			std::lock_guard<std::mutex> guard(state.held_lock);
			state.ended = true;
			state.held_changed.notify_all();
		}
		WITHIN_DEADLINE(Thread::wait_to_finish(state.helper));
	}
	memdelete(state.helper);
	return (p_row.helper_waits ? state.answered_at : ended_at) - state.woken_at;
}

} // namespace serving_wake_test

using namespace serving_wake_test;

TEST(ServingWake, AWokenWaitEndsWithinFiveMillisecondsOfItsWake) {
	// This thread serves a queue, so its waits sleep between looks at it.
	CommandQueueMT queue(false);
	queue.serve_while_waiting(Thread::get_caller_id());
	{
		WaiterSleeps sleeps;
		for (const WakeRow &row : wake_rows) {
			SCOPED_TRACE(row.name);
			std::vector<Clock::duration> lateness;
			for (int i = 0; i < WAKES_MEASURED; i++) {
				lateness.push_back(lateness_of_one_wake(row, &queue));
			}
			std::sort(lateness.begin(), lateness.end());
			const Clock::duration median = lateness[lateness.size() / 2];
			EXPECT_LE(median, WAKE_LATENESS_BOUND) << std::chrono::duration_cast<std::chrono::microseconds>(median).count() << " us";
		}
	}
	queue.serve_while_waiting(0);
}
