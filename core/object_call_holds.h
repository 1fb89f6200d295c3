#pragma once

#include "core/object.h"
#include "core/object_db.h"

#include <atomic>

// The calls in flight that an emission (or a deferred call's flush) makes to
// its receivers, one record per thread, so that a free on another thread
// never releases an object under a call to it.
//
// A receiver is found by its id and called only while held: the calling
// thread puts the id in its record first and only then asks ObjectDB for
// the object and whether its free began; a free marks its start and only
// then looks through every other thread's record. Each side's first step is
// ordered before its look (sequentially consistent), so at least one of
// them sees the other: the call finds the free begun and is dropped, or the
// free sees the hold.
//
// A free never waits for such a call: the handler may itself be waiting
// for the freeing thread (a script Mutex it holds, a server call that needs
// the main thread, a thread it joins). It does its part at once (the
// deletion notice, the disconnections, the id leaves ObjectDB, so every new
// call and every validity check see the object freed) and leaves the
// destructors and the memory to the holders: the last of them to let go
// releases the object on its own thread as its call returns. A hold's end
// looks at one word to know whether anything was left; the free that leaves
// an object makes every other thread's last hold end visible first (a
// process-wide barrier, paid only then), so a hold that ended just as the
// object was left is seen ended and the object released there and then.
//
// A hold costs two stores, the count's ordered (neither ordered for a light
// hold, see is_home); a free looks at one word per thread that ever held a
// call (records are reused as threads end). The calling thread's own holds
// are not the free's business: a receiver that frees itself, or the
// emitter, from its handler is the CallOutScope's case.
class ObjectCallHolds {
public:
	// How deep a thread's emissions nest: beyond it a call is made without
	// a hold (a chain of handlers each emitting into the next 256 times).
	static const int MAX_HOLDS = 256;

	// One thread's holds, the part a hold touches: ids[0..depth), each id
	// stored before the count that takes it in. The rest of the thread's
	// record is the holds' own.
	struct HoldSlots {
		std::atomic<ObjectID> ids[MAX_HOLDS];
		std::atomic<int> depth{ 0 };
		// How many values other threads handed this one (keep_for_home),
		// dropped at its last hold's end.
		std::atomic<int> kept_count{ 0 };
	};

	// Holds p_id for its lifetime, on the stack of the calling thread (an id
	// of 0 holds nothing). A light hold is for an object whose home is this
	// thread (see is_home): its count is stored without the ordering, and
	// a free or a change of connections on another thread makes it visible
	// first (see_light_holds). Inline: an emission holds its emitter and
	// each receiver.
	class Held {
		HoldSlots *slots = nullptr;

	public:
		_FORCE_INLINE_ explicit Held(ObjectID p_id, bool p_light = false) {
			if (p_id == 0) {
				return;
			}
			HoldSlots *r = own_slots;
			if (unlikely(!r)) {
				r = _take_own_slots();
			}
			const int depth = r->depth.load(std::memory_order_relaxed);
			if (unlikely(depth >= MAX_HOLDS)) {
				return;
			}
			// Released: a free that reads this id where an earlier call's
			// was sees that call returned (see the look at the holds).
			r->ids[depth].store(p_id, std::memory_order_release);
			if (p_light) {
				// Made visible to the other threads by their barrier, not
				// here (see_light_holds); the compiler keeps the look after.
				r->depth.store(depth + 1, std::memory_order_release);
				std::atomic_signal_fence(std::memory_order_seq_cst);
			} else {
				// Ordered before the emission asks whether the free began.
				r->depth.store(depth + 1, std::memory_order_seq_cst);
			}
			slots = r;
		}
		_FORCE_INLINE_ ~Held() { end(); }
		bool is_held() const { return slots != nullptr; }
		// Lets go before the scope ends.
		_FORCE_INLINE_ void end() {
			if (!slots) {
				return;
			}
			const int depth = slots->depth.load(std::memory_order_relaxed) - 1;
			// Released: whoever reads the count down releases the object
			// after the call's last touch of it.
			slots->depth.store(depth, std::memory_order_release);
			if (unlikely((depth == 0 && slots->kept_count.load(std::memory_order_relaxed) != 0) || hold_attention.load(std::memory_order_relaxed) != 0)) {
				_attend_end(slots, depth);
			}
			slots = nullptr;
		}
		Held(const Held &) = delete;
		Held &operator=(const Held &) = delete;
	};

