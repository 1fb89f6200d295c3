#pragma once

#include "core/command_queue_mt.h"
#include "core/list.h"
#include "core/os/memory.h"
#include "core/os/thread.h"
#include "core/project_settings.h"
#include "servers/physics_2d_server.h"
#include "servers/server_method_list.h"
#include "servers/server_wrap_class.h"

#include <atomic>

class Mutex;
class Semaphore;

// The 2D physics server behind a command queue, so that any thread may call
// it while one thread, the server thread, calls the wrapped server. Without a
// thread of its own (model 1) the server thread is the thread that made the
// wrapper, the main thread, and queued calls run at the start of its next
// step. With one (model 2) every other thread queues, the main thread
// included, and a step runs on the server thread while the main thread goes
// on with its frame; sync waits for it. A call with a result, or one that
// fills the caller's list, waits until it has run; creations off the server
// thread take RIDs made in advance, one pool per kind, refilled in batches
// of "memory/limits/multithreaded_server/rid_pool_prealloc".
//
// Model 2 holds the queue from sync to end_sync: the server thread parks and
// the main thread is the server thread meanwhile, so the callbacks of
// flush_queries and the scene's physics processing read and change the
// wrapped server directly while nothing else runs on it. Other threads'
// calls wait in the queue until end_sync.
//
// The operations that hand out state valid only between steps (direct
// states, contacts, motion tests, shape tests against a body in place) are
// the main thread's alone: called elsewhere they report and return their
// neutral value. Outside the sync window of model 2 they wait in the queue
// behind a running step rather than read the server during it.
class Physics2DServerWrapMT : public Physics2DServer {
	SERVER_WRAP_CLASS(Physics2DServerWrapMT, Physics2DServer, nullptr);

private:
	Physics2DServer *wrapped_server;
	mutable CommandQueueMT command_queue;
	// 0, an id no thread has, until the server thread records its own. The
	// main thread takes it over while model 2 holds the queue.
	std::atomic<Thread::ID> server_thread;
	Thread::ID main_thread;
	// The server thread's own id, kept while the main thread stands in.
	Thread::ID own_thread_id = 0;
	// Only the server thread reads and writes it.
	bool exit_requested = false;
	Thread *thread = nullptr;
	std::atomic<bool> thread_up;
	bool threaded;
	Semaphore *step_semaphore = nullptr;
	// Posted by the server thread once it parks for the sync window, and by
	// end_sync to let it go on.
	Semaphore *hold_entered = nullptr;
	Semaphore *hold_release = nullptr;
	bool holding = false;
	// Set by the hold command on the server thread, which parks once the
	// command has ended: a record still running could not be reclaimed, and
	// what other threads queue behind it would fill the queue for good.
	bool hold_requested = false;
	bool first_frame = true;

	static void _thread_callback(void *p_instance);
	void thread_loop();
	void thread_exit();
	void thread_step(float p_step);
	void thread_hold();
	void _release_hold();

	bool _is_server_thread() const {
		return Thread::get_caller_id() == server_thread.load(std::memory_order_acquire);
	}
	bool _is_main_thread() const { return Thread::get_caller_id() == main_thread; }

	// The RID pools and the three ways a call reaches the wrapped server.
#define SERVER_METHOD_LIST "servers/physics_2d_server_methods.inc"
#include "servers/server_wrap_mt_members.inc"

	// Runs p_call on the server thread and waits: how the main thread's
	// operations reach the wrapped server outside the sync window of model 2.
	// The record carries only the call's address, as the caller waits.
	template <class F>
	void _run_on_server_thread(F &p_call) {
		command_queue.push_and_sync(this, &Physics2DServerWrapMT::_run_call, static_cast<void *>(&p_call), &_invoke<F>);
	}
	template <class F>
	static void _invoke(void *p_call) { (*static_cast<F *>(p_call))(); }
	void _run_call(void *p_call, void (*p_invoke)(void *)) { p_invoke(p_call); }

public:
	void init() override;
	void step(float p_step) override;
	void sync() override;
	void flush_queries() override;
	void end_sync() override;
	void finish() override;
	void free(RID p_rid) override;

	// The rest as the method list says.
#define SERVER_METHOD_LIST "servers/physics_2d_server_methods.inc"
#include "servers/server_method_overrides.inc"

	// A new server of class T as "physics/2d/thread_model" asks (default 1):
	// 0 the server alone, 1 wrapped, 2 (or any other value) wrapped and on a
	// thread of its own.
	template <class T>
	static Physics2DServer *init_server() {
		const int thread_model = GLOBAL_DEF("physics/2d/thread_model", 1);
		if (thread_model == 0) {
			return memnew(T);
		}
		return memnew(Physics2DServerWrapMT(memnew(T), thread_model != 1));
	}

	// Owns the wrapped server.
	Physics2DServerWrapMT(Physics2DServer *p_contained, bool p_create_thread);
	~Physics2DServerWrapMT();
};
