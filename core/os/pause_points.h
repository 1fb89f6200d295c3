#pragma once

#include "core/typedefs.h"

#include <atomic>

class String;

// Points where a test may stop a thread, to hold two threads at the moment
// that matters to them (one claiming a path while another loads the same
// file, a thread not yet in its method while the game quits) instead of
// hoping the timing brings them there. Nothing happens at a point unless a
// hook is installed; then the thread that reaches it calls the hook, which
// may block until the test lets it go on.
class PausePoints {
public:
	enum Point {
		// A resource is about to claim a path in the cache; the detail is
		// the path.
		RESOURCE_CLAIMS_PATH,
		// A resource has just claimed a path; the detail is the path. A
		// loader's resource is not read whole yet.
		RESOURCE_CLAIMED_PATH,
		// A read of a resource file is about to wait for another thread's
		// read of the same file to end.
		READ_WAITS_ITS_TURN,
		// A thread has begun to read a resource file (it counts as its
		// reader now); the detail is the file.
		RESOURCE_FILE_READ_BEGINS,
		// A script thread is about to find its target and call its method;
		// the detail is the method.
		THREAD_CALLS_METHOD,
		// The quit is about to wait for the script threads still running,
		// before it frees the scene tree.
		QUIT_WAITS_FOR_THREADS,
		// A free has read how many calls another thread holds (some) and
		// is about to read which objects they are.
		FREE_LOOKS_AT_HOLDS,
		// A call from a thread found its server's queue full and is about
		// to wait for the server thread to make room; the detail is empty.
		SERVER_QUEUE_FULL,
		// A thread that serves queues while it waits found nothing ready
		// and is about to sleep until a wake, with the wakes' lock held
		// (a wake from now on waits for it to sleep); the detail is empty.
		SERVING_WAITER_SLEEPS,
		// An emission holds the target of a one-shot slot it called and is
		// about to remove the slot.
		ONE_SHOT_LEAVES,
		// A script's new functions are half published: of the two steps
		// (the script's tables swapped, the call records' epoch moved) the
		// first is done and the second not; the detail is empty.
		SCRIPT_TABLES_HALF_PUBLISHED,
	};
	typedef void (*Hook)(Point p_point, const String &p_detail);

	// Null removes it. Installed and removed while no thread is at a point.
	static void set_hook(Hook p_hook) { hook.store(p_hook, std::memory_order_release); }

	static _FORCE_INLINE_ void reach(Point p_point, const String &p_detail) {
		const Hook h = hook.load(std::memory_order_acquire);
		if (unlikely(h)) {
			h(p_point, p_detail);
		}
	}

private:
	static std::atomic<Hook> hook;
};
