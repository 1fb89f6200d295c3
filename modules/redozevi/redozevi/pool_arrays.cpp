// The seven pooled arrays through the C tables, one template for every
// element kind. Element access goes through the engine's read and write
// accesses, which keep the storage alive and lock its size while they are
// open, so a resize under a live access is refused (ERR_LOCKED) rather than
// freeing what the access points at. Indices outside the array are reported.

#include "core/array.h"
#include "core/color.h"
#include "core/math/vector2.h"
#include "core/math/vector3.h"
#include "core/pool_vector.h"
#include "core/variant.h"
#include "modules/redozevi/redozevi_api.h"

namespace {

// A value from C: scalars by value, the others by pointer to their block.
template <class T, class C>
const T &pool_value_in(const C *p_value) {
	return redozevi_value<T>(p_value);
}

template <class T>
T pool_value_in(T p_value) {
	return p_value;
}

} // namespace

// tandu_pool_byte_array

extern "C" void tandu_pool_byte_array_new(tandu_pool_byte_array *r_dest) {
	FAIL_IF(r_dest == nullptr);
	memnew_placement(r_dest, PoolVector<uint8_t>);
}

extern "C" void tandu_pool_byte_array_new_copy(tandu_pool_byte_array *r_dest, const tandu_pool_byte_array *p_src) {
	FAIL_IF(r_dest == nullptr || p_src == nullptr);
	memnew_placement(r_dest, PoolVector<uint8_t>(redozevi_value<PoolVector<uint8_t>>(p_src)));
}

extern "C" void tandu_pool_byte_array_new_with_array(tandu_pool_byte_array *r_dest, const tandu_array *p_a) {
	FAIL_IF(r_dest == nullptr || p_a == nullptr);
	PoolVector<uint8_t> *pool = memnew_placement(r_dest, PoolVector<uint8_t>);
	const Array &array = redozevi_value<Array>(p_a);
	pool->resize(array.size());
	for (int i = 0; i < array.size() && i < pool->size(); i++) {
		pool->set(i, (uint8_t)array[i]);
	}
}

extern "C" void tandu_pool_byte_array_append(tandu_pool_byte_array *p_self, uint8_t p_data) {
	FAIL_IF(p_self == nullptr);
	redozevi_value<PoolVector<uint8_t>>(p_self).push_back((uint8_t)p_data);
}

extern "C" void tandu_pool_byte_array_append_array(tandu_pool_byte_array *p_self, const tandu_pool_byte_array *p_array) {
	FAIL_IF(p_self == nullptr || p_array == nullptr);
	redozevi_value<PoolVector<uint8_t>>(p_self).append_array(redozevi_value<PoolVector<uint8_t>>(p_array));
}

extern "C" tandu_error tandu_pool_byte_array_insert(tandu_pool_byte_array *p_self, const tandu_int p_idx, uint8_t p_data) {
	FAIL_IF_V(p_self == nullptr, ERR_INVALID_PARAMETER);
	return redozevi_value<PoolVector<uint8_t>>(p_self).insert(p_idx, (uint8_t)p_data);
}

extern "C" void tandu_pool_byte_array_invert(tandu_pool_byte_array *p_self) {
	FAIL_IF(p_self == nullptr);
	redozevi_value<PoolVector<uint8_t>>(p_self).invert();
}

extern "C" void tandu_pool_byte_array_push_back(tandu_pool_byte_array *p_self, uint8_t p_data) {
	FAIL_IF(p_self == nullptr);
	redozevi_value<PoolVector<uint8_t>>(p_self).push_back((uint8_t)p_data);
}

extern "C" void tandu_pool_byte_array_remove(tandu_pool_byte_array *p_self, const tandu_int p_idx) {
	FAIL_IF(p_self == nullptr);
	redozevi_value<PoolVector<uint8_t>>(p_self).remove(p_idx);
}

extern "C" void tandu_pool_byte_array_resize(tandu_pool_byte_array *p_self, const tandu_int p_size) {
	FAIL_IF(p_self == nullptr);
	redozevi_value<PoolVector<uint8_t>>(p_self).resize(p_size);
}

extern "C" tandu_pool_byte_array_read_access * tandu_pool_byte_array_read(const tandu_pool_byte_array *p_self) {
	FAIL_IF_V(p_self == nullptr, nullptr);
	return reinterpret_cast<tandu_pool_byte_array_read_access *>(memnew(PoolVector<uint8_t>::Read(redozevi_value<PoolVector<uint8_t>>(p_self).read())));
}

extern "C" tandu_pool_byte_array_write_access * tandu_pool_byte_array_write(tandu_pool_byte_array *p_self) {
	FAIL_IF_V(p_self == nullptr, nullptr);
	return reinterpret_cast<tandu_pool_byte_array_write_access *>(memnew(PoolVector<uint8_t>::Write(redozevi_value<PoolVector<uint8_t>>(p_self).write())));
}

extern "C" void tandu_pool_byte_array_set(tandu_pool_byte_array *p_self, const tandu_int p_idx, uint8_t p_data) {
	FAIL_IF(p_self == nullptr);
	PoolVector<uint8_t> &pool = redozevi_value<PoolVector<uint8_t>>(p_self);
	FAIL_INDEX(p_idx, pool.size());
	pool.set(p_idx, (uint8_t)p_data);
}

extern "C" uint8_t tandu_pool_byte_array_get(const tandu_pool_byte_array *p_self, const tandu_int p_idx) {
	FAIL_IF_V(p_self == nullptr, 0);
	const PoolVector<uint8_t> &pool = redozevi_value<PoolVector<uint8_t>>(p_self);
	FAIL_INDEX_V(p_idx, pool.size(), 0);
	uint8_t value = pool.read()[p_idx];
	return (uint8_t)value;
}

extern "C" tandu_int tandu_pool_byte_array_size(const tandu_pool_byte_array *p_self) {
	FAIL_IF_V(p_self == nullptr, 0);
	return redozevi_value<PoolVector<uint8_t>>(p_self).size();
}

extern "C" void tandu_pool_byte_array_destroy(tandu_pool_byte_array *p_self) {
	FAIL_IF(p_self == nullptr);
	redozevi_value<PoolVector<uint8_t>>(p_self).~PoolVector<uint8_t>();
}

extern "C" tandu_pool_byte_array_read_access * tandu_pool_byte_array_read_access_copy(const tandu_pool_byte_array_read_access *p_other) {
	FAIL_IF_V(p_other == nullptr, nullptr);
	return reinterpret_cast<tandu_pool_byte_array_read_access *>(memnew(PoolVector<uint8_t>::Read(*reinterpret_cast<const PoolVector<uint8_t>::Read *>(p_other))));
}

extern "C" const uint8_t * tandu_pool_byte_array_read_access_ptr(const tandu_pool_byte_array_read_access *p_read) {
	FAIL_IF_V(p_read == nullptr, nullptr);
	return reinterpret_cast<const uint8_t *>(reinterpret_cast<const PoolVector<uint8_t>::Read *>(p_read)->ptr());
}

extern "C" void tandu_pool_byte_array_read_access_operator_assign(tandu_pool_byte_array_read_access *p_read, tandu_pool_byte_array_read_access *p_other) {
	FAIL_IF(p_read == nullptr || p_other == nullptr);
	*reinterpret_cast<PoolVector<uint8_t>::Read *>(p_read) = *reinterpret_cast<const PoolVector<uint8_t>::Read *>(p_other);
}

