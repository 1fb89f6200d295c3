#pragma once

#include "core/object_db.h"
#include "core/os/thread.h"
#include "core/typedefs.h"

#include <atomic>
#include <new>
#include <tuple>
#include <type_traits>
#include <utility>

class Mutex;
class Semaphore;

// Calls into an object that belongs to one server thread, made from any
// thread. A call (target, member function, copies of the arguments) is built
// in place in a fixed ring buffer; the thread that owns the object runs the
// calls in push order, with flush_all() or, on a consumer thread, one per
// wake with wait_and_flush_one().
//
//   push()           queues and returns at once: the arguments are copied,
//                    so the caller's values may change or die right away;
//   push_and_ret()   returns once the call ran and its result was stored in
//                    the caller's variable (given after the arguments);
//   push_and_sync()  returns once the call ran.
//
// The last two wait, so they must not be called on the thread that runs the
// queue. Nothing is allocated per call: records are reclaimed lazily by the
// producers when they run out of room, and waiting producers share a few
// semaphores made once.
//
// An `Object *` argument is kept as the object's id, not its address: a
// record outlives the caller's hold on the object (a node freed before the
// server thread runs its calls), so a call whose object is gone by then is
// passed over, not run on freed memory. A null object stays null.
class CommandQueueMT {
public:
	// Room for a frame's worth of server calls; a producer that finds it full
	// sleeps until the consumer has caught up. The small-limits build wraps
	// and fills it within ordinary tests.
#ifndef TANDU_SMALL_LIMITS
	static const uint32_t COMMAND_MEM_SIZE = 256 * 1024;
#else
	static const uint32_t COMMAND_MEM_SIZE = 8 * 1024;
#endif

private:
	// Producers waiting for a result at the same time; more wait their turn.
	static const int SYNC_SEMAPHORES = 8;
	// Every record starts at a multiple of this, after a header of this size.
	static const uint32_t RECORD_ALIGN = 8;
	// While a producer finds no room or no free semaphore, it sleeps this
	// long between tries.
	static const uint32_t WAIT_USEC = 1000;

	struct SyncSem {
		Semaphore *sem = nullptr;
		bool in_use = false;
		// The producer waiting on it, for waits_on_unservable(); 0 when free.
		std::atomic<Thread::ID> producer{ 0 };
	};

	struct CommandBase {
		virtual void call() = 0;
		virtual void post() {}
		virtual ~CommandBase() {}
	};

	struct SyncCommand : public CommandBase {
		SyncSem *sync_sem = nullptr;
		virtual void post() override;
	};

	// An object argument as a record keeps it: by id, looked up once when
	// the record runs.
	struct QueuedObject {
		ObjectID id = 0;
		Object *found = nullptr;
		// The slot that keeps the object from being freed while its call
		// runs, or -1.
		int held = -1;
		QueuedObject(Object *p_object);
		// Holds the object and looks it up; true when it was given and is
		// gone (and nothing is held).
		bool gone();
		// Lets the object be freed again, once its call has run.
		void release();
	};

	template <class V, class Unused = void>
	struct StoredAs {
		typedef V Type;
	};
	template <class Unused>
	struct StoredAs<Object *, Unused> {
		typedef QueuedObject Type;
	};

	template <class V>
	static bool _gone(V &) { return false; }
	static bool _gone(QueuedObject &p_object) { return p_object.gone(); }
	template <class V>
	static void _release(V &) {}
	static void _release(QueuedObject &p_object) { p_object.release(); }
	template <class V>
	static V &_pass(V &p_value) { return p_value; }
	static Object *_pass(QueuedObject &p_object) { return p_object.found; }

	// Calls p_method with the stored arguments, unless an object among them
	// is gone; true when it ran.
	template <class T, class M, class Tuple>
	static bool _run(T *p_instance, M p_method, Tuple &p_args) {
		return std::apply([&](auto &...p) {
			const bool gone = (_gone(p) | ... | false);
			if (!gone) {
				(p_instance->*p_method)(_pass(p)...);
			}
			(_release(p), ...);
			return !gone;
		},
				p_args);
	}

	// What a command stores of a member function: each argument by value, in
	// the parameter's type without const and reference (an object by id).
	template <class M>
	struct MethodTraits;

	template <class C, class R, class... P>
	struct MethodTraits<R (C::*)(P...)> {
		typedef std::tuple<typename StoredAs<typename std::remove_cv<typename std::remove_reference<P>::type>::type>::Type...> Stored;
		static const size_t arg_count = sizeof...(P);
	};

	template <class C, class R, class... P>
	struct MethodTraits<R (C::*)(P...) const> : public MethodTraits<R (C::*)(P...)> {};

	template <class T, class M>
	struct Command : public CommandBase {
		T *instance;
		M method;
		typename MethodTraits<M>::Stored args;

		template <class... A>
		Command(T *p_instance, M p_method, A &&...p_args) :
				instance(p_instance), method(p_method), args(std::forward<A>(p_args)...) {}

