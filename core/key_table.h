#pragma once

#include "core/flat_hash_map.h"
#include "core/map.h"
#include "core/sort_array.h"
#include "core/vector.h"

// Small plain keys (addresses, instance ids), each with a value: the objects
// a space holds, the owners of a shape or of a shared resource, thousands of
// them where a level's bodies share one space and one shape, and each leaves
// on its own. A flat table adds, finds and erases in a probe where a tree
// searches, rebalances and allocates or frees a node.
//
// What the tree gave for free, an order, is made when asked for: a walk over
// every key (a change of the shape, a space freed) sorts them by Order. A
// key the table could not grow for is kept in the map beside it, so none is
// ever lost. The default key (the null address, id 0) cannot be stored.
template <class TKey, class TValue, class Order, class Hasher>
class KeyTable {
	FlatHashMap<TKey, TValue, Hasher> table;
	Map<TKey, TValue, Order> unindexed;

public:
	TValue *getptr(TKey p_key) {
		if (TValue *value = table.getptr(p_key)) {
			return value;
		}
		if (unindexed.empty()) {
			return nullptr;
		}
		typename Map<TKey, TValue, Order>::Element *E = unindexed.find(p_key);
		return E ? &E->get() : nullptr;
	}
	const TValue *getptr(TKey p_key) const { return const_cast<KeyTable *>(this)->getptr(p_key); }
	bool has(TKey p_key) const { return getptr(p_key) != nullptr; }

	// Adds the key or replaces its value. False for the default key, which
	// the table reports.
	bool set(TKey p_key, const TValue &p_value) {
		if (TValue *value = getptr(p_key)) {
			*value = p_value;
			return true;
		}
		if (table.set(p_key, p_value)) {
			return true;
		}
		if (p_key == TKey()) {
			return false;
		}
		unindexed.insert(p_key, p_value);
		return true;
	}

	// False when the key was not there.
	bool erase(TKey p_key) {
		return table.erase(p_key) || (!unindexed.empty() && unindexed.erase(p_key));
	}

	int size() const { return int(table.size()) + unindexed.size(); }
	bool empty() const { return size() == 0; }

	// Every key once, in Order.
	Vector<TKey> get_keys() const {
		Vector<TKey> keys;
		if (keys.resize(size()) != OK) {
			return keys; // Reported by the array.
		}
		TKey *write = keys.ptrw();
		int i = 0;
		for (const TKey *key = table.next(nullptr); key; key = table.next(key)) {
			write[i++] = *key;
		}
		for (const typename Map<TKey, TValue, Order>::Element *E = unindexed.front(); E; E = E->next()) {
			write[i++] = E->key();
		}
		SortArray<TKey, Order> sorter;
		sorter.sort(write, i);
		return keys;
	}
};
