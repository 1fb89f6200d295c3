#pragma once

#include "core/flat_hash_map.h"
#include "core/hashfuncs.h"
#include "core/object_db.h"

#include <atomic>
#include <mutex>

// Who may run an object's deferred work. An object a script thread makes
// belongs to that thread until it is handed over: its deferred calls, sets
// and notifications (a setter's queued update, most of them) wait in the
// message queue instead of running on the main thread while the thread
// still builds, changes or frees the object. The handover is one of:
// - a deferred call or set the thread queues on an object not its own, with
//   the object among the values (call_deferred("add_child", level));
// - the object entering the scene tree;
// - the end of the thread's method (what it returns through wait_to_finish
//   among the rest).
// The held work then runs at the main thread's next flush, in the order it
// was queued. Work held for an object freed first is dropped unrun.
//
// The rule lives here once, not in each class: the message queue asks at
// every push from a building thread and, while any object is held, at every
// message it runs. Only objects that queued work are entered in the shared
// table (under its lock); the rest are a thread-local set of ids, filled and
// emptied as the thread makes and frees objects, with no lock. Threads the
// engine runs for itself (servers, the audio mix) are not builders.
class ThreadOwnedObjects {
public:
	// Makes the current thread a builder for the scope's life: a script
	// Thread's method. Its end hands over every object the thread made.
	class BuilderScope {
	public:
		BuilderScope();
		~BuilderScope();
		BuilderScope(const BuilderScope &) = delete;
		BuilderScope &operator=(const BuilderScope &) = delete;
	};

	// From the object registry, as an id is handed out and taken back.
	_FORCE_INLINE_ static void note_made(ObjectID p_id) {
		if (unlikely(builder != nullptr)) {
			_note_made(p_id);
		}
	}
	_FORCE_INLINE_ static void note_freed(ObjectID p_id) {
		if (unlikely(builder != nullptr)) {
			_note_freed(p_id);
		}
	}

	// On the pushing thread, before a deferred message for p_id is queued:
	// whether the object belongs to this thread (it is then held until the
	// handover). False at once on any thread that is not a builder.
	_FORCE_INLINE_ static bool hold_for_push(ObjectID p_id) {
		return unlikely(builder != nullptr) && _hold_for_push(p_id);
	}
	// Whether the current thread is a builder: its pushes look at their
	// values for objects it hands over.
	_FORCE_INLINE_ static bool on_builder() { return builder != nullptr; }
	// Hands p_id over if the current thread made it and still holds it.
	static void hand_over_own(ObjectID p_id);
	// Hands p_id over from any thread (the main thread as a node enters
	// the tree): its held work runs at the next flush.
	_FORCE_INLINE_ static void hand_over(ObjectID p_id) {
		if (unlikely(held_count.load(std::memory_order_relaxed) != 0)) {
			_hand_over(p_id);
		}
	}

	// For the flush: whether any object's work is held at all (a push
	// enters its object before it queues, under the queue's lock, so a
	// flush that sees the message sees the entry), and whether p_id's is.
	// Acquire: a flush that sees no hold left, the builder having ended,
	// runs the work without the table's lock, and must see what the builder
	// wrote to its objects before it let go (the count drops with release).
	_FORCE_INLINE_ static bool any_held() { return held_count.load(std::memory_order_acquire) != 0; }
	static bool is_held(ObjectID p_id);

private:
	struct IdHasher {
		static uint32_t hash(ObjectID p_id) { return hash_one_uint64(p_id); }
	};
	// The objects a builder made and has neither freed nor handed over; the
	// value says whether the object is entered in the shared table.
	struct Builder {
		FlatHashMap<ObjectID, bool, IdHasher> made;
	};
	static inline thread_local Builder *builder = nullptr;

	// The objects whose work is held, by id: the owning builder, or null
	// once handed over from another thread (so that the builder's next push
	// for it is not held again). Entries go when the builder frees the
	// object or ends.
	// Both made at first use and never destroyed: a builder may end after
	// the statics of the run are gone.
	static std::mutex &_table_lock();
	static FlatHashMap<ObjectID, Builder *, IdHasher> &_table();
	// The entries with an owner.
	static inline std::atomic<uint32_t> held_count{ 0 };

	static void _note_made(ObjectID p_id);
	static void _note_freed(ObjectID p_id);
	static bool _hold_for_push(ObjectID p_id);
	static void _hand_over(ObjectID p_id);
	// Under the table's lock: removes p_id's entry, if any.
	static void _forget_locked(ObjectID p_id);
};
