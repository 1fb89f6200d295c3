#include "core/object_db.h"

#include "core/command_queue_mt.h"
#include "core/hashfuncs.h"
#include "core/object.h"
#include "core/os/os.h"
#include "core/prefetch.h"
#include "core/print_string.h"
#include "core/thread_owned_objects.h"

#include <atomic>
#include <cstdint>
#include <new>
#include <thread>

namespace {

// Ids mixed eight at a time: eight consecutive ids share a run of eight slots
// (two or three cache lines), and the runs spread over the table. Objects
// made together are often resolved together (a frame's deferred redraws
// follow the order of the calls), and a walk over them then misses about once
// a run instead of at every id; mixing the runs keeps ids a fixed stride
// apart from piling up in one place.
//
// Runs of eight slots cluster far more than single keys, so where the runs
// land must be close to random: the run number goes through a full 64-bit
// finaliser (every input bit reaches every output bit). The cheaper mix the
// other tables use leaves the low bits of consecutive numbers correlated,
// and with them the runs piled into clusters hundreds of slots long.
struct ObjectIdHasher {
	static const int RUN_BITS = 3;
	static _FORCE_INLINE_ uint32_t mix_run(uint64_t p_run) {
		uint64_t v = p_run;
		v ^= v >> 33;
		v *= 0xff51afd7ed558ccdULL;
		v ^= v >> 33;
		v *= 0xc4ceb9fe1a85ec53ULL;
		v ^= v >> 33;
		return uint32_t(v);
	}
	static _FORCE_INLINE_ uint32_t hash(ObjectID p_id) {
		return (mix_run(p_id >> RUN_BITS) << RUN_BITS) | uint32_t(p_id & ((1 << RUN_BITS) - 1));
	}
};

// Addresses widened to 64 bits and mixed, so objects allocated in a row
// spread over the table.
struct ObjectPtrHasher {
	static _FORCE_INLINE_ uint32_t hash(const Object *p_ptr) { return hash_one_uint64((uint64_t)(uintptr_t)p_ptr); }
};

// The tables' lock: readers share it, a writer holds it alone. Every object
// takes the write side twice in its life (made, deleted), and for short
// objects (a search's match, a temporary resource) the platform lock's calls
// and its several atomic steps were a good part of their cost. One word does
// it here: a writer takes it with one compare-and-swap and gives it back with
// a plain store, a reader counts itself in and out.
//
// Every holder keeps it for a table step (the leak listing at shutdown and
// debug_objects' walk are the long ones), so a waiter spins briefly and then
// yields its turn rather than sleeping. Like the platform lock it prefers
// readers: a writer waits for the readers in to leave. A word that is always
// there also needs no setup: objects made before the core's start-up or after
// its shutdown are guarded like the rest.
class InstanceLock {
	static const uint32_t WRITER = 1u << 31;
	// Spins with a pause before a waiter yields: a table step is a few
	// dozen nanoseconds, a yield a system call.
	static const int SPINS_BEFORE_YIELD = 64;

	// The writer bit, plus one per reader in.
	std::atomic<uint32_t> state{ 0 };

	static void _wait(int &r_spins) {
		if (r_spins < SPINS_BEFORE_YIELD) {
			r_spins++;
#if defined(__i386__) || defined(__x86_64__)
			__builtin_ia32_pause();
#endif
		} else {
			std::this_thread::yield();
		}
	}

public:
	void write_lock() {
		int spins = 0;
		uint32_t expected = 0;
		while (!state.compare_exchange_weak(expected, WRITER, std::memory_order_acquire, std::memory_order_relaxed)) {
			_wait(spins);
			expected = 0;
		}
	}
	void write_unlock() {
		state.store(0, std::memory_order_release);
	}

