#include "command_queue_mt.h"

#include "core/error_macros.h"
#include "core/object.h"
#include "core/os/held_locks.h"
#include "core/os/memory.h"
#include "core/os/mutex.h"
#include "core/os/os.h"
#include "core/os/pause_points.h"
#include "core/os/semaphore.h"
#include "core/serving_wake.h"

// A record's header word: its command size shifted left by one, with bit 0
// set while the command has not run (or is running). A word of 0 marks that
// the records go on at offset 0.
static const uint32_t IN_USE_BIT = 1;

// Queues served by a thread while it waits (serve_while_waiting): the
// servers that run on the main thread, and room for tests. A slot is taken
// by its queue first and named for its thread second, and given up in the
// other order, so a waiting thread that finds its own id in a slot finds
// its queue there too.
static const int MAX_SERVED_QUEUES = 8;
struct ServedQueue {
	std::atomic<Thread::ID> server{ 0 };
	std::atomic<CommandQueueMT *> queue{ nullptr };
};
static ServedQueue served_queues[MAX_SERVED_QUEUES];

// The objects queued calls are running with, each with the thread running
// the call: a thread that frees one of them waits in ObjectDB until the call
// has ended. One slot per object in a running call: the few server threads,
// a few objects a call. A call finding every slot taken waits for one.
static const int MAX_HELD_OBJECTS = 16;
struct HeldObject {
	std::atomic<ObjectID> id{ 0 };
	std::atomic<Thread::ID> thread{ 0 };
};
static HeldObject held_objects[MAX_HELD_OBJECTS];
static std::atomic<int> held_count{ 0 };
// While a call or a free waits for a slot or a call, it sleeps this long
// between looks: calls that take an object only store its id.
static const uint32_t HELD_WAIT_USEC = 50;

CommandQueueMT::QueuedObject::QueuedObject(Object *p_object) :
		id(p_object ? p_object->get_instance_id() : 0) {}

bool CommandQueueMT::QueuedObject::gone() {
	found = nullptr;
	if (!id) {
		return false;
	}
	// Held first, looked up second: a free that removes the object after
	// the look-up found it then sees it held, and waits.
	held_count.fetch_add(1);
	while (held < 0) {
		for (int i = 0; i < MAX_HELD_OBJECTS && held < 0; i++) {
			ObjectID empty = 0;
			if (held_objects[i].id.compare_exchange_strong(empty, id)) {
				held_objects[i].thread.store(Thread::get_caller_id());
				held = i;
			}
		}
		if (held < 0) {
			OS::get_singleton()->delay_usec(HELD_WAIT_USEC);
		}
	}
	found = ObjectDB::get_instance(id);
	if (!found) {
		release();
		return true;
	}
	return false;
}

void CommandQueueMT::QueuedObject::release() {
	if (held < 0) {
		return;
	}
	held_objects[held].thread.store(0);
	held_objects[held].id.store(0);
	held = -1;
	held_count.fetch_sub(1);
}

void CommandQueueMT::wait_for_calls_with(ObjectID p_id) {
	if (held_count.load() == 0 || !p_id) {
		return;
	}
	const Thread::ID caller = Thread::get_caller_id();
	for (int i = 0; i < MAX_HELD_OBJECTS; i++) {
		// A call freeing its own object goes on: it is not waited for.
		while (held_objects[i].id.load() == p_id && held_objects[i].thread.load() != caller) {
			OS::get_singleton()->delay_usec(HELD_WAIT_USEC);
		}
	}
}

void CommandQueueMT::SyncCommand::post() {
	sync_sem->sem->post();
}

void CommandQueueMT::lock() {
	if (mutex) {
		mutex->lock();
	}
}

void CommandQueueMT::unlock() {
	if (mutex) {
		mutex->unlock();
	}
}

void CommandQueueMT::wait_for_flush() {
	OS::get_singleton()->delay_usec(WAIT_USEC);
}

void *CommandQueueMT::_allocate(uint32_t p_size) {
	uint32_t alloc_size = p_size + RECORD_ALIGN;

	while (true) {
		if (write_ptr < dealloc_ptr) {
			// The writer has wrapped and is behind the reclaimer. The strict
			// test keeps it from ever reaching dealloc_ptr from behind, so
			// equal offsets always mean nothing is pending.
			if ((dealloc_ptr - write_ptr) <= alloc_size) {
				if (dealloc_one()) {
					continue;
				}
				return nullptr;
			}
		} else if ((COMMAND_MEM_SIZE - write_ptr) < alloc_size + sizeof(uint32_t)) {
			// No room for the record plus a later wrap marker at the end.
			if (dealloc_ptr == 0) {
				// Wrapping would meet the reclaimer at offset 0.
				if (dealloc_one()) {
					continue;
				}
				return nullptr;
			}
			FAIL_IF_V((COMMAND_MEM_SIZE - write_ptr) < 8, NULL);
			*(uint32_t *)&command_buffer[write_ptr] = 0;
			write_ptr = 0;
			continue;
		}
		break;
	}

	*(uint32_t *)&command_buffer[write_ptr] = (p_size << 1) | IN_USE_BIT;
	unrun.fetch_add(1, std::memory_order_release);
	write_ptr += RECORD_ALIGN;
	void *cmd = &command_buffer[write_ptr];
	write_ptr += p_size;
	return cmd;
}

