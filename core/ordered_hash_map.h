#pragma once

#include "core/error_macros.h"
#include "core/hash_map.h"
#include "core/os/memory.h"

// A hash map that keeps its pairs in insertion order. Each pair is one node
// that sits both in its bucket's chain and in the doubly linked order, so an
// insertion costs one allocation and a look-up walks a chain of about one
// node: the table doubles when the pairs outnumber the buckets. Inserting an
// existing key changes its value in place; erasing and inserting again moves
// the key to the end. Nodes never move, so a pointer to a key or value stays
// valid until its pair is erased.
//
// A map told how many pairs it will hold (reserve) takes the nodes of the
// pairs still to come, and the table they need, from one block instead of
// one allocation each; a node of that block is destroyed when its pair is
// erased, but the block stays until the map is cleared.
#include <utility>
template <class K, class V, class Hasher = HashMapHasherDefault, class Comparator = HashMapComparatorDefault<K>>
class OrderedHashMap {
	struct Node {
		Node *chain = nullptr; // The next node of the same bucket.
		Node *prev = nullptr; // Insertion order.
		Node *next = nullptr;
		uint32_t hash;
		K key;
		V value;

		Node(uint32_t p_hash, const K &p_key, const V &p_value) :
				hash(p_hash), key(p_key), value(p_value) {}
		Node(uint32_t p_hash, K &&p_key, V &&p_value) :
				hash(p_hash), key(std::move(p_key)), value(std::move(p_value)) {}
	};

	// The first table; from there it doubles.
	static constexpr uint32_t MIN_BUCKETS = 8;

	Node **buckets = nullptr;
	uint32_t bucket_count = 0; // Zero or a power of two.
	int count = 0;
	Node *head = nullptr;
	Node *tail = nullptr;
	// The reserved block: the table first when it was made with it, then the
	// reserved nodes, slab_used of slab_size made so far.
	void *block = nullptr;
	bool block_owned = false; // Else the caller of reserve_in frees it.
	Node *slab = nullptr;
	int slab_used = 0;
	int slab_size = 0;

	_FORCE_INLINE_ bool _table_in_block() const {
		return block && (void *)buckets == block;
	}

	// The table size that p_count pairs fit in without growing.
	static uint32_t _table_for(int p_count) {
		uint32_t want = MIN_BUCKETS;
		while (want < (uint32_t)p_count && want < 0x80000000u) {
			want *= 2;
		}
		return want;
	}

	// Takes p_block: a table of p_table chains first (none when 0), then room
	// for p_nodes nodes.
	void _use_block(void *p_block, bool p_owned, uint32_t p_table, int p_nodes) {
		block = p_block;
		block_owned = p_owned;
		const size_t table_bytes = sizeof(Node *) * p_table;
		slab = reinterpret_cast<Node *>(static_cast<uint8_t *>(p_block) + table_bytes);
		slab_size = p_nodes;
		slab_used = 0;
		if (p_table) {
			_rehash_into(static_cast<Node **>(p_block), p_table);
		}
	}

	Node *_find(const K &p_key, uint32_t p_hash) const {
		if (!buckets) {
			return nullptr;
		}
		Node *n = buckets[p_hash & (bucket_count - 1)];
		while (n) {
			// The stored hash goes first so the comparator runs only on likely matches.
			if (n->hash == p_hash && Comparator::compare(n->key, p_key)) {
				return n;
			}
			n = n->chain;
		}
		return nullptr;
	}

	// False when a bigger table could not be had (reported): the chains grow
	// longer, but the map stays usable.
	bool _grow() {
		return _rehash(bucket_count ? bucket_count * 2 : MIN_BUCKETS);
	}

	bool _rehash(uint32_t new_count) {
		Node **new_buckets = (Node **)Memory::alloc_static(sizeof(Node *) * new_count);
		if (!new_buckets) {
			return false;
		}
		_rehash_into(new_buckets, new_count);
		return true;
	}

