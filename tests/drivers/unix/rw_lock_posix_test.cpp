/*
 * Checks sharing and exclusion by parking a second thread inside the lock while the test's thread
 * tries it. Two semaphores fix the order: the helper posts taken once it holds the lock and lets
 * go only after release is posted, so each try in between meets a lock known to be held.
 */
#include "core/os/memory.h"
#include "core/os/rw_lock.h"
#include "core/os/semaphore.h"
#include "core/os/thread.h"
#include "support/wait_deadline.h"

#include <gtest/gtest.h>

namespace {

struct Reader {
	RWLock *lock;
	Semaphore *taken;
	Semaphore *release;
};

void read_and_hold(void *p_user) {
	Reader *r = static_cast<Reader *>(p_user);
	r->lock->read_lock();
	r->taken->post();
	WITHIN_DEADLINE(r->release->wait());
	r->lock->read_unlock();
}

void write_and_hold(void *p_user) {
	Reader *r = static_cast<Reader *>(p_user);
	r->lock->write_lock();
	r->taken->post();
	WITHIN_DEADLINE(r->release->wait());
	r->lock->write_unlock();
}

} // namespace

TEST(RWLockPosix, ReadersShareAndWritersExclude) {
	Reader r = { RWLock::create(), Semaphore::create(), Semaphore::create() };
	ASSERT_NE(r.lock, nullptr);

	Thread *t = Thread::create(read_and_hold, &r);
	ASSERT_NE(t, nullptr);
	WITHIN_DEADLINE(r.taken->wait());
	EXPECT_EQ(r.lock->read_try_lock(), OK);
	// The try above took a read hold of its own; if it were kept, the writer thread below could
	// not get the lock.
	r.lock->read_unlock();
	EXPECT_EQ(r.lock->write_try_lock(), ERR_BUSY);
	r.release->post();
	WITHIN_DEADLINE(Thread::wait_to_finish(t));
	memdelete(t);

	t = Thread::create(write_and_hold, &r);
	ASSERT_NE(t, nullptr);
	WITHIN_DEADLINE(r.taken->wait());
	EXPECT_EQ(r.lock->read_try_lock(), ERR_BUSY);
	EXPECT_EQ(r.lock->write_try_lock(), ERR_BUSY);
	r.release->post();
	WITHIN_DEADLINE(Thread::wait_to_finish(t));
	memdelete(t);

	EXPECT_EQ(r.lock->write_try_lock(), OK);
	r.lock->write_unlock();

	memdelete(r.lock);
	memdelete(r.taken);
	memdelete(r.release);
}
