// Arrays through the C tables. Indices outside the array are reported and
// give a neutral result; nothing outside the array is touched.

#include "core/array.h"
#include "core/color.h"
#include "core/object.h"
#include "core/pool_vector.h"
#include "core/variant.h"
#include "modules/redozevi/redozevi_api.h"

static Array &array_of(tandu_array *p_self) {
	return redozevi_value<Array>(p_self);
}

static const Array &array_of(const tandu_array *p_self) {
	return redozevi_value<Array>(p_self);
}

static const Variant &array_variant(const tandu_variant *p_value) {
	return redozevi_value<Variant>(p_value);
}

extern "C" void tandu_array_new(tandu_array *r_dest) {
	FAIL_IF(r_dest == nullptr);
	memnew_placement(r_dest, Array);
}

extern "C" void tandu_array_new_copy(tandu_array *r_dest, const tandu_array *p_src) {
	FAIL_IF(r_dest == nullptr);
	REDOZEVI_FAIL_MAKING_EMPTY(Array, r_dest, p_src == nullptr);
	memnew_placement(r_dest, Array(array_of(p_src)));
}

extern "C" void tandu_array_set(tandu_array *p_self, const tandu_int p_idx, const tandu_variant *p_value) {
	FAIL_IF(p_self == nullptr || p_value == nullptr);
	Array &array = array_of(p_self);
	FAIL_INDEX(p_idx, array.size());
	array[p_idx] = array_variant(p_value);
}

extern "C" tandu_variant tandu_array_get(const tandu_array *p_self, const tandu_int p_idx) {
	FAIL_IF_V(p_self == nullptr, redozevi_result<tandu_variant>(Variant()));
	const Array &array = array_of(p_self);
	FAIL_INDEX_V(p_idx, array.size(), redozevi_result<tandu_variant>(Variant()));
	return redozevi_result<tandu_variant>(array[p_idx]);
}

extern "C" tandu_variant *tandu_array_operator_index(tandu_array *p_self, const tandu_int p_idx) {
	FAIL_IF_V(p_self == nullptr, nullptr);
	Array &array = array_of(p_self);
	FAIL_INDEX_V(p_idx, array.size(), nullptr);
	return reinterpret_cast<tandu_variant *>(&array[p_idx]);
}

extern "C" const tandu_variant *tandu_array_operator_index_const(const tandu_array *p_self, const tandu_int p_idx) {
	FAIL_IF_V(p_self == nullptr, nullptr);
	const Array &array = array_of(p_self);
	FAIL_INDEX_V(p_idx, array.size(), nullptr);
	return reinterpret_cast<const tandu_variant *>(&array[p_idx]);
}

extern "C" void tandu_array_append(tandu_array *p_self, const tandu_variant *p_value) {
	FAIL_IF(p_self == nullptr || p_value == nullptr);
	array_of(p_self).push_back(array_variant(p_value));
}

extern "C" void tandu_array_clear(tandu_array *p_self) {
	FAIL_IF(p_self == nullptr);
	array_of(p_self).clear();
}

extern "C" tandu_int tandu_array_count(const tandu_array *p_self, const tandu_variant *p_value) {
	FAIL_IF_V(p_self == nullptr || p_value == nullptr, 0);
	return array_of(p_self).count(array_variant(p_value));
}

extern "C" tandu_bool tandu_array_empty(const tandu_array *p_self) {
	FAIL_IF_V(p_self == nullptr, true);
	return array_of(p_self).empty();
}

extern "C" void tandu_array_erase(tandu_array *p_self, const tandu_variant *p_value) {
	FAIL_IF(p_self == nullptr || p_value == nullptr);
	array_of(p_self).erase(array_variant(p_value));
}

extern "C" tandu_variant tandu_array_front(const tandu_array *p_self) {
	FAIL_IF_V(p_self == nullptr, redozevi_result<tandu_variant>(Variant()));
	return redozevi_result<tandu_variant>(array_of(p_self).front());
}

extern "C" tandu_variant tandu_array_back(const tandu_array *p_self) {
	FAIL_IF_V(p_self == nullptr, redozevi_result<tandu_variant>(Variant()));
	return redozevi_result<tandu_variant>(array_of(p_self).back());
}

extern "C" tandu_int tandu_array_find(const tandu_array *p_self, const tandu_variant *p_what, const tandu_int p_from) {
	FAIL_IF_V(p_self == nullptr || p_what == nullptr, -1);
	return array_of(p_self).find(array_variant(p_what), p_from);
}

