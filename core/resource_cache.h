#pragma once

#include "core/hash_map.h"
#include "core/list.h"
#include "core/ustring.h"
#include "core/vector.h"

class RWLock;
class Resource;
template <class T>
class Ref;

// The process-wide map from path to the one live resource that holds it, so
// that loading a path twice gives the same object. It holds plain pointers
// and keeps nothing alive: resources enter and leave it themselves as their
// paths change and when they are destroyed.
class ResourceCache {
	friend class Resource;
	friend class ResourceLoader;

	// Guards the map and ResourceLoader::remapped_list; each operation holds
	// it for one step only and never while calling out.
	static RWLock *lock;

	static HashMap<String, Resource *> resources;
	// Holders whose entries went to another resource while their counts had
	// already fallen to zero (another thread was destroying them): their
	// destruction then leaves the new holder's entry alone.
	static Vector<const Resource *> replaced_dying;

	// Erases the entry under the path as p_resource leaves it, whichever
	// resource it names: after a take-over the old holder's death or move
	// drops the new holder's entry too (the new holder keeps its path,
	// uncached). A replaced dying holder erases nothing.
	static void _erase(const String &p_path, const Resource *p_resource);
	// Enters p_resource under the path in one step under the lock; true
	// when it holds the entry now. A live other holder keeps the entry
	// unless p_take_over (its name is cleared then): false, with r_holder
	// set to it, counted, where handles hold it. One whose count already
	// fell to zero counts as no holder.
	static bool _claim(const String &p_path, Resource *p_resource, bool p_take_over, Ref<Resource> &r_holder);

	// The lock is absent before setup() and after clear(); the core's order
	// keeps every cache use between them, and outside it the cache is used
	// unguarded rather than through a null lock.
	static void _read_lock();
	static void _read_unlock();
	static void _write_lock();
	static void _write_unlock();

public:
	// Creates the lock; core start-up calls it before any path is set.
	static void setup();
	// The last step of the core's shutdown: reports resources still cached,
	// empties the map and destroys the lock.
	static void clear();

	static bool has(const String &p_path);
	// The cached resource or null. No count is taken: wrap it in a Ref at once.
	static Resource *get(const String &p_path);
	// A counted reference on the cached resource, taken under the lock;
	// null when none is cached or its count already fell to zero (another
	// thread is destroying it).
	static Ref<Resource> get_ref(const String &p_path);
	static void get_cached_resources(List<Ref<Resource>> *p_resources);
	static int get_cached_resource_count();

	static void dump(const char *p_file = nullptr, bool p_short = false) {}
	static void reload_externals() {}
};
