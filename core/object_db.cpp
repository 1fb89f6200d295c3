#include "core/object_db.h"

#include "core/hash_map.h"
#include "core/hashfuncs.h"
#include "core/object.h"
#include "core/os/os.h"
#include "core/os/rw_lock.h"
#include "core/print_string.h"

namespace {

// Live objects by address: the address widened to 64 bits, hashed like an id.
struct ObjectPtrHasher {
	static _FORCE_INLINE_ uint32_t hash(const Object *p_ptr) { return hash_one_uint64((uint64_t)(uintptr_t)p_ptr); }
};

struct ObjectPtrComparator {
	static _FORCE_INLINE_ bool compare(const Object *p_lhs, const Object *p_rhs) { return p_lhs == p_rhs; }
};

// Last id handed out; the first object of a run therefore gets 2.
ObjectID instance_counter = 1;
// One element a bucket on average, not the containers' usual eight: every
// deferred call, signal and weak reference resolves an id here, and walking a
// chain of eight scattered elements costs a cache miss each.
const uint8_t TABLE_POWER = 3;
const uint8_t ELEMENTS_PER_BUCKET = 1;

struct Tables {
	HashMap<ObjectID, Object *, HashMapHasherDefault, HashMapComparatorDefault<ObjectID>, TABLE_POWER, ELEMENTS_PER_BUCKET> instances;
	HashMap<Object *, ObjectID, ObjectPtrHasher, ObjectPtrComparator, TABLE_POWER, ELEMENTS_PER_BUCKET> instance_checks;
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
	tables().instances[instance_id] = p_object;
	tables().instance_checks[p_object] = instance_id;
	return instance_id;
}

void ObjectDB::remove_instance(Object *p_object) {
	RWLockWrite write(rw_lock);
	tables().instances.erase(p_object->get_instance_id());
	tables().instance_checks.erase(p_object);
}

Object *ObjectDB::get_instance(ObjectID p_instance_id) {
	RWLockRead read(rw_lock);
	Object **obj = tables().instances.getptr(p_instance_id);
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
		p_func(tables().instances[*key]);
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
					Object *obj = tables().instances[*key];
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