	// A reader counts itself in only while no writer holds the word, so a
	// held word is exactly WRITER and the writer may give it back with a
	// store.
	void read_lock() {
		int spins = 0;
		uint32_t seen = state.load(std::memory_order_relaxed);
		for (;;) {
			if (seen & WRITER) {
				_wait(spins);
				seen = state.load(std::memory_order_relaxed);
			} else if (state.compare_exchange_weak(seen, seen + 1, std::memory_order_acquire, std::memory_order_relaxed)) {
				return;
			}
		}
	}
	void read_unlock() {
		state.fetch_sub(1, std::memory_order_release);
	}
};

InstanceLock instance_lock;

// Look-ups (get_instance, instance_validate) do not take the lock: they read
// the tables optimistically and check afterwards that no writer came by. A
// script's loop over its objects resolves an id or two an object, and the
// lock's two atomic read-modify-write steps were most of that (about 80% of
// get_instance); two plain loads of this word cost next to nothing.
//
// A writer makes the word odd before it changes a table and even again after
// (inside the write lock, so writers never meet here). A reader that saw the
// same even value before and after its probe read a table no writer touched
// meanwhile; otherwise it looks again under the read lock, so it gets the
// same answer as a locked look-up, made at one moment of the call. For that
// every slot field is an atomic, stored with release and loaded with acquire
// (plain moves on x86; no fences, which the thread checker cannot follow), so
// a reader that loads anything a writer stored also sees the word moved; the
// probe is bounded by the table's size; and a table a writer replaced stays
// allocated until cleanup (see RegistryTable), since a reader may still be
// walking it. A reader would have to stall across 2^31 writes mid-probe
// to be fooled by the wrap of the word.
class InstanceSequence {
	std::atomic<uint32_t> sequence{ 0 };

public:
	uint32_t read_begin() const { return sequence.load(std::memory_order_acquire); }
	// After the probe's acquire loads, which keep this load behind them.
	bool read_valid(uint32_t p_begin) const {
		return (p_begin & 1) == 0 && sequence.load(std::memory_order_relaxed) == p_begin;
	}
	// Write lock held. The slot stores that follow are releases, which keep
	// this store before them.
	void write_begin() { sequence.store(sequence.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed); }
	void write_end() { sequence.store(sequence.load(std::memory_order_relaxed) + 1, std::memory_order_release); }
};

InstanceSequence instance_sequence;

class InstanceRead {
public:
	InstanceRead() { instance_lock.read_lock(); }
	~InstanceRead() { instance_lock.read_unlock(); }
	InstanceRead(const InstanceRead &) = delete;
	InstanceRead &operator=(const InstanceRead &) = delete;
};

class InstanceWrite {
public:
	InstanceWrite() {
		instance_lock.write_lock();
		instance_sequence.write_begin();
	}
	~InstanceWrite() {
		instance_sequence.write_end();
		instance_lock.write_unlock();
	}
	InstanceWrite(const InstanceWrite &) = delete;
	InstanceWrite &operator=(const InstanceWrite &) = delete;
};

// A linearly probed table with keys and values side by side (a hit reads one
// slot), like FlatHashMap, but readable without the lock: the fields are
// atomics, and a block a growth replaced is kept, chained to its successor,
// until release(), because an optimistic reader may still be in it. The kept
// blocks are smaller than the live one together (each growth doubles), and
// an emptied table keeps its block for the same reason.
//
// The default key marks an empty slot and is never stored (id 0 and the
// null address name nothing), the default value stands for "absent" (no
// live entry has a null object or id 0). Changes need the write lock; find()
// runs at any time and its result is good only if the sequence held.
template <class TKey, class TValue, class Hasher>
class RegistryTable {
	struct Slot {
		std::atomic<TKey> key;
		std::atomic<TValue> value;
	};
	struct Block {
		uint32_t capacity; // A power of two, fixed for the block's life.
		Block *replaced;   // The block this one grew from, kept for readers.
	};
	static_assert(sizeof(Block) % alignof(Slot) == 0, "slots follow the block header");

	// The first block; each growth doubles it.
	static const uint32_t MIN_CAPACITY = 16;
	// Past this the slot count would not fit 32 bits when doubled.
	static const uint32_t MAX_CAPACITY = 1u << 30;

	std::atomic<Block *> block{ nullptr };
	// Changed under the write lock, read under either lock.
	uint32_t count = 0;

	static Slot *_slots(Block *p_block) { return reinterpret_cast<Slot *>(p_block + 1); }

	// The key's slot, or the empty slot that ends its run. Write lock held.
	static uint32_t _find_slot(Block *p_block, TKey p_key) {
		Slot *slots = _slots(p_block);
		const uint32_t mask = p_block->capacity - 1;
		uint32_t pos = Hasher::hash(p_key) & mask;
		for (;;) {
			const TKey key = slots[pos].key.load(std::memory_order_relaxed);
			if (key == p_key || key == TKey()) {
				return pos;
			}
			pos = (pos + 1) & mask;
		}
	}

	// Keeps the old block when the new one cannot be allocated (the
	// allocator has reported).
	bool _grow() {
		Block *old = block.load(std::memory_order_relaxed);
		const uint32_t old_capacity = old ? old->capacity : 0;
		FAIL_IF_V(old_capacity >= MAX_CAPACITY, false);
		const uint32_t new_capacity = old_capacity ? old_capacity * 2 : MIN_CAPACITY;
		// Sizes as size_t: on a 32-bit build the largest table does not fit.
		FAIL_IF_V(new_capacity > (SIZE_MAX - sizeof(Block)) / sizeof(Slot), false);
		Block *made = static_cast<Block *>(Memory::alloc_static(sizeof(Block) + sizeof(Slot) * size_t(new_capacity)));
		if (!made) {
			return false;
		}
		made->capacity = new_capacity;
		made->replaced = old;
		Slot *slots = _slots(made);
		for (uint32_t i = 0; i < new_capacity; i++) {
			new (&slots[i].key) std::atomic<TKey>(TKey());
			new (&slots[i].value) std::atomic<TValue>(TValue());
		}
		for (uint32_t i = 0; i < old_capacity; i++) {
			const Slot &from = _slots(old)[i];
			const TKey key = from.key.load(std::memory_order_relaxed);
			if (!(key == TKey())) {
				Slot &to = slots[_find_slot(made, key)];
				to.key.store(key, std::memory_order_relaxed);
				to.value.store(from.value.load(std::memory_order_relaxed), std::memory_order_relaxed);
			}
		}
		// Release: a reader that finds the new block finds it filled.
		block.store(made, std::memory_order_release);
		return true;
	}

public:
	uint32_t size() const { return count; }

