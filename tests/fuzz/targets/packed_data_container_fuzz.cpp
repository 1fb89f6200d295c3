// The packed data container over an arbitrary buffer, as loaded from a
// resource's "__data__": every array and dictionary reachable from the root
// is sized, iterated and read by index and key, within a budget of visited
// containers (a damaged buffer can point a container at itself, and every
// container reachable several ways would otherwise be walked each time).
#include "fuzz_target.h"

#include "core/array.h"
#include "core/packed_data_container.h"

#include <cstring>
#include <initializer_list>

namespace {

enum {
	MAX_WALK_DEPTH = 8,
	MAX_ITEMS = 64,
	MAX_CONTAINERS = 256,
};

void walk(Object *p_obj, int p_depth, int &r_budget) {
	if (p_depth > MAX_WALK_DEPTH || r_budget <= 0) {
		return;
	}
	r_budget--;
	p_obj->call("size");
	Array state;
	state.push_back(Variant());
	bool more = p_obj->call("_iter_init", state);
	for (int i = 0; more && i < MAX_ITEMS; i++) {
		const Variant item = p_obj->call("_iter_get", state[0]);
		bool valid = false;
		const Variant by_index = p_obj->getvar(i, &valid);
		const Variant by_key = p_obj->getvar(item, &valid);
		for (const Variant *v : { &item, &by_index, &by_key }) {
			Object *nested = *v;
			if (nested) {
				walk(nested, p_depth + 1, r_budget);
			}
		}
		more = p_obj->call("_iter_next", state);
	}
}

} // namespace

TANDU_FUZZ_TARGET(packed_data_container) {
	PoolVector<uint8_t> bytes;
	if (bytes.resize(int(size)) != OK) {
		return 0;
	}
	if (size) {
		PoolVector<uint8_t>::Write w = bytes.write();
		memcpy(w.ptr(), data, size);
	}
	Ref<PackedDataContainer> pdc;
	pdc.instance();
	pdc->set("__data__", bytes);
	int budget = MAX_CONTAINERS;
	walk(pdc.ptr(), 0, budget);
	return 0;
}
