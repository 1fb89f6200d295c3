#pragma once

#include "core/flat_hash_map.h"
#include "core/hashfuncs.h"
#include "core/map.h"
#include "core/sort_array.h"
#include "core/vector.h"

// Objects by address, each with a value: the objects a space holds, or the
// owners of a shape, thousands of them where a level's bodies share one
// space and one shape, and each leaves on its own. A flat table adds, finds and erases in a probe
// where a tree searches, rebalances and allocates or frees a node.
//
// What the tree gave for free, an order, is made when asked for: a walk over
// every key (a change of the shape, a space freed) sorts them by Order. A
// key the table could not grow
// for is kept in the map beside it, so none is ever lost.
template <class T, class TValue, class Order>
class PointerTable {
	struct PointerHasher {
		static uint32_t hash(const T *p_key) { return hash_one_uint64(uint64_t(uintptr_t(p_key))); }
	};

	FlatHashMap<T *, TValue, PointerHasher> table;
	Map<T *, TValue, Order> unindexed;

public:
	TValue *getptr(T *p_key) {
		if (TValue *value = table.getptr(p_key)) {
			return value;
		}
		if (unindexed.empty()) {
			return nullptr;
		}
		typename Map<T *, TValue, Order>::Element *E = unindexed.find(p_key);
		return E ? &E->get() : nullptr;
	}
	const TValue *getptr(T *p_key) const { return const_cast<PointerTable *>(this)->getptr(p_key); }
	bool has(T *p_key) const { return getptr(p_key) != nullptr; }

	// Adds the key or replaces its value.
	void set(T *p_key, const TValue &p_value) {
		if (TValue *value = getptr(p_key)) {
			*value = p_value;
		} else if (!table.set(p_key, p_value)) {
			unindexed.insert(p_key, p_value);
		}
	}

	// False when the key was not there.
	bool erase(T *p_key) {
		return table.erase(p_key) || (!unindexed.empty() && unindexed.erase(p_key));
	}

	int size() const { return int(table.size()) + unindexed.size(); }
	bool empty() const { return size() == 0; }

	// Every key once, in Order.
	Vector<T *> get_keys() const {
		Vector<T *> keys;
		if (keys.resize(size()) != OK) {
			return keys; // Reported by the array.
		}
		T **write = keys.ptrw();
		int i = 0;
		for (T *const *key = table.next(nullptr); key; key = table.next(key)) {
			write[i++] = *key;
		}
		for (const typename Map<T *, TValue, Order>::Element *E = unindexed.front(); E; E = E->next()) {
			write[i++] = E->key();
		}
		SortArray<T *, Order> sorter;
		sorter.sort(write, i);
		return keys;
	}
};
