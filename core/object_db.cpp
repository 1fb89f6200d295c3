#include "core/object_db.h"

#include "core/flat_hash_map.h"
#include "core/hashfuncs.h"
#include "core/object.h"
#include "core/os/os.h"
#include "core/print_string.h"

#include <atomic>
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

// Last id handed out; the first object of a run therefore gets 2.
ObjectID instance_counter = 1;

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
	void write_unlock() { state.store(0, std::memory_order_release); }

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
	void read_unlock() { state.fetch_sub(1, std::memory_order_release); }
};

InstanceLock instance_lock;

class InstanceRead {
public:
	InstanceRead() { instance_lock.read_lock(); }
	~InstanceRead() { instance_lock.read_unlock(); }
	InstanceRead(const InstanceRead &) = delete;
	InstanceRead &operator=(const InstanceRead &) = delete;
};

class InstanceWrite {
public:
	InstanceWrite() { instance_lock.write_lock(); }
	~InstanceWrite() { instance_lock.write_unlock(); }
	InstanceWrite(const InstanceWrite &) = delete;
	InstanceWrite &operator=(const InstanceWrite &) = delete;
};

// Flat tables: every deferred call, signal and weak reference resolves an id
// here, and a look-up that hits reads one slot instead of a bucket and a node.
struct Tables {
	FlatHashMap<ObjectID, Object *, ObjectIdHasher> instances;
	FlatHashMap<const Object *, ObjectID, ObjectPtrHasher> instance_checks;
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
	ObjectID instance_id = ++instance_counter;
	// Out of memory (reported by the allocator): the object lives without an
	// id, and nothing can find it by one.
	if (!tables().instances.set(instance_id, p_object)) {
		return 0;
	}
	if (!tables().instance_checks.set(p_object, instance_id)) {
		tables().instances.erase(instance_id);
		return 0;
	}
	return instance_id;
}

void ObjectDB::remove_instance(Object *p_object) {
	InstanceWrite write;
	tables().instances.erase(p_object->get_instance_id());
	tables().instance_checks.erase(p_object);
}

Object *ObjectDB::get_instance(ObjectID p_instance_id) {
	InstanceRead read;
	Object *const *obj = tables().instances.getptr(p_instance_id);
	return obj ? *obj : nullptr;
}

bool ObjectDB::instance_validate(Object *p_ptr) {
	InstanceRead read;
	return tables().instance_checks.has(p_ptr);
}

void ObjectDB::debug_objects(void (*p_func)(Object *)) {
	InstanceRead read;
	const ObjectID *key = nullptr;
	while ((key = tables().instances.next(key))) {
		p_func(*tables().instances.getptr(*key));
	}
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
				const ObjectID *key = nullptr;
				while ((key = tables().instances.next(key))) {
					Object *obj = *tables().instances.getptr(*key);
					String extra;
					// Through dynamic calls: the scene and resource classes
					// live in layers above this one.
					if (obj->is_class("Node")) {
						extra = " - Node name: " + String(obj->call("get_name"));
					}
					if (obj->is_class("Resource")) {
						extra = " - Resource name: " + String(obj->call("get_name")) + " Path: " + String(obj->call("get_path"));
					}
					print_line("Leaked instance: " + obj->get_class() + ":" + itos(*key) + extra);
				}
			}
		}
	}
	{
		InstanceWrite write;
		tables().instances.clear();
		tables().instance_checks.clear();
	}
}
