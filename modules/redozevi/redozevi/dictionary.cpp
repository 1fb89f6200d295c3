// Dictionaries through the C tables.

#include "core/array.h"
#include "core/dictionary.h"
#include "core/io/json.h"
#include "core/variant.h"
#include "modules/redozevi/redozevi_api.h"

// Gives C callers engine dictionaries that live in blocks of their own. The small helpers view a
// block as a Dictionary or a Variant without copying, and the entries test for null before using
// them. A block has to pass through one of the two makers before other calls, and through the
// destroy entry at the end. Look-ups come in two forms: some return a value as a new block, others
// a pointer into the dictionary's own storage, which the caller merely borrows.
static Dictionary &dictionary_of(tandu_dictionary *p_self) {
	return redozevi_value<Dictionary>(p_self);
}

// The const overload keeps entries that take a const block away from the changing operations.
static const Dictionary &dictionary_of(const tandu_dictionary *p_self) {
	return redozevi_value<Dictionary>(p_self);
}

// Forms a reference straight away, so p_value has to be tested before the call.
static const Variant &dictionary_variant(const tandu_variant *p_value) {
	return redozevi_value<Variant>(p_value);
}

extern "C" void tandu_dictionary_new(tandu_dictionary *r_dest) {
	FAIL_IF(r_dest == nullptr);
	// Constructs in place without ending whatever the block held. Run the destroy entry first on a
	// block that is in use.
	memnew_placement(r_dest, Dictionary);
}

extern "C" void tandu_dictionary_new_copy(tandu_dictionary *r_dest, const tandu_dictionary *p_src) {
	// Tested first because the macro on the next line is handed r_dest as well.
	FAIL_IF(r_dest == nullptr);
	REDOZEVI_FAIL_MAKING_EMPTY(Dictionary, r_dest, p_src == nullptr);
	memnew_placement(r_dest, Dictionary(dictionary_of(p_src)));
}

extern "C" void tandu_dictionary_destroy(tandu_dictionary *p_self) {
	FAIL_IF(p_self == nullptr);
	// Ends the object but does not free the block, whose memory belongs to the caller.
	dictionary_of(p_self).~Dictionary();
}

extern "C" tandu_int tandu_dictionary_size(const tandu_dictionary *p_self) {
	FAIL_IF_V(p_self == nullptr, 0);
	return dictionary_of(p_self).size();
}

extern "C" tandu_bool tandu_dictionary_empty(const tandu_dictionary *p_self) {
	// Null counts as empty, in line with the size of 0 reported for it.
	FAIL_IF_V(p_self == nullptr, true);
	return dictionary_of(p_self).empty();
}

extern "C" void tandu_dictionary_clear(tandu_dictionary *p_self) {
	FAIL_IF(p_self == nullptr);
	dictionary_of(p_self).clear();
}

extern "C" tandu_bool tandu_dictionary_has(const tandu_dictionary *p_self, const tandu_variant *p_key) {
	FAIL_IF_V(p_self == nullptr || p_key == nullptr, false);
	return dictionary_of(p_self).has(dictionary_variant(p_key));
}

extern "C" tandu_bool tandu_dictionary_has_all(const tandu_dictionary *p_self, const tandu_array *p_keys) {
	FAIL_IF_V(p_self == nullptr || p_keys == nullptr, false);
	return dictionary_of(p_self).has_all(redozevi_value<Array>(p_keys));
}

extern "C" void tandu_dictionary_erase(tandu_dictionary *p_self, const tandu_variant *p_key) {
	FAIL_IF(p_self == nullptr || p_key == nullptr);
	// The result of erase is dropped here; tandu_dictionary_erase_with_return passes it on.
	dictionary_of(p_self).erase(dictionary_variant(p_key));
}

extern "C" uint32_t tandu_dictionary_hash(const tandu_dictionary *p_self) {
	FAIL_IF_V(p_self == nullptr, 0);
	return dictionary_of(p_self).hash();
}

extern "C" tandu_array tandu_dictionary_keys(const tandu_dictionary *p_self) {
	FAIL_IF_V(p_self == nullptr, redozevi_result<tandu_array>(Array()));
	return redozevi_result<tandu_array>(dictionary_of(p_self).keys());
}