extern "C" tandu_int tandu_array_find_last(const tandu_array *p_self, const tandu_variant *p_what) {
	FAIL_IF_V(p_self == nullptr || p_what == nullptr, -1);
	return array_of(p_self).find_last(array_variant(p_what));
}

extern "C" tandu_bool tandu_array_has(const tandu_array *p_self, const tandu_variant *p_value) {
	FAIL_IF_V(p_self == nullptr || p_value == nullptr, false);
	return array_of(p_self).has(array_variant(p_value));
}

extern "C" uint32_t tandu_array_hash(const tandu_array *p_self) {
	FAIL_IF_V(p_self == nullptr, 0);
	return array_of(p_self).hash();
}

extern "C" void tandu_array_insert(tandu_array *p_self, const tandu_int p_pos, const tandu_variant *p_value) {
	FAIL_IF(p_self == nullptr || p_value == nullptr);
	array_of(p_self).insert(p_pos, array_variant(p_value));
}

extern "C" void tandu_array_invert(tandu_array *p_self) {
	FAIL_IF(p_self == nullptr);
	array_of(p_self).invert();
}

extern "C" tandu_variant tandu_array_pop_back(tandu_array *p_self) {
	FAIL_IF_V(p_self == nullptr, redozevi_result<tandu_variant>(Variant()));
	return redozevi_result<tandu_variant>(array_of(p_self).pop_back());
}

extern "C" tandu_variant tandu_array_pop_front(tandu_array *p_self) {
	FAIL_IF_V(p_self == nullptr, redozevi_result<tandu_variant>(Variant()));
	return redozevi_result<tandu_variant>(array_of(p_self).pop_front());
}

extern "C" void tandu_array_push_back(tandu_array *p_self, const tandu_variant *p_value) {
	FAIL_IF(p_self == nullptr || p_value == nullptr);
	array_of(p_self).push_back(array_variant(p_value));
}

extern "C" void tandu_array_push_front(tandu_array *p_self, const tandu_variant *p_value) {
	FAIL_IF(p_self == nullptr || p_value == nullptr);
	array_of(p_self).push_front(array_variant(p_value));
}

extern "C" void tandu_array_remove(tandu_array *p_self, const tandu_int p_idx) {
	FAIL_IF(p_self == nullptr);
	array_of(p_self).remove(p_idx);
}

extern "C" void tandu_array_resize(tandu_array *p_self, const tandu_int p_size) {
	FAIL_IF(p_self == nullptr);
	if (array_of(p_self).resize(p_size) != OK) {
		return; // Reported by the array.
	}
}

extern "C" tandu_int tandu_array_rfind(const tandu_array *p_self, const tandu_variant *p_what, const tandu_int p_from) {
	FAIL_IF_V(p_self == nullptr || p_what == nullptr, -1);
	return array_of(p_self).rfind(array_variant(p_what), p_from);
}

extern "C" tandu_int tandu_array_size(const tandu_array *p_self) {
	FAIL_IF_V(p_self == nullptr, 0);
	return array_of(p_self).size();
}

extern "C" void tandu_array_sort(tandu_array *p_self) {
	FAIL_IF(p_self == nullptr);
	array_of(p_self).sort();
}

// The comparing object must be alive: its method would run on freed memory
// (null is the engine's to report).
extern "C" void tandu_array_sort_custom(tandu_array *p_self, tandu_object *p_obj, const tandu_string *p_func) {
	FAIL_IF(p_self == nullptr || p_func == nullptr);
	if (p_obj && !redozevi_object_live(p_obj)) {
		REPORT_ERROR("tandu_array_sort_custom needs a live object");
		return;
	}
	array_of(p_self).sort_custom(static_cast<Object *>(p_obj), StringName(redozevi_value<String>(p_func)));
}

extern "C" tandu_int tandu_array_bsearch(tandu_array *p_self, const tandu_variant *p_value, const tandu_bool p_before) {
	FAIL_IF_V(p_self == nullptr || p_value == nullptr, 0);
	return array_of(p_self).bsearch(array_variant(p_value), p_before);
}

extern "C" tandu_int tandu_array_bsearch_custom(tandu_array *p_self, const tandu_variant *p_value, tandu_object *p_obj, const tandu_string *p_func, const tandu_bool p_before) {
	FAIL_IF_V(p_self == nullptr || p_value == nullptr || p_func == nullptr, 0);
	if (p_obj && !redozevi_object_live(p_obj)) {
		REPORT_ERROR("tandu_array_bsearch_custom needs a live object");
		return 0;
	}
	return array_of(p_self).bsearch_custom(array_variant(p_value), static_cast<Object *>(p_obj), StringName(redozevi_value<String>(p_func)), p_before);
}

