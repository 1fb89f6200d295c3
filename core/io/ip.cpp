/*
 * Turns host names into addresses, either at once or through a fixed table of slots that callers
 * poll and then erase. A queued name waits in its slot until the worker resolves it through the
 * same cached path and stores success or failure there. One mutex guards the slots and the cache,
 * and it is released around the platform look-up. The worker starts with the first queued name
 * that the cache cannot answer, and it is joined before the mutex and the slots are freed.
 */
#include "core/io/ip.h"

#include "core/class_db.h"
#include "core/hash_map.h"
#include "core/os/mutex.h"
#include "core/os/semaphore.h"
#include "core/os/thread.h"

#include <atomic>

struct _IP_ResolverPrivate {
	struct QueueItem {
		// Written by the worker, read by others, always under the lock.
		volatile IP::ResolverStatus status = IP::RESOLVER_STATUS_NONE;
		IP_Address response;
		String hostname;
		IP::Type type = IP::TYPE_NONE;
		// Bumped each time the slot is taken, so that a look-up that ends
		// after its slot was erased and reused does not land in the new one.
		uint32_t generation = 0;
	};

	QueueItem queue[IP::RESOLVER_MAX_QUERIES];
	Mutex *mutex = nullptr;
	Semaphore *sem = nullptr;
	Thread *thread = nullptr;
	// Set by the destructor, read by the worker between passes.
	std::atomic<bool> thread_abort{ false };
	// The worker starts with the first queued look-up; a platform that
	// cannot make it resolves queued items on the caller's thread.
	bool worker_failed = false;
	HashMap<String, IP_Address> cache;

	// The lowest free slot. The caller holds the lock until it has changed the slot's status, or
	// two callers could be given the same one.
	IP::ResolverID find_empty_id() const {
		for (int i = 0; i < IP::RESOLVER_MAX_QUERIES; i++) {
			if (queue[i].status == IP::RESOLVER_STATUS_NONE) {
				return i;
			}
		}
		return IP::RESOLVER_INVALID_ID;
	}

	// The type is a single digit from 0 to 3, so it always ends after the first character and keys
	// of different types cannot collide: "localhost" with TYPE_ANY becomes "3localhost".
	static String get_cache_key(const String &p_hostname, IP::Type p_type) {
		return itos(p_type) + p_hostname;
	}
};

IP *IP::singleton = nullptr;
IP *(*IP::_create)() = nullptr;

IP *IP::get_singleton() {
	return singleton;
}

IP *IP::create() {
	FAIL_IF_V(singleton, NULL);
	FAIL_IF_V(!_create, NULL);
	// The IP constructor registers the new object as the singleton, so nothing is stored here.
	return _create();
}

IP_Address IP::resolve_hostname(const String &p_hostname, Type p_type) {
	String key = _IP_ResolverPrivate::get_cache_key(p_hostname, p_type);
	{
		MutexLock lock(resolver->mutex);
		const IP_Address *cached = resolver->cache.getptr(key);
		// Failed look-ups are stored as well, so a hit counts only when its address is valid.
		if (cached && cached->is_valid()) {
			return *cached;
		}
	}
	// The system look-up may take seconds: it runs unlocked so that polls
	// of queued items on other threads go on meanwhile.
	IP_Address res = _resolve_hostname(p_hostname, p_type);
	MutexLock lock(resolver->mutex);
	resolver->cache[key] = res;
	return res;
}

