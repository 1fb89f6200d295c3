#include "servers/physics_2d/physics_2d_server_wrap_mt.h"

#include "core/error_macros.h"
#include "core/os/memory.h"
#include "core/os/mutex.h"
#include "core/os/os.h"
#include "core/os/semaphore.h"
#include "core/project_settings.h"

// While init waits for the server thread to come up, it sleeps this long
// between looks.
static const uint32_t THREAD_UP_POLL_USEC = 1000;

void Physics2DServerWrapMT::_thread_callback(void *p_instance) {
	static_cast<Physics2DServerWrapMT *>(p_instance)->thread_loop();
}

void Physics2DServerWrapMT::thread_loop() {
	own_thread_id = Thread::get_caller_id();
	server_thread.store(own_thread_id, std::memory_order_release);
	OS::get_singleton()->make_rendering_thread();
	wrapped_server->init();
	exit_requested = false;
	thread_up.store(true, std::memory_order_release);

	while (!exit_requested) {
		command_queue.wait_and_flush_one();
	}
	command_queue.flush_all();
	_free_pools();
	wrapped_server->finish();
}

void Physics2DServerWrapMT::thread_exit() {
	exit_requested = true;
}

void Physics2DServerWrapMT::thread_step(float p_step) {
	wrapped_server->step(p_step);
	step_semaphore->post();
}

void Physics2DServerWrapMT::thread_hold() {
	hold_entered->post();
	hold_release->wait();
}

void Physics2DServerWrapMT::init() {
	if (threaded) {
		step_semaphore = Semaphore::create();
		hold_entered = Semaphore::create();
		hold_release = Semaphore::create();
		if (step_semaphore && hold_entered && hold_release) {
			thread = Thread::create(_thread_callback, this);
		}
		if (thread) {
			while (!thread_up.load(std::memory_order_acquire)) {
				OS::get_singleton()->delay_usec(THREAD_UP_POLL_USEC);
			}
			return;
		}
		// No thread to wait for: run as the model without one instead of
		// polling forever.
		REPORT_ERROR("Could not start the 2D physics server thread; the server runs on the main thread.");
		threaded = false;
		server_thread.store(main_thread, std::memory_order_release);
	}
	wrapped_server->init();
}

void Physics2DServerWrapMT::step(float p_step) {
	if (threaded) {
		_release_hold();
		command_queue.push(this, &Physics2DServerWrapMT::thread_step, p_step);
	} else {
		command_queue.flush_all();
		wrapped_server->step(p_step);
	}
}

void Physics2DServerWrapMT::sync() {
	if (threaded) {
		if (first_frame) {
			first_frame = false;
		} else {
			step_semaphore->wait();
		}
		if (!holding) {
			// Everything queued before runs first; then the server thread
			// parks and this thread calls the wrapped server until end_sync.
			command_queue.push(this, &Physics2DServerWrapMT::thread_hold);
			hold_entered->wait();
			server_thread.store(main_thread, std::memory_order_release);
			holding = true;
		}
	}
	wrapped_server->sync();
}

void Physics2DServerWrapMT::flush_queries() {
	wrapped_server->flush_queries();
}

void Physics2DServerWrapMT::end_sync() {
	wrapped_server->end_sync();
	_release_hold();
}

void Physics2DServerWrapMT::_release_hold() {
	if (!holding) {
		return;
	}
	holding = false;
	server_thread.store(own_thread_id, std::memory_order_release);
	hold_release->post();
}

void Physics2DServerWrapMT::finish() {
	if (thread) {
		// A frame that quit between sync and end_sync left the thread parked.
		_release_hold();
		command_queue.push(this, &Physics2DServerWrapMT::thread_exit);
		Thread::wait_to_finish(thread);
		memdelete(thread);
		thread = nullptr;
	} else {
		_free_pools();
		wrapped_server->finish();
	}
	for (Semaphore **s : { &step_semaphore, &hold_entered, &hold_release }) {
		if (*s) {
			memdelete(*s);
			*s = nullptr;
		}
	}
}

void Physics2DServerWrapMT::_free_pools() {
	for (int i = 0; i < POOL_MAX; i++) {
		while (!pools[i].empty()) {
			wrapped_server->free(pools[i].front()->get());
			pools[i].pop_front();
		}
	}
}

int Physics2DServerWrapMT::_pool_refill(PoolKind p_kind) {
	// A size of 0, which the setting allows, would leave the creation that
	// asked for the refill with nothing to take.
	const int count = MAX(pool_size, 1);
	for (int i = 0; i < count; i++) {
		pools[p_kind].push_back(_create_one(p_kind));
	}
	return 0;
}

