#include "thread_posix.h"

#include "core/error_macros.h"
#include "core/os/memory.h"
#include "core/script_language.h"
#include "core/serving_wake.h"
#include "core/ustring.h"

#include <cstdio>
#include <cstring>

// Small, fixed stacks: the engine's threads run servers' loops and jobs, not
// deep recursion.
static const size_t THREAD_STACK_SIZE = 256 * 1024;

std::atomic<Thread::ID> ThreadPosix::next_thread_id(0);

// Made by the static initialiser, before any engine code can ask for an id.
pthread_key_t ThreadPosix::thread_id_key = ThreadPosix::_create_thread_id_key();

pthread_key_t ThreadPosix::_create_thread_id_key() {
	pthread_key_t key;
	pthread_key_create(&key, &ThreadPosix::_thread_id_key_destr_callback);
	return key;
}

void ThreadPosix::_thread_id_key_destr_callback(void *p_value) {
	Memory::free_static(p_value);
}

Thread::ID ThreadPosix::_take_new_id() {
	return next_thread_id.fetch_add(1) + 1;
}

// The calling thread's id once it has one: the rendering and physics
// wrappers ask for it at every call they forward, and a key's look-up costs
// several times this read. The key's copy stays the record of an id handed
// out (its destructor frees it when the thread ends).
static thread_local Thread::ID caller_id = 0;

void ThreadPosix::_store_caller_id(ID p_id) {
	ID *stored = static_cast<ID *>(Memory::alloc_static(sizeof(ID)));
	if (!stored) {
		return; // Reported by the allocator; the next request draws a new id.
	}
	*stored = p_id;
	pthread_setspecific(thread_id_key, stored);
	caller_id = p_id;
}

// Whether a thread's callback returned, held by the handle and by the
// thread: either may go first (a detached thread's handle before the
// thread ends, a joined thread after it), and the last lets it go.
struct ThreadPosixEnding {
	std::atomic<int> holders{ 2 };
	std::atomic<bool> returned{ false };
};

static void _let_go_of_ending(ThreadPosixEnding *p_ending) {
	if (p_ending && p_ending->holders.fetch_sub(1, std::memory_order_acq_rel) == 1) {
		memdelete(p_ending);
	}
}

// What a new thread needs, apart from its handle: the handle of a detached
// thread may be deleted before the thread has even begun.
struct ThreadPosixStart {
	Thread::ThreadCreateCallback callback;
	void *user;
	Thread::ID id;
	ThreadPosixEnding *ending;
};

void *ThreadPosix::thread_callback(void *p_userdata) {
	ThreadPosixStart start = *static_cast<ThreadPosixStart *>(p_userdata);
	memdelete(static_cast<ThreadPosixStart *>(p_userdata));
	_store_caller_id(start.id);

	ScriptServer::thread_enter();
	start.callback(start.user);
	ScriptServer::thread_exit();
	// A join serving queues sleeps until this: the thread now only ends.
	start.ending->returned.store(true, std::memory_order_release);
	_let_go_of_ending(start.ending);
	ServingWake::notify();
	return nullptr;
}

Thread *ThreadPosix::create_func_posix(ThreadCreateCallback p_callback, void *p_user, const Settings &) {
	ThreadPosixStart *start = memnew(ThreadPosixStart);
	ThreadPosix *tr = memnew(ThreadPosix);
	tr->ending = memnew(ThreadPosixEnding);
	tr->callback = p_callback;
	tr->user = p_user;
	tr->id.store(_take_new_id());
	start->callback = p_callback;
	start->user = p_user;
	start->id = tr->id.load();
	start->ending = tr->ending;
	pthread_attr_init(&tr->pthreadattr);
	pthread_attr_setdetachstate(&tr->pthreadattr, PTHREAD_CREATE_JOINABLE);
	pthread_attr_setstacksize(&tr->pthreadattr, THREAD_STACK_SIZE);

	int err = pthread_create(&tr->pthread, &tr->pthreadattr, thread_callback, start);
	if (err != 0) {
		_let_go_of_ending(start->ending);
		memdelete(start);
		// A thread that never started must not look like one to join: the
		// caller gets null and the reason.
		memdelete(tr);
		char message[256];
		snprintf(message, sizeof(message), "Cannot start a thread: %s.", strerror(err));
		REPORT_ERROR(message);
		return nullptr;
	}
	return tr;
}

Thread::ID ThreadPosix::get_thread_id_func_posix() {
	if (likely(caller_id != 0)) {
		return caller_id;
	}
	void *value = pthread_getspecific(thread_id_key);
	if (value) {
		return *static_cast<ID *>(value);
	}
	// The main thread, or one the engine did not start: it gets its id now
	// and keeps it.
	ID new_id = _take_new_id();
	_store_caller_id(new_id);
	return new_id;
}

void ThreadPosix::wait_to_finish_func_posix(Thread *p_thread) {
	ThreadPosix *tp = static_cast<ThreadPosix *>(p_thread);
	FAIL_IF(!tp);
	FAIL_IF(tp->pthread == 0);

	pthread_join(tp->pthread, nullptr);
	tp->pthread = 0;
}

bool ThreadPosix::has_returned_func_posix(Thread *p_thread) {
	const ThreadPosix *tp = static_cast<const ThreadPosix *>(p_thread);
	FAIL_IF_V(!tp, true);
	return tp->pthread == 0 || tp->ending->returned.load(std::memory_order_acquire);
}

void ThreadPosix::detach_func_posix(Thread *p_thread) {
	ThreadPosix *tp = static_cast<ThreadPosix *>(p_thread);
	FAIL_IF(!tp);
	FAIL_IF(tp->pthread == 0);

	// The thread's start routine touches its handle no more once the
	// callback returns, so the handle may go while the thread ends.
	pthread_detach(tp->pthread);
	tp->pthread = 0;
}

Error ThreadPosix::set_name_func_posix(const String &p_name) {
	// Linux refuses names longer than 15 bytes.
	int err = pthread_setname_np(pthread_self(), p_name.utf8().get_data());
	return err == 0 ? OK : ERR_INVALID_PARAMETER;
}

Thread::ID ThreadPosix::get_id() const {
	return id.load();
}

void ThreadPosix::make_default() {
	create_func = create_func_posix;
	get_thread_id_func = get_thread_id_func_posix;
	wait_to_finish_func = wait_to_finish_func_posix;
	has_returned_func = has_returned_func_posix;
	detach_func = detach_func_posix;
	set_name_func = set_name_func_posix;
}

ThreadPosix::ThreadPosix() :
		pthread(0),
		callback(nullptr),
		user(nullptr),
		id(0),
		ending(nullptr) {
	memset(&pthreadattr, 0, sizeof(pthreadattr));
}

ThreadPosix::~ThreadPosix() {
	_let_go_of_ending(ending);
	pthread_attr_destroy(&pthreadattr);
}
