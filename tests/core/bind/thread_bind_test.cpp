#include "core/bind/mutex_bind.h"
#include "core/bind/semaphore_bind.h"
#include "core/bind/thread_bind.h"

#include "core/class_db.h"
#include "core/method_bind.h"
#include "core/os/semaphore.h"
#include "support/file_test_util.h"
#include "support/test_os.h"
#include "support/wait_deadline.h"

#include <gtest/gtest.h>

#include <atomic>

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
	}

public:
	Ref<_Mutex> mutex;
	Ref<_Thread> self_thread;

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
	for (int i = 0; i < 2000 && (capture.messages().empty() || ObjectDB::get_instance(wrapper_id)); i++) {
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