RID Physics2DServerWrapMT::_create_one(PoolKind p_kind) {
	switch (p_kind) {
#define SERVER_CREATE(m_name, m_route, m_pool, m_script) LISTED_BY_POOL(m_pool, _WRAP_MT_CREATE_ONE, LISTED_IGNORE, m_name)
#define _WRAP_MT_CREATE_ONE(m_name, m_kind) \
	case POOL_##m_kind:                     \
		return wrapped_server->m_name();
#include "servers/physics_2d_server_methods.inc"
#undef _WRAP_MT_CREATE_ONE
		case POOL_MAX:
			break;
	}
	FAIL_NOW_V(RID());
}

RID Physics2DServerWrapMT::_pooled_create(PoolKind p_kind) {
	if (_is_server_thread()) {
		return _create_one(p_kind);
	}
	MutexLock lock(pool_mutex);
	if (pools[p_kind].empty()) {
		int ret = 0;
		command_queue.push_and_ret(this, &Physics2DServerWrapMT::_pool_refill, p_kind, &ret);
	}
	// Empty still only when the queue could not wait (it reported why).
	FAIL_IF_V(pools[p_kind].empty(), RID());
	RID rid = pools[p_kind].front()->get();
	pools[p_kind].pop_front();
	return rid;
}

void Physics2DServerWrapMT::free(RID p_rid) {
	_queue(&Physics2DServer::free, p_rid);
}

// Every other listed operation travels as its kind says: a command queued, a
// query or a fill waited for, a local question asked on this thread, a
// creation taken from its pool, a main-thread operation checked.
#define SERVER_CREATE(m_name, m_route, m_pool, m_script)                           \
	RID Physics2DServerWrapMT::m_name() {                                          \
		return LISTED_BY_POOL(m_pool, _WRAP_MT_POOLED, _WRAP_MT_UNPOOLED, m_name); \
	}
#define _WRAP_MT_POOLED(m_name, m_kind) _pooled_create(POOL_##m_kind)
#define _WRAP_MT_UNPOOLED(m_name) _queue_ret(&Physics2DServer::m_name)
#define SERVER_COMMAND(m_name, m_params, m_route, m_script)          \
	LISTED_DEFINE(Physics2DServerWrapMT, void, m_name, m_params, ) { \
		_queue(&Physics2DServer::m_name LISTED_MORE_ARGS(m_params)); \
	}
#define SERVER_QUERY(m_ret, m_name, m_params, m_cv, m_route, m_script)          \
	LISTED_DEFINE(Physics2DServerWrapMT, m_ret, m_name, m_params, m_cv) {       \
		return _queue_ret(&Physics2DServer::m_name LISTED_MORE_ARGS(m_params)); \
	}
#define SERVER_FILL(m_name, m_params, m_cv, m_route, m_script)            \
	LISTED_DEFINE(Physics2DServerWrapMT, void, m_name, m_params, m_cv) {  \
		_queue_wait(&Physics2DServer::m_name LISTED_MORE_ARGS(m_params)); \
	}
#define SERVER_LOCAL(m_ret, m_name, m_params, m_cv, m_route, m_script) \
	LISTED_DEFINE(Physics2DServerWrapMT, m_ret, m_name, m_params, m_cv) { \
		return wrapped_server->m_name(LISTED_ARGS(m_params));          \
	}
#define SERVER_MAIN_THREAD(m_ret, m_name, m_params, m_cv, m_neutral, m_route, m_script) \
	LISTED_DEFINE(Physics2DServerWrapMT, m_ret, m_name, m_params, m_cv) {               \
		FAIL_IF_V(main_thread != Thread::get_caller_id(), m_neutral);                    \
		if (_is_server_thread()) {                                                     \
			return wrapped_server->m_name(LISTED_ARGS(m_params));                        \
		}                                                                              \
		m_ret ret{};                                                                   \
		auto call = [&]() { ret = wrapped_server->m_name(LISTED_ARGS(m_params)); };    \
		const_cast<Physics2DServerWrapMT *>(this)->_run_on_server_thread(call);        \
		return ret;                                                                    \
	}
#include "servers/physics_2d_server_methods.inc"
#undef _WRAP_MT_POOLED
#undef _WRAP_MT_UNPOOLED

Physics2DServerWrapMT::Physics2DServerWrapMT(Physics2DServer *p_contained, bool p_create_thread) :
		command_queue(p_create_thread),
		server_thread(0),
		main_thread(Thread::get_caller_id()),
		thread_up(false),
		threaded(p_create_thread) {
	wrapped_server = p_contained;
	pool_mutex = Mutex::create(true);
	ProjectSettings *settings = ProjectSettings::get_singleton();
	pool_size = settings ? int(settings->get("memory/limits/multithreaded_server/rid_pool_prealloc")) : 0;
	if (!threaded) {
		server_thread.store(main_thread);
	}
}

Physics2DServerWrapMT::~Physics2DServerWrapMT() {
	memdelete(wrapped_server);
	memdelete(pool_mutex);
}
