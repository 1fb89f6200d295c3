#pragma once

#include "core/error_macros.h"
#include "core/hashfuncs.h"
#include "core/list.h"
#include "core/os/memory.h"
#include "core/ustring.h"

class NodePath;
class StringName;
class Vector3;

// The default hashers of the map's key types. Key types that are built on top
// of this header get their overload here, defined in hash_map.cpp so this
// header need not include them;
// - variants, mesh vertices and other owners of a key type pass a hasher of
//   their own as the map's third template argument.
struct HashMapHasherDefault {
	static _FORCE_INLINE_ uint32_t hash(const String &p_string) { return p_string.hash(); }

	static _FORCE_INLINE_ uint32_t hash(const uint64_t p_int) { return hash_one_uint64(p_int); }
	static _FORCE_INLINE_ uint32_t hash(const int64_t p_int) { return hash_one_uint64((uint64_t)p_int); }
	static _FORCE_INLINE_ uint32_t hash(const uint32_t p_int) { return p_int; }
	static _FORCE_INLINE_ uint32_t hash(const int32_t p_int) { return (uint32_t)p_int; }
	static _FORCE_INLINE_ uint32_t hash(const uint16_t p_int) { return p_int; }
	static _FORCE_INLINE_ uint32_t hash(const int16_t p_int) { return (uint32_t)p_int; }
	static _FORCE_INLINE_ uint32_t hash(const uint8_t p_int) { return p_int; }
	static _FORCE_INLINE_ uint32_t hash(const int8_t p_int) { return (uint32_t)p_int; }
	static _FORCE_INLINE_ uint32_t hash(const char p_char) { return (uint32_t)p_char; }
	static _FORCE_INLINE_ uint32_t hash(const wchar_t p_wchar) { return (uint32_t)p_wchar; }

	// Hashed through the vector's text, with negative zero written as zero:
	// -0 equals 0 as a key, so both must land in the same bucket.
	static uint32_t hash(const Vector3 &p_vec);

	// The name's hash stored at interning, and the path's cached hash: neither
	// touches the text again.
	static uint32_t hash(const StringName &p_name);
	static uint32_t hash(const NodePath &p_path);
};

template <typename T>
struct HashMapComparatorDefault {
	static bool compare(const T &p_lhs, const T &p_rhs) {
		return p_lhs == p_rhs;
	}
};

// Chained hash table with a power-of-two bucket count. Each element stores
// its key's hash, so lookups compare hashes before keys and a resize only
// relinks elements: keys and values never move, and a pointer to one stays
// valid until its element is erased or the map cleared. Iteration order is
// bucket by bucket and changes with resizes and copies.
//
// The table starts at 2^MIN_TABLE_POWER buckets, grows when the elements
// average more than ELEMENTS_PER_BUCKET per bucket and shrinks when they
// average fewer than half that, so inserting and erasing around one size does
// not resize on every call. No locks: owners that share a map guard it.
// Elements come from the allocation policy A (as List's); the bucket array
// always from the heap.
template <class TKey, class TData, class Hasher = HashMapHasherDefault, class Comparator = HashMapComparatorDefault<TKey>, uint8_t MIN_TABLE_POWER = 3, uint8_t ELEMENTS_PER_BUCKET = 8, class A = DefaultAllocator>
class HashMap {
public:
	struct Pair {
		TKey key;
		TData data;

		Pair() {}
		Pair(const TKey &p_key, const TData &p_data) :
				key(p_key), data(p_data) {}
	};

	struct Element {
	private:
		friend class HashMap;

		uint32_t hash;
		Element *next;
		Pair pair;

	public:
		const TKey &key() const { return pair.key; }
		TData &value() { return pair.data; }
		const TData &value() const { return pair.data; }

		Element(uint32_t p_hash, const TKey &p_key) :
				hash(p_hash), next(nullptr), pair(p_key, TData()) {}
		Element(uint32_t p_hash, const Pair &p_pair) :
				hash(p_hash), next(nullptr), pair(p_pair) {}
	};

private:
	Element **hash_table = nullptr;
	uint8_t hash_table_power = 0;
	uint32_t elements = 0;

	_FORCE_INLINE_ uint32_t _mask() const { return (1u << hash_table_power) - 1; }

	void make_hash_table() {
		hash_table = memnew_arr(Element *, (uint64_t)1 << MIN_TABLE_POWER);
		if (!hash_table) {
			hash_table_power = 0;
			return; // The allocator has reported; the map stays without a table.
		}
		hash_table_power = MIN_TABLE_POWER;
		elements = 0;
		for (int i = 0; i < (1 << MIN_TABLE_POWER); i++) {
			hash_table[i] = nullptr;
		}
	}