	// The one way an emission or a flush finds the receiver it calls, once
	// p_held holds p_id (held before it is looked for, for as long as the
	// call lasts): the object, or null when it was freed (here or on another
	// thread), detached, or its free began on another thread (that free
	// waits for the calls that found it before). A free on this thread is
	// the caller's own business: the deletion's notice may still hear calls.
	// With p_as_connected the object is p_connected, as connected: the
	// caller knows, asked after the hold, that it can only be that one
	// still (an emission's walk in place); otherwise it is found by id.
	// r_state is its deletion
	// state as found (0: no deletion under way). Inline, as Held: it sits
	// on every emission's path, once a receiver.
	static _FORCE_INLINE_ Object *find_held(const Held &p_held, ObjectID p_id, bool p_as_connected, Object *p_connected, int32_t &r_state) {
		(void)p_held;
		Object *object = p_as_connected ? p_connected : ObjectDB::get_instance(p_id);
		if (!object) {
			return nullptr;
		}
		// Read after the hold was published (see Held): a free that began
		// before it is seen here, one that begins after it sees the hold.
		// A detached object is no longer found by id, nor taken as
		// connected.
		r_state = __atomic_load_n(&object->predelete_state, __ATOMIC_SEQ_CST);
		if ((r_state != 0 && !Object::CallOutScope::holds(object)) || unlikely(r_state == 5)) {
			return nullptr;
		}
		return object;
	}

	// An object's home is the thread it was made on, as the holds know it
	// (that thread's record; a thread that ends hands its record, and so
	// its objects' home, to the next one made). The home's own emissions
	// are most of a game's: there a call holds its receiver, and a walk its
	// emitter, with a light hold, and the walk reads the slots in place, so
	// that an emission to a receiver of its own thread takes no lock and
	// makes no ordered store. Null where the light holds cannot be made
	// visible (no process-wide barrier): every hold is then ordered.
	typedef const void *Home;
	static Home own_home();
	static _FORCE_INLINE_ bool is_home(Home p_home) { return p_home != nullptr && p_home == own_home_record; }
	// For a free, or a change of an object's connections, on a thread that
	// is not p_home: makes the light holds p_home's thread took so far
	// visible here (a process-wide barrier), unless no thread has that
	// home now or it is this one. Its loads after it see them, and the
	// home's loads after its next light hold see what this thread stored
	// before.
	static void see_light_holds(Home p_home);
	// Whether p_home's thread holds p_id now (after see_light_holds).
	static bool home_holds(Home p_home, ObjectID p_id);
	// Hands p_home's thread a value its holds may still read (a copy of the
	// slots its walk reads in place): p_drop runs on that thread once none
	// of its holds is left, or as it ends.
	typedef void (*Drop)(void *p_value);
	static void keep_for_home(Home p_home, void *p_value, Drop p_drop);

	// For a free, after the object was marked as being freed: whether a
	// thread other than this one holds p_id now.
	static bool held_elsewhere(ObjectID p_id);
	// Destroys and frees an object that was left to its holders.
	typedef void (*Release)(Object *p_object, void *p_memory);
	// For a free whose object other threads hold, once the object is
	// detached (out of ObjectDB, marked freed): p_release runs on the thread
	// whose hold of p_id ends last, or here at once if none holds it now.
	static void leave_to_holders(ObjectID p_id, Object *p_object, void *p_memory, Release p_release);
	// How many objects wait for their holders now (tests watch a free leave
	// one, and its last holder release it).
	static int left_to_holders();

	// For an object's destructor, once it left ObjectDB: returns once no
	// other thread holds p_id. Only calls that found the object before it
	// left and are about to read that its free began can hold it then (a
	// call under way was seen by the free, which left the object to it), so
	// the wait is for a few reads, never for a handler.
	static void wait_for_calls_elsewhere(ObjectID p_id);
	// How many destructors are waiting for such a read now (tests).
	static int waiting_frees();

	// An object's constructors may connect it (a player to the audio
	// server) before it is whole: from its base constructor until it is
	// post-initialised (or destroyed, for one never made by memnew) it is
	// only called by its own thread's emissions.
	static void note_making(const Object *p_object);
	static void note_made(const Object *p_object);
	static bool is_being_made_here(const Object *p_object);

	// This thread's record once it took one and the light holds can be
	// made visible; set and cleared by the records' own code only.
	static inline thread_local Home own_home_record = nullptr;
	// This thread's holds once it took its record (records' code only).
	static inline thread_local HoldSlots *own_slots = nullptr;
	// What a hold's end must look at: the destructors asleep until a hold
	// ends, plus the objects left to their holders. One word, so that a
	// hold's end reads one thing; its look is not ordered with the count
	// (an ordered one would cost every hold): a sleeper makes up a missed
	// wake by its own look now and then, and a free that leaves an object
	// makes the holds' ends visible before it looks (see leave_to_holders).
	static inline std::atomic<int> hold_attention{ 0 };
	static HoldSlots *_take_own_slots();
	// A hold's end found something to do (out of line: almost none does).
	static void _attend_end(HoldSlots *p_slots, int p_depth);
};