extern "C" void tandu_pool_byte_array_read_access_destroy(tandu_pool_byte_array_read_access *p_read) {
	FAIL_IF(p_read == nullptr);
	memdelete(reinterpret_cast<PoolVector<uint8_t>::Read *>(p_read));
}

extern "C" tandu_pool_byte_array_write_access * tandu_pool_byte_array_write_access_copy(const tandu_pool_byte_array_write_access *p_other) {
	FAIL_IF_V(p_other == nullptr, nullptr);
	return reinterpret_cast<tandu_pool_byte_array_write_access *>(memnew(PoolVector<uint8_t>::Write(*reinterpret_cast<const PoolVector<uint8_t>::Write *>(p_other))));
}

extern "C" uint8_t * tandu_pool_byte_array_write_access_ptr(const tandu_pool_byte_array_write_access *p_write) {
	FAIL_IF_V(p_write == nullptr, nullptr);
	return reinterpret_cast<uint8_t *>(reinterpret_cast<const PoolVector<uint8_t>::Write *>(p_write)->ptr());
}

extern "C" void tandu_pool_byte_array_write_access_operator_assign(tandu_pool_byte_array_write_access *p_write, tandu_pool_byte_array_write_access *p_other) {
	FAIL_IF(p_write == nullptr || p_other == nullptr);
	*reinterpret_cast<PoolVector<uint8_t>::Write *>(p_write) = *reinterpret_cast<const PoolVector<uint8_t>::Write *>(p_other);
}

extern "C" void tandu_pool_byte_array_write_access_destroy(tandu_pool_byte_array_write_access *p_write) {
	FAIL_IF(p_write == nullptr);
	memdelete(reinterpret_cast<PoolVector<uint8_t>::Write *>(p_write));
}


// tandu_pool_int_array

extern "C" void tandu_pool_int_array_new(tandu_pool_int_array *r_dest) {
	FAIL_IF(r_dest == nullptr);
	memnew_placement(r_dest, PoolVector<int>);
}

extern "C" void tandu_pool_int_array_new_copy(tandu_pool_int_array *r_dest, const tandu_pool_int_array *p_src) {
	FAIL_IF(r_dest == nullptr || p_src == nullptr);
	memnew_placement(r_dest, PoolVector<int>(redozevi_value<PoolVector<int>>(p_src)));
}

extern "C" void tandu_pool_int_array_new_with_array(tandu_pool_int_array *r_dest, const tandu_array *p_a) {
	FAIL_IF(r_dest == nullptr || p_a == nullptr);
	PoolVector<int> *pool = memnew_placement(r_dest, PoolVector<int>);
	const Array &array = redozevi_value<Array>(p_a);
	pool->resize(array.size());
	for (int i = 0; i < array.size() && i < pool->size(); i++) {
		pool->set(i, (int)array[i]);
	}
}

extern "C" void tandu_pool_int_array_append(tandu_pool_int_array *p_self, tandu_int p_data) {
	FAIL_IF(p_self == nullptr);
	redozevi_value<PoolVector<int>>(p_self).push_back((int)p_data);
}

extern "C" void tandu_pool_int_array_append_array(tandu_pool_int_array *p_self, const tandu_pool_int_array *p_array) {
	FAIL_IF(p_self == nullptr || p_array == nullptr);
	redozevi_value<PoolVector<int>>(p_self).append_array(redozevi_value<PoolVector<int>>(p_array));
}

extern "C" tandu_error tandu_pool_int_array_insert(tandu_pool_int_array *p_self, const tandu_int p_idx, tandu_int p_data) {
	FAIL_IF_V(p_self == nullptr, ERR_INVALID_PARAMETER);
	return redozevi_value<PoolVector<int>>(p_self).insert(p_idx, (int)p_data);
}

extern "C" void tandu_pool_int_array_invert(tandu_pool_int_array *p_self) {
	FAIL_IF(p_self == nullptr);
	redozevi_value<PoolVector<int>>(p_self).invert();
}

extern "C" void tandu_pool_int_array_push_back(tandu_pool_int_array *p_self, tandu_int p_data) {
	FAIL_IF(p_self == nullptr);
	redozevi_value<PoolVector<int>>(p_self).push_back((int)p_data);
}

extern "C" void tandu_pool_int_array_remove(tandu_pool_int_array *p_self, const tandu_int p_idx) {
	FAIL_IF(p_self == nullptr);
	redozevi_value<PoolVector<int>>(p_self).remove(p_idx);
}

extern "C" void tandu_pool_int_array_resize(tandu_pool_int_array *p_self, const tandu_int p_size) {
	FAIL_IF(p_self == nullptr);
	redozevi_value<PoolVector<int>>(p_self).resize(p_size);
}

extern "C" tandu_pool_int_array_read_access * tandu_pool_int_array_read(const tandu_pool_int_array *p_self) {
	FAIL_IF_V(p_self == nullptr, nullptr);
	return reinterpret_cast<tandu_pool_int_array_read_access *>(memnew(PoolVector<int>::Read(redozevi_value<PoolVector<int>>(p_self).read())));
}

extern "C" tandu_pool_int_array_write_access * tandu_pool_int_array_write(tandu_pool_int_array *p_self) {
	FAIL_IF_V(p_self == nullptr, nullptr);
	return reinterpret_cast<tandu_pool_int_array_write_access *>(memnew(PoolVector<int>::Write(redozevi_value<PoolVector<int>>(p_self).write())));
}

extern "C" void tandu_pool_int_array_set(tandu_pool_int_array *p_self, const tandu_int p_idx, tandu_int p_data) {
	FAIL_IF(p_self == nullptr);
	PoolVector<int> &pool = redozevi_value<PoolVector<int>>(p_self);
	FAIL_INDEX(p_idx, pool.size());
	pool.set(p_idx, (int)p_data);
}

extern "C" tandu_int tandu_pool_int_array_get(const tandu_pool_int_array *p_self, const tandu_int p_idx) {
	FAIL_IF_V(p_self == nullptr, 0);
	const PoolVector<int> &pool = redozevi_value<PoolVector<int>>(p_self);
	FAIL_INDEX_V(p_idx, pool.size(), 0);
	int value = pool.read()[p_idx];
	return (tandu_int)value;
}

extern "C" tandu_int tandu_pool_int_array_size(const tandu_pool_int_array *p_self) {
	FAIL_IF_V(p_self == nullptr, 0);
	return redozevi_value<PoolVector<int>>(p_self).size();
}

extern "C" void tandu_pool_int_array_destroy(tandu_pool_int_array *p_self) {
	FAIL_IF(p_self == nullptr);
	redozevi_value<PoolVector<int>>(p_self).~PoolVector<int>();
}

extern "C" tandu_pool_int_array_read_access * tandu_pool_int_array_read_access_copy(const tandu_pool_int_array_read_access *p_other) {
	FAIL_IF_V(p_other == nullptr, nullptr);
	return reinterpret_cast<tandu_pool_int_array_read_access *>(memnew(PoolVector<int>::Read(*reinterpret_cast<const PoolVector<int>::Read *>(p_other))));
}

