#pragma once

#include "core/error_macros.h"
#include "core/typedefs.h"

// Intrusive list: the element is a member of the listed object itself, so
// adding and removing never allocate. The list owns nothing; an element leaves
// its list when it is destroyed, and the owner of a `SelfList::List` must
// remove every element before destroying the list.
template <class T>
class SelfList {
public:
	class List {
		SelfList<T> *_first = nullptr;
		SelfList<T> *_last = nullptr;

	public:
		void add(SelfList<T> *p_elem) {
			FAIL_IF(p_elem->_root);

			p_elem->_root = this;
			p_elem->_next = _first;
			p_elem->_prev = nullptr;

			if (_first) {
				_first->_prev = p_elem;
			} else {
				_last = p_elem;
			}
			_first = p_elem;
		}

		void add_last(SelfList<T> *p_elem) {
			FAIL_IF(p_elem->_root);

			if (!_first) {
				add(p_elem);
				return;
			}

			p_elem->_root = this;
			p_elem->_next = nullptr;
			p_elem->_prev = _last;

			_last->_next = p_elem;
			_last = p_elem;
		}

		void remove(SelfList<T> *p_elem) {
			FAIL_IF(p_elem->_root != this);

			if (p_elem->_next) {
				p_elem->_next->_prev = p_elem->_prev;
			}
			if (p_elem->_prev) {
				p_elem->_prev->_next = p_elem->_next;
			}

			if (_first == p_elem) {
				_first = p_elem->_next;
			}
			if (_last == p_elem) {
				_last = p_elem->_prev;
			}

			p_elem->_next = nullptr;
			p_elem->_prev = nullptr;
			p_elem->_root = nullptr;
		}

		_FORCE_INLINE_ SelfList<T> *first() { return _first; }
		_FORCE_INLINE_ const SelfList<T> *first() const { return _first; }

		// For an owner that may go while elements are still listed: reports
		// them as the destructor does, then unlinks them, so that they do not
		// later unlink themselves from a list that is gone.
		void unlink_all_reported() {
			if (REPORT_IF(_first != NULL)) {
				while (_first) {
					remove(_first);
				}
			}
		}

		List() {}
		~List() { FAIL_IF(_first != NULL); }
	};

private:
	List *_root = nullptr;
	T *_self;
	SelfList<T> *_next = nullptr;
	SelfList<T> *_prev = nullptr;

public:
	_FORCE_INLINE_ bool in_list() const { return _root; }
	_FORCE_INLINE_ SelfList<T> *next() { return _next; }
	_FORCE_INLINE_ const SelfList<T> *next() const { return _next; }
	_FORCE_INLINE_ T *self() const { return _self; }

	_FORCE_INLINE_ SelfList(T *p_self) :
			_self(p_self) {}

	_FORCE_INLINE_ ~SelfList() {
		if (_root) {
			_root->remove(this);
		}
	}
};