		virtual void call() override {
			_run(instance, method, args);
		}
	};

	template <class T, class M, class R>
	struct CommandRet : public SyncCommand {
		R *ret;
		T *instance;
		M method;
		typename MethodTraits<M>::Stored args;

		template <class Tuple, size_t... I>
		CommandRet(T *p_instance, M p_method, Tuple &&p_args, std::index_sequence<I...>) :
				ret(std::get<sizeof...(I)>(p_args)), instance(p_instance), method(p_method), args(std::get<I>(std::move(p_args))...) {}

		virtual void call() override {
			std::apply([this](auto &...p) {
				if (!(_gone(p) | ... | false)) {
					*ret = (instance->*method)(_pass(p)...);
				}
				(_release(p), ...);
			},
					args);
		}
	};

	template <class T, class M>
	struct CommandSync : public SyncCommand {
		T *instance;
		M method;
		typename MethodTraits<M>::Stored args;

		template <class... A>
		CommandSync(T *p_instance, M p_method, A &&...p_args) :
				instance(p_instance), method(p_method), args(std::forward<A>(p_args)...) {}

		virtual void call() override {
			_run(instance, method, args);
		}
	};

	uint8_t *command_buffer;
	// Byte offsets into the ring: the next record to run, where the next
	// record goes, and the oldest record not yet reclaimed. Equal read and
	// write offsets mean nothing waits to run; equal dealloc and write
	// offsets mean nothing is left to reclaim.
	uint32_t read_ptr;
	uint32_t write_ptr;
	uint32_t dealloc_ptr;
	SyncSem sync_sems[SYNC_SEMAPHORES];
	// Guards the offsets, the buffer and the in_use flags. Recursive.
	Mutex *mutex;
	// Wakes the consumer thread once per queued command; null without one.
	Semaphore *sync;
	// Records queued and not yet taken up to run; written under the lock,
	// read without it by catch_up().
	std::atomic<uint32_t> unrun{ 0 };

	// The queue whose command or frame work this thread is running, if any:
	// catch_up() must not start the queue over from inside it.
	static inline thread_local const CommandQueueMT *running_here = nullptr;
	// Ends p_queue's running scope on this thread, where the rule of
	// GameCodeScope allows it.
	static void _lift(const CommandQueueMT *p_queue);

	template <class CMD>
	static constexpr uint32_t _command_size() {
		return (sizeof(CMD) + RECORD_ALIGN - 1) & ~(RECORD_ALIGN - 1);
	}

	// Reserves a record for a command of p_size bytes (a multiple of 8) and
	// returns where to construct it, or null when there is no room until the
	// consumer catches up. Called with the lock held.
	void *_allocate(uint32_t p_size);
	// As _allocate, but waits for room; returns with the lock held.
	void *_allocate_and_lock(uint32_t p_size);

	template <class CMD, class... A>
	CMD *allocate_and_lock(A &&...p_args) {
		static_assert(alignof(CMD) <= RECORD_ALIGN, "Command arguments need a stricter alignment than the queue gives.");
		static_assert(_command_size<CMD>() + 2 * RECORD_ALIGN < COMMAND_MEM_SIZE, "Command too large for the queue.");
		void *mem = _allocate_and_lock(_command_size<CMD>());
		return new (mem) CMD(std::forward<A>(p_args)...);
	}

	bool dealloc_one();
	// Destroys every command not yet run, without running it, and wakes its
	// waiting producer. Called with the lock held.
	void _cancel_pending();
	bool flush_one(bool p_lock = true);
	void _post_wake();
	void _wait_sync_sem(SyncSem *p_ss);

	// Null when the queue has no semaphore to wait on (see the constructor).
	SyncSem *_alloc_sync_sem();
	void wait_for_flush();

	void lock();
	void unlock();

public:
	template <class T, class M, class... A>
	void push(T *p_instance, M p_method, A &&...p_args) {
		static_assert(sizeof...(A) == MethodTraits<M>::arg_count, "push: wrong number of arguments.");
		allocate_and_lock<Command<T, M>>(p_instance, p_method, std::forward<A>(p_args)...);
		unlock();
		_post_wake();
	}

	// The arguments of the call, then a pointer to the result variable.
	template <class T, class M, class... A>
	void push_and_ret(T *p_instance, M p_method, A &&...p_args_and_ret) {
		static_assert(sizeof...(A) == MethodTraits<M>::arg_count + 1, "push_and_ret: the arguments, then the result pointer.");
		typedef typename std::remove_pointer<typename std::decay<typename std::tuple_element<sizeof...(A) - 1, std::tuple<A...>>::type>::type>::type R;
		SyncSem *ss = _alloc_sync_sem();
		if (!ss) {
			return;
		}
		CommandRet<T, M, R> *cmd = allocate_and_lock<CommandRet<T, M, R>>(p_instance, p_method, std::forward_as_tuple(std::forward<A>(p_args_and_ret)...), std::make_index_sequence<sizeof...(A) - 1>());
		cmd->sync_sem = ss;
		unlock();
		_post_wake();
		_wait_sync_sem(ss);
	}

