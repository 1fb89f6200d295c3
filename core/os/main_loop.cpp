#include "core/os/main_loop.h"

#include "core/class_db.h"
#include "core/message_queue.h"
#include "core/os/os.h"
#include "core/os/thread.h"
#include "core/script_language.h"

void MainLoop::_bind_methods() {
	ClassDB::bind_method("input_event", &MainLoop::input_event);
	ClassDB::bind_method("input_text", &MainLoop::input_text);
	ClassDB::bind_method("init", &MainLoop::init);
	ClassDB::bind_method("iteration", &MainLoop::iteration);
	ClassDB::bind_method("idle", &MainLoop::idle);
	ClassDB::bind_method("finish", &MainLoop::finish);

	BIND_CONSTANT(NOTIFICATION_WM_MOUSE_ENTER);
	BIND_CONSTANT(NOTIFICATION_WM_MOUSE_EXIT);
	BIND_CONSTANT(NOTIFICATION_WM_FOCUS_IN);
	BIND_CONSTANT(NOTIFICATION_WM_FOCUS_OUT);
	BIND_CONSTANT(NOTIFICATION_WM_QUIT_REQUEST);
	BIND_CONSTANT(NOTIFICATION_WM_GO_BACK_REQUEST);
	BIND_CONSTANT(NOTIFICATION_WM_UNFOCUS_REQUEST);
	BIND_CONSTANT(NOTIFICATION_OS_MEMORY_WARNING);
	BIND_CONSTANT(NOTIFICATION_TRANSLATION_CHANGED);
	BIND_CONSTANT(NOTIFICATION_WM_ABOUT);
	BIND_CONSTANT(NOTIFICATION_CRASH);
	BIND_CONSTANT(NOTIFICATION_OS_IME_UPDATE);
}

bool MainLoop::_is_run_by_os() const {
	const OS *os = OS::get_singleton();
	return os && os->get_main_loop() == this;
}

void MainLoop::notify_running(int p_notification) {
	const OS *os = OS::get_singleton();
	MainLoop *loop = os ? os->get_main_loop() : nullptr;
	if (!loop) {
		return;
	}
	// Before start-up names the main thread, there is only the one.
	const Thread::ID main = Thread::get_main_id();
	if (!main || Thread::get_caller_id() == main) {
		loop->notification(p_notification);
		return;
	}
	MessageQueue *queue = MessageQueue::get_singleton();
	if (!queue) {
		return;
	}
	if (p_notification < 0 || p_notification >= QUEUED_NOTICE_CODES) {
		queue->push_notification(loop->get_instance_id(), p_notification);
		return;
	}
	// The delivery clears the bit before the loop passes the notice on, so
	// a notice still queued is delivered after this change.
	std::atomic<uint64_t> &queued = loop->queued_notices[p_notification / 64];
	const uint64_t bit = uint64_t(1) << (p_notification % 64);
	if (queued.fetch_or(bit, std::memory_order_acq_rel) & bit) {
		return;
	}
	if (queue->push_notification(loop->get_instance_id(), p_notification) != OK) {
		// Not queued (the queue is full): the next change tries again.
		queued.fetch_and(~bit, std::memory_order_acq_rel);
	}
}

void MainLoop::_notification(int p_notification) {
	// Runs before the loop's own handlers (a tree's walk of its nodes).
	if (p_notification >= 0 && p_notification < QUEUED_NOTICE_CODES) {
		std::atomic<uint64_t> &queued = queued_notices[p_notification / 64];
		const uint64_t bit = uint64_t(1) << (p_notification % 64);
		if (queued.load(std::memory_order_relaxed) & bit) {
			queued.fetch_and(~bit, std::memory_order_acq_rel);
		}
	}
	// A script's free from its own step, a deferred free the frame loop
	// flushes between steps or a caller's memdelete: the OS would step the
	// freed loop next frame. It lets go of the loop before freeing it.
	if (p_notification == NOTIFICATION_PREDELETE && _is_run_by_os()) {
		cancel_delete();
		REPORT_ERROR("Can't free the main loop while the OS runs it: the OS frees it when the game ends (a scene tree ends it with quit()).");
	}
}

// Calls the attached script's method with the arguments; nil without a
// script. A script that lacks the method is no error.
static Variant _script_call(Object *p_object, const char *p_method, const Variant **p_args = nullptr, int p_argcount = 0) {
	ScriptInstance *instance = p_object->get_script_instance();
	if (!instance) {
		return Variant();
	}
	Variant::CallError error;
	return instance->call(p_method, p_args, p_argcount, error);
}

void MainLoop::input_event(const Ref<InputEvent> &p_event) {
	Variant event = p_event;
	const Variant *args[1] = { &event };
	_script_call(this, "_input_event", args, 1);
}

void MainLoop::input_text(const String &p_text) {
	Variant text = p_text;
	const Variant *args[1] = { &text };
	_script_call(this, "_input_text", args, 1);
}

void MainLoop::init() {
	if (init_script.is_valid()) {
		set_script(init_script.get_ref_ptr());
	}
	_script_call(this, "_initialize");
}

bool MainLoop::iteration(float p_delta) {
	Variant delta = p_delta;
	const Variant *args[1] = { &delta };
	return _script_call(this, "_iteration", args, 1);
}

bool MainLoop::idle(float p_delta) {
	Variant delta = p_delta;
	const Variant *args[1] = { &delta };
	return _script_call(this, "_idle", args, 1);
}

void MainLoop::finish() {
	if (!get_script_instance()) {
		return;
	}
	_script_call(this, "_finalize");
	set_script(RefPtr());
}

void MainLoop::drop_files(const Vector<String> &p_files, int p_from_screen) {
	if (!get_script_instance()) {
		return;
	}
	PoolVector<String> files;
	for (int i = 0; i < p_files.size(); i++) {
		files.push_back(p_files[i]);
	}
	Variant files_value = files;
	Variant screen = p_from_screen;
	const Variant *args[2] = { &files_value, &screen };
	_script_call(this, "_drop_files", args, 2);
}

void MainLoop::set_init_script(const Ref<Script> &p_init_script) {
	init_script = p_init_script;
}

MainLoop::MainLoop() {
	for (std::atomic<uint64_t> &queued : queued_notices) {
		queued.store(0, std::memory_order_relaxed);
	}
}

MainLoop::~MainLoop() {
}
