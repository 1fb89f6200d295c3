#pragma once

// Reaches the platform factories of the thread and lock classes, so that a
// test can run a piece of code as it runs before the platform registered
// them. NoFactories clears them all for its lifetime and restores them after.

#include "core/os/mutex.h"
#include "core/os/rw_lock.h"
#include "core/os/semaphore.h"
#include "core/os/thread.h"

namespace tandu_test {

struct MutexFactory : Mutex {
	typedef Mutex *(*Func)(bool);
	static Func &func() { return create_func; }
};

struct SemaphoreFactory : Semaphore {
	typedef Semaphore *(*Func)();
	static Func &func() { return create_func; }
};

struct RWLockFactory : RWLock {
	typedef RWLock *(*Func)();
	static Func &func() { return create_func; }
};

struct ThreadFactory : Thread {
	typedef Thread *(*Func)(ThreadCreateCallback, void *, const Settings &);
	typedef ID (*IdFunc)();
	typedef void (*JoinFunc)(Thread *);
	typedef Error (*NameFunc)(const String &);
	static Func &func() { return create_func; }
	static IdFunc &id_func() { return get_thread_id_func; }
	static JoinFunc &join_func() { return wait_to_finish_func; }
	static NameFunc &name_func() { return set_name_func; }
};

class NoFactories {
	MutexFactory::Func mutex = MutexFactory::func();
	SemaphoreFactory::Func semaphore = SemaphoreFactory::func();
	RWLockFactory::Func rw_lock = RWLockFactory::func();
	ThreadFactory::Func thread = ThreadFactory::func();
	ThreadFactory::IdFunc thread_id = ThreadFactory::id_func();
	ThreadFactory::JoinFunc join = ThreadFactory::join_func();
	ThreadFactory::NameFunc name = ThreadFactory::name_func();

public:
	NoFactories() {
		MutexFactory::func() = nullptr;
		SemaphoreFactory::func() = nullptr;
		RWLockFactory::func() = nullptr;
		ThreadFactory::func() = nullptr;
		ThreadFactory::id_func() = nullptr;
		ThreadFactory::join_func() = nullptr;
		ThreadFactory::name_func() = nullptr;
	}
	~NoFactories() {
		MutexFactory::func() = mutex;
		SemaphoreFactory::func() = semaphore;
		RWLockFactory::func() = rw_lock;
		ThreadFactory::func() = thread;
		ThreadFactory::id_func() = thread_id;
		ThreadFactory::join_func() = join;
		ThreadFactory::name_func() = name;
	}
	NoFactories(const NoFactories &) = delete;
	NoFactories &operator=(const NoFactories &) = delete;
};

} // namespace tandu_test