extern "C" const tandu_int * tandu_pool_int_array_read_access_ptr(const tandu_pool_int_array_read_access *p_read) {
	FAIL_IF_V(p_read == nullptr, nullptr);
	return reinterpret_cast<const tandu_int *>(reinterpret_cast<const PoolVector<int>::Read *>(p_read)->ptr());
}

extern "C" void tandu_pool_int_array_read_access_operator_assign(tandu_pool_int_array_read_access *p_read, tandu_pool_int_array_read_access *p_other) {
	FAIL_IF(p_read == nullptr || p_other == nullptr);
	*reinterpret_cast<PoolVector<int>::Read *>(p_read) = *reinterpret_cast<const PoolVector<int>::Read *>(p_other);
}

extern "C" void tandu_pool_int_array_read_access_destroy(tandu_pool_int_array_read_access *p_read) {
	FAIL_IF(p_read == nullptr);
	memdelete(reinterpret_cast<PoolVector<int>::Read *>(p_read));
}

extern "C" tandu_pool_int_array_write_access * tandu_pool_int_array_write_access_copy(const tandu_pool_int_array_write_access *p_other) {
	FAIL_IF_V(p_other == nullptr, nullptr);
	return reinterpret_cast<tandu_pool_int_array_write_access *>(memnew(PoolVector<int>::Write(*reinterpret_cast<const PoolVector<int>::Write *>(p_other))));
}

extern "C" tandu_int * tandu_pool_int_array_write_access_ptr(const tandu_pool_int_array_write_access *p_write) {
	FAIL_IF_V(p_write == nullptr, nullptr);
	return reinterpret_cast<tandu_int *>(reinterpret_cast<const PoolVector<int>::Write *>(p_write)->ptr());
}

extern "C" void tandu_pool_int_array_write_access_operator_assign(tandu_pool_int_array_write_access *p_write, tandu_pool_int_array_write_access *p_other) {
	FAIL_IF(p_write == nullptr || p_other == nullptr);
	*reinterpret_cast<PoolVector<int>::Write *>(p_write) = *reinterpret_cast<const PoolVector<int>::Write *>(p_other);
}

extern "C" void tandu_pool_int_array_write_access_destroy(tandu_pool_int_array_write_access *p_write) {
	FAIL_IF(p_write == nullptr);
	memdelete(reinterpret_cast<PoolVector<int>::Write *>(p_write));
}


// tandu_pool_real_array

extern "C" void tandu_pool_real_array_new(tandu_pool_real_array *r_dest) {
	FAIL_IF(r_dest == nullptr);
	memnew_placement(r_dest, PoolVector<real_t>);
}

extern "C" void tandu_pool_real_array_new_copy(tandu_pool_real_array *r_dest, const tandu_pool_real_array *p_src) {
	FAIL_IF(r_dest == nullptr || p_src == nullptr);
	memnew_placement(r_dest, PoolVector<real_t>(redozevi_value<PoolVector<real_t>>(p_src)));
}

extern "C" void tandu_pool_real_array_new_with_array(tandu_pool_real_array *r_dest, const tandu_array *p_a) {
	FAIL_IF(r_dest == nullptr || p_a == nullptr);
	PoolVector<real_t> *pool = memnew_placement(r_dest, PoolVector<real_t>);
	const Array &array = redozevi_value<Array>(p_a);
	pool->resize(array.size());
	for (int i = 0; i < array.size() && i < pool->size(); i++) {
		pool->set(i, (real_t)array[i]);
	}
}

extern "C" void tandu_pool_real_array_append(tandu_pool_real_array *p_self, tandu_real p_data) {
	FAIL_IF(p_self == nullptr);
	redozevi_value<PoolVector<real_t>>(p_self).push_back((real_t)p_data);
}

extern "C" void tandu_pool_real_array_append_array(tandu_pool_real_array *p_self, const tandu_pool_real_array *p_array) {
	FAIL_IF(p_self == nullptr || p_array == nullptr);
	redozevi_value<PoolVector<real_t>>(p_self).append_array(redozevi_value<PoolVector<real_t>>(p_array));
}

extern "C" tandu_error tandu_pool_real_array_insert(tandu_pool_real_array *p_self, const tandu_int p_idx, tandu_real p_data) {
	FAIL_IF_V(p_self == nullptr, ERR_INVALID_PARAMETER);
	return redozevi_value<PoolVector<real_t>>(p_self).insert(p_idx, (real_t)p_data);
}

extern "C" void tandu_pool_real_array_invert(tandu_pool_real_array *p_self) {
	FAIL_IF(p_self == nullptr);
	redozevi_value<PoolVector<real_t>>(p_self).invert();
}

extern "C" void tandu_pool_real_array_push_back(tandu_pool_real_array *p_self, tandu_real p_data) {
	FAIL_IF(p_self == nullptr);
	redozevi_value<PoolVector<real_t>>(p_self).push_back((real_t)p_data);
}

extern "C" void tandu_pool_real_array_remove(tandu_pool_real_array *p_self, const tandu_int p_idx) {
	FAIL_IF(p_self == nullptr);
	redozevi_value<PoolVector<real_t>>(p_self).remove(p_idx);
}

extern "C" void tandu_pool_real_array_resize(tandu_pool_real_array *p_self, const tandu_int p_size) {
	FAIL_IF(p_self == nullptr);
	redozevi_value<PoolVector<real_t>>(p_self).resize(p_size);
}

extern "C" tandu_pool_real_array_read_access * tandu_pool_real_array_read(const tandu_pool_real_array *p_self) {
	FAIL_IF_V(p_self == nullptr, nullptr);
	return reinterpret_cast<tandu_pool_real_array_read_access *>(memnew(PoolVector<real_t>::Read(redozevi_value<PoolVector<real_t>>(p_self).read())));
}

extern "C" tandu_pool_real_array_write_access * tandu_pool_real_array_write(tandu_pool_real_array *p_self) {
	FAIL_IF_V(p_self == nullptr, nullptr);
	return reinterpret_cast<tandu_pool_real_array_write_access *>(memnew(PoolVector<real_t>::Write(redozevi_value<PoolVector<real_t>>(p_self).write())));
}

extern "C" void tandu_pool_real_array_set(tandu_pool_real_array *p_self, const tandu_int p_idx, tandu_real p_data) {
	FAIL_IF(p_self == nullptr);
	PoolVector<real_t> &pool = redozevi_value<PoolVector<real_t>>(p_self);
	FAIL_INDEX(p_idx, pool.size());
	pool.set(p_idx, (real_t)p_data);
}

extern "C" tandu_real tandu_pool_real_array_get(const tandu_pool_real_array *p_self, const tandu_int p_idx) {
	FAIL_IF_V(p_self == nullptr, 0);
	const PoolVector<real_t> &pool = redozevi_value<PoolVector<real_t>>(p_self);
	FAIL_INDEX_V(p_idx, pool.size(), 0);
	real_t value = pool.read()[p_idx];
	return (tandu_real)value;
}

extern "C" tandu_int tandu_pool_real_array_size(const tandu_pool_real_array *p_self) {
	FAIL_IF_V(p_self == nullptr, 0);
	return redozevi_value<PoolVector<real_t>>(p_self).size();
}

