#pragma once

#include "core/os/thread.h"
#include "core/reference.h"

#include <atomic>
#include <mutex>


// Script-facing threads, published as Thread: runs one method of an object
// on a thread of its own and hands back what it returned.
class _Thread : public Reference {
	TDCLASS(_Thread, Reference);

	Variant ret;
	Variant userdata;
	bool active = false;
	// The target by instance id, so a target freed while the thread waits
	// to start is found gone instead of used; a counted target is also
	// held by reference for the length of the call.
	ObjectID target_id = 0;
	StringName target_method;
	Thread *thread = nullptr;
	// Held by start while it makes the thread and stores its handle; the
	// new thread takes it once before running, so that what it runs (a
	// wait_to_finish on itself among them) sees the handle.
	std::mutex starting;
	// The thread inside wait_to_finish, or 0: a second waiter at the same
	// time is refused, for the join and the handle's release happen once.
	std::atomic<Thread::ID> waiter{ 0 };
	// The id of the thread running the method, set by that thread as it
	// begins: a wait made on it is refused before anything else is read,
	// for another waiter may be freeing the handle meanwhile.
	std::atomic<Thread::ID> running_id{ 0 };

	// What start hands the new thread, and the holder of it there.
	struct Handover;
	struct HandoverScope;
	static void _start_func(void *ud);
	static void _running_add(const StringName &p_method);
	static void _running_remove(const StringName &p_method);

protected:
	static void _bind_methods();

public:
	enum Priority {
		PRIORITY_LOW,
		PRIORITY_NORMAL,
		PRIORITY_HIGH,
		PRIORITY_MAX
	};

	Error start(Object *p_instance, const StringName &p_method, const Variant &p_userdata = Variant(), int p_priority = PRIORITY_NORMAL);
	String get_id() const;
	bool is_active() const;
	Variant wait_to_finish();

	// Waits up to p_timeout_usec for the script threads still running their
	// method (or about to call it), started and never waited for, and gives
	// the methods of those still running then.
	static Vector<StringName> wait_for_running_methods(uint64_t p_timeout_usec);

	// How long a quit waits for them: long enough for one finishing its
	// piece of work (a save, a level's load), short enough that a thread
	// blocked for good (a semaphore nobody posts) cannot hold the quit.
	static const uint64_t QUIT_WAIT_USEC = 5000000;
	// For the quit, before it frees what a script method may use: the scene
	// tree (the method's own object among its nodes), then the code, the
	// languages and the servers. Waits for the running threads as above,
	// QUIT_WAIT_USEC at most over every call: once that is used up, a later
	// call gives those still running at once.
	static Vector<StringName> wait_at_quit();

	_Thread();
	~_Thread();
};
