#pragma once

#include "core/reference.h"

#include <mutex>

class Thread;

// Script-facing threads, published as Thread: runs one method of an object
// on a thread of its own and hands back what it returned.
class _Thread : public Reference {
	TDCLASS(_Thread, Reference);

	Variant ret;
	Variant userdata;
	bool active = false;
	// The target by instance id, so a target freed while the thread waits
	// to start is found gone instead of used; a counted target is also
	// held by reference for the length of the call.
	ObjectID target_id = 0;
	StringName target_method;
	Thread *thread = nullptr;
	// Held by start while it makes the thread and stores its handle; the
	// new thread takes it once before running, so that what it runs (a
	// wait_to_finish on itself among them) sees the handle.
	std::mutex starting;

	static void _start_func(void *ud);

protected:
	static void _bind_methods();

public:
	enum Priority {
		PRIORITY_LOW,
		PRIORITY_NORMAL,
		PRIORITY_HIGH,
		PRIORITY_MAX
	};

	Error start(Object *p_instance, const StringName &p_method, const Variant &p_userdata = Variant(), int p_priority = PRIORITY_NORMAL);
	String get_id() const;
	bool is_active() const;
	Variant wait_to_finish();

	_Thread();
	~_Thread();
};
