#include "core/thread_owned_objects.h"

#include "core/os/memory.h"

std::mutex &ThreadOwnedObjects::_table_lock() {
	static std::mutex *lock = new std::mutex;
	return *lock;
}

FlatHashMap<ObjectID, ThreadOwnedObjects::Builder *, ThreadOwnedObjects::IdHasher> &ThreadOwnedObjects::_table() {
	static FlatHashMap<ObjectID, Builder *, IdHasher> *table = new FlatHashMap<ObjectID, Builder *, IdHasher>;
	return *table;
}

ThreadOwnedObjects::BuilderScope::BuilderScope() {
	// A builder inside a builder (a thread's method calling another's
	// body directly) keeps the outer record.
	if (!builder) {
		builder = memnew(Builder);
	}
}

ThreadOwnedObjects::BuilderScope::~BuilderScope() {
	Builder *ending = builder;
	if (!ending) {
		return;
	}
	// Cleared first: what the ends below free is no builder's any more.
	builder = nullptr;
	{
		std::lock_guard<std::mutex> guard(_table_lock());
		for (const ObjectID *id = ending->made.next(nullptr); id; id = ending->made.next(id)) {
			if (*ending->made.getptr(*id)) {
				_forget_locked(*id);
			}
		}
	}
	memdelete(ending);
}

void ThreadOwnedObjects::_forget_locked(ObjectID p_id) {
	Builder **owner = _table().getptr(p_id);
	if (!owner) {
		return;
	}
	if (*owner) {
		// Release: see any_held.
		held_count.fetch_sub(1, std::memory_order_release);
	}
	_table().erase(p_id);
}

void ThreadOwnedObjects::_note_made(ObjectID p_id) {
	// Out of memory (reported by the map): the object is not held, as
	// before this rule.
	builder->made.set(p_id, false);
}

void ThreadOwnedObjects::_note_freed(ObjectID p_id) {
	bool *entered = builder->made.getptr(p_id);
	if (!entered) {
		return;
	}
	const bool in_table = *entered;
	builder->made.erase(p_id);
	if (in_table) {
		std::lock_guard<std::mutex> guard(_table_lock());
		_forget_locked(p_id);
	}
}

bool ThreadOwnedObjects::_hold_for_push(ObjectID p_id) {
	bool *entered = builder->made.getptr(p_id);
	if (!entered) {
		return false;
	}
	std::lock_guard<std::mutex> guard(_table_lock());
	if (*entered) {
		Builder **owner = _table().getptr(p_id);
		if (owner && *owner) {
			return true;
		}
		// Handed over from another thread meanwhile: no longer this
		// thread's to hold.
		_forget_locked(p_id);
		builder->made.erase(p_id);
		return false;
	}
	if (!_table().set(p_id, builder)) {
		return false; // Out of memory, reported by the map: not held.
	}
	held_count.fetch_add(1, std::memory_order_relaxed);
	*entered = true;
	return true;
}

void ThreadOwnedObjects::hand_over_own(ObjectID p_id) {
	// Forgotten as by a free: the table no longer holds its work back.
	if (builder) {
		_note_freed(p_id);
	}
}

void ThreadOwnedObjects::_hand_over(ObjectID p_id) {
	std::lock_guard<std::mutex> guard(_table_lock());
	Builder **owner = _table().getptr(p_id);
	if (owner && *owner) {
		// The entry stays, ownerless, until its builder sees it.
		*owner = nullptr;
		held_count.fetch_sub(1, std::memory_order_release);
	}
}

bool ThreadOwnedObjects::is_held(ObjectID p_id) {
	std::lock_guard<std::mutex> guard(_table_lock());
	Builder *const *owner = _table().getptr(p_id);
	return owner && *owner;
}