extern "C" void tandu_pool_real_array_destroy(tandu_pool_real_array *p_self) {
	FAIL_IF(p_self == nullptr);
	redozevi_value<PoolVector<real_t>>(p_self).~PoolVector<real_t>();
}

extern "C" tandu_pool_real_array_read_access * tandu_pool_real_array_read_access_copy(const tandu_pool_real_array_read_access *p_other) {
	FAIL_IF_V(p_other == nullptr, nullptr);
	return reinterpret_cast<tandu_pool_real_array_read_access *>(memnew(PoolVector<real_t>::Read(*reinterpret_cast<const PoolVector<real_t>::Read *>(p_other))));
}

extern "C" const tandu_real * tandu_pool_real_array_read_access_ptr(const tandu_pool_real_array_read_access *p_read) {
	FAIL_IF_V(p_read == nullptr, nullptr);
	return reinterpret_cast<const tandu_real *>(reinterpret_cast<const PoolVector<real_t>::Read *>(p_read)->ptr());
}

extern "C" void tandu_pool_real_array_read_access_operator_assign(tandu_pool_real_array_read_access *p_read, tandu_pool_real_array_read_access *p_other) {
	FAIL_IF(p_read == nullptr || p_other == nullptr);
	*reinterpret_cast<PoolVector<real_t>::Read *>(p_read) = *reinterpret_cast<const PoolVector<real_t>::Read *>(p_other);
}

extern "C" void tandu_pool_real_array_read_access_destroy(tandu_pool_real_array_read_access *p_read) {
	FAIL_IF(p_read == nullptr);
	memdelete(reinterpret_cast<PoolVector<real_t>::Read *>(p_read));
}

extern "C" tandu_pool_real_array_write_access * tandu_pool_real_array_write_access_copy(const tandu_pool_real_array_write_access *p_other) {
	FAIL_IF_V(p_other == nullptr, nullptr);
	return reinterpret_cast<tandu_pool_real_array_write_access *>(memnew(PoolVector<real_t>::Write(*reinterpret_cast<const PoolVector<real_t>::Write *>(p_other))));
}

extern "C" tandu_real * tandu_pool_real_array_write_access_ptr(const tandu_pool_real_array_write_access *p_write) {
	FAIL_IF_V(p_write == nullptr, nullptr);
	return reinterpret_cast<tandu_real *>(reinterpret_cast<const PoolVector<real_t>::Write *>(p_write)->ptr());
}

extern "C" void tandu_pool_real_array_write_access_operator_assign(tandu_pool_real_array_write_access *p_write, tandu_pool_real_array_write_access *p_other) {
	FAIL_IF(p_write == nullptr || p_other == nullptr);
	*reinterpret_cast<PoolVector<real_t>::Write *>(p_write) = *reinterpret_cast<const PoolVector<real_t>::Write *>(p_other);
}

extern "C" void tandu_pool_real_array_write_access_destroy(tandu_pool_real_array_write_access *p_write) {
	FAIL_IF(p_write == nullptr);
	memdelete(reinterpret_cast<PoolVector<real_t>::Write *>(p_write));
}


// tandu_pool_string_array

extern "C" void tandu_pool_string_array_new(tandu_pool_string_array *r_dest) {
	FAIL_IF(r_dest == nullptr);
	memnew_placement(r_dest, PoolVector<String>);
}

extern "C" void tandu_pool_string_array_new_copy(tandu_pool_string_array *r_dest, const tandu_pool_string_array *p_src) {
	FAIL_IF(r_dest == nullptr || p_src == nullptr);
	memnew_placement(r_dest, PoolVector<String>(redozevi_value<PoolVector<String>>(p_src)));
}

extern "C" void tandu_pool_string_array_new_with_array(tandu_pool_string_array *r_dest, const tandu_array *p_a) {
	FAIL_IF(r_dest == nullptr || p_a == nullptr);
	PoolVector<String> *pool = memnew_placement(r_dest, PoolVector<String>);
	const Array &array = redozevi_value<Array>(p_a);
	pool->resize(array.size());
	for (int i = 0; i < array.size() && i < pool->size(); i++) {
		pool->set(i, (String)array[i]);
	}
}

extern "C" void tandu_pool_string_array_append(tandu_pool_string_array *p_self, const tandu_string * p_data) {
	FAIL_IF(p_self == nullptr || p_data == nullptr);
	redozevi_value<PoolVector<String>>(p_self).push_back(pool_value_in<String>(p_data));
}

extern "C" void tandu_pool_string_array_append_array(tandu_pool_string_array *p_self, const tandu_pool_string_array *p_array) {
	FAIL_IF(p_self == nullptr || p_array == nullptr);
	redozevi_value<PoolVector<String>>(p_self).append_array(redozevi_value<PoolVector<String>>(p_array));
}

extern "C" tandu_error tandu_pool_string_array_insert(tandu_pool_string_array *p_self, const tandu_int p_idx, const tandu_string * p_data) {
	FAIL_IF_V(p_self == nullptr || p_data == nullptr, ERR_INVALID_PARAMETER);
	return redozevi_value<PoolVector<String>>(p_self).insert(p_idx, pool_value_in<String>(p_data));
}

extern "C" void tandu_pool_string_array_invert(tandu_pool_string_array *p_self) {
	FAIL_IF(p_self == nullptr);
	redozevi_value<PoolVector<String>>(p_self).invert();
}

extern "C" void tandu_pool_string_array_push_back(tandu_pool_string_array *p_self, const tandu_string * p_data) {
	FAIL_IF(p_self == nullptr || p_data == nullptr);
	redozevi_value<PoolVector<String>>(p_self).push_back(pool_value_in<String>(p_data));
}

extern "C" void tandu_pool_string_array_remove(tandu_pool_string_array *p_self, const tandu_int p_idx) {
	FAIL_IF(p_self == nullptr);
	redozevi_value<PoolVector<String>>(p_self).remove(p_idx);
}

extern "C" void tandu_pool_string_array_resize(tandu_pool_string_array *p_self, const tandu_int p_size) {
	FAIL_IF(p_self == nullptr);
	redozevi_value<PoolVector<String>>(p_self).resize(p_size);
}

extern "C" tandu_pool_string_array_read_access * tandu_pool_string_array_read(const tandu_pool_string_array *p_self) {
	FAIL_IF_V(p_self == nullptr, nullptr);
	return reinterpret_cast<tandu_pool_string_array_read_access *>(memnew(PoolVector<String>::Read(redozevi_value<PoolVector<String>>(p_self).read())));
}

extern "C" tandu_pool_string_array_write_access * tandu_pool_string_array_write(tandu_pool_string_array *p_self) {
	FAIL_IF_V(p_self == nullptr, nullptr);
	return reinterpret_cast<tandu_pool_string_array_write_access *>(memnew(PoolVector<String>::Write(redozevi_value<PoolVector<String>>(p_self).write())));
}

extern "C" void tandu_pool_string_array_set(tandu_pool_string_array *p_self, const tandu_int p_idx, const tandu_string * p_data) {
	FAIL_IF(p_self == nullptr || p_data == nullptr);
	PoolVector<String> &pool = redozevi_value<PoolVector<String>>(p_self);
	FAIL_INDEX(p_idx, pool.size());
	pool.set(p_idx, pool_value_in<String>(p_data));
}

