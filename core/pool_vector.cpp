#include "pool_vector.h"

#include "core/os/mutex.h"

MemoryPool::Alloc *MemoryPool::allocs = nullptr;
MemoryPool::Alloc *MemoryPool::free_list = nullptr;
uint32_t MemoryPool::alloc_count = 0;
uint32_t MemoryPool::allocs_used = 0;
Mutex *MemoryPool::alloc_mutex = nullptr;
size_t MemoryPool::total_memory = 0;
size_t MemoryPool::max_memory = 0;
bool MemoryPool::closing = false;

// Records of the table made so far, from the front: a record is made the
// first time it is taken, so the table (3 MiB at the default size) costs
// memory only as far as arrays have ever needed. Guarded by alloc_mutex.
static uint32_t allocs_made = 0;

MemoryPool::Alloc::Alloc() :
		refcount(0),
		lock(0),
		mem(nullptr),
		pool_id(-1),
		size(0),
		capacity(0),
		free_list(nullptr),
		users(0) {
}

void MemoryPool::setup(uint32_t p_max_allocs) {
	FAIL_IF(p_max_allocs < 1);
	// A pool left open by a cleanup that still waited for records.
	FAIL_IF(allocs);

	static_assert(std::is_trivially_destructible<Alloc>::value, "records are released without being destroyed");
	allocs = static_cast<Alloc *>(Memory::alloc_static(sizeof(Alloc) * size_t(p_max_allocs)));
	FAIL_NULL(allocs);
	alloc_count = p_max_allocs;
	allocs_used = 0;
	allocs_made = 0;
	free_list = nullptr;
	closing = false;
	alloc_mutex = Mutex::create(true, "the pool vectors' allocation lock");
}

void MemoryPool::_free_table() {
	Memory::free_static(allocs);
	allocs = nullptr;
	allocs_made = 0;
	free_list = nullptr;
	alloc_count = 0;
	if (alloc_mutex) {
		memdelete(alloc_mutex);
		alloc_mutex = nullptr;
	}
}

void MemoryPool::cleanup() {
	if (!allocs || closing) {
		return;
	}
	// No record can be taken from here on.
	bool free_now;
	{
		MutexLock guard(alloc_mutex);
		closing = true;
		free_now = allocs_used == 0;
	}
	if (free_now) {
		_free_table();
		return;
	}
	// Arrays still holding records (statics that die after this) return them
	// later; the last one to come back frees the table.
	FAIL_IF(allocs_used > 0);
}

MemoryPool::Alloc *MemoryPool::take_record() {
	MutexLock guard(alloc_mutex);
	if (closing || allocs_used == alloc_count) {
		return nullptr;
	}
	Alloc *a = free_list;
	if (a) {
		free_list = a->free_list;
		a->free_list = nullptr;
	} else {
		// Every record made is in use, and fewer than the table holds.
		a = memnew_placement(&allocs[allocs_made++], Alloc);
	}
	allocs_used++;
	return a;
}

void MemoryPool::return_record(Alloc *p_alloc) {
	bool last_after_cleanup;
	{
		MutexLock guard(alloc_mutex);
		p_alloc->free_list = free_list;
		free_list = p_alloc;
		allocs_used--;
		last_after_cleanup = closing && allocs_used == 0;
	}
	if (last_after_cleanup) {
		_free_table();
	}
}
