#pragma once

#include "core/red_black_tree.h"

template <class T, class C, class A>
class Set;

// One value of a `Set`, after the tree's links.
template <class T>
class SetElement : public RedBlackTreeLinks<SetElement<T>> {
	template <class, class, class>
	friend class Set;
	template <class, class, class, class>
	friend class RedBlackTree;

	T _value;

	T &_tree_key() { return _value; }
	const T &_tree_key() const { return _value; }

public:
	const T &get() const { return _value; }

	SetElement() :
			_value() {}
};

// Ordered set over the red-black tree of core/red_black_tree.h (see there),
// holding values only. Elements never move, and walking `front()`/`next()`
// yields the values in ascending order. Values are compared only through C;
// two values are equal when neither is less.
template <class T, class C = Comparator<T>, class A = DefaultAllocator>
class Set : private RedBlackTree<SetElement<T>, T, C, A> {
	typedef RedBlackTree<SetElement<T>, T, C, A> Tree;

	void _copy_from(const Set &p_set) {
		// Clearing first would empty the source too when it is this set.
		if (&p_set == this) {
			return;
		}
		clear();
		for (const Element *I = p_set.front(); I; I = I->next()) {
			insert(I->get());
		}
	}

public:
	typedef SetElement<T> Element;

	const Element *find(const T &p_value) const { return Tree::find(p_value); }
	Element *find(const T &p_value) { return Tree::find(p_value); }

	bool has(const T &p_value) const {
		return find(p_value) != nullptr;
	}

	// Gives the element already holding an equal value, left unchanged, when
	// there is one.
	Element *insert(const T &p_value) {
		bool added;
		return Tree::insert(p_value, added);
	}

	using Tree::back;
	using Tree::clear;
	using Tree::empty;
	using Tree::erase;
	using Tree::front;
	using Tree::lower_bound;
	using Tree::size;

	void operator=(const Set &p_set) {
		_copy_from(p_set);
	}

	Set(const Set &p_set) :
			Tree() {
		_copy_from(p_set);
	}

	_FORCE_INLINE_ Set() {}
};
