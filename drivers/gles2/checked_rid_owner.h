#pragma once

#include "core/hash_map.h"
#include "core/rid.h"

#include <cstdint>

// An owner that also keeps the records it made. Handles outlive their
// records (a canvas command or a scene instance may still hold a freed
// texture or material), and a plain owner would read the freed record to
// answer owns(); this one answers from its table and reads only records
// that are alive. A handle whose address was reused by a newer record of
// the same kind resolves to that record.
template <class T>
class CheckedRIDOwner : public RID_Owner<T> {
	HashMap<uint64_t, bool> live;

	static uint64_t _key(const RID &p_rid) { return uint64_t(uintptr_t(p_rid.get_data())); }

public:
	RID make_rid(T *p_data) {
		RID rid = RID_Owner<T>::make_rid(p_data);
		live.set(typename HashMap<uint64_t, bool>::Pair(_key(rid), true));
		return rid;
	}

	bool owns(const RID &p_rid) const {
		return p_rid.is_valid() && live.has(_key(p_rid)) && RID_Owner<T>::owns(p_rid);
	}

	void free(RID p_rid) {
		live.erase(_key(p_rid));
		RID_Owner<T>::free(p_rid);
	}

	int count() const { return int(live.size()); }
};