void *CommandQueueMT::_allocate_and_lock(uint32_t p_size) {
	lock();
	void *mem;
	bool waited = false;
	while (!(mem = _allocate(p_size))) {
		unlock();
		if (!waited) {
			waited = true;
			HeldLocks::report_held("room in a server's queue");
			PausePoints::reach(PausePoints::SERVER_QUEUE_FULL, String());
		}
		wait_for_flush();
		lock();
	}
	return mem;
}

bool CommandQueueMT::dealloc_one() {
	while (true) {
		if (dealloc_ptr == write_ptr) {
			return false;
		}
		uint32_t header = *(uint32_t *)&command_buffer[dealloc_ptr];
		if (header == 0) {
			// A wrap marker the reader has not passed yet is still needed:
			// reclaiming past it would let the writer, now ahead of the
			// reclaimer, write over it.
			if (dealloc_ptr == read_ptr) {
				return false;
			}
			dealloc_ptr = 0;
			continue;
		}
		if (header & IN_USE_BIT) {
			return false;
		}
		dealloc_ptr += (header >> 1) + RECORD_ALIGN;
		return true;
	}
}

bool CommandQueueMT::flush_one(bool p_lock) {
	if (p_lock) {
		lock();
	}
	while (true) {
		if (read_ptr == write_ptr) {
			if (p_lock) {
				unlock();
			}
			return false;
		}
		uint32_t size = *(uint32_t *)&command_buffer[read_ptr] >> 1;
		if (size == 0) {
			read_ptr = 0;
			continue;
		}
		break;
	}

	uint32_t header_ptr = read_ptr;
	read_ptr += RECORD_ALIGN;
	CommandBase *cmd = reinterpret_cast<CommandBase *>(&command_buffer[read_ptr]);
	read_ptr += *(uint32_t *)&command_buffer[header_ptr] >> 1;
	unrun.fetch_sub(1, std::memory_order_relaxed);

	if (p_lock) {
		unlock();
	}
	const CommandQueueMT *outer = running_here;
	running_here = this;
	cmd->call();
	running_here = outer;
	if (p_lock) {
		lock();
	}

	cmd->post();
	cmd->~CommandBase();
	*(uint32_t *)&command_buffer[header_ptr] &= ~IN_USE_BIT;

	if (p_lock) {
		unlock();
	}
	return true;
}

void CommandQueueMT::flush_all() {
	lock();
	while (flush_one(false)) {
	}
	unlock();
}

void CommandQueueMT::catch_up() {
	if (unrun.load(std::memory_order_acquire) == 0 || running_here == this) {
		return;
	}
	flush_all();
}

CommandQueueMT::RunningScope::RunningScope(const CommandQueueMT &p_queue) :
		outer(running_here) {
	running_here = &p_queue;
}

CommandQueueMT::RunningScope::~RunningScope() {
	running_here = outer;
}

// True when the calling thread runs p_queue while it waits
// (serve_while_waiting).
static bool _serves_while_waiting(const CommandQueueMT *p_queue) {
	const Thread::ID caller = Thread::get_caller_id();
	for (ServedQueue &slot : served_queues) {
		if (caller && slot.server.load() == caller && slot.queue.load() == p_queue) {
			return true;
		}
	}
	return false;
}

void CommandQueueMT::_lift(const CommandQueueMT *p_queue) {
	if (!p_queue->sync || _serves_while_waiting(p_queue)) {
		running_here = nullptr;
	}
}

bool CommandQueueMT::waits_on_unservable(Thread::ID p_thread) {
	const Thread::ID caller = Thread::get_caller_id();
	for (ServedQueue &slot : served_queues) {
		const CommandQueueMT *queue = slot.queue.load();
		if (!caller || slot.server.load() != caller || queue != running_here) {
			continue;
		}
		for (const SyncSem &ss : queue->sync_sems) {
			if (ss.producer.load() == p_thread) {
				return true;
			}
		}
	}
	return false;
}

