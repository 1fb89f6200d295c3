#pragma once

#include "core/hashfuncs.h"
#include "core/key_table.h"

// Addresses widened to 64 bits and mixed, so objects allocated in a row
// spread over the table.
template <class T>
struct PointerTableHasher {
	static uint32_t hash(const T *p_key) { return hash_one_uint64(uint64_t(uintptr_t(p_key))); }
};

// Objects by address, each with a value, walked in Order (see KeyTable).
template <class T, class TValue, class Order>
using PointerTable = KeyTable<T *, TValue, Order, PointerTableHasher<T>>;
