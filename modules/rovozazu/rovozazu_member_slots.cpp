#include "modules/rovozazu/rovozazu_member_slots.h"

#include "core/error_macros.h"

Variant *ROVozazuMemberSlots::_get_added(int p_index) {
	if (p_index < first_count || p_index >= count) {
		return nullptr;
	}
	for (List<Block>::Element *E = added.front(); E; E = E->next()) {
		Block &block = E->get();
		if (p_index < block.start + block.values.size()) {
			return block.values.ptrw() + (p_index - block.start);
		}
	}
	return nullptr;
}

Error ROVozazuMemberSlots::grow_to(int p_count) {
	if (p_count <= count) {
		return OK;
	}
	if (!first_values && added.empty()) {
		FAIL_IF_V(first.resize(p_count) != OK, ERR_OUT_OF_MEMORY);
		first_values = first.ptrw();
		first_count = p_count;
		count = p_count;
		return OK;
	}
	Block &block = added.push_back(Block())->get();
	block.start = count;
	if (block.values.resize(p_count - count) != OK) {
		added.pop_back();
		FAIL_NOW_V(ERR_OUT_OF_MEMORY);
	}
	count = p_count;
	return OK;
}