void IP::_thread_function(void *p_self) {
	IP *ip = (IP *)p_self;
	_IP_ResolverPrivate *r = ip->resolver;
	// The flag is tested once per pass, so a stop request lets the current pass over all slots
	// finish first.
	while (!r->thread_abort) {
		r->sem->wait();
		// One pass over the waiting slots; each look-up runs unlocked and
		// its answer is stored only when the slot still waits for it.
		for (int i = 0; i < IP::RESOLVER_MAX_QUERIES; i++) {
			String hostname;
			IP::Type type;
			uint32_t generation;
			{
				MutexLock lock(r->mutex);
				if (r->queue[i].status != IP::RESOLVER_STATUS_WAITING) {
					continue;
				}
				// Copied under the lock because the slot may be erased and taken again while the
				// look-up runs.
				hostname = r->queue[i].hostname;
				type = r->queue[i].type;
				generation = r->queue[i].generation;
			}
			IP_Address addr = ip->resolve_hostname(hostname, type);
			MutexLock lock(r->mutex);
			_IP_ResolverPrivate::QueueItem &item = r->queue[i];
			// If the slot was taken at generation 5, erased and reused at 6 during the look-up,
			// the old answer is dropped. The new request made its own post, so a later pass serves
			// it.
			if (item.status == IP::RESOLVER_STATUS_WAITING && item.generation == generation) {
				item.response = addr;
				item.status = addr.is_valid() ? IP::RESOLVER_STATUS_DONE : IP::RESOLVER_STATUS_ERROR;
			}
		}
	}
}

IP::ResolverID IP::resolve_hostname_queue_item(const String &p_hostname, Type p_type) {
	IP_Address cached;
	ResolverID id;
	{
		MutexLock lock(resolver->mutex);
		id = resolver->find_empty_id();
		if (id == RESOLVER_INVALID_ID) {
			REPORT_WARNING("Out of resolver queries");
			return id;
		}
		_IP_ResolverPrivate::QueueItem &item = resolver->queue[id];
		item.hostname = p_hostname;
		item.type = p_type;
		item.generation++;
		// A cached answer completes the slot at once, without starting or waking the worker.
		const IP_Address *hit = resolver->cache.getptr(_IP_ResolverPrivate::get_cache_key(p_hostname, p_type));
		if (hit && hit->is_valid()) {
			item.response = *hit;
			item.status = RESOLVER_STATUS_DONE;
			return id;
		}
		// Clears the address left by the slot's previous user.
		item.response = IP_Address();
		item.status = RESOLVER_STATUS_WAITING;
		// Called with the lock held, so two callers cannot both find no thread and start two.
		if (_start_worker()) {
			resolver->sem->post();
			return id;
		}
	}
	// No worker: resolve here and now.
	IP_Address addr = resolve_hostname(p_hostname, p_type);
	MutexLock lock(resolver->mutex);
	resolver->queue[id].response = addr;
	resolver->queue[id].status = addr.is_valid() ? RESOLVER_STATUS_DONE : RESOLVER_STATUS_ERROR;
	return id;
}

IP::ResolverStatus IP::get_resolve_item_status(ResolverID p_id) const {
	FAIL_INDEX_V(p_id, IP::RESOLVER_MAX_QUERIES, IP::RESOLVER_STATUS_NONE);
	MutexLock lock(resolver->mutex);
	if (resolver->queue[p_id].status == IP::RESOLVER_STATUS_NONE) {
		REPORT_ERROR("Condition status == IP::RESOLVER_STATUS_NONE");
		return IP::RESOLVER_STATUS_NONE;
	}
	return resolver->queue[p_id].status;
}

// A failed item is reported like an unfinished one and gives an invalid address, so poll the
// status for RESOLVER_STATUS_DONE first.
IP_Address IP::get_resolve_item_address(ResolverID p_id) const {
	FAIL_INDEX_V(p_id, IP::RESOLVER_MAX_QUERIES, IP_Address());
	MutexLock lock(resolver->mutex);
	if (resolver->queue[p_id].status != IP::RESOLVER_STATUS_DONE) {
		REPORT_ERROR("Resolve of '" + resolver->queue[p_id].hostname + "'' didn't complete yet.");
		return IP_Address();
	}
	return resolver->queue[p_id].response;
}

void IP::erase_resolve_item(ResolverID p_id) {
	FAIL_INDEX(p_id, IP::RESOLVER_MAX_QUERIES);
	MutexLock lock(resolver->mutex);
	// Only the status changes. A look-up already running for this slot goes on, and the worker
	// discards its answer.
	resolver->queue[p_id].status = IP::RESOLVER_STATUS_NONE;
}

void IP::clear_cache(const String &p_hostname) {
	MutexLock lock(resolver->mutex);
	if (p_hostname.empty()) {
		resolver->cache.clear();
		return;
	}
	// Each type has its own key, so all four are erased. The loop relies on the Type values
	// running from 0 to 3 without holes.
	for (int t = TYPE_NONE; t <= int(TYPE_ANY); t++) {
		resolver->cache.erase(_IP_ResolverPrivate::get_cache_key(p_hostname, (Type)t));
	}
}

