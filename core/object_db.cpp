#include "core/object_db.h"

#include "core/flat_hash_map.h"
#include "core/hashfuncs.h"
#include "core/object.h"
#include "core/os/os.h"
#include "core/os/rw_lock.h"
#include "core/print_string.h"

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

// Flat tables: every deferred call, signal and weak reference resolves an id
// here, and a look-up that hits reads one slot instead of a bucket and a node.
struct Tables {
	FlatHashMap<ObjectID, Object *, ObjectIdHasher> instances;
	FlatHashMap<const Object *, ObjectID, ObjectPtrHasher> instance_checks;
};

// Made on first use and never destroyed: objects held by statics of other
// files (a program that exits without the core's shutdown) die after this
// file's statics, and their removal must still find live tables.
Tables &tables() {
	static Tables *made = new Tables;
	return *made;
}

RWLock *rw_lock = nullptr;

} // namespace

ObjectID ObjectDB::add_instance(Object *p_object) {
	FAIL_IF_V(p_object->get_instance_id() != 0, 0);

	RWLockWrite write(rw_lock);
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
	RWLockWrite write(rw_lock);
	tables().instances.erase(p_object->get_instance_id());
	tables().instance_checks.erase(p_object);
}

Object *ObjectDB::get_instance(ObjectID p_instance_id) {
	RWLockRead read(rw_lock);
	Object *const *obj = tables().instances.getptr(p_instance_id);
	return obj ? *obj : nullptr;
}

bool ObjectDB::instance_validate(Object *p_ptr) {
	RWLockRead read(rw_lock);
	return tables().instance_checks.has(p_ptr);
}

void ObjectDB::debug_objects(void (*p_func)(Object *)) {
	RWLockRead read(rw_lock);
	const ObjectID *key = nullptr;
	while ((key = tables().instances.next(key))) {
		p_func(*tables().instances.getptr(*key));
	}
}

int ObjectDB::get_object_count() {
	RWLockRead read(rw_lock);
	return tables().instances.size();
}

void ObjectDB::setup() {
	rw_lock = RWLock::create();
}

void ObjectDB::cleanup() {
	{
		// Listed under the read lock, not the write lock: the names come from
		// method calls, and a method may look objects up.
		RWLockRead read(rw_lock);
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
		RWLockWrite write(rw_lock);
		tables().instances.clear();
		tables().instance_checks.clear();
	}
	if (rw_lock) {
		memdelete(rw_lock);
		rw_lock = nullptr;
	}
}