extern "C" tandu_string tandu_pool_string_array_get(const tandu_pool_string_array *p_self, const tandu_int p_idx) {
	FAIL_IF_V(p_self == nullptr, redozevi_result<tandu_string>(String()));
	const PoolVector<String> &pool = redozevi_value<PoolVector<String>>(p_self);
	FAIL_INDEX_V(p_idx, pool.size(), redozevi_result<tandu_string>(String()));
	String value = pool.read()[p_idx];
	return redozevi_result<tandu_string>(value);
}

extern "C" tandu_int tandu_pool_string_array_size(const tandu_pool_string_array *p_self) {
	FAIL_IF_V(p_self == nullptr, 0);
	return redozevi_value<PoolVector<String>>(p_self).size();
}

extern "C" void tandu_pool_string_array_destroy(tandu_pool_string_array *p_self) {
	FAIL_IF(p_self == nullptr);
	redozevi_value<PoolVector<String>>(p_self).~PoolVector<String>();
}

extern "C" tandu_pool_string_array_read_access * tandu_pool_string_array_read_access_copy(const tandu_pool_string_array_read_access *p_other) {
	FAIL_IF_V(p_other == nullptr, nullptr);
	return reinterpret_cast<tandu_pool_string_array_read_access *>(memnew(PoolVector<String>::Read(*reinterpret_cast<const PoolVector<String>::Read *>(p_other))));
}

extern "C" const tandu_string * tandu_pool_string_array_read_access_ptr(const tandu_pool_string_array_read_access *p_read) {
	FAIL_IF_V(p_read == nullptr, nullptr);
	return reinterpret_cast<const tandu_string *>(reinterpret_cast<const PoolVector<String>::Read *>(p_read)->ptr());
}

extern "C" void tandu_pool_string_array_read_access_operator_assign(tandu_pool_string_array_read_access *p_read, tandu_pool_string_array_read_access *p_other) {
	FAIL_IF(p_read == nullptr || p_other == nullptr);
	*reinterpret_cast<PoolVector<String>::Read *>(p_read) = *reinterpret_cast<const PoolVector<String>::Read *>(p_other);
}

extern "C" void tandu_pool_string_array_read_access_destroy(tandu_pool_string_array_read_access *p_read) {
	FAIL_IF(p_read == nullptr);
	memdelete(reinterpret_cast<PoolVector<String>::Read *>(p_read));
}

extern "C" tandu_pool_string_array_write_access * tandu_pool_string_array_write_access_copy(const tandu_pool_string_array_write_access *p_other) {
	FAIL_IF_V(p_other == nullptr, nullptr);
	return reinterpret_cast<tandu_pool_string_array_write_access *>(memnew(PoolVector<String>::Write(*reinterpret_cast<const PoolVector<String>::Write *>(p_other))));
}

extern "C" tandu_string * tandu_pool_string_array_write_access_ptr(const tandu_pool_string_array_write_access *p_write) {
	FAIL_IF_V(p_write == nullptr, nullptr);
	return reinterpret_cast<tandu_string *>(reinterpret_cast<const PoolVector<String>::Write *>(p_write)->ptr());
}

extern "C" void tandu_pool_string_array_write_access_operator_assign(tandu_pool_string_array_write_access *p_write, tandu_pool_string_array_write_access *p_other) {
	FAIL_IF(p_write == nullptr || p_other == nullptr);
	*reinterpret_cast<PoolVector<String>::Write *>(p_write) = *reinterpret_cast<const PoolVector<String>::Write *>(p_other);
}

extern "C" void tandu_pool_string_array_write_access_destroy(tandu_pool_string_array_write_access *p_write) {
	FAIL_IF(p_write == nullptr);
	memdelete(reinterpret_cast<PoolVector<String>::Write *>(p_write));
}


// tandu_pool_vector2_array

extern "C" void tandu_pool_vector2_array_new(tandu_pool_vector2_array *r_dest) {
	FAIL_IF(r_dest == nullptr);
	memnew_placement(r_dest, PoolVector<Vector2>);
}

extern "C" void tandu_pool_vector2_array_new_copy(tandu_pool_vector2_array *r_dest, const tandu_pool_vector2_array *p_src) {
	FAIL_IF(r_dest == nullptr || p_src == nullptr);
	memnew_placement(r_dest, PoolVector<Vector2>(redozevi_value<PoolVector<Vector2>>(p_src)));
}

extern "C" void tandu_pool_vector2_array_new_with_array(tandu_pool_vector2_array *r_dest, const tandu_array *p_a) {
	FAIL_IF(r_dest == nullptr || p_a == nullptr);
	PoolVector<Vector2> *pool = memnew_placement(r_dest, PoolVector<Vector2>);
	const Array &array = redozevi_value<Array>(p_a);
	pool->resize(array.size());
	for (int i = 0; i < array.size() && i < pool->size(); i++) {
		pool->set(i, (Vector2)array[i]);
	}
}

extern "C" void tandu_pool_vector2_array_append(tandu_pool_vector2_array *p_self, const tandu_vector2 * p_data) {
	FAIL_IF(p_self == nullptr || p_data == nullptr);
	redozevi_value<PoolVector<Vector2>>(p_self).push_back(pool_value_in<Vector2>(p_data));
}

extern "C" void tandu_pool_vector2_array_append_array(tandu_pool_vector2_array *p_self, const tandu_pool_vector2_array *p_array) {
	FAIL_IF(p_self == nullptr || p_array == nullptr);
	redozevi_value<PoolVector<Vector2>>(p_self).append_array(redozevi_value<PoolVector<Vector2>>(p_array));
}

extern "C" tandu_error tandu_pool_vector2_array_insert(tandu_pool_vector2_array *p_self, const tandu_int p_idx, const tandu_vector2 * p_data) {
	FAIL_IF_V(p_self == nullptr || p_data == nullptr, ERR_INVALID_PARAMETER);
	return redozevi_value<PoolVector<Vector2>>(p_self).insert(p_idx, pool_value_in<Vector2>(p_data));
}

extern "C" void tandu_pool_vector2_array_invert(tandu_pool_vector2_array *p_self) {
	FAIL_IF(p_self == nullptr);
	redozevi_value<PoolVector<Vector2>>(p_self).invert();
}

extern "C" void tandu_pool_vector2_array_push_back(tandu_pool_vector2_array *p_self, const tandu_vector2 * p_data) {
	FAIL_IF(p_self == nullptr || p_data == nullptr);
	redozevi_value<PoolVector<Vector2>>(p_self).push_back(pool_value_in<Vector2>(p_data));
}

extern "C" void tandu_pool_vector2_array_remove(tandu_pool_vector2_array *p_self, const tandu_int p_idx) {
	FAIL_IF(p_self == nullptr);
	redozevi_value<PoolVector<Vector2>>(p_self).remove(p_idx);
}

extern "C" void tandu_pool_vector2_array_resize(tandu_pool_vector2_array *p_self, const tandu_int p_size) {
	FAIL_IF(p_self == nullptr);
	redozevi_value<PoolVector<Vector2>>(p_self).resize(p_size);
}

extern "C" tandu_pool_vector2_array_read_access * tandu_pool_vector2_array_read(const tandu_pool_vector2_array *p_self) {
	FAIL_IF_V(p_self == nullptr, nullptr);
	return reinterpret_cast<tandu_pool_vector2_array_read_access *>(memnew(PoolVector<Vector2>::Read(redozevi_value<PoolVector<Vector2>>(p_self).read())));
}