	// Moves the pairs to a table of new_count chains, already allocated.
	void _rehash_into(Node **new_buckets, uint32_t new_count) {
		memset(new_buckets, 0, sizeof(Node *) * new_count);
		for (Node *n = head; n; n = n->next) {
			Node *&slot = new_buckets[n->hash & (new_count - 1)];
			n->chain = slot;
			slot = n;
		}
		if (buckets && !_table_in_block()) {
			Memory::free_static(buckets);
		}
		buckets = new_buckets;
		bucket_count = new_count;
	}

	_FORCE_INLINE_ bool _in_slab(const Node *p_node) const {
		return p_node >= slab && p_node < slab + slab_size;
	}

	void _free_node(Node *p_node) {
		if (_in_slab(p_node)) {
			p_node->~Node();
		} else {
			memdelete(p_node);
		}
	}

	// A new pair at the end, made from p_key and p_value (copied or moved);
	// null when it could not be allocated (reported).
	template <class KA, class VA>
	Node *_add(KA &&p_key, uint32_t p_hash, VA &&p_value) {
		if ((uint32_t)count >= bucket_count && !_grow() && !buckets) {
			return nullptr;
		}
		Node *n;
		if (slab_used < slab_size) {
			n = memnew_placement(&slab[slab_used++], Node(p_hash, std::forward<KA>(p_key), std::forward<VA>(p_value)));
		} else {
			n = memnew(Node(p_hash, std::forward<KA>(p_key), std::forward<VA>(p_value)));
		}
		if (!n) {
			return nullptr;
		}
		Node *&slot = buckets[p_hash & (bucket_count - 1)];
		n->chain = slot;
		slot = n;
		n->prev = tail;
		if (tail) {
			tail->next = n;
		} else {
			head = n;
		}
		tail = n;
		count++;
		return n;
	}

public:
	// A handle on one pair that also remembers its neighbours, so that it
	// still leads to the following pair after its own pair was erased. A
	// handle without a pair tests false.
	class Element {
		friend class OrderedHashMap;

		Node *list_element = nullptr;
		Node *prev_element = nullptr;
		Node *next_element = nullptr;

		Element(Node *p_element) {
			list_element = p_element;
			if (list_element) {
				next_element = list_element->next;
				prev_element = list_element->prev;
			}
		}

	public:
		_FORCE_INLINE_ Element() {}

		Element next() const {
			return Element(next_element);
		}

		operator bool() const {
			return (list_element != nullptr);
		}

		const K &key() const {
			FATAL_IF(!list_element);
			return list_element->key;
		}

		V &value() {
			FATAL_IF(!list_element);
			return list_element->value;
		}

		const V &value() const {
			FATAL_IF(!list_element);
			return list_element->value;
		}

		V &get() {
			FATAL_IF(!list_element);
			return list_element->value;
		}

		const V &get() const {
			FATAL_IF(!list_element);
			return list_element->value;
		}
	};

	class ConstElement {
		friend class OrderedHashMap;

		const Node *list_element = nullptr;
		const Node *prev_element = nullptr;
		const Node *next_element = nullptr;

		ConstElement(const Node *p_element) :
				list_element(p_element) {
			if (list_element) {
				next_element = list_element->next;
				prev_element = list_element->prev;
			}
		}

	public:
		_FORCE_INLINE_ ConstElement() {}

		ConstElement next() const {
			return ConstElement(next_element);
		}

		operator bool() const {
			return (list_element != nullptr);
		}

		const K &key() const {
			FATAL_IF(!list_element);
			return list_element->key;
		}

		const V &value() const {
			FATAL_IF(!list_element);
			return list_element->value;
		}

		const V &get() const {
			FATAL_IF(!list_element);
			return list_element->value;
		}
	};

	ConstElement find(const K &p_key) const {
		return ConstElement(_find(p_key, Hasher::hash(p_key)));
	}

	Element find(const K &p_key) {
		return Element(_find(p_key, Hasher::hash(p_key)));
	}

	Element insert(const K &p_key, const V &p_value) {
		uint32_t hash = Hasher::hash(p_key);
		Node *n = _find(p_key, hash);
		if (n) {
			n->value = p_value;
			return Element(n);
		}
		return Element(_add(p_key, hash, p_value));
	}

