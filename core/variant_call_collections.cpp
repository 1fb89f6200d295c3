/*
 * Makes the methods of Dictionary and Array callable by name on a Variant. A small thunk for each
 * method takes the collection out of p_self, reads its arguments from p_args, calls the collection
 * and puts any result in r_ret. The two tables pair the thunks with their result type, arguments
 * and defaults, and register_collection_methods passes each table to register_rows under the type
 * it belongs to. The thunks check neither the type of p_self nor the number of arguments, so the
 * caller must match both to the row, with defaults already filled in. A thunk whose row returns no
 * value leaves r_ret as it was.
 */
#include "core/variant_call.h"

#include "core/variant_internal.h"

// The methods of Dictionary and Array. Both are handles on shared storage, so
// a method that changes the collection changes it for every value holding it;
// only duplicate, keys and values make new collections.

namespace {

// The pattern the thunks below follow: the collection is taken from p_self by reference, so a
// change reaches the storage the caller's value holds, and assigning to r_ret gives the result its
// Variant type. p_args is not read here, because the row lists no arguments.
void _call_Dictionary_size(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	Dictionary &d = VariantInternal::get<Dictionary>(p_self);
	r_ret = d.size();
}

void _call_Dictionary_empty(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	Dictionary &d = VariantInternal::get<Dictionary>(p_self);
	r_ret = d.empty();
}

void _call_Dictionary_clear(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	Dictionary &d = VariantInternal::get<Dictionary>(p_self);
	d.clear();
}

// The key goes on as the Variant it is, with no conversion, unlike typed arguments, which pass
// through variant_as first.
void _call_Dictionary_has(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	Dictionary &d = VariantInternal::get<Dictionary>(p_self);
	r_ret = d.has(*p_args[0]);
}

// Takes the keys packed in one Array, not as separate arguments, so p_args[0] is the only entry
// read.
void _call_Dictionary_has_all(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	Dictionary &d = VariantInternal::get<Dictionary>(p_self);
	r_ret = d.has_all(variant_as<Array>(*p_args[0]));
}

// Passes on the bool of Dictionary::erase. Array's erase thunk gives no result, so a caller can't
// treat the two alike.
void _call_Dictionary_erase(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	Dictionary &d = VariantInternal::get<Dictionary>(p_self);
	r_ret = d.erase(*p_args[0]);
}

void _call_Dictionary_hash(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	Dictionary &d = VariantInternal::get<Dictionary>(p_self);
	r_ret = d.hash();
}

void _call_Dictionary_keys(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	Dictionary &d = VariantInternal::get<Dictionary>(p_self);
	r_ret = d.keys();
}

void _call_Dictionary_values(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	Dictionary &d = VariantInternal::get<Dictionary>(p_self);
	r_ret = d.values();
}

// The deep flag is false when the caller leaves it out, since the row supplies that default. The
// copy is then shallow: the new Dictionary has its own entries, but a Dictionary or Array nested
// in it is still a handle on the same storage as in the source.
void _call_Dictionary_duplicate(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	Dictionary &d = VariantInternal::get<Dictionary>(p_self);
	r_ret = d.duplicate(variant_as<bool>(*p_args[0]));
}

// Both arguments are read on every call; with one given, the row's nil default stands in as the
// second. For a key that is absent, get(key) gives nil and get(key, 10) gives 10. The result alone
// can't tell an absent key from one that stores the default, so a caller who needs that asks has.
void _call_Dictionary_get(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	Dictionary &d = VariantInternal::get<Dictionary>(p_self);
	r_ret = d.get(*p_args[0], *p_args[1]);
}

void _call_Array_size(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	Array &a = VariantInternal::get<Array>(p_self);
	r_ret = a.size();
}

void _call_Array_empty(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	Array &a = VariantInternal::get<Array>(p_self);
	r_ret = a.empty();
}

void _call_Array_clear(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	Array &a = VariantInternal::get<Array>(p_self);
	a.clear();
}

void _call_Array_hash(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	Array &a = VariantInternal::get<Array>(p_self);
	r_ret = a.hash();
}

void _call_Array_push_back(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	Array &a = VariantInternal::get<Array>(p_self);
	a.push_back(*p_args[0]);
}

void _call_Array_push_front(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	Array &a = VariantInternal::get<Array>(p_self);
	a.push_front(*p_args[0]);
}

// A second name for push_back, making the same call. Change both thunks together if the two names
// are to stay alike.
void _call_Array_append(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	Array &a = VariantInternal::get<Array>(p_self);
	a.push_back(*p_args[0]);
}

void _call_Array_resize(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	Array &a = VariantInternal::get<Array>(p_self);
	// The row declares no result, so the error code ends here and r_ret stays untouched. A caller
	// finds out about a failed resize by asking for the size afterwards.
	if (a.resize(variant_as<int>(*p_args[0])) != OK) {
		return; // Reported by the array.
	}
}

// The order in p_args must stay that of the row, position and then value: the first is converted
// to int, the second is stored as the Variant it is.
void _call_Array_insert(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	Array &a = VariantInternal::get<Array>(p_self);
	a.insert(variant_as<int>(*p_args[0]), *p_args[1]);
}

// Goes by position, where erase goes by value. On [5, 7, 1], remove(1) takes out the 7, while
// erase(1) takes out the 1.
void _call_Array_remove(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	Array &a = VariantInternal::get<Array>(p_self);
	a.remove(variant_as<int>(*p_args[0]));
}

void _call_Array_erase(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	Array &a = VariantInternal::get<Array>(p_self);
	a.erase(*p_args[0]);
}

// Reads the element and leaves it in place, so its row is const; pop_front gives the same element
// but takes it out, and its row is not.
void _call_Array_front(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	Array &a = VariantInternal::get<Array>(p_self);
	r_ret = a.front();
}

void _call_Array_back(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	Array &a = VariantInternal::get<Array>(p_self);
	r_ret = a.back();
}

void _call_Array_find(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	Array &a = VariantInternal::get<Array>(p_self);
	r_ret = a.find(*p_args[0], variant_as<int>(*p_args[1]));
}

// The start position defaults to -1, which stands for the last element, because this search runs
// towards the front. On [4, 9, 4], rfind(4) gives 2, while find(4), whose start defaults to 0,
// gives 0.
void _call_Array_rfind(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	Array &a = VariantInternal::get<Array>(p_self);
	r_ret = a.rfind(*p_args[0], variant_as<int>(*p_args[1]));
}

// Has no start argument: the search covers the whole array from its end, as rfind does with its
// default start.
void _call_Array_find_last(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	Array &a = VariantInternal::get<Array>(p_self);
	r_ret = a.find_last(*p_args[0]);
}

void _call_Array_count(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	Array &a = VariantInternal::get<Array>(p_self);
	r_ret = a.count(*p_args[0]);
}

void _call_Array_has(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	Array &a = VariantInternal::get<Array>(p_self);
	r_ret = a.has(*p_args[0]);
}

// Changes the array and also returns the removed element. That is why this row and the one of
// pop_front combine a returned value with a false const flag, as no other row does.
void _call_Array_pop_back(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	Array &a = VariantInternal::get<Array>(p_self);
	r_ret = a.pop_back();
}

void _call_Array_pop_front(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	Array &a = VariantInternal::get<Array>(p_self);
	r_ret = a.pop_front();
}

void _call_Array_sort(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	Array &a = VariantInternal::get<Array>(p_self);
	a.sort();
}

// The order is decided by calling the method named func on obj, which tells whether its first
// argument goes before its second. The row declares func as text, so it is read as a String and
// then made into a StringName. The object is passed as a plain pointer and has to stay alive until
// the sort ends.
void _call_Array_sort_custom(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	Array &a = VariantInternal::get<Array>(p_self);
	a.sort_custom(variant_as<Object *>(*p_args[0]), StringName(variant_as<String>(*p_args[1])));
}

void _call_Array_shuffle(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	Array &a = VariantInternal::get<Array>(p_self);
	a.shuffle();
}

// The array must already be sorted, or the position means nothing. The result is the place where
// the value would keep the order, not a sign that it is there: on [1, 2, 2, 5], bsearch(2) gives
// 1, in front of the equal elements, bsearch(2, false) gives 3, behind them, and bsearch(3) also
// gives 3.
void _call_Array_bsearch(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	Array &a = VariantInternal::get<Array>(p_self);
	r_ret = a.bsearch(*p_args[0], variant_as<bool>(*p_args[1]));
}

// The array must be sorted by the same func that is passed here, normally through sort_custom with
// the same obj. The before flag is the fourth argument, so p_args must hold four entries even when
// the caller gave three.
void _call_Array_bsearch_custom(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	Array &a = VariantInternal::get<Array>(p_self);
	r_ret = a.bsearch_custom(*p_args[0], variant_as<Object *>(*p_args[1]), StringName(variant_as<String>(*p_args[2])), variant_as<bool>(*p_args[3]));
}

// Reverses the array in place and returns nothing, so [1, 2, 3] becomes [3, 2, 1] for each holder
// of it.
void _call_Array_invert(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	Array &a = VariantInternal::get<Array>(p_self);
	a.invert();
}

// Like Dictionary's duplicate, shallow unless deep is given as true, so nested collections are
// shared with the source by default.
void _call_Array_duplicate(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	Array &a = VariantInternal::get<Array>(p_self);
	r_ret = a.duplicate(variant_as<bool>(*p_args[0]));
}

void _call_Array_max(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	Array &a = VariantInternal::get<Array>(p_self);
	r_ret = a.max();
}

void _call_Array_min(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	Array &a = VariantInternal::get<Array>(p_self);
	r_ret = a.min();
}

} // namespace

