#include "core/bind/thread_bind.h"

#include "core/class_db.h"
#include "core/command_queue_mt.h"
#include "core/method_bind.h"
#include "core/object_db.h"
#include "core/os/os.h"
#include "core/os/pause_points.h"
#include "core/os/thread.h"
#include "core/thread_owned_objects.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>

// A thread's 64-bit id is drawn by the thread itself as it starts; until
// then get_id waits in these steps rather than give an id that isn't set.
static const uint32_t THREAD_ID_POLL_USEC = 10;

// The methods of the script threads running, one entry per thread from
// start until its body returns, for the shutdown to wait for. A vector:
// only a few threads run at once.
static std::mutex running_lock;
static std::condition_variable running_ended;
static Vector<StringName> running_methods;

void _Thread::_running_add(const StringName &p_method) {
	std::lock_guard<std::mutex> guard(running_lock);
	running_methods.push_back(p_method);
}

void _Thread::_running_remove(const StringName &p_method) {
	std::lock_guard<std::mutex> guard(running_lock);
	running_methods.erase(p_method);
	running_ended.notify_all();
}

// Set once a quit's wait has used up its time: the threads still running
// then are stuck, and a later look at them waits no more.
static std::atomic<bool> quit_wait_over{ false };

Vector<StringName> _Thread::wait_at_quit() {
	PausePoints::reach(PausePoints::QUIT_WAITS_FOR_THREADS, String());
	if (quit_wait_over.load()) {
		std::lock_guard<std::mutex> guard(running_lock);
		return running_methods;
	}
	const Vector<StringName> running = wait_for_running_methods(QUIT_WAIT_USEC);
	if (!running.empty()) {
		quit_wait_over.store(true);
	}
	return running;
}

Vector<StringName> _Thread::wait_for_running_methods(uint64_t p_timeout_usec) {
	// The threads may be waiting for calls this thread runs (a node made,
	// a texture): it runs them while it waits, the lock let go meanwhile,
	// for a call may itself start a thread.
	const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(p_timeout_usec);
	const auto ended = [] { return running_methods.empty(); };
	CommandQueueMT::wait_serving([&](uint32_t p_usec) {
		std::unique_lock<std::mutex> guard(running_lock);
		const auto step_until = std::min(until, std::chrono::steady_clock::now() + std::chrono::microseconds(p_usec));
		return running_ended.wait_until(guard, step_until, ended) || std::chrono::steady_clock::now() >= until;
	});
	std::unique_lock<std::mutex> guard(running_lock);
	running_ended.wait_until(guard, until, ended);
	return running_methods;
}

// What a new thread takes over from start. The wrapper's reference keeps it
// alive until the call returns. A counted target is referenced here, before
// the thread runs, because the caller may hold it no longer than the call
// to start (t.start(Worker.new(), ...)): taken on the thread, the reference
// would race the caller's release and could revive a target being freed.
struct _Thread::Handover {
	Ref<_Thread> thread;
	Ref<Reference> target;
};

// Owns what start handed over for the length of the thread's body, then
// takes the thread off the running list, last: letting go of the wrapper or
// the target may still run script code.
struct _Thread::HandoverScope {
	Handover *start;
	const StringName method;
	explicit HandoverScope(Handover *p_start) :
			start(p_start), method(p_start->thread->target_method) {}
	~HandoverScope() {
		memdelete(start);
		_Thread::_running_remove(method);
	}
};

void _Thread::_start_func(void *ud) {
	HandoverScope scope(static_cast<Handover *>(ud));
	_Thread *t = scope.start->thread.ptr();
	{
		std::lock_guard<std::mutex> handle_stored(t->starting);
	}
	t->running_id.store(Thread::get_caller_id());

	Thread::set_name(String(t->target_method));
	PausePoints::reach(PausePoints::THREAD_CALLS_METHOD, String(t->target_method));

	// Any other target is looked up by id: the caller keeps it alive for
	// the call, and one already freed is found gone rather than used.
	Ref<Reference> &counted_target = scope.start->target;
	Object *target = counted_target.is_valid() ? counted_target.ptr() : ObjectDB::get_instance(t->target_id);
	if (!target) {
		t->ret = Variant();
		REPORT_ERROR("The thread's target object was freed before its method could be called.");
		return;
	}

	// What the method makes is its own until it hands it over; whatever
	// it still holds is handed over as it returns, the value it returns
	// among the rest.
	const ThreadOwnedObjects::BuilderScope building;
	const Variant *arg[1] = { &t->userdata };
	Variant::CallError ce;
	t->ret = target->call(t->target_method, arg, 1, ce);
	if (ce.error != Variant::CallError::CALL_OK) {
		FAIL_NOW();
	}
}

