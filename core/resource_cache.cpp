#include "core/resource_cache.h"

#include "core/os/memory.h"
#include "core/os/rw_lock.h"
#include "core/reference.h"
#include "core/resource.h"

RWLock *ResourceCache::lock = nullptr;
HashMap<String, Resource *> ResourceCache::resources;
Vector<const Resource *> ResourceCache::replaced_dying;

void ResourceCache::setup() {
	lock = RWLock::create();
}

void ResourceCache::clear() {
	if (resources.size()) {
		REPORT_ERROR("Resources Still in use at Exit!");
	}
	resources.clear();
	replaced_dying.clear();
	if (lock) {
		memdelete(lock);
		lock = nullptr;
	}
}

void ResourceCache::_read_lock() {
	if (lock) {
		lock->read_lock();
	}
}

void ResourceCache::_read_unlock() {
	if (lock) {
		lock->read_unlock();
	}
}

void ResourceCache::_write_lock() {
	if (lock) {
		lock->write_lock();
	}
}

void ResourceCache::_write_unlock() {
	if (lock) {
		lock->write_unlock();
	}
}

void ResourceCache::_erase(const String &p_path, const Resource *p_resource) {
	_write_lock();
	const int replaced = replaced_dying.find(p_resource);
	if (replaced >= 0) {
		replaced_dying.remove(replaced);
	} else {
		resources.erase(p_path);
	}
	_write_unlock();
}

bool ResourceCache::_claim(const String &p_path, Resource *p_resource, bool p_take_over, Ref<Resource> &r_holder) {
	// Let go of outside the lock: the last count going destroys the
	// resource, whose destructor takes the lock.
	Ref<Resource> holder;
	_write_lock();
	Resource **entry = resources.getptr(p_path);
	if (entry && *entry != p_resource) {
		Resource *other = *entry;
		// One no handle has taken yet is alive but gets no count here: the
		// first handle would own it, and letting go of it would destroy it.
		const bool counted = other->is_held_by_handles();
		if (counted) {
			holder = Ref<Resource>(other);
		}
		const bool alive = counted ? holder.is_valid() : other->reference_get_count() > 0;
		if (!alive) {
			// Being destroyed by another thread: it is no holder any more.
			replaced_dying.push_back(other);
		} else if (!p_take_over) {
			_write_unlock();
			r_holder = holder;
			return false;
		} else {
			// The old holder keeps its path string; only the entry changes hands.
			other->set_name(String());
		}
	}
	resources[p_path] = p_resource;
	_write_unlock();
	return true;
}

bool ResourceCache::has(const String &p_path) {
	_read_lock();
	bool found = resources.has(p_path);
	_read_unlock();
	return found;
}

Resource *ResourceCache::get(const String &p_path) {
	_read_lock();
	Resource **holder = resources.getptr(p_path);
	Resource *found = holder ? *holder : nullptr;
	_read_unlock();
	return found;
}

Ref<Resource> ResourceCache::get_ref(const String &p_path) {
	_read_lock();
	Resource **holder = resources.getptr(p_path);
	// No count can be taken on a resource that is being destroyed.
	Ref<Resource> found = holder ? Ref<Resource>(*holder) : Ref<Resource>();
	_read_unlock();
	return found;
}

void ResourceCache::get_cached_resources(List<Ref<Resource>> *p_resources) {
	_read_lock();
	const String *key = nullptr;
	while ((key = resources.next(key))) {
		// A resource whose count already fell to zero is being destroyed by
		// another thread and gives no reference.
		Ref<Resource> res(*resources.getptr(*key));
		if (res.is_valid()) {
			p_resources->push_back(res);
		}
	}
	_read_unlock();
}

int ResourceCache::get_cached_resource_count() {
	_read_lock();
	int count = resources.size();
	_read_unlock();
	return count;
}
