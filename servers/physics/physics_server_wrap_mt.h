#pragma once

#include "core/command_queue_mt.h"
#include "core/list.h"
#include "core/os/thread.h"
#include "servers/physics_server.h"
#include "servers/server_method_list.h"

class Mutex;

// The 3D physics server, which belongs to the main thread, behind a command
// queue for the calls other threads make (a body node made on a thread
// makes its body there). The main thread calls the wrapped server directly;
// another thread's command waits in the queue, and its creation or query
// waits for its answer, until the main thread runs the queue: at its next
// physics tick, at its next call into the server, or while it waits for
// that thread to end. So the server's tables are only ever touched on the
// main thread.
//
// The operations that hand out state valid only between steps (direct body
// and space states) are the main thread's alone: called elsewhere they
// report and return null, as the 2D server's do.
//
// Scripts see the engine's class, not the wrapper's: `PhysicsServer`'s class
// names the engine that runs it, and the wrapper adds nothing to call.
class PhysicsServerWrapMT : public PhysicsServer {
private:
	PhysicsServer *wrapped_server;
	mutable CommandQueueMT command_queue;
	Thread::ID main_thread;
	// The engine's class, which the wrapper answers for.
	StringName wrapped_class_name;

	bool _is_server_thread() const { return Thread::get_caller_id() == main_thread; }

	// The (empty) pools and the three ways a call reaches the wrapped server.
#define SERVER_METHOD_LIST "servers/physics_server_methods.inc"
#include "servers/server_wrap_mt_members.inc"

	// The main-thread operations run only on the main thread, which is the
	// server thread: nothing is ever handed over.
	template <class F>
	void _run_on_server_thread(F &p_call) { p_call(); }

protected:
	const StringName *_get_class_namev() const override { return &wrapped_class_name; }

public:
	String get_class() const override { return wrapped_server->get_class(); }
	bool is_class(const String &p_class) const override { return wrapped_server->is_class(p_class); }

	void init() override;
	void step(real_t p_step) override;
	void sync() override;
	void flush_queries() override;
	void finish() override;
	void free(RID p_rid) override;

	// The rest as the method list says.
#define SERVER_METHOD_LIST "servers/physics_server_methods.inc"
#include "servers/server_method_overrides.inc"

	// Owns the wrapped server; made on the main thread.
	explicit PhysicsServerWrapMT(PhysicsServer *p_contained);
	~PhysicsServerWrapMT();
};
