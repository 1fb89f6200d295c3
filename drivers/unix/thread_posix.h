#pragma once

#include "core/os/thread.h"

#include <atomic>
#include <pthread.h>

// Engine threads over POSIX threads. make_default() installs the factory and
// the id, join and naming functions into Thread.
class ThreadPosix : public Thread {
	// Ids come from one counter for the whole run: the first is 1.
	static std::atomic<ID> next_thread_id;
	// Each thread that has asked for its id keeps a heap copy here; the
	// key's destructor frees it when the thread ends.
	static pthread_key_t thread_id_key;

	pthread_t pthread;
	pthread_attr_t pthreadattr;
	ThreadCreateCallback callback;
	void *user;
	// Taken from the counter when the thread is made.
	std::atomic<ID> id;
	// Whether the callback returned, shared with the thread.
	struct ThreadPosixEnding *ending;

	static ID _take_new_id();
	static void _store_caller_id(ID p_id);
	static void _thread_id_key_destr_callback(void *p_value);
	static pthread_key_t _create_thread_id_key();

	static void *thread_callback(void *p_userdata);

	static Thread *create_func_posix(ThreadCreateCallback p_callback, void *p_user, const Settings &p_settings);
	static ID get_thread_id_func_posix();
	static void wait_to_finish_func_posix(Thread *p_thread);
	static bool has_returned_func_posix(Thread *p_thread);
	static void detach_func_posix(Thread *p_thread);
	static Error set_name_func_posix(const String &p_name);

	ThreadPosix();

public:
	virtual ID get_id() const override;

	static void make_default();

	~ThreadPosix();
};
