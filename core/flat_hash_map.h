#pragma once

#include "core/error_macros.h"
#include "core/os/memory.h"
#include "core/typedefs.h"

#include <type_traits>

// A hash map for small plain keys and values (ids, handles, pointers), kept
// side by side in one array and probed linearly. A hit reads one slot, most
// often one cache line; a chained map reads a bucket and then a node
// allocated somewhere else, two misses when the table is cold, which is what
// look-ups made once per object per frame meet.
//
// The default-constructed key marks an empty slot and cannot be stored (id 0
// and the null handle name nothing anyway). At most half the slots are used,
// which keeps runs short; an erase shifts the rest of its run back instead of
// leaving a marker, so a table that churns never fills with markers.
// Addresses of keys and values hold until the next insertion or erasure.
template <class TKey, class TValue, class Hasher>
class FlatHashMap {
	static_assert(std::is_trivially_copyable<TKey>::value && std::is_trivially_copyable<TValue>::value,
			"FlatHashMap moves its entries as plain bytes");

	struct Entry {
		TKey key;
		TValue value;
	};

	// The first table made; each growth doubles it.
	static const uint32_t MIN_CAPACITY = 16;
	// Past this the slot count would not fit 32 bits when doubled.
	static const uint32_t MAX_CAPACITY = 1u << 30;

	Entry *entries = nullptr;
	uint32_t capacity = 0; // 0 or a power of two.
	uint32_t count = 0;

	static bool _is_empty(const Entry &p_entry) { return p_entry.key == TKey(); }

	uint32_t _home(const TKey &p_key) const { return Hasher::hash(p_key) & (capacity - 1); }

	// The key's slot, or the empty slot that ends its run. Needs a table.
	uint32_t _find(const TKey &p_key) const {
		uint32_t pos = _home(p_key);
		while (!_is_empty(entries[pos]) && !(entries[pos].key == p_key)) {
			pos = (pos + 1) & (capacity - 1);
		}
		return pos;
	}

	// Keeps the old table when the new one cannot be allocated (the allocator
	// has reported).
	bool _grow() {
		FAIL_IF_V(capacity >= MAX_CAPACITY, false);
		const uint32_t new_capacity = capacity ? capacity * 2 : MIN_CAPACITY;
		Entry *made = static_cast<Entry *>(Memory::alloc_static(sizeof(Entry) * new_capacity));
		if (!made) {
			return false;
		}
		for (uint32_t i = 0; i < new_capacity; i++) {
			made[i].key = TKey();
		}
		Entry *old = entries;
		const uint32_t old_capacity = capacity;
		entries = made;
		capacity = new_capacity;
		for (uint32_t i = 0; i < old_capacity; i++) {
			if (!_is_empty(old[i])) {
				entries[_find(old[i].key)] = old[i];
			}
		}
		if (old) {
			Memory::free_static(old);
		}
		return true;
	}

public:
	uint32_t size() const { return count; }
	bool is_empty() const { return count == 0; }
	uint32_t get_capacity() const { return capacity; }

	TValue *getptr(const TKey &p_key) {
		if (count == 0 || p_key == TKey()) {
			return nullptr;
		}
		Entry &e = entries[_find(p_key)];
		return _is_empty(e) ? nullptr : &e.value;
	}

	const TValue *getptr(const TKey &p_key) const {
		return const_cast<FlatHashMap *>(this)->getptr(p_key);
	}

	bool has(const TKey &p_key) const { return getptr(p_key) != nullptr; }

	// The address of the key's home slot, to ask the cache for ahead of a
	// look-up (a walk over many keys overlaps its misses); null when there
	// is no table.
	const void *home_address(const TKey &p_key) const {
		return capacity ? &entries[_home(p_key)] : nullptr;
	}

	// Adds the key or replaces its value. False for the empty key and when
	// the table was full and could not grow.
	bool set(const TKey &p_key, const TValue &p_value) {
		FAIL_IF_V(p_key == TKey(), false);
		if (capacity) {
			Entry &e = entries[_find(p_key)];
			if (!_is_empty(e)) {
				e.value = p_value;
				return true;
			}
		}
		// Half full at most; past that only when growing failed, and never
		// the last empty slot, which ends every search.
		if ((count + 1) * 2 > capacity && !_grow() && count + 2 > capacity) {
			return false;
		}
		Entry &e = entries[_find(p_key)];
		e.key = p_key;
		e.value = p_value;
		count++;
		return true;
	}

	// False when the key was not there.
	bool erase(const TKey &p_key) {
		if (count == 0 || p_key == TKey()) {
			return false;
		}
		uint32_t hole = _find(p_key);
		if (_is_empty(entries[hole])) {
			return false;
		}
		const uint32_t mask = capacity - 1;
		// Entries after the hole whose home is not between the hole and
		// themselves move back into it, so every search still reaches them.
		for (uint32_t pos = (hole + 1) & mask; !_is_empty(entries[pos]); pos = (pos + 1) & mask) {
			const uint32_t home = _home(entries[pos].key);
			if (((pos - home) & mask) >= ((pos - hole) & mask)) {
				entries[hole] = entries[pos];
				hole = pos;
			}
		}
		entries[hole].key = TKey();
		count--;
		if (count == 0) {
			clear(); // An empty map holds no memory.
		}
		return true;
	}

	// Iteration in no particular order: next(nullptr) is the first key, null
	// after the last. The map must not change during the walk.
	const TKey *next(const TKey *p_key) const {
		uint32_t pos = 0;
		if (p_key) {
			pos = uint32_t(reinterpret_cast<const Entry *>(p_key) - entries) + 1;
		}
		for (; pos < capacity; pos++) {
			if (!_is_empty(entries[pos])) {
				return &entries[pos].key;
			}
		}
		return nullptr;
	}

	// Frees the table too.
	void clear() {
		if (entries) {
			Memory::free_static(entries);
		}
		entries = nullptr;
		capacity = 0;
		count = 0;
	}

	FlatHashMap() {}
	FlatHashMap(const FlatHashMap &) = delete;
	FlatHashMap &operator=(const FlatHashMap &) = delete;
	~FlatHashMap() { clear(); }
};
