#pragma once

#include "core/command_queue_mt.h"
#include "core/list.h"
#include "core/os/thread.h"
#include "servers/physics_server.h"
#include "servers/server_method_list.h"
#include "servers/server_wrap_class.h"

class Mutex;

// The 3D physics server, which belongs to the main thread, behind a command
// queue for the calls other threads make (a body node made on a thread
// makes its body there). The main thread calls the wrapped server directly;
// another thread's command waits in the queue, and its creation or query
// waits for its answer, until the main thread runs the queue: at its next
// physics tick, at its next call into the server, or while it waits for
// that thread to end. So the server's tables are only ever touched on the
// main thread. Bodies and shapes a thread makes are made ahead in batches,
// so that a thread rarely waits for one.
//
// The operations that hand out state valid only between steps (direct body
// and space states) are the main thread's alone: called elsewhere they
// report and return null, as the 2D server's do.
//
// Scripts see the engine's class, not the wrapper's: `PhysicsServer`'s class
// names the engine that runs it, and the wrapper adds nothing to call.
class PhysicsServerWrapMT : public PhysicsServer {
	SERVER_WRAP_CLASS(PhysicsServerWrapMT, PhysicsServer, wrapped_server);

	PhysicsServer *wrapped_server;
	mutable CommandQueueMT command_queue;
	Thread::ID main_thread;

	bool _is_server_thread() const { return Thread::get_caller_id() == main_thread; }

	// The (empty) pools and the three ways a call reaches the wrapped server.
#define SERVER_METHOD_LIST "servers/physics_server_methods.inc"
#include "servers/server_wrap_mt_members.inc"

	// Bodies and shapes made ahead for other threads, one list a body mode
	// and a shape type: a level loaded on a thread makes a body and a shape
	// a node, and waiting for the main thread's next tick for each took two
	// ticks a body. A thread takes the oldest; an empty list is refilled in
	// one wait, with pool_size of them at first and twice as many each time
	// after, up to MADE_AHEAD_MAX: a level of hundreds of bodies waits a
	// few ticks in all. Guarded by pool_mutex.
	static const int BODY_MODES = BODY_MODE_CHARACTER + 1;
	static const int SHAPE_TYPES = SHAPE_CUSTOM + 1;
	// A refill at most: a large level's worth, a few hundred kilobytes on
	// the server, made in one tick.
	static const int MADE_AHEAD_MAX = 1024;
	struct MadeAhead {
		List<RID> rids;
		int next_batch = 0;
	};
	MadeAhead bodies_ahead[BODY_MODES];
	MadeAhead shapes_ahead[SHAPE_TYPES];
	int _next_batch(MadeAhead &r_ahead);
	int _make_bodies_ahead(BodyMode p_mode);
	int _make_shapes_ahead(ShapeType p_type);
	void _add_ahead(MadeAhead &r_ahead, const Vector<RID> &p_made);
	RID _take_ahead(MadeAhead &r_ahead, int (PhysicsServerWrapMT::*p_refill)(int), int p_kind);
	int _refill_bodies(int p_mode) { return _make_bodies_ahead(BodyMode(p_mode)); }
	int _refill_shapes(int p_type) { return _make_shapes_ahead(ShapeType(p_type)); }
	void _free_made_ahead();

	// body_create and shape_create are queries of the method list: their
	// generated forms call _queue_ret, and these exact matches take them
	// (any other query of the same signature goes on to the template).
	RID _queue_ret(RID (PhysicsServer::*p_method)(BodyMode, bool), const BodyMode &p_mode, const bool &p_init_sleeping) const;
	RID _queue_ret(RID (PhysicsServer::*p_method)(ShapeType), const ShapeType &p_type) const;

	// The main-thread operations run only on the main thread, which is the
	// server thread: nothing is ever handed over.
	template <class F>
	void _run_on_server_thread(F &p_call) { p_call(); }

public:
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
