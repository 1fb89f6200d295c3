#pragma once

#include "core/error_macros.h"
#include "core/global_nil.h"
#include "core/os/memory.h"

// The red-black tree under `Map` and `Set`: individually allocated elements,
// each also linked to its in-order neighbours so that walking in key order
// (`front()`/`next()`, `back()`/`prev()`) needs no tree walk. Elements never
// move: an element pointer stays valid until that element is erased or the
// tree cleared, and no key is copied after insertion.
//
// The tree hangs from the left of a root record that exists exactly while the
// tree holds an element, so an empty container allocates nothing and the
// topmost element needs no special case in rotations. Missing children point
// to the shared `_GlobalNil`.
//
// A container derives from the tree privately, so the tree's record `_data`
// is the container's only member, and exposes what it offers. E is the
// container's element: it derives from `RedBlackTreeLinks<E>` (the links come
// first, so the sentinel reads as an element) and gives the tree its key
// through `_tree_key()`. The tree allocates and frees elements through A,
// default-constructed, and the container fills in whatever else they hold.
// Keys are compared only through C (a default-constructed, stateless "less
// than"); two keys are equal when neither is less.
template <class E, class K, class C, class A>
class RedBlackTree;

template <class E>
class RedBlackTreeLinks {
	template <class, class, class, class>
	friend class RedBlackTree;

	// The first four fields mirror `_GlobalNil`. A new element starts red (0).
	int color = 0;
	E *right = nullptr;
	E *left = nullptr;
	E *parent = nullptr;
	E *_next = nullptr;
	E *_prev = nullptr;

public:
	const E *next() const { return _next; }
	E *next() { return _next; }
	const E *prev() const { return _prev; }
	E *prev() { return _prev; }
};

template <class E, class K, class C, class A>
class RedBlackTree {
	// BLACK is the sentinel's colour (see _GlobalNil).
	enum Color {
		RED,
		BLACK
	};

	struct _Data {
		E *_root;
		E *_nil;
		int size_cache;

		_FORCE_INLINE_ _Data() {
			_nil = reinterpret_cast<E *>(&_GlobalNilClass::_nil);
			_root = nullptr;
			size_cache = 0;
		}

		void _create_root() {
			_root = memnew_allocator(E, A);
			_root->parent = _root->left = _root->right = _nil;
			_root->color = BLACK;
		}

		void _free_root() {
			if (_root) {
				memdelete_allocator<E, A>(_root);
				_root = nullptr;
			}
		}

		~_Data() {
			_free_root();
		}
	};

protected:
	_Data _data;

private:
	// Guards the shared sentinel: it must stay black.
	inline void _set_color(E *p_node, int p_color) {
		FAIL_IF(p_node == _data._nil && p_color == RED);
		p_node->color = p_color;
	}

	inline void _rotate_left(E *p_node) {
		E *r = p_node->right;
		p_node->right = r->left;
		if (r->left != _data._nil) {
			r->left->parent = p_node;
		}
		r->parent = p_node->parent;
		if (p_node == p_node->parent->left) {
			p_node->parent->left = r;
		} else {
			p_node->parent->right = r;
		}
		r->left = p_node;
		p_node->parent = r;
	}

	inline void _rotate_right(E *p_node) {
		E *l = p_node->left;
		p_node->left = l->right;
		if (l->right != _data._nil) {
			l->right->parent = p_node;
		}
		l->parent = p_node->parent;
		if (p_node == p_node->parent->right) {
			p_node->parent->right = l;
		} else {
			p_node->parent->left = l;
		}
		l->right = p_node;
		p_node->parent = l;
	}

	inline E *_successor(E *p_node) const {
		E *node = p_node;

		if (node->right != _data._nil) {
			node = node->right;
			while (node->left != _data._nil) {
				node = node->left;
			}
			return node;
		}
		while (node == node->parent->right) {
			node = node->parent;
		}
		if (node->parent == _data._root) {
			return nullptr;
		}
		return node->parent;
	}

	inline E *_predecessor(E *p_node) const {
		E *node = p_node;

		if (node->left != _data._nil) {
			node = node->left;
			while (node->right != _data._nil) {
				node = node->right;
			}
			return node;
		}
		while (node == node->parent->left) {
			node = node->parent;
		}
		if (node == _data._root) {
			return nullptr;
		}
		return node->parent;
	}