extern "C" tandu_pool_vector2_array_write_access * tandu_pool_vector2_array_write(tandu_pool_vector2_array *p_self) {
	FAIL_IF_V(p_self == nullptr, nullptr);
	return reinterpret_cast<tandu_pool_vector2_array_write_access *>(memnew(PoolVector<Vector2>::Write(redozevi_value<PoolVector<Vector2>>(p_self).write())));
}

extern "C" void tandu_pool_vector2_array_set(tandu_pool_vector2_array *p_self, const tandu_int p_idx, const tandu_vector2 * p_data) {
	FAIL_IF(p_self == nullptr || p_data == nullptr);
	PoolVector<Vector2> &pool = redozevi_value<PoolVector<Vector2>>(p_self);
	FAIL_INDEX(p_idx, pool.size());
	pool.set(p_idx, pool_value_in<Vector2>(p_data));
}

extern "C" tandu_vector2 tandu_pool_vector2_array_get(const tandu_pool_vector2_array *p_self, const tandu_int p_idx) {
	FAIL_IF_V(p_self == nullptr, redozevi_result<tandu_vector2>(Vector2()));
	const PoolVector<Vector2> &pool = redozevi_value<PoolVector<Vector2>>(p_self);
	FAIL_INDEX_V(p_idx, pool.size(), redozevi_result<tandu_vector2>(Vector2()));
	Vector2 value = pool.read()[p_idx];
	return redozevi_result<tandu_vector2>(value);
}

extern "C" tandu_int tandu_pool_vector2_array_size(const tandu_pool_vector2_array *p_self) {
	FAIL_IF_V(p_self == nullptr, 0);
	return redozevi_value<PoolVector<Vector2>>(p_self).size();
}

extern "C" void tandu_pool_vector2_array_destroy(tandu_pool_vector2_array *p_self) {
	FAIL_IF(p_self == nullptr);
	redozevi_value<PoolVector<Vector2>>(p_self).~PoolVector<Vector2>();
}

extern "C" tandu_pool_vector2_array_read_access * tandu_pool_vector2_array_read_access_copy(const tandu_pool_vector2_array_read_access *p_other) {
	FAIL_IF_V(p_other == nullptr, nullptr);
	return reinterpret_cast<tandu_pool_vector2_array_read_access *>(memnew(PoolVector<Vector2>::Read(*reinterpret_cast<const PoolVector<Vector2>::Read *>(p_other))));
}

extern "C" const tandu_vector2 * tandu_pool_vector2_array_read_access_ptr(const tandu_pool_vector2_array_read_access *p_read) {
	FAIL_IF_V(p_read == nullptr, nullptr);
	return reinterpret_cast<const tandu_vector2 *>(reinterpret_cast<const PoolVector<Vector2>::Read *>(p_read)->ptr());
}

extern "C" void tandu_pool_vector2_array_read_access_operator_assign(tandu_pool_vector2_array_read_access *p_read, tandu_pool_vector2_array_read_access *p_other) {
	FAIL_IF(p_read == nullptr || p_other == nullptr);
	*reinterpret_cast<PoolVector<Vector2>::Read *>(p_read) = *reinterpret_cast<const PoolVector<Vector2>::Read *>(p_other);
}

extern "C" void tandu_pool_vector2_array_read_access_destroy(tandu_pool_vector2_array_read_access *p_read) {
	FAIL_IF(p_read == nullptr);
	memdelete(reinterpret_cast<PoolVector<Vector2>::Read *>(p_read));
}

extern "C" tandu_pool_vector2_array_write_access * tandu_pool_vector2_array_write_access_copy(const tandu_pool_vector2_array_write_access *p_other) {
	FAIL_IF_V(p_other == nullptr, nullptr);
	return reinterpret_cast<tandu_pool_vector2_array_write_access *>(memnew(PoolVector<Vector2>::Write(*reinterpret_cast<const PoolVector<Vector2>::Write *>(p_other))));
}

extern "C" tandu_vector2 * tandu_pool_vector2_array_write_access_ptr(const tandu_pool_vector2_array_write_access *p_write) {
	FAIL_IF_V(p_write == nullptr, nullptr);
	return reinterpret_cast<tandu_vector2 *>(reinterpret_cast<const PoolVector<Vector2>::Write *>(p_write)->ptr());
}

extern "C" void tandu_pool_vector2_array_write_access_operator_assign(tandu_pool_vector2_array_write_access *p_write, tandu_pool_vector2_array_write_access *p_other) {
	FAIL_IF(p_write == nullptr || p_other == nullptr);
	*reinterpret_cast<PoolVector<Vector2>::Write *>(p_write) = *reinterpret_cast<const PoolVector<Vector2>::Write *>(p_other);
}

extern "C" void tandu_pool_vector2_array_write_access_destroy(tandu_pool_vector2_array_write_access *p_write) {
	FAIL_IF(p_write == nullptr);
	memdelete(reinterpret_cast<PoolVector<Vector2>::Write *>(p_write));
}


// tandu_pool_vector3_array

extern "C" void tandu_pool_vector3_array_new(tandu_pool_vector3_array *r_dest) {
	FAIL_IF(r_dest == nullptr);
	memnew_placement(r_dest, PoolVector<Vector3>);
}

extern "C" void tandu_pool_vector3_array_new_copy(tandu_pool_vector3_array *r_dest, const tandu_pool_vector3_array *p_src) {
	FAIL_IF(r_dest == nullptr || p_src == nullptr);
	memnew_placement(r_dest, PoolVector<Vector3>(redozevi_value<PoolVector<Vector3>>(p_src)));
}

extern "C" void tandu_pool_vector3_array_new_with_array(tandu_pool_vector3_array *r_dest, const tandu_array *p_a) {
	FAIL_IF(r_dest == nullptr || p_a == nullptr);
	PoolVector<Vector3> *pool = memnew_placement(r_dest, PoolVector<Vector3>);
	const Array &array = redozevi_value<Array>(p_a);
	pool->resize(array.size());
	for (int i = 0; i < array.size() && i < pool->size(); i++) {
		pool->set(i, (Vector3)array[i]);
	}
}

extern "C" void tandu_pool_vector3_array_append(tandu_pool_vector3_array *p_self, const tandu_vector3 * p_data) {
	FAIL_IF(p_self == nullptr || p_data == nullptr);
	redozevi_value<PoolVector<Vector3>>(p_self).push_back(pool_value_in<Vector3>(p_data));
}

extern "C" void tandu_pool_vector3_array_append_array(tandu_pool_vector3_array *p_self, const tandu_pool_vector3_array *p_array) {
	FAIL_IF(p_self == nullptr || p_array == nullptr);
	redozevi_value<PoolVector<Vector3>>(p_self).append_array(redozevi_value<PoolVector<Vector3>>(p_array));
}

extern "C" tandu_error tandu_pool_vector3_array_insert(tandu_pool_vector3_array *p_self, const tandu_int p_idx, const tandu_vector3 * p_data) {
	FAIL_IF_V(p_self == nullptr || p_data == nullptr, ERR_INVALID_PARAMETER);
	return redozevi_value<PoolVector<Vector3>>(p_self).insert(p_idx, pool_value_in<Vector3>(p_data));
}

