#pragma once

#include "core/error_macros.h"
#include "core/os/memory.h"
#include "core/sort_array.h"

// Doubly linked list of values. Each value lives in its own element, which
// never moves while it lives, so an element pointer stays valid until that
// element is erased or the list cleared. A list that never held a value costs
// one pointer and allocates nothing: the head record is created with the first
// element and freed by the list's erase of the last one.
//
// Iterate with `for (List<T>::Element *E = list.front(); E; E = E->next())`.
template <class T, class A = DefaultAllocator>
class List {
	struct _Data;

public:
	class Element {
	private:
		friend class List<T, A>;

		T value;
		Element *next_link = nullptr;
		Element *prev_link = nullptr;
		_Data *data = nullptr;

	public:
		_FORCE_INLINE_ const Element *next() const { return next_link; }
		_FORCE_INLINE_ Element *next() { return next_link; }
		_FORCE_INLINE_ const Element *prev() const { return prev_link; }
		_FORCE_INLINE_ Element *prev() { return prev_link; }

		_FORCE_INLINE_ const T &get() const { return value; }
		_FORCE_INLINE_ T &get() { return value; }

		// Removes the element through its head record, which stays even when
		// the list becomes empty (the list frees it on its next erase or on
		// destruction).
		_FORCE_INLINE_ void erase() { data->erase(this); }

		Element() :
				value() {}
	};

private:
	struct _Data {
		Element *first = nullptr;
		Element *last = nullptr;
		int size_cache = 0;

		bool erase(const Element *p_I) {
			FAIL_IF_V(!p_I, false);
			FAIL_IF_V(p_I->data != this, false);

			if (first == p_I) {
				first = p_I->next_link;
			}
			if (last == p_I) {
				last = p_I->prev_link;
			}
			if (p_I->prev_link) {
				p_I->prev_link->next_link = p_I->next_link;
			}
			if (p_I->next_link) {
				p_I->next_link->prev_link = p_I->prev_link;
			}

			memdelete_allocator<Element, A>(const_cast<Element *>(p_I));
			size_cache--;
			return true;
		}
	};

	_Data *_data = nullptr;

	void _ensure_data() {
		if (!_data) {
			_data = memnew_allocator(_Data, A);
		}
	}

	template <class C>
	struct AuxiliaryComparator {
		C compare;
		_FORCE_INLINE_ bool operator()(const Element *a, const Element *b) const {
			return compare(a->value, b->value);
		}
	};

public:
	_FORCE_INLINE_ const Element *front() const { return _data ? _data->first : nullptr; }
	_FORCE_INLINE_ Element *front() { return _data ? _data->first : nullptr; }
	_FORCE_INLINE_ const Element *back() const { return _data ? _data->last : nullptr; }
	_FORCE_INLINE_ Element *back() { return _data ? _data->last : nullptr; }

	Element *push_back(const T &value) {
		_ensure_data();

		Element *n = memnew_allocator(Element, A);
		n->value = value;
		n->prev_link = _data->last;
		n->next_link = nullptr;
		n->data = _data;

		if (_data->last) {
			_data->last->next_link = n;
		}
		_data->last = n;
		if (!_data->first) {
			_data->first = n;
		}
		_data->size_cache++;
		return n;
	}

	void pop_back() {
		if (_data && _data->last) {
			erase(_data->last);
		}
	}

	Element *push_front(const T &value) {
		_ensure_data();

		Element *n = memnew_allocator(Element, A);
		n->value = value;
		n->prev_link = nullptr;
		n->next_link = _data->first;
		n->data = _data;

		if (_data->first) {
			_data->first->prev_link = n;
		}
		_data->first = n;
		if (!_data->last) {
			_data->last = n;
		}
		_data->size_cache++;
		return n;
	}

	void pop_front() {
		if (_data && _data->first) {
			erase(_data->first);
		}
	}

	// A null element appends. Any other element must belong to this list.
	Element *insert_after(Element *p_element, const T &p_value) {
		FATAL_IF(p_element && (!_data || p_element->data != _data));

		if (!p_element) {
			return push_back(p_value);
		}

		Element *n = memnew_allocator(Element, A);
		n->value = p_value;
		n->prev_link = p_element;
		n->next_link = p_element->next_link;
		n->data = _data;

		if (p_element->next_link) {
			p_element->next_link->prev_link = n;
		} else {
			_data->last = n;
		}
		p_element->next_link = n;
		_data->size_cache++;
		return n;
	}

