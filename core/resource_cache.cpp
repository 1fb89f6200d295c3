#include "core/resource_cache.h"

#include "core/os/memory.h"
#include "core/os/rw_lock.h"
#include "core/resource.h"

RWLock *ResourceCache::lock = nullptr;
HashMap<String, Resource *> ResourceCache::resources;

void ResourceCache::setup() {
	lock = RWLock::create();
}

void ResourceCache::clear() {
	if (resources.size()) {
		REPORT_ERROR("Resources Still in use at Exit!");
	}
	resources.clear();
	if (lock) {
		memdelete(lock);
		lock = nullptr;
	}
}

void ResourceCache::_erase(const String &p_path, Resource *p_resource) {
	lock->write_lock();
	Resource **holder = resources.getptr(p_path);
	if (holder && *holder == p_resource) {
		resources.erase(p_path);
	}
	lock->write_unlock();
}

bool ResourceCache::has(const String &p_path) {
	lock->read_lock();
	bool found = resources.has(p_path);
	lock->read_unlock();
	return found;
}

Resource *ResourceCache::get(const String &p_path) {
	lock->read_lock();
	Resource **holder = resources.getptr(p_path);
	Resource *found = holder ? *holder : nullptr;
	lock->read_unlock();
	return found;
}

void ResourceCache::get_cached_resources(List<Ref<Resource>> *p_resources) {
	lock->read_lock();
	const String *key = nullptr;
	while ((key = resources.next(key))) {
		// A resource whose count already fell to zero is being destroyed by
		// another thread and gives no reference.
		Ref<Resource> res(*resources.getptr(*key));
		if (res.is_valid()) {
			p_resources->push_back(res);
		}
	}
	lock->read_unlock();
}

int ResourceCache::get_cached_resource_count() {
	lock->read_lock();
	int count = resources.size();
	lock->read_unlock();
	return count;
}