extern "C" tandu_array tandu_dictionary_values(const tandu_dictionary *p_self) {
	FAIL_IF_V(p_self == nullptr, redozevi_result<tandu_array>(Array()));
	return redozevi_result<tandu_array>(dictionary_of(p_self).values());
}

// A missing key is added with a nil value, as the engine's look-up does.
extern "C" tandu_variant tandu_dictionary_get(const tandu_dictionary *p_self, const tandu_variant *p_key) {
	FAIL_IF_V(p_self == nullptr || p_key == nullptr, redozevi_result<tandu_variant>(Variant()));
	// A non-const handle, so that the adding look-up can be used although p_self is const.
	Dictionary dictionary = dictionary_of(p_self);
	return redozevi_result<tandu_variant>(dictionary[dictionary_variant(p_key)]);
}

extern "C" void tandu_dictionary_set(tandu_dictionary *p_self, const tandu_variant *p_key, const tandu_variant *p_value) {
	FAIL_IF(p_self == nullptr || p_key == nullptr || p_value == nullptr);
	// The look-up on the left yields a reference to the entry, so an existing key gets its value
	// replaced.
	dictionary_of(p_self)[dictionary_variant(p_key)] = dictionary_variant(p_value);
}

extern "C" tandu_variant *tandu_dictionary_operator_index(tandu_dictionary *p_self, const tandu_variant *p_key) {
	FAIL_IF_V(p_self == nullptr || p_key == nullptr, nullptr);
	// Points at the value inside the dictionary. It stays usable no longer than the entry does,
	// and the caller must not destroy it.
	return reinterpret_cast<tandu_variant *>(&dictionary_of(p_self)[dictionary_variant(p_key)]);
}

extern "C" const tandu_variant *tandu_dictionary_operator_index_const(const tandu_dictionary *p_self, const tandu_variant *p_key) {
	FAIL_IF_V(p_self == nullptr || p_key == nullptr, nullptr);
	// This handle ends when the function returns. The pointer handed out outlives it because the
	// storage is shared with p_self.
	Dictionary dictionary = dictionary_of(p_self);
	return reinterpret_cast<const tandu_variant *>(&dictionary[dictionary_variant(p_key)]);
}

extern "C" tandu_variant *tandu_dictionary_next(const tandu_dictionary *p_self, const tandu_variant *p_key) {
	FAIL_IF_V(p_self == nullptr, nullptr);
	// A null key is allowed and is passed on as null, which starts the walk. Passing the returned
	// key back in continues it.
	const Variant *next = dictionary_of(p_self).next(p_key ? &dictionary_variant(p_key) : nullptr);
	// The const is cast away just to fit the C return type. Changing a key in place would leave it
	// stored under its old hash.
	return reinterpret_cast<tandu_variant *>(const_cast<Variant *>(next));
}

extern "C" tandu_bool tandu_dictionary_operator_equal(const tandu_dictionary *p_self, const tandu_dictionary *p_b) {
	FAIL_IF_V(p_self == nullptr || p_b == nullptr, false);
	return dictionary_of(p_self) == dictionary_of(p_b);
}

extern "C" tandu_string tandu_dictionary_to_json(const tandu_dictionary *p_self) {
	FAIL_IF_V(p_self == nullptr, redozevi_result<tandu_string>(String()));
	return redozevi_result<tandu_string>(JSON::print(Variant(dictionary_of(p_self)), "", true));
}

extern "C" tandu_variant tandu_dictionary_get_with_default(const tandu_dictionary *p_self, const tandu_variant *p_key, const tandu_variant *p_default) {
	FAIL_IF_V(p_self == nullptr || p_key == nullptr || p_default == nullptr, redozevi_result<tandu_variant>(Variant()));
	// A missing key is answered with p_default, where tandu_dictionary_get answers with nil.
	return redozevi_result<tandu_variant>(dictionary_of(p_self).get(dictionary_variant(p_key), dictionary_variant(p_default)));
}

extern "C" tandu_bool tandu_dictionary_erase_with_return(tandu_dictionary *p_self, const tandu_variant *p_key) {
	FAIL_IF_V(p_self == nullptr || p_key == nullptr, false);
	// False also stands for a null argument.
	return dictionary_of(p_self).erase(dictionary_variant(p_key));
}