extern "C" void tandu_pool_vector3_array_invert(tandu_pool_vector3_array *p_self) {
	FAIL_IF(p_self == nullptr);
	redozevi_value<PoolVector<Vector3>>(p_self).invert();
}

extern "C" void tandu_pool_vector3_array_push_back(tandu_pool_vector3_array *p_self, const tandu_vector3 * p_data) {
	FAIL_IF(p_self == nullptr || p_data == nullptr);
	redozevi_value<PoolVector<Vector3>>(p_self).push_back(pool_value_in<Vector3>(p_data));
}

extern "C" void tandu_pool_vector3_array_remove(tandu_pool_vector3_array *p_self, const tandu_int p_idx) {
	FAIL_IF(p_self == nullptr);
	redozevi_value<PoolVector<Vector3>>(p_self).remove(p_idx);
}

extern "C" void tandu_pool_vector3_array_resize(tandu_pool_vector3_array *p_self, const tandu_int p_size) {
	FAIL_IF(p_self == nullptr);
	redozevi_value<PoolVector<Vector3>>(p_self).resize(p_size);
}

extern "C" tandu_pool_vector3_array_read_access * tandu_pool_vector3_array_read(const tandu_pool_vector3_array *p_self) {
	FAIL_IF_V(p_self == nullptr, nullptr);
	return reinterpret_cast<tandu_pool_vector3_array_read_access *>(memnew(PoolVector<Vector3>::Read(redozevi_value<PoolVector<Vector3>>(p_self).read())));
}

extern "C" tandu_pool_vector3_array_write_access * tandu_pool_vector3_array_write(tandu_pool_vector3_array *p_self) {
	FAIL_IF_V(p_self == nullptr, nullptr);
	return reinterpret_cast<tandu_pool_vector3_array_write_access *>(memnew(PoolVector<Vector3>::Write(redozevi_value<PoolVector<Vector3>>(p_self).write())));
}

extern "C" void tandu_pool_vector3_array_set(tandu_pool_vector3_array *p_self, const tandu_int p_idx, const tandu_vector3 * p_data) {
	FAIL_IF(p_self == nullptr || p_data == nullptr);
	PoolVector<Vector3> &pool = redozevi_value<PoolVector<Vector3>>(p_self);
	FAIL_INDEX(p_idx, pool.size());
	pool.set(p_idx, pool_value_in<Vector3>(p_data));
}

extern "C" tandu_vector3 tandu_pool_vector3_array_get(const tandu_pool_vector3_array *p_self, const tandu_int p_idx) {
	FAIL_IF_V(p_self == nullptr, redozevi_result<tandu_vector3>(Vector3()));
	const PoolVector<Vector3> &pool = redozevi_value<PoolVector<Vector3>>(p_self);
	FAIL_INDEX_V(p_idx, pool.size(), redozevi_result<tandu_vector3>(Vector3()));
	Vector3 value = pool.read()[p_idx];
	return redozevi_result<tandu_vector3>(value);
}

extern "C" tandu_int tandu_pool_vector3_array_size(const tandu_pool_vector3_array *p_self) {
	FAIL_IF_V(p_self == nullptr, 0);
	return redozevi_value<PoolVector<Vector3>>(p_self).size();
}

extern "C" void tandu_pool_vector3_array_destroy(tandu_pool_vector3_array *p_self) {
	FAIL_IF(p_self == nullptr);
	redozevi_value<PoolVector<Vector3>>(p_self).~PoolVector<Vector3>();
}

extern "C" tandu_pool_vector3_array_read_access * tandu_pool_vector3_array_read_access_copy(const tandu_pool_vector3_array_read_access *p_other) {
	FAIL_IF_V(p_other == nullptr, nullptr);
	return reinterpret_cast<tandu_pool_vector3_array_read_access *>(memnew(PoolVector<Vector3>::Read(*reinterpret_cast<const PoolVector<Vector3>::Read *>(p_other))));
}

extern "C" const tandu_vector3 * tandu_pool_vector3_array_read_access_ptr(const tandu_pool_vector3_array_read_access *p_read) {
	FAIL_IF_V(p_read == nullptr, nullptr);
	return reinterpret_cast<const tandu_vector3 *>(reinterpret_cast<const PoolVector<Vector3>::Read *>(p_read)->ptr());
}

extern "C" void tandu_pool_vector3_array_read_access_operator_assign(tandu_pool_vector3_array_read_access *p_read, tandu_pool_vector3_array_read_access *p_other) {
	FAIL_IF(p_read == nullptr || p_other == nullptr);
	*reinterpret_cast<PoolVector<Vector3>::Read *>(p_read) = *reinterpret_cast<const PoolVector<Vector3>::Read *>(p_other);
}

extern "C" void tandu_pool_vector3_array_read_access_destroy(tandu_pool_vector3_array_read_access *p_read) {
	FAIL_IF(p_read == nullptr);
	memdelete(reinterpret_cast<PoolVector<Vector3>::Read *>(p_read));
}

extern "C" tandu_pool_vector3_array_write_access * tandu_pool_vector3_array_write_access_copy(const tandu_pool_vector3_array_write_access *p_other) {
	FAIL_IF_V(p_other == nullptr, nullptr);
	return reinterpret_cast<tandu_pool_vector3_array_write_access *>(memnew(PoolVector<Vector3>::Write(*reinterpret_cast<const PoolVector<Vector3>::Write *>(p_other))));
}

extern "C" tandu_vector3 * tandu_pool_vector3_array_write_access_ptr(const tandu_pool_vector3_array_write_access *p_write) {
	FAIL_IF_V(p_write == nullptr, nullptr);
	return reinterpret_cast<tandu_vector3 *>(reinterpret_cast<const PoolVector<Vector3>::Write *>(p_write)->ptr());
}

extern "C" void tandu_pool_vector3_array_write_access_operator_assign(tandu_pool_vector3_array_write_access *p_write, tandu_pool_vector3_array_write_access *p_other) {
	FAIL_IF(p_write == nullptr || p_other == nullptr);
	*reinterpret_cast<PoolVector<Vector3>::Write *>(p_write) = *reinterpret_cast<const PoolVector<Vector3>::Write *>(p_other);
}

extern "C" void tandu_pool_vector3_array_write_access_destroy(tandu_pool_vector3_array_write_access *p_write) {
	FAIL_IF(p_write == nullptr);
	memdelete(reinterpret_cast<PoolVector<Vector3>::Write *>(p_write));
}


// tandu_pool_color_array

extern "C" void tandu_pool_color_array_new(tandu_pool_color_array *r_dest) {
	FAIL_IF(r_dest == nullptr);
	memnew_placement(r_dest, PoolVector<Color>);
}

extern "C" void tandu_pool_color_array_new_copy(tandu_pool_color_array *r_dest, const tandu_pool_color_array *p_src) {
	FAIL_IF(r_dest == nullptr || p_src == nullptr);
	memnew_placement(r_dest, PoolVector<Color>(redozevi_value<PoolVector<Color>>(p_src)));
}

