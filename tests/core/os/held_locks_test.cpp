// Where the engine keeps which locks each thread holds, every wait for
// another thread reports an engine lock held across it, by name. Each row
// takes a named engine lock on a thread and makes one kind of wait happen
// there; the game's own lock (the script-facing Mutex) is never reported.

#include "core/command_queue_mt.h"
#include "core/os/held_locks.h"
#include "core/os/memory.h"
#include "core/os/mutex.h"
#include "core/os/thread.h"
#include "core/ustring.h"
#include "support/test_os.h"
#include "support/wait_deadline.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using tandu_test::ReportCapture;

namespace {

const char *const LOCK_NAME = "the test's lock";

struct HeldLocksServer {
	int calls = 0;
	void call() { calls++; }
};

// What the thread does while it holds the lock: one of the waits for
// another thread.
struct WaitKind {
	const char *name;
	// What the report says is waited for.
	const char *waited_for;
	void (*wait)(CommandQueueMT *p_queue, HeldLocksServer *p_server);
};

void nothing(void *) {}

const WaitKind wait_kinds[] = {
	{ "a server call's answer", "a server call's answer", [](CommandQueueMT *p_queue, HeldLocksServer *p_server) {
		 p_queue->push_and_sync(p_server, &HeldLocksServer::call);
	 } },
	{ "a thread's end", "a thread's end", [](CommandQueueMT *, HeldLocksServer *) {
		 Thread *other = Thread::create(nothing, nullptr);
		 FAIL_NULL(other);
		 WITHIN_DEADLINE(Thread::wait_to_finish(other));
		 memdelete(other);
	 } },
};

struct LockingThread {
	Mutex *mutex = nullptr;
	const WaitKind *kind = nullptr;
	CommandQueueMT *queue = nullptr;
	HeldLocksServer *server = nullptr;
	int held_while_waiting = -1;
	static void run(void *p_self) {
		LockingThread *self = static_cast<LockingThread *>(p_self);
		self->mutex->lock();
		self->held_while_waiting = HeldLocks::held_count();
		WITHIN_DEADLINE(self->kind->wait(self->queue, self->server));
		self->mutex->unlock();
	}
};

// Runs p_kind's wait on a thread holding p_mutex, with this thread serving
// the queue the thread may wait on; the reports made meanwhile.
std::vector<std::string> reports_of_wait(Mutex *p_mutex, const WaitKind &p_kind, int *r_held) {
	CommandQueueMT queue(false);
	queue.serve_while_waiting(Thread::get_caller_id());
	HeldLocksServer server;
	LockingThread locking;
	locking.mutex = p_mutex;
	locking.kind = &p_kind;
	locking.queue = &queue;
	locking.server = &server;
	ReportCapture capture;
	Thread *thread = Thread::create(LockingThread::run, &locking);
	EXPECT_NE(thread, nullptr);
	if (thread) {
		// Joining runs the queue the thread waits on.
		WITHIN_DEADLINE(Thread::wait_to_finish(thread));
		memdelete(thread);
	}
	queue.serve_while_waiting(0);
	*r_held = locking.held_while_waiting;
	return capture.messages();
}

// The debug and sanitizer builds keep them anyway; others while it lives.
struct KeepingHeldLocks {
	const bool was_kept = HeldLocks::is_kept();
	KeepingHeldLocks() { HeldLocks::set_kept(true); }
	~KeepingHeldLocks() { HeldLocks::set_kept(was_kept); }
};

} // namespace

TEST(HeldLocks, EveryWaitForAnotherThreadNamesTheEngineLockHeldAcrossIt) {
	const KeepingHeldLocks keeping;
	for (const WaitKind &kind : wait_kinds) {
		SCOPED_TRACE(kind.name);
		Mutex *engine_lock = Mutex::create(true, LOCK_NAME);
		ASSERT_NE(engine_lock, nullptr);
		int held = -1;
		const std::vector<std::string> reports = reports_of_wait(engine_lock, kind, &held);
		EXPECT_EQ(held, 1);
		EXPECT_EQ(reports, std::vector<std::string>{ std::string("The engine lock \"") + LOCK_NAME + "\" is held across a wait for " + kind.waited_for + ": the thread waited for may need that lock to end the wait." });
		memdelete(engine_lock);

		// The game's own lock is the game's affair.
		Mutex *game_lock = Mutex::create_game_lock();
		ASSERT_NE(game_lock, nullptr);
		EXPECT_EQ(reports_of_wait(game_lock, kind, &held), std::vector<std::string>{});
		EXPECT_EQ(held, 0);
		memdelete(game_lock);
	}
}

TEST(HeldLocks, ARecursiveLockCountsUntilItsLastUnlock) {
	const KeepingHeldLocks keeping;
	Mutex *lock = Mutex::create(true, LOCK_NAME);
	ASSERT_NE(lock, nullptr);
	const int before = HeldLocks::held_count();
	lock->lock();
	ASSERT_EQ(lock->try_lock(), OK);
	EXPECT_EQ(HeldLocks::held_count(), before + 1);
	lock->unlock();
	EXPECT_EQ(HeldLocks::held_count(), before + 1);
	lock->unlock();
	EXPECT_EQ(HeldLocks::held_count(), before);
	memdelete(lock);
}
