#pragma once

#include "core/command_queue_mt.h"
#include "core/list.h"
#include "core/os/thread.h"
#include "servers/server_method_list.h"
#include "servers/server_wrap_class.h"
#include "servers/visual_server.h"

#include <atomic>

class Mutex;

// The rendering server behind a command queue, so that any thread may call
// it. One thread, the server thread, calls the wrapped server directly: the
// render thread of its own when the wrapper makes one, else the thread that
// made the wrapper. Other threads queue their calls; the server thread runs
// them in queue order (the render thread as they come, the making thread at
// its next sync). A call with a result, or one that fills the caller's list,
// waits until it has run; a capability or statistics question is answered at
// once on the calling thread.
//
// Frames in threaded mode: draw never waits, and a draw that the render
// thread reaches after a later draw or sync was asked for is dropped, so the
// render thread is never more than one frame behind a caller that syncs
// every frame.
//
// Creations off the server thread take RIDs that the server thread made in
// advance, one pool per kind, refilled in batches (the setting
// "memory/limits/multithreaded_server/rid_pool_prealloc"), so they rarely
// wait. canvas_light_create is not pooled: it waits like any query.
class DodazoRuzuduWrapMT : public DodazoRuzudu {
	SERVER_WRAP_CLASS(DodazoRuzuduWrapMT, DodazoRuzudu, nullptr);

private:
	static DodazoRuzuduWrapMT *singleton_mt;

	DodazoRuzudu *wrapped_server;
	mutable CommandQueueMT command_queue;
	// 0, an id no thread has, until the render thread records its own.
	std::atomic<Thread::ID> render_thread_id;
	// Only the render thread reads and writes them.
	bool exit_requested = false;
	// The newest frame asked by a draw command, drawn once the command ends.
	bool frame_asked = false;
	bool frame_swap_buffers = true;
	double frame_step = 0.0;
	Thread *render_thread = nullptr;
	std::atomic<bool> render_thread_ready;
	bool threaded;

protected:
	// Draw and sync requests the render thread has not taken up yet.
	std::atomic<uint64_t> pending_frame_requests;

private:
	static void _thread_callback(void *p_instance);
	void thread_loop();
	void thread_exit();
	void thread_draw(bool p_swap_buffers, double p_frame_step);
	void _draw_asked_frames();
	void thread_flush();

	static void set_use_vsync_callback(bool p_enable);

	bool _is_server_thread() const {
		return Thread::get_caller_id() == render_thread_id.load(std::memory_order_relaxed);
	}

	// The RID pools and the three ways a call reaches the wrapped server.
#define SERVER_METHOD_LIST "servers/visual_server_methods.inc"
#include "servers/server_wrap_mt_members.inc"

public:
	void init() override;
	void finish() override;
	void sync() override;
	void draw(bool p_swap_buffers = true, double p_frame_step = 0.0) override;

	void free(RID p_rid) override;

	// The rest as the method list says: commands queued, queries and fills
	// waited for, local questions asked on the calling thread, creations
	// taken from their pool.
#define SERVER_METHOD_LIST "servers/visual_server_methods.inc"
#include "servers/server_method_overrides.inc"

	// Takes ownership of p_contained; p_create_thread asks for a render thread.
	DodazoRuzuduWrapMT(DodazoRuzudu *p_contained, bool p_create_thread);
	~DodazoRuzuduWrapMT();
};
