#pragma once

#include "core/error_macros.h"
#include "core/red_black_tree.h"

template <class K, class V, class C, class A>
class Map;

// One entry of a `Map`: its key and value after the tree's links.
template <class K, class V>
class MapElement : public RedBlackTreeLinks<MapElement<K, V>> {
	template <class, class, class, class>
	friend class Map;
	template <class, class, class, class>
	friend class RedBlackTree;

	K _key;
	V _value;

	K &_tree_key() { return _key; }
	const K &_tree_key() const { return _key; }

public:
	const K &key() const { return _key; }
	V &value() { return _value; }
	const V &value() const { return _value; }
	V &get() { return _value; }
	const V &get() const { return _value; }

	MapElement() :
			_key(), _value() {}
};

// Ordered map over the red-black tree of core/red_black_tree.h (see there):
// elements never move, walking `front()`/`next()` yields the keys in
// ascending order, and no key or value is copied after insertion. Keys are
// compared only through C; two keys are equal when neither is less.
template <class K, class V, class C = Comparator<K>, class A = DefaultAllocator>
class Map : private RedBlackTree<MapElement<K, V>, K, C, A> {
	typedef RedBlackTree<MapElement<K, V>, K, C, A> Tree;
	using Tree::_data;

	void _copy_from(const Map &p_map) {
		// Clearing first would empty the source too when it is this map.
		if (&p_map == this) {
			return;
		}
		clear();
		for (const Element *I = p_map.front(); I; I = I->next()) {
			insert(I->key(), I->value());
		}
	}

public:
	typedef MapElement<K, V> Element;

	const Element *find(const K &p_key) const { return Tree::find(p_key); }
	Element *find(const K &p_key) { return Tree::find(p_key); }

	// An existing key keeps its element and gets the new value.
	Element *insert(const K &p_key, const V &p_value) {
		bool added;
		Element *e = Tree::insert(p_key, added);
		e->_value = p_value;
		return e;
	}

	using Tree::erase;

	bool has(const K &p_key) const {
		return find(p_key) != nullptr;
	}

	// The key must be present: callers test with `has` or `find` first.
	const V &operator[](const K &p_key) const {
		FATAL_IF(!_data._root);
		const Element *e = find(p_key);
		FATAL_IF(!e);
		return e->_value;
	}

	// Inserts a default-constructed value when the key is absent.
	V &operator[](const K &p_key) {
		bool added;
		return Tree::insert(p_key, added)->_value;
	}

	using Tree::back;
	using Tree::clear;
	using Tree::empty;
	using Tree::front;
	using Tree::lower_bound;
	using Tree::size;

	void operator=(const Map &p_map) {
		_copy_from(p_map);
	}

	Map(const Map &p_map) :
			Tree() {
		_copy_from(p_map);
	}

	_FORCE_INLINE_ Map() {}
};
