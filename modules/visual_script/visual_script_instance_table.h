#pragma once

#include "core/map.h"

#include <atomic>

class Object;
class VisualScriptInstance;

// The live instances of one visual script, by owner. Instances come and go
// on any thread under the language's lock, which lookups hold too; the count
// is kept beside the map so that the in-use test of an edit reads it whole
// without the lock.
class VisualScriptInstanceTable {
	Map<Object *, VisualScriptInstance *> by_owner;
	std::atomic<int> count{ 0 };

public:
	int size() const { return count.load(std::memory_order_acquire); }

	// The callers below hold the language's lock.
	void insert(Object *p_owner, VisualScriptInstance *p_instance) {
		by_owner[p_owner] = p_instance;
		count.store(by_owner.size(), std::memory_order_release);
	}
	// The owner's instance, or null.
	VisualScriptInstance *find(const Object *p_owner) const {
		const Map<Object *, VisualScriptInstance *>::Element *E = by_owner.find(const_cast<Object *>(p_owner));
		return E ? E->get() : nullptr;
	}
	// Removes the owner's entry only while it is still p_instance: the owner
	// may have been given a newer one meanwhile.
	void erase(Object *p_owner, const VisualScriptInstance *p_instance) {
		Map<Object *, VisualScriptInstance *>::Element *E = by_owner.find(p_owner);
		if (E && E->get() == p_instance) {
			by_owner.erase(E);
			count.store(by_owner.size(), std::memory_order_release);
		}
	}
};
