#pragma once

#include "core/typedefs.h"

#include <atomic>

class Object;

// An object's identity for the whole run: handed out by ObjectDB, never
// reused, 0 for no object. Weak references, deferred calls, signal slots and
// the debugger keep ids instead of pointers.
typedef uint64_t ObjectID;

// The registry of live objects: ids for new objects, id and pointer lookups,
// and the leak report at shutdown. Static members only.
//
// Additions and removals take the registry's read-write lock exclusively,
// the count and the walks take it shared, from the first object on. The
// look-ups (get_instance, instance_validate) read without it and fall back
// to it when a writer came by, so they answer as a shared holder would, at
// one moment of the call. A pointer returned by get_instance is not
// protected once the call returns: callers on other threads must know the
// object stays alive.
class ObjectDB {
	friend class Object;

	// Last id handed out; the first object of a run therefore gets 2.
	// Written under the tables' write lock, read without it.
	static inline std::atomic<ObjectID> instance_counter{ 1 };

	static ObjectID add_instance(Object *p_object);
	static void remove_instance(Object *p_object);

public:
	// Asked as an object's deletion starts: its removal, after the deletion
	// notice, reads a slot of each table, one of them keyed by its address
	// and so anywhere in memory. A level's nodes freed one after another
	// each waited for that slot from main memory; asked for early, it
	// arrives while the notice runs.
	static void prefetch_removal(const Object *p_object);
	static Object *get_instance(ObjectID p_instance_id);
	// Whether the pointer designates a live object (until another object is
	// allocated at the same address, which then has another id).
	static bool instance_validate(Object *p_ptr);
	// Calls the function for every live object, holding the read lock: the
	// function must not create or delete objects.
	static void debug_objects(void (*p_func)(Object *));
	static int get_object_count();
	// The last id handed out, on any thread: an object made after this was
	// read, on this thread or handed over to it, has a greater id.
	_FORCE_INLINE_ static ObjectID last_id_handed_out() { return instance_counter.load(std::memory_order_relaxed); }

	static void setup();
	// Reports the objects still alive (by name in verbose mode) and forgets
	// them; nothing may create, delete or look up an object afterwards.
	static void cleanup();
};
