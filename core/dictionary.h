#pragma once

#include "core/list.h"
#include "core/typedefs.h"

class Array;
class DictionaryPrivate;
class Variant;
struct VariantRecursion;

// A handle on a shared, counted map from variant keys to variant values that remembers
// insertion order. Keys match by Variant::hash_compare, so the int 1 and the float 1.0 are
// two keys. Only the count is thread-safe; the entries are not locked.
class Dictionary {
	mutable DictionaryPrivate *_p;

	void _ref(const Dictionary &p_from) const;
	void _unref() const;
	explicit Dictionary(DictionaryPrivate *p_body);

public:
	void get_key_list(List<Variant> *p_keys) const;
	Variant get_key_at_index(int p_index) const;
	Variant get_value_at_index(int p_index) const;

	// Inserts the key with a Nil value when it is absent.
	Variant &operator[](const Variant &p_key);
	// Never inserts: an absent key reads as Nil.
	const Variant &operator[](const Variant &p_key) const;

	// As operator[](p_key) = p_value, taking both: they are left nil, except
	// a key already present, which stays as it was.
	void set_moved(Variant &&p_key, Variant &&p_value);
	// Room for p_count entries in all: a dictionary about to be filled then
	// allocates the entries to come at once instead of one by one.
	void reserve(int p_count);
	// A new dictionary with room for p_count entries, made in one allocation
	// with its body.
	static Dictionary make_with_room(int p_count);

	const Variant *getptr(const Variant &p_key) const;
	Variant *getptr(const Variant &p_key);

	Variant get_valid(const Variant &p_key) const;
	Variant get(const Variant &p_key, const Variant &p_default) const;

	int size() const;
	bool empty() const;
	void clear();

	bool has(const Variant &p_key) const;
	bool has_all(const Array &p_keys) const;

	bool erase(const Variant &p_key);

	bool operator==(const Dictionary &p_dictionary) const;
	bool operator!=(const Dictionary &p_dictionary) const;

	uint32_t hash() const;
	void operator=(const Dictionary &p_dictionary);

	const Variant *next(const Variant *p_key = nullptr) const;
	// Calls p_visit with each entry in order, without a look-up per key, for
	// readers of every entry; the dictionary must not change meanwhile.
	void for_each(void (*p_visit)(void *p_data, const Variant &p_key, const Variant &p_value), void *p_data) const;

	Array keys() const;
	Array values() const;

	Dictionary duplicate(bool p_deep = false) const;

	// Pieces of the bounded walks over nested collections (see VariantRecursion).
	uint32_t _hash(VariantRecursion &p_rec) const;
	Dictionary _duplicate(bool p_deep, VariantRecursion &p_rec) const;

	const void *id() const;

	Dictionary(const Dictionary &p_from);
	Dictionary();
	~Dictionary();
};