extern "C" void tandu_pool_color_array_new_with_array(tandu_pool_color_array *r_dest, const tandu_array *p_a) {
	FAIL_IF(r_dest == nullptr || p_a == nullptr);
	PoolVector<Color> *pool = memnew_placement(r_dest, PoolVector<Color>);
	const Array &array = redozevi_value<Array>(p_a);
	pool->resize(array.size());
	for (int i = 0; i < array.size() && i < pool->size(); i++) {
		pool->set(i, (Color)array[i]);
	}
}

extern "C" void tandu_pool_color_array_append(tandu_pool_color_array *p_self, const tandu_color * p_data) {
	FAIL_IF(p_self == nullptr || p_data == nullptr);
	redozevi_value<PoolVector<Color>>(p_self).push_back(pool_value_in<Color>(p_data));
}

extern "C" void tandu_pool_color_array_append_array(tandu_pool_color_array *p_self, const tandu_pool_color_array *p_array) {
	FAIL_IF(p_self == nullptr || p_array == nullptr);
	redozevi_value<PoolVector<Color>>(p_self).append_array(redozevi_value<PoolVector<Color>>(p_array));
}

extern "C" tandu_error tandu_pool_color_array_insert(tandu_pool_color_array *p_self, const tandu_int p_idx, const tandu_color * p_data) {
	FAIL_IF_V(p_self == nullptr || p_data == nullptr, ERR_INVALID_PARAMETER);
	return redozevi_value<PoolVector<Color>>(p_self).insert(p_idx, pool_value_in<Color>(p_data));
}

extern "C" void tandu_pool_color_array_invert(tandu_pool_color_array *p_self) {
	FAIL_IF(p_self == nullptr);
	redozevi_value<PoolVector<Color>>(p_self).invert();
}

extern "C" void tandu_pool_color_array_push_back(tandu_pool_color_array *p_self, const tandu_color * p_data) {
	FAIL_IF(p_self == nullptr || p_data == nullptr);
	redozevi_value<PoolVector<Color>>(p_self).push_back(pool_value_in<Color>(p_data));
}

extern "C" void tandu_pool_color_array_remove(tandu_pool_color_array *p_self, const tandu_int p_idx) {
	FAIL_IF(p_self == nullptr);
	redozevi_value<PoolVector<Color>>(p_self).remove(p_idx);
}

extern "C" void tandu_pool_color_array_resize(tandu_pool_color_array *p_self, const tandu_int p_size) {
	FAIL_IF(p_self == nullptr);
	redozevi_value<PoolVector<Color>>(p_self).resize(p_size);
}

extern "C" tandu_pool_color_array_read_access * tandu_pool_color_array_read(const tandu_pool_color_array *p_self) {
	FAIL_IF_V(p_self == nullptr, nullptr);
	return reinterpret_cast<tandu_pool_color_array_read_access *>(memnew(PoolVector<Color>::Read(redozevi_value<PoolVector<Color>>(p_self).read())));
}

extern "C" tandu_pool_color_array_write_access * tandu_pool_color_array_write(tandu_pool_color_array *p_self) {
	FAIL_IF_V(p_self == nullptr, nullptr);
	return reinterpret_cast<tandu_pool_color_array_write_access *>(memnew(PoolVector<Color>::Write(redozevi_value<PoolVector<Color>>(p_self).write())));
}

extern "C" void tandu_pool_color_array_set(tandu_pool_color_array *p_self, const tandu_int p_idx, const tandu_color * p_data) {
	FAIL_IF(p_self == nullptr || p_data == nullptr);
	PoolVector<Color> &pool = redozevi_value<PoolVector<Color>>(p_self);
	FAIL_INDEX(p_idx, pool.size());
	pool.set(p_idx, pool_value_in<Color>(p_data));
}

extern "C" tandu_color tandu_pool_color_array_get(const tandu_pool_color_array *p_self, const tandu_int p_idx) {
	FAIL_IF_V(p_self == nullptr, redozevi_result<tandu_color>(Color()));
	const PoolVector<Color> &pool = redozevi_value<PoolVector<Color>>(p_self);
	FAIL_INDEX_V(p_idx, pool.size(), redozevi_result<tandu_color>(Color()));
	Color value = pool.read()[p_idx];
	return redozevi_result<tandu_color>(value);
}

extern "C" tandu_int tandu_pool_color_array_size(const tandu_pool_color_array *p_self) {
	FAIL_IF_V(p_self == nullptr, 0);
	return redozevi_value<PoolVector<Color>>(p_self).size();
}

extern "C" void tandu_pool_color_array_destroy(tandu_pool_color_array *p_self) {
	FAIL_IF(p_self == nullptr);
	redozevi_value<PoolVector<Color>>(p_self).~PoolVector<Color>();
}

extern "C" tandu_pool_color_array_read_access * tandu_pool_color_array_read_access_copy(const tandu_pool_color_array_read_access *p_other) {
	FAIL_IF_V(p_other == nullptr, nullptr);
	return reinterpret_cast<tandu_pool_color_array_read_access *>(memnew(PoolVector<Color>::Read(*reinterpret_cast<const PoolVector<Color>::Read *>(p_other))));
}

extern "C" const tandu_color * tandu_pool_color_array_read_access_ptr(const tandu_pool_color_array_read_access *p_read) {
	FAIL_IF_V(p_read == nullptr, nullptr);
	return reinterpret_cast<const tandu_color *>(reinterpret_cast<const PoolVector<Color>::Read *>(p_read)->ptr());
}

extern "C" void tandu_pool_color_array_read_access_operator_assign(tandu_pool_color_array_read_access *p_read, tandu_pool_color_array_read_access *p_other) {
	FAIL_IF(p_read == nullptr || p_other == nullptr);
	*reinterpret_cast<PoolVector<Color>::Read *>(p_read) = *reinterpret_cast<const PoolVector<Color>::Read *>(p_other);
}

extern "C" void tandu_pool_color_array_read_access_destroy(tandu_pool_color_array_read_access *p_read) {
	FAIL_IF(p_read == nullptr);
	memdelete(reinterpret_cast<PoolVector<Color>::Read *>(p_read));
}

extern "C" tandu_pool_color_array_write_access * tandu_pool_color_array_write_access_copy(const tandu_pool_color_array_write_access *p_other) {
	FAIL_IF_V(p_other == nullptr, nullptr);
	return reinterpret_cast<tandu_pool_color_array_write_access *>(memnew(PoolVector<Color>::Write(*reinterpret_cast<const PoolVector<Color>::Write *>(p_other))));
}

extern "C" tandu_color * tandu_pool_color_array_write_access_ptr(const tandu_pool_color_array_write_access *p_write) {
	FAIL_IF_V(p_write == nullptr, nullptr);
	return reinterpret_cast<tandu_color *>(reinterpret_cast<const PoolVector<Color>::Write *>(p_write)->ptr());
}

extern "C" void tandu_pool_color_array_write_access_operator_assign(tandu_pool_color_array_write_access *p_write, tandu_pool_color_array_write_access *p_other) {
	FAIL_IF(p_write == nullptr || p_other == nullptr);
	*reinterpret_cast<PoolVector<Color>::Write *>(p_write) = *reinterpret_cast<const PoolVector<Color>::Write *>(p_other);
}

extern "C" void tandu_pool_color_array_write_access_destroy(tandu_pool_color_array_write_access *p_write) {
	FAIL_IF(p_write == nullptr);
	memdelete(reinterpret_cast<PoolVector<Color>::Write *>(p_write));
}
