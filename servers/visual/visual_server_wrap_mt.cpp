#include "servers/visual/visual_server_wrap_mt.h"

#include "core/error_macros.h"
#include "core/os/memory.h"
#include "core/os/mutex.h"
#include "core/os/os.h"
#include "core/print_string.h"
#include "core/project_settings.h"

DodazoRuzuduWrapMT *DodazoRuzuduWrapMT::singleton_mt = nullptr;

// While init waits for the render thread to come up, it sleeps this long
// between looks.
static const uint32_t READY_POLL_USEC = 1000;

void DodazoRuzuduWrapMT::_thread_callback(void *p_instance) {
	static_cast<DodazoRuzuduWrapMT *>(p_instance)->thread_loop();
}

void DodazoRuzuduWrapMT::thread_loop() {
	render_thread_id.store(Thread::get_caller_id());
	OS::get_singleton()->make_rendering_thread();
	wrapped_server->init();
	exit_requested = false;
	// A frame handler here that waits for a thread runs the queue meanwhile:
	// the thread may be waiting for a texture or a node's canvas item.
	command_queue.serve_while_waiting(render_thread_id.load());
	render_thread_ready.store(true);

	while (!exit_requested) {
		command_queue.wait_and_flush_one();
		_draw_asked_frames();
	}
	command_queue.flush_all();
	command_queue.serve_while_waiting(0);

	// Nobody runs the queue once this thread ends, so the pooled RIDs are
	// released here, on the one thread that may call the wrapped server,
	// instead of queuing releases that would never run.
	_free_pools();
	wrapped_server->finish();
}

void DodazoRuzuduWrapMT::thread_exit() {
	exit_requested = true;
}

void DodazoRuzuduWrapMT::thread_draw(bool p_swap_buffers, double p_frame_step) {
	// Only the newest request draws: a later draw or sync already asked
	// means this frame would be stale by the time it showed. The frame is
	// drawn once the command has ended (_draw_asked_frames), so that a
	// frame handler waiting inside it may run the queue, this command among
	// the rest, without pinning the record or drawing inside a draw.
	if (pending_frame_requests.fetch_sub(1) - 1 == 0) {
		frame_asked = true;
		frame_swap_buffers = p_swap_buffers;
		frame_step = p_frame_step;
	}
}

void DodazoRuzuduWrapMT::_draw_asked_frames() {
	// A frame asked while one is drawn (its handler waited, serving the
	// queue) is drawn next, after it.
	while (frame_asked) {
		frame_asked = false;
		CommandQueueMT::RunningScope frame(command_queue);
		wrapped_server->draw(frame_swap_buffers, frame_step);
	}
}

void DodazoRuzuduWrapMT::thread_flush() {
	pending_frame_requests.fetch_sub(1);
}

void DodazoRuzuduWrapMT::init() {
	if (!threaded) {
		wrapped_server->init();
		return;
	}
	print_verbose("DodazoRuzuduWrapMT: Creating render thread");
	OS::get_singleton()->release_rendering_thread();
	render_thread = Thread::create(_thread_callback, this);
	print_verbose("DodazoRuzuduWrapMT: Starting render thread");
	while (!render_thread_ready.load()) {
		OS::get_singleton()->delay_usec(READY_POLL_USEC);
	}
	print_verbose("DodazoRuzuduWrapMT: Finished render thread");
}

void DodazoRuzuduWrapMT::draw(bool p_swap_buffers, double p_frame_step) {
	if (threaded) {
		pending_frame_requests.fetch_add(1);
		command_queue.push(this, &DodazoRuzuduWrapMT::thread_draw, p_swap_buffers, p_frame_step);
	} else {
		CommandQueueMT::RunningScope drawing(command_queue);
		wrapped_server->draw(p_swap_buffers, p_frame_step);
	}
}

void DodazoRuzuduWrapMT::sync() {
	if (threaded) {
		pending_frame_requests.fetch_add(1);
		command_queue.push_and_sync(this, &DodazoRuzuduWrapMT::thread_flush);
	} else {
		command_queue.flush_all();
	}
}

void DodazoRuzuduWrapMT::finish() {
	if (render_thread) {
		command_queue.push(this, &DodazoRuzuduWrapMT::thread_exit);
		Thread::wait_to_finish(render_thread);
		memdelete(render_thread);
		render_thread = nullptr;
	} else {
		// Unthreaded (or never started): this thread is the server thread.
		command_queue.catch_up();
		command_queue.serve_while_waiting(0);
		_free_pools();
		wrapped_server->finish();
	}
}

#define WRAP_MT_CLASS DodazoRuzuduWrapMT
#define WRAP_MT_SERVER DodazoRuzudu
#define SERVER_METHOD_LIST "servers/visual_server_methods.inc"
#include "servers/server_wrap_mt_methods.inc"

void DodazoRuzuduWrapMT::set_use_vsync_callback(bool p_enable) {
	if (singleton_mt) {
		singleton_mt->call_set_use_vsync(p_enable);
	}
}

DodazoRuzuduWrapMT::DodazoRuzuduWrapMT(DodazoRuzudu *p_contained, bool p_create_thread)
    : command_queue(p_create_thread),
      render_thread_id(0),
      render_thread_ready(false),
      pending_frame_requests(0) {
	singleton_mt = this;
	OS::switch_vsync_function = set_use_vsync_callback;
	wrapped_server = p_contained;
	threaded = p_create_thread;
	pool_mutex = Mutex::create(true, "the rendering server wrapper's RID pools");
	ProjectSettings *settings = ProjectSettings::get_singleton();
	pool_size = settings ? int(settings->get("memory/limits/multithreaded_server/rid_pool_prealloc")) : 0;
	if (!threaded) {
		render_thread_id.store(Thread::get_caller_id());
		// A thread this one joins may wait for a pool refill or an answer:
		// both run here, so they run while this thread waits too.
		command_queue.serve_while_waiting(render_thread_id.load());
	}
}

DodazoRuzuduWrapMT::~DodazoRuzuduWrapMT() {
	memdelete(wrapped_server);
	memdelete(pool_mutex);
	if (singleton_mt == this) {
		singleton_mt = nullptr;
		OS::switch_vsync_function = nullptr;
	}
}