	// The key's value, or the default value. Safe at any time (a probe never
	// leaves its block and stops after every slot), right only when no writer
	// came by.
	TValue find(TKey p_key) const {
		Block *b = block.load(std::memory_order_acquire);
		if (!b || p_key == TKey()) {
			return TValue();
		}
		const Slot *slots = _slots(b);
		const uint32_t mask = b->capacity - 1;
		uint32_t pos = Hasher::hash(p_key) & mask;
		for (uint32_t probes = 0; probes <= mask; probes++) {
			const TKey key = slots[pos].key.load(std::memory_order_acquire);
			if (key == p_key) {
				return slots[pos].value.load(std::memory_order_acquire);
			}
			if (key == TKey()) {
				break;
			}
			pos = (pos + 1) & mask;
		}
		return TValue();
	}

	// Adds the key or replaces its value. False for the empty key and when
	// the table was full and could not grow. Write lock held.
	bool set(TKey p_key, TValue p_value) {
		FAIL_IF_V(p_key == TKey(), false);
		Block *b = block.load(std::memory_order_relaxed);
		// Where a new key goes: the empty slot the search for it ended on.
		Slot *empty = nullptr;
		if (b) {
			Slot &s = _slots(b)[_find_slot(b, p_key)];
			if (s.key.load(std::memory_order_relaxed) == p_key) {
				s.value.store(p_value, std::memory_order_release);
				return true;
			}
			empty = &s;
		}
		// Half full at most; past that only when growing failed, and never
		// the last empty slot, which ends every search.
		const uint32_t capacity = b ? b->capacity : 0;
		if ((count + 1) * 2 > capacity) {
			if (!_grow() && count + 2 > capacity) {
				return false;
			}
			// Searched again in the grown block (when it grew).
			b = block.load(std::memory_order_relaxed);
			empty = &_slots(b)[_find_slot(b, p_key)];
		}
		Slot &s = *empty;
		s.value.store(p_value, std::memory_order_release);
		s.key.store(p_key, std::memory_order_release);
		count++;
		return true;
	}

	// Asks the cache for the key's home slot, where a removal of it starts
	// reading. Safe at any time: only the block's address and size are read,
	// and a block is never freed while readers may come.
	void prefetch_home(TKey p_key) const {
		Block *b = block.load(std::memory_order_acquire);
		if (b) {
			prefetch_hint(&_slots(b)[Hasher::hash(p_key) & (b->capacity - 1)]);
		}
	}

	// Absent keys are no error. Write lock held.
	void erase(TKey p_key) {
		Block *b = block.load(std::memory_order_relaxed);
		if (!b || p_key == TKey()) {
			return;
		}
		Slot *slots = _slots(b);
		uint32_t hole = _find_slot(b, p_key);
		if (slots[hole].key.load(std::memory_order_relaxed) == TKey()) {
			return;
		}
		const uint32_t mask = b->capacity - 1;
		// Entries after the hole whose home is not between the hole and
		// themselves move back into it, so every search still reaches them.
		for (uint32_t pos = (hole + 1) & mask;; pos = (pos + 1) & mask) {
			const TKey key = slots[pos].key.load(std::memory_order_relaxed);
			if (key == TKey()) {
				break;
			}
			const uint32_t home = Hasher::hash(key) & mask;
			if (((pos - home) & mask) >= ((pos - hole) & mask)) {
				slots[hole].value.store(slots[pos].value.load(std::memory_order_relaxed), std::memory_order_release);
				slots[hole].key.store(key, std::memory_order_release);
				hole = pos;
			}
		}
		slots[hole].key.store(TKey(), std::memory_order_release);
		slots[hole].value.store(TValue(), std::memory_order_release);
		count--;
	}

