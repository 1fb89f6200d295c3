#pragma once

// Host name resolution: the one resolver of the platform, made at core
// start-up through the factory that the platform installs. Look-ups are
// cached; queued look-ups are served by one worker thread so that a caller
// polls instead of waiting.

#include "core/io/ip_address.h"
#include "core/list.h"
#include "core/object.h"

struct _IP_ResolverPrivate;

class IP : public Object {
	TDCLASS(IP, Object);

public:
	enum ResolverStatus {
		RESOLVER_STATUS_NONE,
		RESOLVER_STATUS_WAITING,
		RESOLVER_STATUS_DONE,
		RESOLVER_STATUS_ERROR,
	};

	enum Type : uint32_t {
		TYPE_NONE = 0,
		TYPE_IPV4 = 1,
		TYPE_IPV6 = 2,
		TYPE_ANY = 3,
	};

	enum {
		// Slots of the queue; a resolver id is a slot's index.
		RESOLVER_MAX_QUERIES = 32,
		RESOLVER_INVALID_ID = -1
	};

	typedef int ResolverID;

private:
	static IP *singleton;
	// A resolver made while another lives (a test's scripted one) stands in
	// for it until deleted.
	IP *previous_singleton = nullptr;
	_IP_ResolverPrivate *resolver;

	Array _get_local_addresses() const;
	String _resolve_hostname_text(const String &p_hostname, Type p_type);
	String _get_resolve_item_address_text(ResolverID p_id) const;

	static void _thread_function(void *p_self);
	// Under the lock. True when the worker runs (started now if needed).
	bool _start_worker();

protected:
	static IP *(*_create)();
	static void _bind_methods();

	// The platform look-up. Called without the resolver's lock held, so a
	// slow system resolver stalls only the thread that asked. The base
	// resolves nothing: it answers while a platform resolver is being torn
	// down and its worker is finishing a pass.
	virtual IP_Address _resolve_hostname(const String &p_hostname, Type p_type = TYPE_ANY) { return IP_Address(); }
	// Ends the look-up thread (a later queued look-up starts it again). A
	// class that overrides _resolve_hostname calls it first in its
	// destructor: the thread may be inside that override, and the base
	// class would stop it only after the override's class is gone.
	void _stop_worker();

public:
	// The resolver, or null when none was made.
	static IP *get_singleton();
	// Makes the resolver through the installed factory; null, after a
	// report, when one exists already or no factory is installed.
	static IP *create();

	// The cached address of the name, or the platform's answer (cached too;
	// an invalid one is asked again next time).
	IP_Address resolve_hostname(const String &p_hostname, Type p_type = TYPE_ANY);
	// Queues a look-up; its slot, or RESOLVER_INVALID_ID when all are taken.
	// Slots stay taken until erase_resolve_item.
	ResolverID resolve_hostname_queue_item(const String &p_hostname, Type p_type = TYPE_ANY);
	ResolverStatus get_resolve_item_status(ResolverID p_id) const;
	IP_Address get_resolve_item_address(ResolverID p_id) const;
	void erase_resolve_item(ResolverID p_id);
	// Empty: the whole cache; else that name's entries of every type.
	void clear_cache(const String &p_hostname = "");

	virtual void get_local_addresses(List<IP_Address> *r_addresses) const {}

	IP();
	~IP();
};
