#pragma once

#include "core/error_list.h"
#include "core/typedefs.h"

class Variant;
class ArrayPrivate;
class Object;
class StringName;
struct VariantRecursion;

// A handle on a shared, counted sequence of variants: copies share the body, so a change
// through one handle is seen through all; duplicate() is the only independent copy.
// Only the count is thread-safe; the elements are not locked.
class Array {
	mutable ArrayPrivate *_p;
	void _ref(const Array &p_from) const;
	void _unref() const;

public:
	Variant &operator[](int p_idx);
	const Variant &operator[](int p_idx) const;

	void set(int p_idx, const Variant &p_value);
	const Variant &get(int p_idx) const;

	int size() const;
	bool empty() const;
	// The elements in place, for filling an array just sized: a body shared
	// with other handles is copied first, as a write through operator[] does,
	// and any later resize or write through another handle may move them.
	Variant *ptrw();
	// No other handle shares this one's body (its count is one), so no one
	// else can see a change made through it.
	bool has_one_handle() const;
	void clear();

	bool operator==(const Array &p_array) const;

	uint32_t hash() const;
	void operator=(const Array &p_array);

	void push_back(const Variant &p_value);
	_FORCE_INLINE_ void append(const Variant &p_value) { push_back(p_value); }
	[[nodiscard]] Error resize(int p_new_size);
	// Drops the elements past p_new_size (at most size()); see CowData::resize_shrink.
	void resize_shrink(int p_new_size);

	void insert(int p_pos, const Variant &p_value);
	void remove(int p_pos);

	Variant front() const;
	Variant back() const;

	Array &sort();
	Array &sort_custom(Object *p_obj, const StringName &p_function);
	void shuffle();
	int bsearch(const Variant &p_value, bool p_before = true);
	int bsearch_custom(const Variant &p_value, Object *p_obj, const StringName &p_function, bool p_before = true);
	Array &invert();

	int find(const Variant &p_value, int p_from = 0) const;
	int rfind(const Variant &p_value, int p_from = -1) const;
	int find_last(const Variant &p_value) const;
	int count(const Variant &p_value) const;
	bool has(const Variant &p_value) const;

	void erase(const Variant &p_value);

	void push_front(const Variant &p_value);
	Variant pop_back();
	Variant pop_front();

	Variant min() const;
	Variant max() const;

	Array duplicate(bool p_deep = false) const;

	// Pieces of the bounded walks over nested collections (see VariantRecursion).
	uint32_t _hash(VariantRecursion &p_rec) const;
	Array _duplicate(bool p_deep, VariantRecursion &p_rec) const;

	const void *id() const;

	Array(const Array &p_from);
	Array();
	~Array();
};
