#pragma once

#include "core/hash_map.h"
#include "core/os/memory.h"

// Open-addressing hash map with Robin Hood linear probing over three parallel
// slot arrays. Hashes are kept apart from keys so that probing reads one small
// array and compares hashes before keys; an entry that sits further from its
// home than the one it meets takes that slot, so a failed search stops as soon
// as it meets an entry nearer its home than the search is to the key's. The
// table is at most 90 per cent full before an insertion.
//
// A stored hash of 0 marks an empty slot, so hashes are never 0; bit 31 is
// reserved and always clear.
template <class TKey, class TValue, class Hasher = HashMapHasherDefault, class Comparator = HashMapComparatorDefault<TKey>>
class OAHashMap {
	static const uint32_t EMPTY_HASH = 0;
	static const uint32_t RESERVED_BIT = 1u << 31;
	// Grown (doubled) before an insertion into a table fuller than this.
	static constexpr double MAX_LOAD = 0.9;

	TValue *values = nullptr;
	TKey *keys = nullptr;
	uint32_t *hashes = nullptr;

	uint32_t capacity = 0;
	uint32_t num_elements = 0;

	_FORCE_INLINE_ uint32_t _hash(const TKey &p_key) const {
		uint32_t hash = Hasher::hash(p_key);
		if (hash == EMPTY_HASH) {
			hash = EMPTY_HASH + 1;
		} else if (hash & RESERVED_BIT) {
			hash &= ~RESERVED_BIT;
		}
		return hash;
	}

	// The circular distance from the entry's home slot to the slot it occupies.
	_FORCE_INLINE_ uint32_t _get_probe_length(uint32_t p_pos, uint32_t p_hash) const {
		uint32_t original_pos = p_hash % capacity;
		return (p_pos - original_pos + capacity) % capacity;
	}

	_FORCE_INLINE_ void _construct(uint32_t p_pos, uint32_t p_hash, const TKey &p_key, const TValue &p_value) {
		keys[p_pos] = p_key;
		values[p_pos] = p_value;
		hashes[p_pos] = p_hash;
		num_elements++;
	}

	bool _lookup_pos(const TKey &p_key, uint32_t &r_pos) const {
		uint32_t hash = _hash(p_key);
		uint32_t pos = hash % capacity;
		uint32_t distance = 0;

		while (true) {
			if (hashes[pos] == EMPTY_HASH) {
				return false;
			}
			if (distance > _get_probe_length(pos, hashes[pos])) {
				return false;
			}
			if (hashes[pos] == hash && Comparator::compare(keys[pos], p_key)) {
				r_pos = pos;
				return true;
			}
			pos = (pos + 1) % capacity;
			distance++;
		}
	}

	void _insert_with_hash(uint32_t p_hash, const TKey &p_key, const TValue &p_value) {
		uint32_t hash = p_hash;
		uint32_t distance = 0;
		uint32_t pos = hash % capacity;

		TKey key = p_key;
		TValue value = p_value;

		while (true) {
			if (hashes[pos] == EMPTY_HASH) {
				_construct(pos, hash, key, value);
				return;
			}

			// Robin Hood: the entry nearer its home gives way.
			uint32_t existing_probe_len = _get_probe_length(pos, hashes[pos]);
			if (existing_probe_len < distance) {
				SWAP(hash, hashes[pos]);
				SWAP(key, keys[pos]);
				SWAP(value, values[pos]);
				distance = existing_probe_len;
			}

			pos = (pos + 1) % capacity;
			distance++;
		}
	}

	// Keeps the old table when the new arrays cannot be allocated (the
	// allocator has reported).
	void _resize_and_rehash() {
		const uint32_t new_capacity = capacity * 2;
		TKey *new_keys = memnew_arr(TKey, new_capacity);
		TValue *new_values = memnew_arr(TValue, new_capacity);
		uint32_t *new_hashes = memnew_arr(uint32_t, new_capacity);
		if (!new_keys || !new_values || !new_hashes) {
			memdelete_notnull_arr(new_keys);
			memdelete_notnull_arr(new_values);
			memdelete_notnull_arr(new_hashes);
			return;
		}

		TKey *old_keys = keys;
		TValue *old_values = values;
		uint32_t *old_hashes = hashes;
		const uint32_t old_capacity = capacity;

		keys = new_keys;
		values = new_values;
		hashes = new_hashes;
		capacity = new_capacity;
		num_elements = 0;

		for (uint32_t i = 0; i < capacity; i++) {
			hashes[i] = EMPTY_HASH;
		}

		for (uint32_t i = 0; i < old_capacity; i++) {
			if (old_hashes[i] == EMPTY_HASH) {
				continue;
			}
			_insert_with_hash(old_hashes[i], old_keys[i], old_values[i]);
		}

		memdelete_arr(old_keys);
		memdelete_arr(old_values);
		memdelete_arr(old_hashes);
	}

	template <class T>
	static void memdelete_notnull_arr(T *p_array) {
		if (p_array) {
			memdelete_arr(p_array);
		}
	}

public:
	_FORCE_INLINE_ uint32_t get_capacity() const { return capacity; }
	_FORCE_INLINE_ uint32_t get_num_elements() const { return num_elements; }

	// Adds an entry without looking for the key first.
	void insert(const TKey &p_key, const TValue &p_value) {
		if ((double)num_elements / (double)capacity > MAX_LOAD) {
			_resize_and_rehash();
		}
		// Only when growing failed: a full table has no empty slot to end a probe.
		FAIL_IF(num_elements >= capacity);

		uint32_t hash = _hash(p_key);
		_insert_with_hash(hash, p_key, p_value);
	}

	// Replaces the value of a present key, otherwise inserts.
	void set(const TKey &p_key, const TValue &p_data) {
		uint32_t pos = 0;
		bool exists = _lookup_pos(p_key, pos);
		if (exists) {
			values[pos] = p_data;
		} else {
			insert(p_key, p_data);
		}
	}

	// Copies the value into r_data when the key is present; otherwise false,
	// and r_data is left as it was.
	bool lookup(const TKey &p_key, TValue &r_data) const {
		uint32_t pos = 0;
		bool exists = _lookup_pos(p_key, pos);
		if (exists) {
			r_data = values[pos];
			return true;
		}
		return false;
	}

	OAHashMap(const OAHashMap &) = delete;
	OAHashMap &operator=(const OAHashMap &) = delete;

	// A capacity of 0 would leave no home slot for any key (and divide by
	// zero); it is taken as 1.
	OAHashMap(uint32_t p_initial_capacity = 64) {
		capacity = p_initial_capacity > 0 ? p_initial_capacity : 1;
		num_elements = 0;

		keys = memnew_arr(TKey, capacity);
		values = memnew_arr(TValue, capacity);
		hashes = memnew_arr(uint32_t, capacity);

		for (uint32_t i = 0; i < capacity; i++) {
			hashes[i] = EMPTY_HASH;
		}
	}

	~OAHashMap() {
		memdelete_arr(keys);
		memdelete_arr(values);
		memdelete_arr(hashes);
	}
};
