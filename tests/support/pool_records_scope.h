#pragma once

// While alive, holds every free record of the pooled arrays' table but
// p_left, so that the next arrays to need one (an empty array growing, a
// shared one written or resized) fail as on a machine out of memory. Arrays
// that hold a record of their own still grow in place. The records go back
// when it goes. Only for a test that runs no other thread taking records.

#include "core/pool_vector.h"

#include <cstdint>
#include <vector>

namespace tandu_test {

class PoolRecordsScope {
public:
	explicit PoolRecordsScope(uint32_t p_left = 0) {
		while (MemoryPool::alloc_count - MemoryPool::allocs_used > p_left) {
			MemoryPool::Alloc *record = MemoryPool::take_record();
			if (!record) {
				break;
			}
			taken.push_back(record);
		}
	}
	~PoolRecordsScope() {
		for (MemoryPool::Alloc *record : taken) {
			MemoryPool::return_record(record);
		}
	}
	PoolRecordsScope(const PoolRecordsScope &) = delete;
	PoolRecordsScope &operator=(const PoolRecordsScope &) = delete;

private:
	std::vector<MemoryPool::Alloc *> taken;
};

} // namespace tandu_test
