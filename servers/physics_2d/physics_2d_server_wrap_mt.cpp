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
		if (hold_requested) {
			hold_requested = false;
			hold_entered->post();
			hold_release->wait();
		}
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
	hold_requested = true;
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
		command_queue.serve_while_waiting(main_thread);
	}
	wrapped_server->init();
}

void Physics2DServerWrapMT::step(float p_step) {
	if (threaded) {
		_release_hold();
		command_queue.push(this, &Physics2DServerWrapMT::thread_step, p_step);
	} else {
		command_queue.flush_all();
		CommandQueueMT::RunningScope stepping(command_queue);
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
			// Until end_sync the queue is this thread's to run, also while
			// it waits for a thread that waits on it.
			command_queue.serve_while_waiting(main_thread);
			holding = true;
		}
	} else {
		// What threads queued since the last step reaches the bodies before
		// their callbacks run.
		command_queue.catch_up();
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
	command_queue.serve_while_waiting(0);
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
		command_queue.catch_up();
		command_queue.serve_while_waiting(0);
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

#define WRAP_MT_CLASS Physics2DServerWrapMT
#define WRAP_MT_SERVER Physics2DServer
#define SERVER_METHOD_LIST "servers/physics_2d_server_methods.inc"
#include "servers/server_wrap_mt_methods.inc"

Physics2DServerWrapMT::Physics2DServerWrapMT(Physics2DServer *p_contained, bool p_create_thread) :
		command_queue(p_create_thread),
		server_thread(0),
		main_thread(Thread::get_caller_id()),
		thread_up(false),
		threaded(p_create_thread) {
	wrapped_server = p_contained;
	pool_mutex = Mutex::create(true, "the 2D physics server wrapper's RID pools");
	ProjectSettings *settings = ProjectSettings::get_singleton();
	pool_size = settings ? int(settings->get("memory/limits/multithreaded_server/rid_pool_prealloc")) : 0;
	if (!threaded) {
		server_thread.store(main_thread);
		// A thread the main thread joins may wait for a pool refill or an
		// answer, which only the main thread gives.
		command_queue.serve_while_waiting(main_thread);
	}
}

Physics2DServerWrapMT::~Physics2DServerWrapMT() {
	memdelete(wrapped_server);
	memdelete(pool_mutex);
}
