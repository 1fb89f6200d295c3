/*
 * Finds slots past the first block by walking the added blocks, and grows an instance by appending
 * a block under one shared mutex.
 */
#include "modules/rovozazu/rovozazu_member_slots.h"

#include "core/error_macros.h"

#include <mutex>

static std::mutex grow_mutex;

Variant *ROVozazuMemberSlots::_get_added(int p_index) {
	if (p_index < first_count || p_index >= count.load(std::memory_order_acquire)) {
		return nullptr;
	}
	for (List<Block>::Element *E = added.front(); E; E = E->next()) {
		Block &block = E->get();
		// Blocks adjoin in ascending order, so the first one ending past the index holds it: with
		// two values from 3, index 5 falls to the next block, offset 0.
		if (p_index < block.start + block.values.size()) {
			return block.values.ptrw() + (p_index - block.start);
		}
	}
	return nullptr;
}

Error ROVozazuMemberSlots::grow_to(int p_count) {
	if (p_count <= count.load(std::memory_order_acquire)) {
		return OK;
	}
	std::lock_guard<std::mutex> lock(grow_mutex);
	// Read again under the lock, since another thread may have grown these slots after the check
	// above.
	const int had = count.load(std::memory_order_relaxed);
	if (p_count <= had) {
		return OK;
	}
	if (!first_values && added.empty()) {
		FAIL_IF_V(first.resize(p_count) != OK, ERR_OUT_OF_MEMORY);
		first_values = first.ptrw();
		first_count = p_count;
		count.store(p_count, std::memory_order_release);
		return OK;
	}
	Block &block = added.push_back(Block())->get();
	block.start = had;
	if (block.values.resize(p_count - had) != OK) {
		added.pop_back();
		FAIL_NOW_V(ERR_OUT_OF_MEMORY);
	}
	count.store(p_count, std::memory_order_release);
	return OK;
}