extern "C" void tandu_array_destroy(tandu_array *p_self) {
	FAIL_IF(p_self == nullptr);
	array_of(p_self).~Array();
}

extern "C" tandu_array tandu_array_duplicate(const tandu_array *p_self, const tandu_bool p_deep) {
	FAIL_IF_V(p_self == nullptr, redozevi_result<tandu_array>(Array()));
	return redozevi_result<tandu_array>(array_of(p_self).duplicate(p_deep));
}

extern "C" tandu_variant tandu_array_max(const tandu_array *p_self) {
	FAIL_IF_V(p_self == nullptr, redozevi_result<tandu_variant>(Variant()));
	return redozevi_result<tandu_variant>(array_of(p_self).max());
}

extern "C" tandu_variant tandu_array_min(const tandu_array *p_self) {
	FAIL_IF_V(p_self == nullptr, redozevi_result<tandu_variant>(Variant()));
	return redozevi_result<tandu_variant>(array_of(p_self).min());
}

extern "C" void tandu_array_shuffle(tandu_array *p_self) {
	FAIL_IF(p_self == nullptr);
	array_of(p_self).shuffle();
}

// Arrays from the pooled arrays, element by element.
template <class T>
static void array_from_pool(tandu_array *r_dest, const PoolVector<T> &p_pool) {
	Array *array = memnew_placement(r_dest, Array);
	if (array->resize(p_pool.size()) != OK) {
		return; // Reported by the array.
	}
	typename PoolVector<T>::Read r = p_pool.read();
	for (int i = 0; i < array->size(); i++) {
		(*array)[i] = r[i];
	}
}

extern "C" void tandu_array_new_pool_color_array(tandu_array *r_dest, const tandu_pool_color_array *p_a) {
	FAIL_IF(r_dest == nullptr);
	REDOZEVI_FAIL_MAKING_EMPTY(Array, r_dest, p_a == nullptr);
	array_from_pool(r_dest, redozevi_value<PoolColorArray>(p_a));
}

extern "C" void tandu_array_new_pool_vector3_array(tandu_array *r_dest, const tandu_pool_vector3_array *p_a) {
	FAIL_IF(r_dest == nullptr);
	REDOZEVI_FAIL_MAKING_EMPTY(Array, r_dest, p_a == nullptr);
	array_from_pool(r_dest, redozevi_value<PoolVector3Array>(p_a));
}

extern "C" void tandu_array_new_pool_vector2_array(tandu_array *r_dest, const tandu_pool_vector2_array *p_a) {
	FAIL_IF(r_dest == nullptr);
	REDOZEVI_FAIL_MAKING_EMPTY(Array, r_dest, p_a == nullptr);
	array_from_pool(r_dest, redozevi_value<PoolVector2Array>(p_a));
}

extern "C" void tandu_array_new_pool_string_array(tandu_array *r_dest, const tandu_pool_string_array *p_a) {
	FAIL_IF(r_dest == nullptr);
	REDOZEVI_FAIL_MAKING_EMPTY(Array, r_dest, p_a == nullptr);
	array_from_pool(r_dest, redozevi_value<PoolStringArray>(p_a));
}

extern "C" void tandu_array_new_pool_real_array(tandu_array *r_dest, const tandu_pool_real_array *p_a) {
	FAIL_IF(r_dest == nullptr);
	REDOZEVI_FAIL_MAKING_EMPTY(Array, r_dest, p_a == nullptr);
	array_from_pool(r_dest, redozevi_value<PoolRealArray>(p_a));
}

extern "C" void tandu_array_new_pool_int_array(tandu_array *r_dest, const tandu_pool_int_array *p_a) {
	FAIL_IF(r_dest == nullptr);
	REDOZEVI_FAIL_MAKING_EMPTY(Array, r_dest, p_a == nullptr);
	array_from_pool(r_dest, redozevi_value<PoolIntArray>(p_a));
}

extern "C" void tandu_array_new_pool_byte_array(tandu_array *r_dest, const tandu_pool_byte_array *p_a) {
	FAIL_IF(r_dest == nullptr);
	REDOZEVI_FAIL_MAKING_EMPTY(Array, r_dest, p_a == nullptr);
	array_from_pool(r_dest, redozevi_value<PoolByteArray>(p_a));
}
