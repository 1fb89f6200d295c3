#include "core/bind/mutex_bind.h"
#include "core/bind/semaphore_bind.h"
#include "core/bind/thread_bind.h"

#include "core/class_db.h"
#include "core/command_queue_mt.h"
#include "core/method_bind.h"
#include "core/os/semaphore.h"
#include "support/file_test_util.h"
#include "support/test_os.h"
#include "support/wait_deadline.h"
#include "support/poll_deadline.h"

#include <gtest/gtest.h>

#include <time.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <thread>

using namespace tandu_test;

// A target whose methods a script thread calls.
class ThreadBindTarget : public Reference {
	TDCLASS(ThreadBindTarget, Reference);

protected:
	static void _bind_methods() {
		ClassDB::bind_method("twice", &ThreadBindTarget::twice);
		ClassDB::bind_method("type_of", &ThreadBindTarget::type_of);
		ClassDB::bind_method("try_other_lock", &ThreadBindTarget::try_other_lock);
		ClassDB::bind_method("unlock_other", &ThreadBindTarget::unlock_other);
		ClassDB::bind_method("wait_for_self", &ThreadBindTarget::wait_for_self);
		ClassDB::bind_method("ask_server", &ThreadBindTarget::ask_server);
		ClassDB::bind_method("ask_then_post", &ThreadBindTarget::ask_then_post);
		ClassDB::bind_method("ask_holding", &ThreadBindTarget::ask_holding);
		ClassDB::bind_method("wait_for_release", &ThreadBindTarget::wait_for_release);
		ClassDB::bind_method("hold_until_released", &ThreadBindTarget::hold_until_released);
	}

public:
	Ref<_Mutex> mutex;
	Ref<_Thread> self_thread;
	// The server queue a thread asks, as a node made on a thread asks its
	// server, and what the thread tells the test meanwhile.
	CommandQueueMT *queue = nullptr;
	Ref<_Semaphore> posted;
	Ref<_Semaphore> taken;
	Ref<_Semaphore> release;

	int64_t answer() { return 7; }
	int64_t ask_server(const Variant &) {
		int64_t r = 0;
		queue->push_and_ret(this, &ThreadBindTarget::answer, &r);
		return r;
	}
	int64_t ask_then_post(const Variant &p_unused) {
		const int64_t r = ask_server(p_unused);
		posted->post();
		return r;
	}
	int64_t ask_holding(const Variant &p_unused) {
		mutex->lock();
		taken->post();
		const int64_t r = ask_server(p_unused);
		mutex->unlock();
		return r;
	}
	int64_t wait_for_release(const Variant &) {
		WITHIN_DEADLINE(release->wait());
		return 7;
	}
	int64_t hold_until_released(const Variant &p_unused) {
		mutex->lock();
		taken->post();
		wait_for_release(p_unused);
		mutex->unlock();
		return 7;
	}

	int64_t twice(int64_t p_value) { return p_value * 2; }
	int64_t type_of(const Variant &p_value) { return p_value.get_type(); }
	// Gives the lock back when it got it: a mutex is not destroyed held.
	int64_t try_other_lock(const Variant &) {
		const Error err = mutex->try_lock();
		if (err == OK) {
			mutex->unlock();
		}
		return err;
	}
	Variant wait_for_self(const Variant &) { return WITHIN_DEADLINE(self_thread->wait_to_finish()); }
	int64_t unlock_other(const Variant &) {
		mutex->unlock();
		return 0;
	}
};

namespace {

class ThreadBindTest : public ::testing::Test {
protected:
	Ref<ThreadBindTarget> target;
	Ref<_Thread> thread;

