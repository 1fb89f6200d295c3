#include "core/resource_cache.h"

#include "core/os/memory.h"
#include "core/os/rw_lock.h"

RWLock *ResourceCache::lock = nullptr;

void ResourceCache::setup() {
	lock = RWLock::create();
}

void ResourceCache::clear() {
	if (lock) {
		memdelete(lock);
		lock = nullptr;
	}
}