	template <class T_v>
	Element *find(const T_v &p_val) {
		Element *it = front();
		while (it) {
			if (it->value == p_val) {
				return it;
			}
			it = it->next();
		}
		return nullptr;
	}

	bool erase(const Element *p_I) {
		if (!_data) {
			return false;
		}
		bool ret = _data->erase(p_I);
		if (_data->size_cache == 0) {
			memdelete_allocator<_Data, A>(_data);
			_data = nullptr;
		}
		return ret;
	}

	bool erase(const T &value) {
		Element *I = find(value);
		return erase(I);
	}

	_FORCE_INLINE_ bool empty() const { return (!_data || !_data->size_cache); }

	void clear() {
		while (front()) {
			erase(front());
		}
	}

	_FORCE_INLINE_ int size() const { return _data ? _data->size_cache : 0; }

	// The index must be below `size()`; a walk from the front.
	T &operator[](int p_index) {
		FATAL_INDEX(p_index, size());

		Element *I = front();
		int c = 0;
		while (I) {
			if (c == p_index) {
				return I->get();
			}
			I = I->next();
			c++;
		}
		FATAL_NOW();
	}

	const T &operator[](int p_index) const {
		FATAL_INDEX(p_index, size());

		const Element *I = front();
		int c = 0;
		while (I) {
			if (c == p_index) {
				return I->get();
			}
			I = I->next();
			c++;
		}
		FATAL_NOW();
	}

	void move_to_back(Element *p_I) {
		FAIL_IF(p_I->data != _data);
		if (!p_I->next_link) {
			return;
		}

		if (_data->first == p_I) {
			_data->first = p_I->next_link;
		}
		if (p_I->prev_link) {
			p_I->prev_link->next_link = p_I->next_link;
		}
		p_I->next_link->prev_link = p_I->prev_link;

		_data->last->next_link = p_I;
		p_I->prev_link = _data->last;
		p_I->next_link = nullptr;
		_data->last = p_I;
	}

	void move_to_front(Element *p_I) {
		FAIL_IF(p_I->data != _data);
		if (!p_I->prev_link) {
			return;
		}

		if (_data->last == p_I) {
			_data->last = p_I->prev_link;
		}
		p_I->prev_link->next_link = p_I->next_link;
		if (p_I->next_link) {
			p_I->next_link->prev_link = p_I->prev_link;
		}

		_data->first->prev_link = p_I;
		p_I->next_link = _data->first;
		p_I->prev_link = nullptr;
		_data->first = p_I;
	}

	void sort() {
		sort_custom<Comparator<T>>();
	}

	// Sorts by relinking: no value is moved and every element keeps its
	// address. Not stable.
	template <class C>
	void sort_custom() {
		int s = size();
		if (s < 2) {
			return;
		}

		Element **aux_buffer = memnew_arr(Element *, s);
		if (!aux_buffer) {
			return; // The allocator has reported; the list stays as it was.
		}

		int idx = 0;
		for (Element *E = front(); E; E = E->next_link) {
			aux_buffer[idx] = E;
			idx++;
		}

		SortArray<Element *, AuxiliaryComparator<C>> sort;
		sort.sort(aux_buffer, s);

		_data->first = aux_buffer[0];
		aux_buffer[0]->prev_link = nullptr;
		aux_buffer[0]->next_link = aux_buffer[1];

		_data->last = aux_buffer[s - 1];
		aux_buffer[s - 1]->prev_link = aux_buffer[s - 2];
		aux_buffer[s - 1]->next_link = nullptr;

		for (int i = 1; i < s - 1; i++) {
			aux_buffer[i]->prev_link = aux_buffer[i - 1];
			aux_buffer[i]->next_link = aux_buffer[i + 1];
		}

		memdelete_arr(aux_buffer);
	}

	void operator=(const List &p_list) {
		// Clearing first would empty the source too when it is this list.
		if (&p_list == this) {
			return;
		}
		clear();
		for (const Element *it = p_list.front(); it; it = it->next()) {
			push_back(it->get());
		}
	}

	List(const List &p_list) {
		for (const Element *it = p_list.front(); it; it = it->next()) {
			push_back(it->get());
		}
	}

	List() {}

	~List() {
		clear();
		if (_data) {
			FAIL_IF(_data->size_cache);
			memdelete_allocator<_Data, A>(_data);
		}
	}
};