	void SetUp() override {
		ClassDB::register_class<ThreadBindTarget>();
		target.instance();
		target->mutex.instance();
		target->posted.instance();
		target->taken.instance();
		target->release.instance();
		thread.instance();
	}
};

TEST_F(ThreadBindTest, RunsTheMethodAndHandsBackItsResult) {
	EXPECT_EQ(u8(thread->get_id()), "");
	ASSERT_EQ(thread->start(target.ptr(), "twice", 21), OK);
	EXPECT_TRUE(thread->is_active());
	EXPECT_FALSE(thread->get_id().empty());
	EXPECT_REPORT(EXPECT_EQ(thread->start(target.ptr(), "twice", 1), ERR_ALREADY_IN_USE), "Condition ' active ' is true. returned: ERR_ALREADY_IN_USE");
	EXPECT_EQ(int64_t(WITHIN_DEADLINE(thread->wait_to_finish())), 42);
	EXPECT_FALSE(thread->is_active());
	EXPECT_EQ(u8(thread->get_id()), "");
	EXPECT_REPORT(WITHIN_DEADLINE(thread->wait_to_finish()), "Condition ' !thread ' is true. returned: Variant()");

	// Started again; nil reaches a method that takes one argument.
	ASSERT_EQ(thread->start(target.ptr(), "type_of"), OK);
	EXPECT_EQ(int64_t(WITHIN_DEADLINE(thread->wait_to_finish())), Variant::NIL);
}

TEST_F(ThreadBindTest, RefusesBadStartsAndReportsFailedCalls) {
	EXPECT_REPORT(EXPECT_EQ(thread->start(nullptr, "twice"), ERR_INVALID_PARAMETER), "Condition ' !p_instance ' is true. returned: ERR_INVALID_PARAMETER");
	EXPECT_REPORT(EXPECT_EQ(thread->start(target.ptr(), StringName()), ERR_INVALID_PARAMETER), "Condition ' p_method == StringName() ' is true. returned: ERR_INVALID_PARAMETER");
	for (int priority : { -1, 3 }) {
		EXPECT_REPORT(EXPECT_EQ(thread->start(target.ptr(), "twice", Variant(), priority), ERR_INVALID_PARAMETER),
				"Index p_priority=" + std::to_string(priority) + " out of size (3=3)");
		EXPECT_FALSE(thread->is_active());
	}

	// The target has no such method: reported, nil result.
	ReportCapture capture;
	ASSERT_EQ(thread->start(target.ptr(), "missing"), OK);
	EXPECT_EQ(WITHIN_DEADLINE(thread->wait_to_finish()).get_type(), Variant::NIL);
	EXPECT_EQ(capture.messages(), std::vector<std::string>{ "Method/Function Failed." });
}

TEST_F(ThreadBindTest, AThreadCannotWaitForItself) {
	target->self_thread = thread;
	ReportCapture capture;
	ASSERT_EQ(thread->start(target.ptr(), "wait_for_self"), OK);
	EXPECT_EQ(WITHIN_DEADLINE(thread->wait_to_finish()).get_type(), Variant::NIL);
	ASSERT_EQ(capture.messages().size(), 1u);
	EXPECT_NE(capture.messages()[0].find("get_caller_id"), std::string::npos);
	target->self_thread.unref();
}

// The waits a script makes for another thread.
enum ScriptWait {
	WAIT_TO_FINISH,
	SEMAPHORE_WAIT,
	MUTEX_LOCK,
};

struct ScriptWaitRow {
	const char *name;
	ScriptWait wait;
	// What the thread runs while the wait lasts: one that asks the server
	// the waiting thread serves, and one that waits to be let go.
	const char *asking_method;
	const char *held_method;
};

const ScriptWaitRow script_waits[] = {
	{ "Thread.wait_to_finish", WAIT_TO_FINISH, "ask_server", "wait_for_release" },
	{ "Semaphore.wait", SEMAPHORE_WAIT, "ask_then_post", "wait_for_release" },
	{ "Mutex.lock", MUTEX_LOCK, "ask_holding", "hold_until_released" },
};

// Each wait a script makes on a thread that runs a server's queue (the main
// thread under the rendering and physics wrappers), for a thread that asks
// that server meanwhile: outside the server's frame work, and in game code
// the server runs inside it (a frame signal, a physics callback).
TEST_F(ThreadBindTest, EveryWaitAScriptMakesRunsTheQueuesItsThreadServes) {
	for (const ScriptWaitRow &row : script_waits) {
		for (const bool in_game_code : { false, true }) {
			SCOPED_TRACE(std::string(row.name) + (in_game_code ? ", in game code inside the frame work" : ", outside the frame work"));
			CommandQueueMT queue(false);
			queue.serve_while_waiting(Thread::get_caller_id());
			target->queue = &queue;
			Variant result;
			{
				std::optional<CommandQueueMT::RunningScope> work;
				std::optional<CommandQueueMT::GameCodeScope> game_code;
				if (in_game_code) {
					work.emplace(queue);
					game_code.emplace();
				}
				ASSERT_EQ(thread->start(target.ptr(), row.asking_method), OK);
				switch (row.wait) {
					case WAIT_TO_FINISH:
						break;
					case SEMAPHORE_WAIT:
						EXPECT_EQ(WITHIN_DEADLINE(target->posted->wait()), OK);
						break;
					case MUTEX_LOCK:
						EXPECT_EQ(WITHIN_DEADLINE(target->taken->wait()), OK);
						WITHIN_DEADLINE(target->mutex->lock());
						target->mutex->unlock();
						break;
				}
				result = WITHIN_DEADLINE(thread->wait_to_finish());
			}
			EXPECT_EQ(int64_t(result), 7);
			target->queue = nullptr;
		}
	}
}

// The processor time the calling thread has spent.
int64_t thread_cpu_usec() {
	timespec now;
	clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
	return int64_t(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

// The same waits, while nothing asks the server: the waiting thread sleeps
// until what it waits for comes (a main thread blocked 6 s in Mutex.lock()
// spent 0.6 s of processor time looking again and again). The thread it
// waits for is let go after a span the test measures; over it, the waiting
// thread's processor time stays a small part of the wait.
TEST_F(ThreadBindTest, AWaitThatServesAQueueSleepsUntilWhatItWaitsForComes) {
	const auto span = std::chrono::milliseconds(400);
	// Of the wait's length: a thread woken every 500 us to look at its
	// queues spent 2.3-3%, one that sleeps until woken about 0.1-0.2%.
	const double most_busy = 0.01;
	for (const ScriptWaitRow &row : script_waits) {
		SCOPED_TRACE(row.name);
		CommandQueueMT queue(false);
		queue.serve_while_waiting(Thread::get_caller_id());
		ASSERT_EQ(thread->start(target.ptr(), row.held_method), OK);
		if (row.wait == MUTEX_LOCK) {
			EXPECT_EQ(WITHIN_DEADLINE(target->taken->wait()), OK);
		}
		std::thread release([&]() {
			std::this_thread::sleep_for(span);
			if (row.wait == SEMAPHORE_WAIT) {
				target->posted->post();
			}
			target->release->post();
		});
		const int64_t cpu_began = thread_cpu_usec();
		const auto began = std::chrono::steady_clock::now();
		switch (row.wait) {
			case WAIT_TO_FINISH:
				EXPECT_EQ(int64_t(WITHIN_DEADLINE(thread->wait_to_finish())), 7);
				break;
			case SEMAPHORE_WAIT:
				EXPECT_EQ(WITHIN_DEADLINE(target->posted->wait()), OK);
				break;
			case MUTEX_LOCK:
				WITHIN_DEADLINE(target->mutex->lock());
				break;
		}
		const int64_t waited_usec = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - began).count();
		const int64_t busy_usec = thread_cpu_usec() - cpu_began;
		if (row.wait == MUTEX_LOCK) {
			target->mutex->unlock();
		}
		WITHIN_DEADLINE(release.join());
		if (row.wait != WAIT_TO_FINISH) {
			EXPECT_EQ(int64_t(WITHIN_DEADLINE(thread->wait_to_finish())), 7);
		}
		EXPECT_GE(waited_usec, std::chrono::duration_cast<std::chrono::microseconds>(span).count() / 2);
		EXPECT_LT(double(busy_usec), most_busy * waited_usec) << busy_usec << " us busy in a wait of " << waited_usec << " us";
	}
}

// Inside the server's frame work itself the queue cannot run: a wait for a
// thread that waits on it would last for ever, and is refused at once.
TEST_F(ThreadBindTest, AWaitThatCouldNeverEndIsRefusedAndMayBeMadeAgain) {
	CommandQueueMT queue(false);
	queue.serve_while_waiting(Thread::get_caller_id());
	target->queue = &queue;
	{
		CommandQueueMT::RunningScope work(queue);
		ASSERT_EQ(thread->start(target.ptr(), "ask_server"), OK);
		EXPECT_REPORT(EXPECT_EQ(WITHIN_DEADLINE(thread->wait_to_finish()).get_type(), Variant::NIL),
				"Thread.wait_to_finish() is refused: the thread waits for a server call that only this thread runs, and this thread is inside that server's own work (a draw or a physics step). Wait for it after that work, in _process() for example.");
		EXPECT_TRUE(thread->is_active());
	}
	EXPECT_EQ(int64_t(WITHIN_DEADLINE(thread->wait_to_finish())), 7);
	target->queue = nullptr;
}

// A Thread is waited for by one thread at a time: the second of two waiters
// at once is refused, and the first gets the result.
TEST_F(ThreadBindTest, ASecondWaiterAtTheSameTimeIsRefused) {
	ReportCapture capture;
	ASSERT_EQ(thread->start(target.ptr(), "wait_for_release"), OK);
	Variant results[2];
	std::atomic<int> returned{ 0 };
	std::thread waiters[2];
	for (int i = 0; i < 2; i++) {
		waiters[i] = std::thread([&, i] {
			results[i] = WITHIN_DEADLINE(thread->wait_to_finish());
			returned.fetch_add(1);
		});
	}
	// The thread runs until released: only a refused waiter returns before.
	WITHIN_DEADLINE([&] {
		while (returned.load() == 0) {
			std::this_thread::sleep_for(std::chrono::milliseconds(1));
		}
	}());
	EXPECT_EQ(target->release->post(), OK);
	for (std::thread &waiter : waiters) {
		WITHIN_DEADLINE(waiter.join());
	}
	const int got = results[0].get_type() == Variant::INT ? 0 : 1;
	EXPECT_EQ(int64_t(results[got]), 7);
	EXPECT_EQ(results[1 - got].get_type(), Variant::NIL);
	EXPECT_EQ(capture.messages(), std::vector<std::string>{ "Thread.wait_to_finish() is refused: another thread is already waiting for this Thread. A Thread is waited for by one thread at a time." });
	EXPECT_FALSE(thread->is_active());
}

TEST_F(ThreadBindTest, AWrapperLetGoWhileRunningEndsOnItsOwnThread) {
	ReportCapture capture;
	ObjectID wrapper_id = 0;
	{
		Ref<_Thread> running;
		running.instance();
		wrapper_id = running->get_instance_id();
		ASSERT_EQ(running->start(target.ptr(), "twice", 1), OK);
	}
	// The body held the last reference: the wrapper goes on its own thread,
	// which lets itself go rather than wait for itself.
	for (tandu_test::PollDeadline deadline(2000); deadline.running() && (capture.messages().empty() || ObjectDB::get_instance(wrapper_id));) {
		OS::get_singleton()->delay_usec(1000);
	}
	EXPECT_EQ(capture.messages(), std::vector<std::string>{ "Condition ' active ' is true." });
	EXPECT_EQ(ObjectDB::get_instance(wrapper_id), nullptr);
}

// A script mutex, and a thread whose target reaches it from the other side.
class MutexBind : public ::testing::Test {
protected:
	Ref<_Mutex> mutex;
	Ref<ThreadBindTarget> target;
	Ref<_Thread> thread;

	void SetUp() override {
		mutex.instance();
		ClassDB::register_class<ThreadBindTarget>();
		target.instance();
		target->mutex = mutex;
		thread.instance();
	}
	void TearDown() override { target->mutex.unref(); }
};

TEST_F(MutexBind, TryLockIsBusyOnlyForAnotherThread) {

	mutex->lock();
	EXPECT_EQ(mutex->try_lock(), OK);
	ASSERT_EQ(thread->start(target.ptr(), "try_other_lock"), OK);
	EXPECT_EQ(int64_t(WITHIN_DEADLINE(thread->wait_to_finish())), ERR_BUSY);
	mutex->unlock();
	mutex->unlock();
	ASSERT_EQ(thread->start(target.ptr(), "try_other_lock"), OK);
	EXPECT_EQ(int64_t(WITHIN_DEADLINE(thread->wait_to_finish())), OK);
}

// An unlock by a thread that does not hold the mutex (another thread holds
// it, or no thread does) is refused with a report, and the mutex stays as it
// was: the holder keeps it and unlocks it as often as it locked it.
TEST_F(MutexBind, UnlockByAThreadNotHoldingItIsRefused) {
	const std::string refused = "Mutex.unlock() by a thread that does not hold the mutex is refused.";

	EXPECT_REPORT(mutex->unlock(), refused);
	mutex->lock();
	mutex->lock();
	{
		ReportCapture capture;
		ASSERT_EQ(thread->start(target.ptr(), "unlock_other"), OK);
		WITHIN_DEADLINE(thread->wait_to_finish());
		EXPECT_EQ(capture.messages(), std::vector<std::string>{ refused });
	}
	ASSERT_EQ(thread->start(target.ptr(), "try_other_lock"), OK);
	EXPECT_EQ(int64_t(WITHIN_DEADLINE(thread->wait_to_finish())), ERR_BUSY);
	EXPECT_NO_REPORT(mutex->unlock());
	ASSERT_EQ(thread->start(target.ptr(), "try_other_lock"), OK);
	EXPECT_EQ(int64_t(WITHIN_DEADLINE(thread->wait_to_finish())), ERR_BUSY) << "locked twice, unlocked once";
	EXPECT_NO_REPORT(mutex->unlock());
	EXPECT_REPORT(mutex->unlock(), refused);
	ASSERT_EQ(thread->start(target.ptr(), "try_other_lock"), OK);
	EXPECT_EQ(int64_t(WITHIN_DEADLINE(thread->wait_to_finish())), OK);
	// A lock taken by try_lock counts alike.
	EXPECT_EQ(mutex->try_lock(), OK);
	EXPECT_NO_REPORT(mutex->unlock());
	EXPECT_REPORT(mutex->unlock(), refused);
}

TEST(SemaphoreBind, PostsLetWaitsThrough) {
	Ref<_Semaphore> semaphore;
	semaphore.instance();
	EXPECT_EQ(semaphore->post(), OK);
	EXPECT_EQ(semaphore->post(), OK);
	EXPECT_EQ(WITHIN_DEADLINE(semaphore->wait()), OK);
	EXPECT_EQ(WITHIN_DEADLINE(semaphore->wait()), OK);
}

} // namespace
