#pragma once

#include "core/typedefs.h"

class Object;

// The locks of the state any thread may reach through an object: its signal
// table, its list of incoming connections, its change receptors (and a
// resource's owners). A table of locks keyed by the object's address rather
// than one lock for the process: a thread's nodes connecting to one another
// do not queue behind another thread's, and a lock word costs no memory in
// objects that never take it.
//
// Each lock is recursive for its thread (a source's disconnect runs inside
// its target's teardown; two objects may share a stripe). Two stripes are
// always taken lowest first, so two threads taking the same pair never wait
// on each other; a thread holding one stripe only tries another out of that
// order (try_lock), and code that must wait for it lets its own go first.
// Nothing that calls out of the engine (a slot, a handler, a destructor of
// a value) runs while a stripe is held.
class ObjectStateStripes {
public:
	// A power of two: the address's mix picks a stripe by its top bits.
	// 1,024 stripes make two unrelated objects meet in one about once in a
	// thousand, at 64 KiB for the table.
	static const int STRIPE_BITS = 10;
	static const int STRIPE_COUNT = 1 << STRIPE_BITS;

	static _FORCE_INLINE_ int stripe_of(const Object *p_object) {
		const uint64_t mixed = (uint64_t)(uintptr_t)p_object * 0x9E3779B97F4A7C15ULL;
		return int(mixed >> (64 - STRIPE_BITS));
	}

	static void lock(int p_stripe);
	// Never waits: false when another thread holds the stripe.
	static bool try_lock(int p_stripe);
	static void unlock(int p_stripe);
	// Whether the calling thread holds the stripe.
	static bool holds(int p_stripe);
};
