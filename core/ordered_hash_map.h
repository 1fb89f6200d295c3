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
	};

	// The first table; from there it doubles.
	static constexpr uint32_t MIN_BUCKETS = 8;

	Node **buckets = nullptr;
	uint32_t bucket_count = 0; // Zero or a power of two.
	int count = 0;
	Node *head = nullptr;
	Node *tail = nullptr;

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
		uint32_t new_count = bucket_count ? bucket_count * 2 : MIN_BUCKETS;
		Node **new_buckets = (Node **)Memory::alloc_static(sizeof(Node *) * new_count);
		if (!new_buckets) {
			return false;
		}
		memset(new_buckets, 0, sizeof(Node *) * new_count);
		for (Node *n = head; n; n = n->next) {
			Node *&slot = new_buckets[n->hash & (new_count - 1)];
			n->chain = slot;
			slot = n;
		}
		if (buckets) {
			Memory::free_static(buckets);
		}
		buckets = new_buckets;
		bucket_count = new_count;
		return true;
	}

	// A new pair at the end; null when it could not be allocated (reported).
	Node *_add(const K &p_key, uint32_t p_hash, const V &p_value) {
		if ((uint32_t)count >= bucket_count && !_grow() && !buckets) {
			return nullptr;
		}
		Node *n = memnew(Node(p_hash, p_key, p_value));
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
		memdelete(n);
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
			memdelete(n);
			n = next;
		}
		if (buckets) {
			Memory::free_static(buckets);
			buckets = nullptr;
		}
		bucket_count = 0;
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