// In registration order. The const flag is the table's own, not derived from
// what the method does: Dictionary's erase is const while its clear is not.
static const _VariantCall::MethodRow dictionary_rows[] = {
	// name, thunk, result, returns a value, const, arguments, defaults of the last arguments
	{ "size", _call_Dictionary_size, Variant::INT, true, true, {}, {} },
	{ "empty", _call_Dictionary_empty, Variant::BOOL, true, true, {}, {} },
	{ "clear", _call_Dictionary_clear, Variant::NIL, false, false, {}, {} },
	{ "has", _call_Dictionary_has, Variant::BOOL, true, true, { { "key", Variant::NIL } }, {} },
	{ "has_all", _call_Dictionary_has_all, Variant::BOOL, true, true, { { "keys", Variant::ARRAY } }, {} },
	{ "erase", _call_Dictionary_erase, Variant::BOOL, true, true, { { "key", Variant::NIL } }, {} },
	{ "hash", _call_Dictionary_hash, Variant::INT, true, true, {}, {} },
	{ "keys", _call_Dictionary_keys, Variant::ARRAY, true, true, {}, {} },
	{ "values", _call_Dictionary_values, Variant::ARRAY, true, true, {}, {} },
	{ "duplicate", _call_Dictionary_duplicate, Variant::DICTIONARY, true, true, { { "deep", Variant::BOOL } }, { _VariantCall::default_bool(false) } },
	{ "get", _call_Dictionary_get, Variant::NIL, true, true, { { "key", Variant::NIL }, { "default", Variant::NIL } }, { _VariantCall::default_nil() } },
};