	void erase_hash_table() {
		memdelete_arr(hash_table);
		hash_table = nullptr;
		hash_table_power = 0;
		elements = 0;
	}

	// The limits are computed in 64 bits; for every count a 32-bit map can
	// hold this is the same as comparing signed 32-bit values.
	void check_hash_table() {
		int new_hash_table_power = -1;
		const int64_t count = elements;
		const int64_t per_bucket = ELEMENTS_PER_BUCKET;

		if (count > per_bucket * ((int64_t)1 << hash_table_power)) {
			new_hash_table_power = hash_table_power + 1;
			while (count > per_bucket * ((int64_t)1 << new_hash_table_power)) {
				new_hash_table_power++;
			}
		} else if (hash_table_power > MIN_TABLE_POWER && count < per_bucket * ((int64_t)1 << (hash_table_power - 1))) {
			new_hash_table_power = hash_table_power - 1;
			while (count < per_bucket * ((int64_t)1 << (new_hash_table_power - 1))) {
				new_hash_table_power--;
			}
			if (new_hash_table_power < (int)MIN_TABLE_POWER) {
				new_hash_table_power = MIN_TABLE_POWER;
			}
		}

		if (new_hash_table_power == -1) {
			return;
		}

		const uint32_t new_size = 1u << new_hash_table_power;
		Element **new_hash_table = memnew_arr(Element *, new_size);
		if (!new_hash_table) {
			REPORT_ERROR("Out of Memory");
			return; // Longer chains, but the map stays usable.
		}

		for (uint32_t i = 0; i < new_size; i++) {
			new_hash_table[i] = nullptr;
		}

		const uint32_t new_mask = new_size - 1;
		for (uint32_t i = 0; i < (1u << hash_table_power); i++) {
			while (hash_table[i]) {
				Element *se = hash_table[i];
				hash_table[i] = se->next;
				int new_pos = se->hash & new_mask;
				se->next = new_hash_table[new_pos];
				new_hash_table[new_pos] = se;
			}
		}

		memdelete_arr(hash_table);
		hash_table = new_hash_table;
		hash_table_power = new_hash_table_power;
	}

	const Element *get_element(const TKey &p_key) const {
		if (!hash_table) {
			return nullptr;
		}

		const uint32_t hash = Hasher::hash(p_key);
		const Element *e = hash_table[hash & _mask()];

		while (e) {
			// The stored hash goes first so the comparator runs only on likely matches.
			if (e->hash == hash && Comparator::compare(e->pair.key, p_key)) {
				return e;
			}
			e = e->next;
		}
		return nullptr;
	}

	// Expects a bucket array. Null when the element cannot be allocated.
	Element *create_element(const TKey &p_key) {
		if (!hash_table) {
			return nullptr;
		}
		const uint32_t hash = Hasher::hash(p_key);
		Element *e = memnew_allocator(Element(hash, p_key), A);
		if (!e) {
			return nullptr; // The allocator has reported.
		}

		const uint32_t index = hash & _mask();
		e->next = hash_table[index];
		hash_table[index] = e;
		elements++;
		return e;
	}

	void copy_from(const HashMap &p_t) {
		if (&p_t == this) {
			return;
		}

		clear();

		if (!p_t.hash_table || p_t.hash_table_power == 0) {
			return;
		}

		const uint32_t size = 1u << p_t.hash_table_power;
		hash_table = memnew_arr(Element *, size);
		if (!hash_table) {
			return; // The allocator has reported; the copy stays empty.
		}
		hash_table_power = p_t.hash_table_power;

		for (uint32_t i = 0; i < size; i++) {
			hash_table[i] = nullptr;

			const Element *e = p_t.hash_table[i];
			while (e) {
				Element *le = memnew_allocator(Element(e->hash, e->pair), A);
				if (!le) {
					break; // The allocator has reported; this chain stays short.
				}
				le->next = hash_table[i];
				hash_table[i] = le;
				elements++;
				e = e->next;
			}
		}
	}

	// What a failed `get` hands out: a default value, reset on every use, so
	// that no caller reads or writes through a null pointer.
	static TData &_absent_value() {
		static TData absent;
		absent = TData();
		return absent;
	}
	// What `get` reports for an absent key: the text of the plain check
	// FAIL_IF_V(!res, *res), which would read through null instead.
	static constexpr const char *ABSENT_KEY_TEXT = _ERR_CONDITION_V_TEXT(!res, *res);

public:
	Element *set(const Pair &p_pair) {
		Element *e = nullptr;
		if (!hash_table) {
			make_hash_table(); // No lookup needed in an empty map.
		} else {
			e = const_cast<Element *>(get_element(p_pair.key));
		}

		if (!e) {
			e = create_element(p_pair.key);
			if (!e) {
				return nullptr;
			}
			check_hash_table();
		}

		e->pair.data = p_pair.data;
		return e;
	}

