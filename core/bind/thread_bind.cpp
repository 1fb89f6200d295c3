#include "core/bind/thread_bind.h"

#include "core/class_db.h"
#include "core/method_bind.h"
#include "core/object_db.h"
#include "core/os/os.h"
#include "core/os/thread.h"

// A thread's 64-bit id is drawn by the thread itself as it starts; until
// then get_id waits in these steps rather than give an id that isn't set.
static const uint32_t THREAD_ID_POLL_USEC = 10;

void _Thread::_start_func(void *ud) {
	// The holder's reference keeps the wrapper alive until the call returns.
	Ref<_Thread> *tud = static_cast<Ref<_Thread> *>(ud);
	Ref<_Thread> t = *tud;
	memdelete(tud);
	{
		std::lock_guard<std::mutex> handle_stored(t->starting);
	}

	Thread::set_name(String(t->target_method));

	Object *target = ObjectDB::get_instance(t->target_id);
	if (!target) {
		t->ret = Variant();
		REPORT_ERROR("The thread's target object was freed before its method could be called.");
		return;
	}
	// A counted target stays alive for the length of the call.
	Ref<Reference> keep_alive(Object::cast_to<Reference>(target));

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

	Ref<_Thread> *ud = memnew(Ref<_Thread>(this));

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
	FAIL_IF_V(!thread, Variant());
	FAIL_IF_V(!active, Variant());
	// A thread cannot wait for itself: it would never wake.
	FAIL_IF_V(Thread::get_caller_id() == thread->get_id(), Variant());

	Thread::wait_to_finish(thread);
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