Array IP::_get_local_addresses() const {
	Array addresses;
	List<IP_Address> ip_addresses;
	get_local_addresses(&ip_addresses);
	for (List<IP_Address>::Element *E = ip_addresses.front(); E; E = E->next()) {
		addresses.push_back(String(E->get()));
	}
	return addresses;
}

String IP::_resolve_hostname_text(const String &p_hostname, Type p_type) {
	return resolve_hostname(p_hostname, p_type);
}

String IP::_get_resolve_item_address_text(ResolverID p_id) const {
	return get_resolve_item_address(p_id);
}

// Scripts receive addresses as text through the wrappers above, an invalid one as an empty string.
// Calling clear_cache without an argument passes an empty name and so clears everything.
void IP::_bind_methods() {
	ClassDB::bind_method("resolve_hostname", &IP::_resolve_hostname_text, TYPE_ANY);
	ClassDB::bind_method("resolve_hostname_queue_item", &IP::resolve_hostname_queue_item, TYPE_ANY);
	ClassDB::bind_method("get_resolve_item_status", &IP::get_resolve_item_status);
	ClassDB::bind_method("get_resolve_item_address", &IP::_get_resolve_item_address_text);
	ClassDB::bind_method("erase_resolve_item", &IP::erase_resolve_item);
	ClassDB::bind_method("get_local_addresses", &IP::_get_local_addresses);
	ClassDB::bind_method("clear_cache", &IP::clear_cache, String());

	BIND_ENUM_CONSTANT(RESOLVER_STATUS_NONE);
	BIND_ENUM_CONSTANT(RESOLVER_STATUS_WAITING);
	BIND_ENUM_CONSTANT(RESOLVER_STATUS_DONE);
	BIND_ENUM_CONSTANT(RESOLVER_STATUS_ERROR);
	BIND_CONSTANT(RESOLVER_MAX_QUERIES);
	BIND_CONSTANT(RESOLVER_INVALID_ID);
	BIND_ENUM_CONSTANT(TYPE_NONE);
	BIND_ENUM_CONSTANT(TYPE_IPV4);
	BIND_ENUM_CONSTANT(TYPE_IPV6);
	BIND_ENUM_CONSTANT(TYPE_ANY);
}

IP::IP() {
	previous_singleton = singleton;
	singleton = this;
	resolver = memnew(_IP_ResolverPrivate);
	resolver->mutex = Mutex::create(true);
}

bool IP::_start_worker() {
	if (resolver->thread) {
		return true;
	}
	if (resolver->worker_failed) {
		return false;
	}
	resolver->sem = Semaphore::create();
	if (resolver->sem) {
		// _stop_worker leaves the flag set, and a restarted thread would leave its loop at once.
		resolver->thread_abort = false;
		resolver->thread = Thread::create(_thread_function, this);
		if (!resolver->thread) {
			memdelete(resolver->sem);
			resolver->sem = nullptr;
		}
	}
	// Remembered so that later requests go straight to the caller's thread instead of trying to
	// create a worker again.
	resolver->worker_failed = !resolver->thread;
	return resolver->thread != nullptr;
}

void IP::_stop_worker() {
	if (!resolver->thread) {
		return;
	}
	// The flag is set before the post, so that a worker woken from its wait sees it when the pass
	// ends. The semaphore is freed only after the join, since the thread may still be waiting on
	// it.
	resolver->thread_abort = true;
	resolver->sem->post();
	Thread::wait_to_finish(resolver->thread);
	memdelete(resolver->thread);
	memdelete(resolver->sem);
	resolver->thread = nullptr;
	resolver->sem = nullptr;
}

IP::~IP() {
	// The worker uses the mutex and the slots, so it has to end before either is deleted.
	_stop_worker();
	if (resolver->mutex) {
		memdelete(resolver->mutex);
	}
	memdelete(resolver);
	if (singleton == this) {
		singleton = previous_singleton;
	}
}