void CommandQueueMT::serve_while_waiting(Thread::ID p_server_thread) {
	for (ServedQueue &slot : served_queues) {
		if (slot.queue.load() == this) {
			slot.server.store(0);
			slot.queue.store(nullptr);
		}
	}
	if (!p_server_thread) {
		return;
	}
	for (ServedQueue &slot : served_queues) {
		CommandQueueMT *empty = nullptr;
		if (slot.queue.compare_exchange_strong(empty, this)) {
			slot.server.store(p_server_thread);
			return;
		}
	}
	REPORT_ERROR("Too many queues served while waiting; this one waits for its server's next flush.");
}

bool CommandQueueMT::serve_waiting_queues() {
	const Thread::ID caller = Thread::get_caller_id();
	bool serves = false;
	for (ServedQueue &slot : served_queues) {
		if (caller && slot.server.load() == caller) {
			serves = true;
			slot.queue.load()->catch_up();
		}
	}
	return serves;
}

void CommandQueueMT::wait_and_flush_one() {
	FAIL_IF(!sync);
	sync->wait();
	flush_one();
}

void CommandQueueMT::_post_wake() {
	if (sync) {
		sync->post();
	}
}

CommandQueueMT::SyncSem *CommandQueueMT::_alloc_sync_sem() {
	bool any = false;
	for (int i = 0; i < SYNC_SEMAPHORES; i++) {
		any = any || sync_sems[i].sem;
	}
	// The platform could make none of them (each failure was reported): a
	// waiting call cannot be made at all.
	FAIL_IF_V(!any, nullptr);

	while (true) {
		lock();
		for (int i = 0; i < SYNC_SEMAPHORES; i++) {
			if (sync_sems[i].sem && !sync_sems[i].in_use) {
				sync_sems[i].in_use = true;
				sync_sems[i].producer.store(Thread::get_caller_id());
				unlock();
				return &sync_sems[i];
			}
		}
		unlock();
		HeldLocks::report_held("a server queue's answer slot");
		wait_for_flush();
	}
}

void CommandQueueMT::_wait_sync_sem(SyncSem *p_ss) {
	HeldLocks::report_held("a server call's answer");
	// A producer that serves queues of its own runs them while it waits: the
	// server thread it waits for may be waiting on one of them (the render
	// thread's frame handler asking the main thread's physics, the main
	// thread meanwhile waiting for the render thread's sync). A thread that
	// serves this queue and sleeps in a wait of its own is woken to run it.
	ServingWake::notify();
	if (!wait_serving([p_ss](uint32_t p_usec) { return p_ss->sem->wait_for(p_usec) != ERR_TIMEOUT; })) {
		p_ss->sem->wait();
	}
	lock();
	p_ss->producer.store(0);
	p_ss->in_use = false;
	unlock();
}

CommandQueueMT::CommandQueueMT(bool p_consumer) {
	read_ptr = 0;
	write_ptr = 0;
	dealloc_ptr = 0;
	mutex = Mutex::create(true, "a server call queue");
	command_buffer = static_cast<uint8_t *>(Memory::alloc_static(COMMAND_MEM_SIZE));
	for (int i = 0; i < SYNC_SEMAPHORES; i++) {
		sync_sems[i].sem = Semaphore::create();
		sync_sems[i].in_use = false;
	}
	sync = p_consumer ? Semaphore::create() : nullptr;
}

void CommandQueueMT::_cancel_pending() {
	while (read_ptr != write_ptr) {
		uint32_t *header = (uint32_t *)&command_buffer[read_ptr];
		uint32_t size = *header >> 1;
		if (size == 0) {
			read_ptr = 0;
			continue;
		}
		CommandBase *cmd = reinterpret_cast<CommandBase *>(&command_buffer[read_ptr + RECORD_ALIGN]);
		read_ptr += RECORD_ALIGN + size;
		unrun.fetch_sub(1, std::memory_order_relaxed);
		cmd->post();
		cmd->~CommandBase();
		*header &= ~IN_USE_BIT;
	}
}

CommandQueueMT::~CommandQueueMT() {
	serve_while_waiting(0);
	// Commands that never ran would otherwise keep their argument copies
	// forever and leave their producers waiting: destroy them unrun and wake
	// whoever waits for them. The woken producers still touch their
	// semaphore records, so wait until every one has let go (cancelling
	// anything a late producer queued meanwhile) before they are destroyed.
	while (true) {
		lock();
		_cancel_pending();
		bool busy = false;
		for (int i = 0; i < SYNC_SEMAPHORES; i++) {
			busy = busy || sync_sems[i].in_use;
		}
		unlock();
		if (!busy) {
			break;
		}
		wait_for_flush();
	}

	if (sync) {
		memdelete(sync);
	}
	if (mutex) {
		memdelete(mutex);
	}
	for (int i = 0; i < SYNC_SEMAPHORES; i++) {
		if (sync_sems[i].sem) {
			memdelete(sync_sems[i].sem);
		}
	}
	Memory::free_static(command_buffer);
}