	// As insert, taking the key and value: both are moved from, except a key
	// already present, which stays as it was.
	Element insert(K &&p_key, V &&p_value) {
		uint32_t hash = Hasher::hash(p_key);
		Node *n = _find(p_key, hash);
		if (n) {
			n->value = std::move(p_value);
			return Element(n);
		}
		return Element(_add(std::move(p_key), hash, std::move(p_value)));
	}

	// Room for p_count pairs in all: the table is made big enough now, and
	// the nodes of the pairs still to come share one block with it. Only a
	// map without such a block (one not reserved since it was last cleared)
	// takes one; when that allocation fails (reported) the map goes on one
	// node at a time.
	void reserve(int p_count) {
		if (p_count <= count) {
			return;
		}
		const uint32_t want = _table_for(p_count);
		if (!block) {
			const size_t table_bytes = want > bucket_count ? sizeof(Node *) * want : 0;
			void *new_block = Memory::alloc_static(table_bytes + sizeof(Node) * (size_t)(p_count - count));
			if (new_block) {
				_use_block(new_block, true, table_bytes ? want : 0, p_count - count);
				return;
			}
		}
		if (want > bucket_count) {
			_rehash(want);
		}
	}

	// The bytes reserve_in takes for p_count pairs.
	static size_t reserved_bytes(int p_count) {
		return p_count > 0 ? sizeof(Node *) * _table_for(p_count) + sizeof(Node) * (size_t)p_count : 0;
	}

	// As reserve(p_count) on an empty map, in p_block of reserved_bytes(p_count)
	// bytes (aligned for a pointer), which stays the caller's: it is freed
	// by the caller once the map is cleared or gone, never by the map.
	void reserve_in(void *p_block, int p_count) {
		if (count || block || p_count <= 0) {
			return;
		}
		if (buckets) {
			Memory::free_static(buckets);
			buckets = nullptr;
			bucket_count = 0;
		}
		_use_block(p_block, false, _table_for(p_count), p_count);
	}

	bool erase(const K &p_key) {
		if (!buckets) {
			return false;
		}
		uint32_t hash = Hasher::hash(p_key);
		Node **link = &buckets[hash & (bucket_count - 1)];
		while (*link && !((*link)->hash == hash && Comparator::compare((*link)->key, p_key))) {
			link = &(*link)->chain;
		}
		Node *n = *link;
		if (!n) {
			return false;
		}
		*link = n->chain;
		(n->prev ? n->prev->next : head) = n->next;
		(n->next ? n->next->prev : tail) = n->prev;
		count--;
		_free_node(n);
		return true;
	}

	bool has(const K &p_key) const {
		return _find(p_key, Hasher::hash(p_key)) != nullptr;
	}

	// Appends a default value when the key is absent.
	V &operator[](const K &p_key) {
		uint32_t hash = Hasher::hash(p_key);
		Node *n = _find(p_key, hash);
		if (n) {
			return n->value;
		}
		Element e(_add(p_key, hash, V()));
		return e.value();
	}

	inline int size() const { return count; }
	inline bool empty() const { return count == 0; }

	// Every pair goes, in insertion order, and the table with them.
	void clear() {
		Node *n = head;
		head = tail = nullptr;
		count = 0;
		while (n) {
			Node *next = n->next;
			_free_node(n);
			n = next;
		}
		if (buckets && !_table_in_block()) {
			Memory::free_static(buckets);
		}
		buckets = nullptr;
		bucket_count = 0;
		if (block && block_owned) {
			Memory::free_static(block);
		}
		block = nullptr;
		slab = nullptr;
		slab_used = slab_size = 0;
	}

	Element front() {
		return Element(head);
	}

	ConstElement front() const {
		return ConstElement(head);
	}

	// A merge, not a replacement: pairs of this map stay, shared keys take
	// p_other's values in place, and p_other's new keys are appended in its
	// order.
	void _copy_from(const OrderedHashMap &p_other) {
		for (const Node *n = p_other.head; n; n = n->next) {
			insert(n->key, n->value);
		}
	}

	void operator=(const OrderedHashMap &p_map) {
		if (&p_map != this) {
			_copy_from(p_map);
		}
	}

	OrderedHashMap(const OrderedHashMap &p_map) {
		_copy_from(p_map);
	}

	_FORCE_INLINE_ OrderedHashMap() {}
	~OrderedHashMap() { clear(); }
};
