/*
 * Builds the 64-bit handles: each takes an id from a shared counter or, while that counter is 0, a
 * serial number, and packs it with the kind and slot index.
 */
#include "rid.h"

std::atomic<uint32_t> RID_OwnerBase::refcount(0);
std::atomic<uint32_t> RID_OwnerBase::serials(0);

RID_Data::~RID_Data() {
}

uint32_t RID_OwnerBase::_next_id() {
	uint32_t value = refcount.load();
	while (value != 0) {
		// A failed exchange reloads value, so the loop retries with the current count. From
		// init_rid()'s 1 the first id is 2.
		if (refcount.compare_exchange_weak(value, value + 1)) {
			return value + 1;
		}
	}
	return 0;
}

RID RID_OwnerBase::_make_handle(RID_Data *p_data, uint32_t p_index, uint32_t p_kind) {
	const uint32_t id = _next_id();
	p_data->_id = id;
	uint64_t tag = id;
	uint64_t mark = 0;
	if (id == 0) {
		// 0 would let a handle of kind 0 in slot 0 read as the empty one.
		do {
			tag = serials.fetch_add(1) + 1;
		} while (uint32_t(tag) == 0);
		mark = RID::SERIAL_TAG;
	}
	RID rid;
	rid._value = (uint64_t(uint32_t(tag)) << RID::TAG_SHIFT) | mark | (uint64_t(p_kind & RID::KIND_MASK) << RID::INDEX_BITS) | (p_index & RID::INDEX_MASK);
	return rid;
}

void RID_OwnerBase::get_owned_list(List<RID, DefaultAllocator> *p_owned) {
}

void RID_OwnerBase::init_rid() {
	refcount.store(1);
}