	E *_find(const K &p_key) const {
		E *node = _data._root->left;
		C less;

		while (node != _data._nil) {
			if (less(p_key, node->_tree_key())) {
				node = node->left;
			} else if (less(node->_tree_key(), p_key)) {
				node = node->right;
			} else {
				return node;
			}
		}
		return nullptr;
	}

	// The first element whose key is not less than p_key, or null.
	E *_lower_bound(const K &p_key) const {
		E *node = _data._root->left;
		E *prev = nullptr;
		C less;

		while (node != _data._nil) {
			prev = node;
			if (less(p_key, node->_tree_key())) {
				node = node->left;
			} else if (less(node->_tree_key(), p_key)) {
				node = node->right;
			} else {
				return node;
			}
		}
		if (prev == nullptr) {
			return nullptr;
		}
		if (less(prev->_tree_key(), p_key)) {
			prev = prev->_next;
		}
		return prev;
	}

	void _insert_rb_fix(E *p_new_node) {
		E *node = p_new_node;
		E *nparent = node->parent;
		E *ngrand_parent;

		// The root record is black, so the climb always stops below it.
		while (nparent->color == RED) {
			ngrand_parent = nparent->parent;

			if (nparent == ngrand_parent->left) {
				if (ngrand_parent->right->color == RED) {
					_set_color(nparent, BLACK);
					_set_color(ngrand_parent->right, BLACK);
					_set_color(ngrand_parent, RED);
					node = ngrand_parent;
					nparent = node->parent;
				} else {
					if (node == nparent->right) {
						_rotate_left(nparent);
						node = nparent;
						nparent = node->parent;
					}
					_set_color(nparent, BLACK);
					_set_color(ngrand_parent, RED);
					_rotate_right(ngrand_parent);
				}
			} else {
				if (ngrand_parent->left->color == RED) {
					_set_color(nparent, BLACK);
					_set_color(ngrand_parent->left, BLACK);
					_set_color(ngrand_parent, RED);
					node = ngrand_parent;
					nparent = node->parent;
				} else {
					if (node == nparent->left) {
						_rotate_right(nparent);
						node = nparent;
						nparent = node->parent;
					}
					_set_color(nparent, BLACK);
					_set_color(ngrand_parent, RED);
					_rotate_left(ngrand_parent);
				}
			}
		}

		_set_color(_data._root->left, BLACK);
	}

	E *_insert(const K &p_key, bool &r_added) {
		E *new_parent = _data._root;
		E *node = _data._root->left;
		C less;

		while (node != _data._nil) {
			new_parent = node;

			if (less(p_key, node->_tree_key())) {
				node = node->left;
			} else if (less(node->_tree_key(), p_key)) {
				node = node->right;
			} else {
				r_added = false;
				return node; // An equal key keeps its element.
			}
		}

		E *new_node = memnew_allocator(E, A);
		new_node->parent = new_parent;
		new_node->right = _data._nil;
		new_node->left = _data._nil;
		new_node->_tree_key() = p_key;

		if (new_parent == _data._root || less(p_key, new_parent->_tree_key())) {
			new_parent->left = new_node;
		} else {
			new_parent->right = new_node;
		}

		new_node->_next = _successor(new_node);
		new_node->_prev = _predecessor(new_node);
		if (new_node->_next) {
			new_node->_next->_prev = new_node;
		}
		if (new_node->_prev) {
			new_node->_prev->_next = new_node;
		}

		_data.size_cache++;
		_insert_rb_fix(new_node);
		r_added = true;
		return new_node;
	}

	// p_node is the sibling of the position that lost a black element.
	void _erase_fix_rb(E *p_node) {
		E *root = _data._root->left;
		E *node = _data._nil;
		E *sibling = p_node;
		E *parent = sibling->parent;

		while (node != root) {
			if (sibling->color == RED) {
				_set_color(sibling, BLACK);
				_set_color(parent, RED);
				if (sibling == parent->right) {
					sibling = sibling->left;
					_rotate_left(parent);
				} else {
					sibling = sibling->right;
					_rotate_right(parent);
				}
			}
			if ((sibling->left->color == BLACK) && (sibling->right->color == BLACK)) {
				_set_color(sibling, RED);
				if (parent->color == RED) {
					_set_color(parent, BLACK);
					break;
				} else {
					node = parent;
					parent = node->parent;
					sibling = (node == parent->left) ? parent->right : parent->left;
				}
			} else {
				if (sibling == parent->right) {
					if (sibling->right->color == BLACK) {
						_set_color(sibling->left, BLACK);
						_set_color(sibling, RED);
						_rotate_right(sibling);
						sibling = sibling->parent;
					}
					_set_color(sibling, parent->color);
					_set_color(parent, BLACK);
					_set_color(sibling->right, BLACK);
					_rotate_left(parent);
					break;
				} else {
					if (sibling->left->color == BLACK) {
						_set_color(sibling->right, BLACK);
						_set_color(sibling, RED);
						_rotate_left(sibling);
						sibling = sibling->parent;
					}
					_set_color(sibling, parent->color);
					_set_color(parent, BLACK);
					_set_color(sibling->left, BLACK);
					_rotate_right(parent);
					break;
				}
			}
		}

		FAIL_IF(_data._nil->color != BLACK);
	}

