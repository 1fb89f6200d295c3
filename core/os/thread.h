#pragma once

#include "core/error_list.h"
#include "core/typedefs.h"

class String;

// An engine thread, created through the platform's factory
// (drivers/unix/thread_posix). Its owner joins it with wait_to_finish(), or
// lets it go with detach(), before deleting it: deleting neither joins nor
// detaches.
class Thread {
public:
	enum Priority {
		PRIORITY_LOW,
		PRIORITY_NORMAL,
		PRIORITY_HIGH
	};

	struct Settings {
		Priority priority;
		Settings() {
			priority = PRIORITY_NORMAL;
		}
	};

	typedef void (*ThreadCreateCallback)(void *p_userdata);

	// Thread ids are unique for the whole run and never reused; 0 is no id.
	typedef uint64_t ID;

protected:
	// Filled in by the platform layer at start-up; null until then.
	static Thread *(*create_func)(ThreadCreateCallback p_callback, void *p_user, const Settings &p_settings);
	static ID (*get_thread_id_func)();
	static void (*wait_to_finish_func)(Thread *p_thread);
	// Whether the thread's callback has returned: the thread then ends
	// without waiting for anything, and a join takes no longer than that.
	// Each return wakes the threads that serve queues while they wait
	// (ServingWake).
	static bool (*has_returned_func)(Thread *p_thread);
	static void (*detach_func)(Thread *p_thread);
	static Error (*set_name_func)(const String &p_name);

	// Start-up sets it once the core is registered; see Main::setup.
	friend class Main;
	static ID _main_thread_id;

public:
	virtual ID get_id() const = 0;

	// Names the calling thread; ERR_UNAVAILABLE without a platform function.
	static Error set_name(const String &p_name);
	static ID get_main_id() { return _main_thread_id; }
	// The calling thread's id (assigned at its first request), or 0 before
	// the platform is set up.
	static ID get_caller_id();
	// Joins the thread. A caller that runs a server's queue (the main thread
	// under the rendering and physics wrappers) keeps running it meanwhile:
	// the thread it waits for may be waiting on that queue.
	static void wait_to_finish(Thread *p_thread);
	// As wait_to_finish, for a wait that game code asks for: when the thread
	// waits on a queue that this one serves but cannot run now (the wait
	// sits inside the server's own frame work), ERR_LOCKED without joining,
	// since neither would ever go on. The thread may be waited for again.
	static Error wait_to_finish_unless_stuck(Thread *p_thread);
	// Lets the thread end on its own, for an owner that cannot wait for it
	// (one that runs on that very thread). The handle may be deleted then,
	// even before the thread has begun or while it is still returning.
	static void detach(Thread *p_thread);
	// Starts p_callback(p_user) in a new thread. Null when no platform
	// factory is registered, or when the platform could not start one.
	static Thread *create(ThreadCreateCallback p_callback, void *p_user, const Settings &p_settings = Settings());

	virtual ~Thread();
};