// A result type of NIL has two meanings, told apart by the flag after it. With false the method
// gives nothing, as clear does; with true the type depends on what the array holds, as for front
// or max. Defaults are matched from the end of the argument list: bsearch_custom has four
// arguments and one default, which belongs to before, so the other three must be given.
static const _VariantCall::MethodRow array_rows[] = {
	// name, thunk, result, returns a value, const, arguments, defaults of the last arguments
	{ "size", _call_Array_size, Variant::INT, true, true, {}, {} },
	{ "empty", _call_Array_empty, Variant::BOOL, true, true, {}, {} },
	{ "clear", _call_Array_clear, Variant::NIL, false, false, {}, {} },
	{ "hash", _call_Array_hash, Variant::INT, true, true, {}, {} },
	{ "push_back", _call_Array_push_back, Variant::NIL, false, false, { { "value", Variant::NIL } }, {} },
	{ "push_front", _call_Array_push_front, Variant::NIL, false, false, { { "value", Variant::NIL } }, {} },
	{ "append", _call_Array_append, Variant::NIL, false, false, { { "value", Variant::NIL } }, {} },
	{ "resize", _call_Array_resize, Variant::NIL, false, false, { { "size", Variant::INT } }, {} },
	{ "insert", _call_Array_insert, Variant::NIL, false, false, { { "position", Variant::INT }, { "value", Variant::NIL } }, {} },
	{ "remove", _call_Array_remove, Variant::NIL, false, false, { { "position", Variant::INT } }, {} },
	{ "erase", _call_Array_erase, Variant::NIL, false, false, { { "value", Variant::NIL } }, {} },
	{ "front", _call_Array_front, Variant::NIL, true, true, {}, {} },
	{ "back", _call_Array_back, Variant::NIL, true, true, {}, {} },
	{ "find", _call_Array_find, Variant::INT, true, true, { { "what", Variant::NIL }, { "from", Variant::INT } }, { _VariantCall::default_int(0) } },
	{ "rfind", _call_Array_rfind, Variant::INT, true, true, { { "what", Variant::NIL }, { "from", Variant::INT } }, { _VariantCall::default_int(-1) } },
	{ "find_last", _call_Array_find_last, Variant::INT, true, true, { { "value", Variant::NIL } }, {} },
	{ "count", _call_Array_count, Variant::INT, true, true, { { "value", Variant::NIL } }, {} },
	{ "has", _call_Array_has, Variant::BOOL, true, true, { { "value", Variant::NIL } }, {} },
	{ "pop_back", _call_Array_pop_back, Variant::NIL, true, false, {}, {} },
	{ "pop_front", _call_Array_pop_front, Variant::NIL, true, false, {}, {} },
	{ "sort", _call_Array_sort, Variant::NIL, false, false, {}, {} },
	{ "sort_custom", _call_Array_sort_custom, Variant::NIL, false, false, { { "obj", Variant::OBJECT }, { "func", Variant::STRING } }, {} },
	{ "shuffle", _call_Array_shuffle, Variant::NIL, false, false, {}, {} },
	{ "bsearch", _call_Array_bsearch, Variant::INT, true, true, { { "value", Variant::NIL }, { "before", Variant::BOOL } }, { _VariantCall::default_bool(true) } },
	{ "bsearch_custom", _call_Array_bsearch_custom, Variant::INT, true, true, { { "value", Variant::NIL }, { "obj", Variant::OBJECT }, { "func", Variant::STRING }, { "before", Variant::BOOL } }, { _VariantCall::default_bool(true) } },
	{ "invert", _call_Array_invert, Variant::NIL, false, false, {}, {} },
	{ "duplicate", _call_Array_duplicate, Variant::ARRAY, true, true, { { "deep", Variant::BOOL } }, { _VariantCall::default_bool(false) } },
	{ "max", _call_Array_max, Variant::NIL, true, true, {}, {} },
	{ "min", _call_Array_min, Variant::NIL, true, true, {}, {} },
};

// The row counts come from the array sizes, so a row added to a table is registered with no other
// change. This works only while the tables are real arrays in view here; with a pointer the
// division would give a wrong count.
void _VariantCall::register_collection_methods() {
	register_rows(Variant::DICTIONARY, dictionary_rows, sizeof(dictionary_rows) / sizeof(dictionary_rows[0]));
	register_rows(Variant::ARRAY, array_rows, sizeof(array_rows) / sizeof(array_rows[0]));
}