	// An element with two children is replaced by its successor through
	// relinking, so nothing an element holds is copied and every other
	// element keeps its address.
	void _erase(E *p_node) {
		E *rp = ((p_node->left == _data._nil) || (p_node->right == _data._nil)) ? p_node : p_node->_next;
		E *node = (rp->left == _data._nil) ? rp->right : rp->left;

		E *sibling;
		if (rp == rp->parent->left) {
			rp->parent->left = node;
			sibling = rp->parent->right;
		} else {
			rp->parent->right = node;
			sibling = rp->parent->left;
		}

		if (node->color == RED) {
			node->parent = rp->parent;
			_set_color(node, BLACK);
		} else if (rp->color == BLACK && rp->parent != _data._root) {
			_erase_fix_rb(sibling);
		}

		if (rp != p_node) {
			FAIL_IF(rp == _data._nil);

			rp->left = p_node->left;
			rp->right = p_node->right;
			rp->parent = p_node->parent;
			rp->color = p_node->color;
			if (p_node->left != _data._nil) {
				p_node->left->parent = rp;
			}
			if (p_node->right != _data._nil) {
				p_node->right->parent = rp;
			}

			if (p_node == p_node->parent->left) {
				p_node->parent->left = rp;
			} else {
				p_node->parent->right = rp;
			}
		}

		if (p_node->_next) {
			p_node->_next->_prev = p_node->_prev;
		}
		if (p_node->_prev) {
			p_node->_prev->_next = p_node->_next;
		}

		memdelete_allocator<E, A>(p_node);
		_data.size_cache--;
		FAIL_IF(_data._nil->color == RED);
	}

	void _cleanup_tree(E *p_element) {
		if (p_element == _data._nil) {
			return;
		}
		_cleanup_tree(p_element->left);
		_cleanup_tree(p_element->right);
		memdelete_allocator<E, A>(p_element);
	}

public:
	E *find(const K &p_key) const {
		if (!_data._root) {
			return nullptr;
		}
		return _find(p_key);
	}

	E *lower_bound(const K &p_key) const {
		if (!_data._root) {
			return nullptr;
		}
		return _lower_bound(p_key);
	}

	// Gives the element holding an equal key, untouched (r_added false), or a
	// new one holding p_key and default values otherwise.
	E *insert(const K &p_key, bool &r_added) {
		if (!_data._root) {
			_data._create_root();
		}
		return _insert(p_key, r_added);
	}

	void erase(E *p_element) {
		if (!_data._root || !p_element) {
			return;
		}
		_erase(p_element);
		if (_data.size_cache == 0 && _data._root) {
			_data._free_root();
		}
	}

	bool erase(const K &p_key) {
		E *e = find(p_key);
		if (!e) {
			return false;
		}
		erase(e);
		return true;
	}

	E *front() const {
		if (!_data._root) {
			return nullptr;
		}
		E *e = _data._root->left;
		if (e == _data._nil) {
			return nullptr;
		}
		while (e->left != _data._nil) {
			e = e->left;
		}
		return e;
	}

	E *back() const {
		if (!_data._root) {
			return nullptr;
		}
		E *e = _data._root->left;
		if (e == _data._nil) {
			return nullptr;
		}
		while (e->right != _data._nil) {
			e = e->right;
		}
		return e;
	}

	inline bool empty() const { return _data.size_cache == 0; }
	inline int size() const { return _data.size_cache; }

	void clear() {
		if (!_data._root) {
			return;
		}
		_cleanup_tree(_data._root->left);
		_data._root->left = _data._nil;
		_data.size_cache = 0;
		_data._free_root();
	}

	_FORCE_INLINE_ RedBlackTree() {}
	RedBlackTree(const RedBlackTree &) = delete;
	RedBlackTree &operator=(const RedBlackTree &) = delete;

	~RedBlackTree() {
		clear();
	}
};
