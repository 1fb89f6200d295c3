#include "rid.h"

std::atomic<uint32_t> RID_OwnerBase::refcount(0);

RID_Data::~RID_Data() {
}

uint32_t RID_OwnerBase::_next_id() {
	uint32_t value = refcount.load();
	while (value != 0) {
		if (refcount.compare_exchange_weak(value, value + 1)) {
			return value + 1;
		}
	}
	return 0;
}

void RID_OwnerBase::get_owned_list(List<RID, DefaultAllocator> *p_owned) {
}

void RID_OwnerBase::init_rid() {
	refcount.store(1);
}
