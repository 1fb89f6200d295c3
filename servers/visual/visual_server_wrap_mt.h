#pragma once

#include "core/command_queue_mt.h"
#include "core/list.h"
#include "core/os/thread.h"
#include "servers/server_method_list.h"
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
	TDCLASS(DodazoRuzuduWrapMT, DodazoRuzudu);

public:
	// The pooled kinds, one for each creation the method list marks POOLED.
	enum PoolKind {
#define SERVER_CREATE(m_name, m_route, m_pool, m_script) LISTED_BY_POOL(m_pool, _WRAP_MT_POOL_KIND, LISTED_IGNORE, m_name)
#define _WRAP_MT_POOL_KIND(m_name, m_kind) POOL_##m_kind,
#include "servers/visual_server_methods.inc"
		POOL_MAX,
#undef _WRAP_MT_POOL_KIND
	};

private:
	static DodazoRuzuduWrapMT *singleton_mt;

	DodazoRuzudu *wrapped_server;
	mutable CommandQueueMT command_queue;
	// 0, an id no thread has, until the render thread records its own.
	std::atomic<Thread::ID> render_thread_id;
	// Only the render thread reads and writes it.
	bool exit_requested = false;
	Thread *render_thread = nullptr;
	std::atomic<bool> render_thread_ready;
	bool threaded;

protected:
	// Draw and sync requests the render thread has not taken up yet.
	std::atomic<uint64_t> pending_frame_requests;

private:
	Mutex *pool_mutex;
	int pool_size;
	List<RID> pools[POOL_MAX];

	static void _thread_callback(void *p_instance);
	void thread_loop();
	void thread_exit();
	void thread_draw(bool p_swap_buffers, double p_frame_step);
	void thread_flush();
	// Fills one pool; runs on the server thread only, while the thread that
	// asked holds pool_mutex and waits.
	int _pool_refill(PoolKind p_kind);
	// Makes one RID of the kind on the wrapped server; server thread only.
	RID _create_one(PoolKind p_kind);
	RID _pooled_create(PoolKind p_kind);
	void _free_pools();

	static void set_use_vsync_callback(bool p_enable);

	bool _is_server_thread() const {
		return Thread::get_caller_id() == render_thread_id.load(std::memory_order_relaxed);
	}

	// The three ways a call reaches the wrapped server from another thread.
	template <class M, class... A>
	void _queue(M p_method, const A &...p_args) const {
		if (_is_server_thread()) {
			(wrapped_server->*p_method)(p_args...);
		} else {
			command_queue.push(wrapped_server, p_method, p_args...);
		}
	}

	template <class M, class... A>
	auto _queue_ret(M p_method, const A &...p_args) const {
		typedef std::decay_t<decltype((wrapped_server->*p_method)(p_args...))> R;
		if (_is_server_thread()) {
			return (wrapped_server->*p_method)(p_args...);
		}
		R ret = R();
		command_queue.push_and_ret(wrapped_server, p_method, p_args..., &ret);
		return ret;
	}

	template <class M, class... A>
	void _queue_wait(M p_method, const A &...p_args) const {
		if (_is_server_thread()) {
			(wrapped_server->*p_method)(p_args...);
		} else {
			command_queue.push_and_sync(wrapped_server, p_method, p_args...);
		}
	}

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