	// Calls the function with every key and value, in slot order. Either
	// lock held; the function must not change the table.
	template <class TFunc>
	void for_each(TFunc p_func) const {
		Block *b = block.load(std::memory_order_relaxed);
		for (uint32_t i = 0; b && i < b->capacity; i++) {
			const Slot &s = _slots(b)[i];
			const TKey key = s.key.load(std::memory_order_relaxed);
			if (!(key == TKey())) {
				p_func(key, s.value.load(std::memory_order_relaxed));
			}
		}
	}

	// Empties the table and frees its blocks, the kept ones too. Write lock
	// held, and no look-up may run (the registry's cleanup).
	void release() {
		Block *b = block.load(std::memory_order_relaxed);
		block.store(nullptr, std::memory_order_release);
		while (b) {
			Block *replaced = b->replaced;
			Memory::free_static(b);
			b = replaced;
		}
		count = 0;
	}
};

// Every deferred call, signal and weak reference resolves an id here.
struct Tables {
	RegistryTable<ObjectID, Object *, ObjectIdHasher> instances;
	RegistryTable<const Object *, ObjectID, ObjectPtrHasher> instance_checks;
};

// Made on first use and never destroyed: objects held by statics of other
// files (a program that exits without the core's shutdown) die after this
// file's statics, and their removal must still find live tables.
_FORCE_INLINE_ Tables &tables() {
	static Tables *made = new Tables;
	return *made;
}

} // namespace

ObjectID ObjectDB::add_instance(Object *p_object) {
	FAIL_IF_V(p_object->get_instance_id() != 0, 0);

	InstanceWrite write;
	// The writers take turns under the lock: a plain step, not a locked one.
	const ObjectID instance_id = instance_counter.load(std::memory_order_relaxed) + 1;
	instance_counter.store(instance_id, std::memory_order_relaxed);
	// Out of memory (reported by the allocator): the object lives without an
	// id, and nothing can find it by one.
	if (!tables().instances.set(instance_id, p_object)) {
		return 0;
	}
	if (!tables().instance_checks.set(p_object, instance_id)) {
		tables().instances.erase(instance_id);
		return 0;
	}
	ThreadOwnedObjects::note_made(instance_id);
	return instance_id;
}

void ObjectDB::remove_instance(Object *p_object) {
	ThreadOwnedObjects::note_freed(p_object->get_instance_id());
	{
		InstanceWrite write;
		tables().instances.erase(p_object->get_instance_id());
		tables().instance_checks.erase(p_object);
	}
	// A server thread may be running a queued call with the object, found
	// just before it left: it must end before the object does.
	CommandQueueMT::wait_for_calls_with(p_object->get_instance_id());
}

void ObjectDB::prefetch_removal(const Object *p_object) {
	tables().instances.prefetch_home(p_object->get_instance_id());
	tables().instance_checks.prefetch_home(p_object);
}

Object *ObjectDB::get_instance(ObjectID p_instance_id) {
	const uint32_t begin = instance_sequence.read_begin();
	Object *found = tables().instances.find(p_instance_id);
	if (likely(instance_sequence.read_valid(begin))) {
		return found;
	}
	InstanceRead read;
	return tables().instances.find(p_instance_id);
}

bool ObjectDB::instance_validate(Object *p_ptr) {
	const uint32_t begin = instance_sequence.read_begin();
	const ObjectID found = tables().instance_checks.find(p_ptr);
	if (likely(instance_sequence.read_valid(begin))) {
		return found != 0;
	}
	InstanceRead read;
	return tables().instance_checks.find(p_ptr) != 0;
}

void ObjectDB::debug_objects(void (*p_func)(Object *)) {
	InstanceRead read;
	tables().instances.for_each([p_func](ObjectID, Object *p_object) { p_func(p_object); });
}

int ObjectDB::get_object_count() {
	InstanceRead read;
	return tables().instances.size();
}

void ObjectDB::setup() {
	// The lock is a static word, ready before any object; the tables are made
	// by the first object. Kept as the registry's place in the start-up order.
}

void ObjectDB::cleanup() {
	{
		// Listed under the read lock, not the write lock: the names come from
		// method calls, and a method may look objects up.
		InstanceRead read;
		if (tables().instances.size()) {
			REPORT_WARNING("ObjectDB Instances still exist!");
			if (OS::get_singleton()->is_stdout_verbose()) {
				tables().instances.for_each([](ObjectID p_id, Object *obj) {
					String extra;
					// Through dynamic calls: the scene and resource classes
					// live in layers above this one.
					if (obj->is_class("Node")) {
						extra = " - Node name: " + String(obj->call("get_name"));
					}
					if (obj->is_class("Resource")) {
						extra = " - Resource name: " + String(obj->call("get_name")) + " Path: " + String(obj->call("get_path"));
					}
					print_line("Leaked instance: " + obj->get_class() + ":" + itos(p_id) + extra);
				});
			}
		}
	}
	{
		InstanceWrite write;
		tables().instances.release();
		tables().instance_checks.release();
	}
}
