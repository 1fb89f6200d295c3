#pragma once

#include "core/hash_map.h"
#include "core/list.h"

// A hash map that keeps its pairs in insertion order: a `List` of pairs for
// the order, and a `HashMap` index from each key to its list element. Each key
// is stored once, in the index, and the pair points at it (index elements
// never move). Inserting an existing key changes its value in place; erasing
// and inserting again moves the key to the end.
template <class K, class V, class Hasher = HashMapHasherDefault, class Comparator = HashMapComparatorDefault<K>, uint8_t MIN_TABLE_POWER = 3, uint8_t ELEMENTS_PER_BUCKET = 8>
class OrderedHashMap {
	struct Pair {
		const K *first = nullptr;
		V second;

		Pair() {}
		Pair(const K *p_first, const V &p_second) :
				first(p_first), second(p_second) {}
	};

	typedef List<Pair> InternalList;
	typedef HashMap<K, typename InternalList::Element *, Hasher, Comparator, MIN_TABLE_POWER, ELEMENTS_PER_BUCKET> InternalMap;

	// Declared in this order so that the index goes first on destruction.
	InternalList list;
	InternalMap map;

public:
	// A handle on one pair that also remembers its neighbours, so that it
	// still leads to the following pair after its own pair was erased. A
	// handle without a pair tests false.
	class Element {
		friend class OrderedHashMap;

		typename InternalList::Element *list_element = nullptr;
		typename InternalList::Element *prev_element = nullptr;
		typename InternalList::Element *next_element = nullptr;

		Element(typename InternalList::Element *p_element) {
			list_element = p_element;
			if (list_element) {
				next_element = list_element->next();
				prev_element = list_element->prev();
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
			return *(list_element->get().first);
		}

		V &value() {
			FATAL_IF(!list_element);
			return list_element->get().second;
		}

		const V &value() const {
			FATAL_IF(!list_element);
			return list_element->get().second;
		}

		V &get() {
			FATAL_IF(!list_element);
			return list_element->get().second;
		}

		const V &get() const {
			FATAL_IF(!list_element);
			return list_element->get().second;
		}
	};

	class ConstElement {
		friend class OrderedHashMap;

		const typename InternalList::Element *list_element = nullptr;
		const typename InternalList::Element *prev_element = nullptr;
		const typename InternalList::Element *next_element = nullptr;

		ConstElement(const typename InternalList::Element *p_element) :
				list_element(p_element) {
			if (list_element) {
				next_element = list_element->next();
				prev_element = list_element->prev();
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
			return *(list_element->get().first);
		}

		const V &value() const {
			FATAL_IF(!list_element);
			return list_element->get().second;
		}

		const V &get() const {
			FATAL_IF(!list_element);
			return list_element->get().second;
		}
	};

	ConstElement find(const K &p_key) const {
		typename InternalList::Element *const *list_element = map.getptr(p_key);
		if (list_element) {
			return ConstElement(*list_element);
		}
		return ConstElement(nullptr);
	}

	Element find(const K &p_key) {
		typename InternalList::Element **list_element = map.getptr(p_key);
		if (list_element) {
			return Element(*list_element);
		}
		return Element(nullptr);
	}

	Element insert(const K &p_key, const V &p_value) {
		typename InternalList::Element **list_element = map.getptr(p_key);
		if (list_element) {
			(*list_element)->get().second = p_value;
			return Element(*list_element);
		}

		typename InternalList::Element *new_element = list.push_back(Pair(nullptr, p_value));
		typename InternalMap::Element *e = map.set(typename InternalMap::Pair(p_key, new_element));
		if (!e) {
			list.erase(new_element); // The index could not take the key (reported).
			return Element(nullptr);
		}
		new_element->get().first = &e->key();
		return Element(new_element);
	}

	bool erase(const K &p_key) {
		typename InternalList::Element **list_element = map.getptr(p_key);
		if (list_element) {
			list.erase(*list_element);
			map.erase(p_key);
			return true;
		}
		return false;
	}

	bool has(const K &p_key) const {
		return map.has(p_key);
	}

	// Appends a default value when the key is absent.
	V &operator[](const K &p_key) {
		typename InternalList::Element **list_element = map.getptr(p_key);
		if (list_element) {
			return (*list_element)->get().second;
		}
		Element e = insert(p_key, V());
		return e.value();
	}

	inline int size() const { return list.size(); }
	inline bool empty() const { return list.empty(); }

	// Every pair goes: the index first (keys released), then the order.
	void clear() {
		map.clear();
		list.clear();
	}

	Element front() {
		return Element(list.front());
	}

	ConstElement front() const {
		return ConstElement(list.front());
	}

	// A merge, not a replacement: pairs of this map stay, shared keys take
	// p_other's values in place, and p_other's new keys are appended in its
	// order.
	void _copy_from(const OrderedHashMap &p_other) {
		for (const typename InternalList::Element *E = p_other.list.front(); E; E = E->next()) {
			insert(*E->get().first, E->get().second);
		}
	}

	void operator=(const OrderedHashMap &p_map) {
		_copy_from(p_map);
	}

	OrderedHashMap(const OrderedHashMap &p_map) {
		_copy_from(p_map);
	}

	_FORCE_INLINE_ OrderedHashMap() {}
};