	bool has(const TKey &p_key) const {
		return getptr(p_key) != nullptr;
	}

	// The key must be present (test with `has` first); an absent key is
	// reported and gives a default value that belongs to no element.
	const TData &get(const TKey &p_key) const {
		const TData *res = getptr(p_key);
		if (unlikely(!res)) {
			_err_print_error(FUNCTION_STR, __FILE__, __LINE__, ABSENT_KEY_TEXT);
			return _absent_value();
		}
		return *res;
	}

	TData &get(const TKey &p_key) {
		TData *res = getptr(p_key);
		if (unlikely(!res)) {
			_err_print_error(FUNCTION_STR, __FILE__, __LINE__, ABSENT_KEY_TEXT);
			return _absent_value();
		}
		return *res;
	}

	_FORCE_INLINE_ TData *getptr(const TKey &p_key) {
		Element *e = const_cast<Element *>(get_element(p_key));
		return e ? &e->pair.data : nullptr;
	}

	_FORCE_INLINE_ const TData *getptr(const TKey &p_key) const {
		const Element *e = get_element(p_key);
		return e ? &e->pair.data : nullptr;
	}

	bool erase(const TKey &p_key) {
		if (!hash_table) {
			return false;
		}

		const uint32_t hash = Hasher::hash(p_key);
		const uint32_t index = hash & _mask();

		Element *e = hash_table[index];
		Element *p = nullptr;
		while (e) {
			if (e->hash == hash && Comparator::compare(e->pair.key, p_key)) {
				if (p) {
					p->next = e->next;
				} else {
					hash_table[index] = e->next;
				}

				memdelete_allocator<Element, A>(e);
				elements--;

				if (elements == 0) {
					erase_hash_table();
				} else {
					check_hash_table();
				}
				return true;
			}
			p = e;
			e = e->next;
		}
		return false;
	}

	inline const TData &operator[](const TKey &p_key) const {
		return get(p_key);
	}

	// Inserts a default-constructed value when the key is absent.
	inline TData &operator[](const TKey &p_key) {
		Element *e = nullptr;
		if (!hash_table) {
			make_hash_table();
		} else {
			e = const_cast<Element *>(get_element(p_key));
		}

		if (!e) {
			e = create_element(p_key);
			FATAL_IF(!e);
			check_hash_table();
		}
		return e->pair.data;
	}

	// The key after p_key in iteration order; the first key for null, null at
	// the end. A key that is not in the map is reported and ends iteration.
	const TKey *next(const TKey *p_key) const {
		if (unlikely(!hash_table)) {
			return nullptr;
		}

		if (!p_key) {
			for (uint32_t i = 0; i < (1u << hash_table_power); i++) {
				if (hash_table[i]) {
					return &hash_table[i]->pair.key;
				}
			}
			return nullptr;
		}

		const Element *e = get_element(*p_key);
		FAIL_IF_V(!e, NULL);
		if (e->next) {
			return &e->next->pair.key;
		}

		for (uint32_t i = (e->hash & _mask()) + 1; i < (1u << hash_table_power); i++) {
			if (hash_table[i]) {
				return &hash_table[i]->pair.key;
			}
		}
		return nullptr;
	}

	inline unsigned int size() const { return elements; }
	inline bool empty() const { return elements == 0; }

	// The bucket count is 2 to this power; 0 while the map has no table.
	inline uint8_t get_table_power() const { return hash_table_power; }

	void clear() {
		if (hash_table) {
			for (uint32_t i = 0; i < (1u << hash_table_power); i++) {
				while (hash_table[i]) {
					Element *e = hash_table[i];
					hash_table[i] = e->next;
					memdelete_allocator<Element, A>(e);
				}
			}
			memdelete_arr(hash_table);
		}

		hash_table = nullptr;
		hash_table_power = 0;
		elements = 0;
	}

	void operator=(const HashMap &p_table) {
		copy_from(p_table);
	}

	void get_key_list(List<TKey> *p_keys) const {
		if (!hash_table) {
			return;
		}
		for (uint32_t i = 0; i < (1u << hash_table_power); i++) {
			for (Element *e = hash_table[i]; e; e = e->next) {
				p_keys->push_back(e->pair.key);
			}
		}
	}

	HashMap() {}

	HashMap(const HashMap &p_table) {
		copy_from(p_table);
	}

	~HashMap() {
		clear();
	}
};