Error _Thread::start(Object *p_instance, const StringName &p_method, const Variant &p_userdata, int p_priority) {
	FAIL_IF_V(active, ERR_ALREADY_IN_USE);
	FAIL_IF_V(!p_instance, ERR_INVALID_PARAMETER);
	FAIL_IF_V(p_method == StringName(), ERR_INVALID_PARAMETER);
	FAIL_INDEX_V(p_priority, 3, ERR_INVALID_PARAMETER);

	ret = Variant();
	target_method = p_method;
	target_id = p_instance->get_instance_id();
	userdata = p_userdata;
	active = true;

	_running_add(p_method);
	Handover *ud = memnew(Handover);
	ud->thread = Ref<_Thread>(this);
	ud->target = Ref<Reference>(Object::cast_to<Reference>(p_instance));

	Thread::Settings s;
	s.priority = (Thread::Priority)p_priority;
	{
		std::lock_guard<std::mutex> storing(starting);
		thread = Thread::create(_start_func, ud, s);
	}
	if (!thread) {
		active = false;
		target_method = StringName();
		target_id = 0;
		userdata = Variant();
		memdelete(ud);
		_running_remove(p_method);
		return ERR_CANT_CREATE;
	}
	return OK;
}

String _Thread::get_id() const {
	if (!thread) {
		return String();
	}
	Thread::ID id = thread->get_id();
	while (id == 0) {
		OS::get_singleton()->delay_usec(THREAD_ID_POLL_USEC);
		id = thread->get_id();
	}
	return String::num_uint64(id);
}

bool _Thread::is_active() const {
	return active;
}

Variant _Thread::wait_to_finish() {
	// A thread cannot wait for itself: it would never wake.
	FAIL_IF_V(Thread::get_caller_id() == running_id.load(), Variant());
	Thread::ID none = 0;
	if (!waiter.compare_exchange_strong(none, Thread::get_caller_id())) {
		REPORT_ERROR("Thread.wait_to_finish() is refused: another thread is already waiting for this Thread. A Thread is waited for by one thread at a time.");
		return Variant();
	}
	struct WaiterScope {
		std::atomic<Thread::ID> &waiter;
		~WaiterScope() { waiter.store(0); }
	} waiting{ waiter };

	FAIL_IF_V(!thread, Variant());
	FAIL_IF_V(!active, Variant());

	if (Thread::wait_to_finish_unless_stuck(thread) != OK) {
		REPORT_ERROR("Thread.wait_to_finish() is refused: the thread waits for a server call that only this thread runs, and this thread is inside that server's own work (a draw or a physics step). Wait for it after that work, in _process() for example.");
		return Variant();
	}
	Variant r = ret;
	active = false;
	target_method = StringName();
	target_id = 0;
	userdata = Variant();
	memdelete(thread);
	thread = nullptr;

	return r;
}

void _Thread::_bind_methods() {
	ClassDB::bind_method("start", &_Thread::start, Variant(), PRIORITY_NORMAL);
	ClassDB::bind_method("get_id", &_Thread::get_id);
	ClassDB::bind_method("is_active", &_Thread::is_active);
	ClassDB::bind_method("wait_to_finish", &_Thread::wait_to_finish);

	BIND_CONSTANT(PRIORITY_LOW);
	BIND_CONSTANT(PRIORITY_NORMAL);
	BIND_CONSTANT(PRIORITY_HIGH);
}

_Thread::_Thread() {
}

_Thread::~_Thread() {
	// Reported only: the thread is let go of below all the same.
	(void)REPORT_IF(active);
	if (thread) {
		// Destroyed on its own thread (the script let go of it while it
		// ran): it can't wait for itself, so it lets the thread end alone.
		// Anywhere else the thread is done or nearly so: wait for it.
		if (Thread::get_caller_id() == thread->get_id()) {
			Thread::detach(thread);
		} else {
			Thread::wait_to_finish(thread);
		}
		memdelete(thread);
		thread = nullptr;
	}
}