	template <class T, class M, class... A>
	void push_and_sync(T *p_instance, M p_method, A &&...p_args) {
		static_assert(sizeof...(A) == MethodTraits<M>::arg_count, "push_and_sync: wrong number of arguments.");
		SyncSem *ss = _alloc_sync_sem();
		if (!ss) {
			return;
		}
		CommandSync<T, M> *cmd = allocate_and_lock<CommandSync<T, M>>(p_instance, p_method, std::forward<A>(p_args)...);
		cmd->sync_sem = ss;
		unlock();
		_post_wake();
		_wait_sync_sem(ss);
	}

	// Runs every queued command on the calling thread, holding the lock
	// throughout: producers wait until it ends.
	void flush_all();
	// For the server thread before it calls its server directly: runs what
	// other threads queued first, so that each object's calls run in the
	// order they were made (a node a thread changed, then handed over and
	// changed again here). Costs one atomic read when nothing waits. Does
	// nothing while this thread is itself running one of this queue's
	// commands (one that calls back into the server).
	void catch_up();

	// Marks the calling thread as running this queue while it lives: for the
	// server's own frame work (a draw, a step), which other threads' calls
	// must not cut into should the server call back through its wrapper.
	class RunningScope {
		const CommandQueueMT *outer;

	public:
		explicit RunningScope(const CommandQueueMT &p_queue);
		~RunningScope();
		RunningScope(const RunningScope &) = delete;
		RunningScope &operator=(const RunningScope &) = delete;
	};

	// Lifts the running scope while the engine, inside a server's frame
	// work, runs game code. That code may call the server as any caller
	// does, and may wait for a thread that waits on the queue: the queue is
	// served there as it is outside the frame work, or the two wait on each
	// other for ever. The scope of a queue with a consumer thread is lifted
	// only where that thread serves the queue while it waits, its frame
	// work running outside any command of it (the render thread's draw):
	// elsewhere a consumer runs its next command (another step) only after
	// the one running now.
	//
	// The engine places it where it calls out, not the servers: an
	// emission (Object::emit_signal), a call by name (Object::call: the
	// callbacks a server keeps by id, the frame-drawn callbacks), the
	// message queue's flush. A handler or a callback a server runs in its
	// frame work is covered wherever it is added. Outside a running scope
	// it costs a thread-local read.
	class GameCodeScope {
		const CommandQueueMT *outer;

	public:
		GameCodeScope() :
				outer(running_here) {
			if (unlikely(outer)) {
				_lift(outer);
			}
		}
		~GameCodeScope() {
			if (unlikely(outer)) {
				running_here = outer;
			}
		}
		GameCodeScope(const GameCodeScope &) = delete;
		GameCodeScope &operator=(const GameCodeScope &) = delete;
	};

	// How long a thread that serves a queue blocks in one look at what it
	// waits for before it looks at its queues again: short beside a frame,
	// long beside the few records a waiting producer queues.
	static constexpr uint32_t SERVE_WAIT_USEC = 500;

	// Waits while serving: p_wait_for(usec) blocks up to usec and returns
	// true once what it waits for has come. Between looks, every queue the
	// calling thread serves runs. False as soon as the thread serves no
	// queue (none at all, or the last one stopped), so that the caller
	// waits as it would anyway.
	template <class W>
	static bool wait_serving(W p_wait_for) {
		while (serve_waiting_queues()) {
			if (p_wait_for(SERVE_WAIT_USEC)) {
				return true;
			}
		}
		return false;
	}
	// True when p_thread waits for a call on a queue that the calling
	// thread serves but cannot run now, being inside that server's own
	// frame work: a wait for p_thread there would never end.
	static bool waits_on_unservable(Thread::ID p_thread);

	// Names the thread that runs this queue without a consumer thread: while
	// it waits for another thread to end (Thread::wait_to_finish) it keeps
	// running the queue, since the thread it waits for may be waiting on the
	// queue (a creation, a query). 0 stops it; the queue stops by itself
	// when destroyed, which must then happen on that thread.
	void serve_while_waiting(Thread::ID p_server_thread);
	// Runs catch_up() on every queue the calling thread serves; false when
	// it serves none.
	static bool serve_waiting_queues();
	// For ObjectDB, as an object leaves it: waits while a queued call on
	// another thread runs with the object, which it was handed by address.
	static void wait_for_calls_with(ObjectID p_id);
	// For the consumer thread: waits for a wake, then runs at most one
	// command, with the lock released while it runs.
	void wait_and_flush_one();

	explicit CommandQueueMT(bool p_consumer);
	// Commands that never ran are destroyed without running, and producers
	// waiting for them are woken (their result variables stay as they were).
	~CommandQueueMT();
};
