#pragma once

#include "core/error_macros.h"
#include "core/list.h"
#include "core/os/memory.h"
#include "core/rid.h"

#include <atomic>
#include <cstdint>

// The owner of one kind of server record T (derived from RID_Data). Records
// sit in a slot array, each slot holding the full handle of its live record;
// a freed slot goes on a free list and its next record gets a new tag. A
// look-up is an index, a bounds check and one compare of the whole handle, so
// a handle outliving its record (a canvas command or a scene instance still
// holding a freed texture or item) resolves to nothing, never to the newer
// record of its slot, and no freed record is ever read to decide.
//
// The server allocates its records (memnew) and deletes them after free():
// the table keeps pointers, so a record's address holds while it lives.
//
// Threads: make_rid() and free() take the owner's own lock, so handles may
// be made and freed from several threads at once (the render-thread wrapper
// fills its pools on one thread while another frees). getornull(), owns(),
// count() and the listings take no lock: a server resolves its handles on the
// one thread that runs it. A question a server answers on the caller's
// thread (a viewport's statistics) reads through read_locked(), which holds
// the lock: a growth moves the table and a free releases it, either of them
// under another thread's look-up otherwise.
template <class T>
class CheckedRIDOwner : public RID_OwnerBase {
	struct Slot {
		uint64_t handle; // FREE_SLOT while free
		T *record;
	};

	// What a free slot holds: a serial mark with a 0 tag, which no handle
	// has (serials start at 1) and the empty handle neither, so a matching
	// slot is always a live one.
	static const uint64_t FREE_SLOT = RID::SERIAL_TAG;
	// The table of an owner without records: one free slot, read only.
	static inline const Slot NO_SLOTS[1] = { { FREE_SLOT, nullptr } };

	// The first table made; each growth doubles it. The small-limits build
	// starts from one slot, so ordinary tests grow the table many times.
#ifndef TANDU_SMALL_LIMITS
	static const uint32_t MIN_CAPACITY = 64;
#else
	static const uint32_t MIN_CAPACITY = 1;
#endif

	// A power of two long, so a handle's index is masked into it instead of
	// checked against it: a masked index names a slot whose handle has
	// another index, and the compare refuses it.
	Slot *slots = const_cast<Slot *>(NO_SLOTS);
	uint32_t capacity = 0;
	uint32_t mask = 0;
	uint32_t used = 0; // slots ever handed out: [0, used) are live or free
	uint32_t live = 0;
	uint32_t *free_slots = nullptr; // a stack of free indexes, capacity long
	uint32_t free_count = 0;
	const uint32_t kind;
	mutable std::atomic<bool> locked{ false };

	void _lock() const {
		while (locked.exchange(true, std::memory_order_acquire)) {
			while (locked.load(std::memory_order_relaxed)) {
			}
		}
	}
	void _unlock() const { locked.store(false, std::memory_order_release); }

	void _release_tables() {
		if (capacity) {
			Memory::free_static(slots);
		}
		if (free_slots) {
			Memory::free_static(free_slots);
		}
		slots = const_cast<Slot *>(NO_SLOTS);
		free_slots = nullptr;
		capacity = 0;
		mask = 0;
		used = 0;
		free_count = 0;
	}

	// Keeps the old tables when the new ones cannot be allocated (the
	// allocator has reported).
	bool _grow() {
		FAIL_IF_V(capacity > RID::INDEX_MASK, false);
		uint32_t new_capacity = capacity ? capacity * 2 : MIN_CAPACITY;
		if (new_capacity > RID::INDEX_MASK + 1) {
			new_capacity = RID::INDEX_MASK + 1;
		}
		// The free stack first: one longer than the slots is harmless when
		// the slots then cannot grow.
		uint32_t *new_free = static_cast<uint32_t *>(Memory::realloc_static(free_slots, sizeof(uint32_t) * new_capacity));
		if (!new_free) {
			return false;
		}
		free_slots = new_free;
		Slot *new_slots = static_cast<Slot *>(Memory::realloc_static(capacity ? slots : nullptr, sizeof(Slot) * new_capacity));
		if (!new_slots) {
			return false;
		}
		for (uint32_t i = capacity; i < new_capacity; i++) {
			new_slots[i] = { FREE_SLOT, nullptr };
		}
		slots = new_slots;
		mask = new_capacity - 1;
		capacity = new_capacity;
		return true;
	}

public:
	// p_kind names the owner's records in their handles (the server's own
	// enumeration); owners that nothing dispatches on may leave it 0.
	explicit CheckedRIDOwner(uint32_t p_kind = 0) :
			kind(p_kind & RID::KIND_MASK) {}

	// The records themselves are the server's to delete.
	~CheckedRIDOwner() { _release_tables(); }

	CheckedRIDOwner(const CheckedRIDOwner &) = delete;
	CheckedRIDOwner &operator=(const CheckedRIDOwner &) = delete;

	uint32_t get_kind() const { return kind; }

	// A handle for p_data, or the empty one (after a report) when the table
	// cannot grow.
	RID make_rid(T *p_data) {
		FAIL_NULL_V(p_data, RID());
		_lock();
		uint32_t index;
		if (free_count) {
			index = free_slots[--free_count];
		} else if (used < capacity || _grow()) {
			index = used++;
		} else {
			_unlock();
			return RID();
		}
		const RID rid = _make_handle(p_data, index, kind);
		slots[index].handle = rid.get_value();
		slots[index].record = p_data;
		live++;
		_unlock();
		return rid;
	}

	// The record, or null for a null, freed, reused or foreign handle.
	T *getornull(const RID &p_rid) const {
		// The mask is below RID::INDEX_MASK, so it takes the index alone.
		const Slot &slot = slots[uint32_t(p_rid.get_value()) & mask];
		if (slot.handle != p_rid.get_value()) {
			return nullptr;
		}
		// A slot that matches is live: callers' null tests fold away.
		if (!slot.record) {
			__builtin_unreachable();
		}
		return slot.record;
	}

	// Same as getornull(), under the names servers use after owns().
	T *get(const RID &p_rid) const { return getornull(p_rid); }
	T *getptr(const RID &p_rid) const { return getornull(p_rid); }

	bool owns(const RID &p_rid) const {
		return getornull(p_rid) != nullptr;
	}

	// p_read's answer for the record (null for a handle not live here),
	// from any thread: the table holds still and the record stays while
	// p_read runs, since a server frees the handle before it deletes the
	// record. p_read only reads, calling nothing that makes or frees.
	template <class F>
	auto read_locked(const RID &p_rid, F p_read) const {
		_lock();
		auto answer = p_read(static_cast<const T *>(getornull(p_rid)));
		_unlock();
		return answer;
	}

	// Forgets the handle, which resolves to nothing from now on; the server
	// deletes the record. A handle not live here changes nothing.
	void free(RID p_rid) {
		_lock();
		const uint32_t index = p_rid.get_index() & mask;
		if (slots[index].handle == p_rid.get_value() && slots[index].record) {
			slots[index].handle = FREE_SLOT;
			slots[index].record = nullptr;
			free_slots[free_count++] = index;
			live--;
			if (live == 0) {
				// An owner with nothing left holds no memory. Tags never
				// repeat, so handles of the old slots stay refused.
				_release_tables();
			}
		}
		_unlock();
	}

	int count() const { return int(live); }

	// Adds every live handle, in slot order (for freeing what is left at
	// shutdown: take the list first, since freeing changes the table).
	void get_owned_list(List<RID> *p_owned) override {
		for (uint32_t i = 0; i < used; i++) {
			if (slots[i].handle != FREE_SLOT) {
				p_owned->push_back(_handle_of(slots[i].handle));
			}
		}
	}

	// Hands every handle still held to p_server->free(): a server's
	// shutdown, for records whose release needs the server (GL objects,
	// links to other records). The list is taken first, so a free that
	// releases another record of this kind leaves its handle refused.
	template <class Server>
	void free_left(Server *p_server) {
		List<RID> left;
		get_owned_list(&left);
		for (typename List<RID>::Element *E = left.front(); E; E = E->next()) {
			p_server->free(E->get());
		}
	}

	// Frees and deletes every record still held: a server's shutdown, for
	// records whose deletion needs nothing else of the server.
	void delete_left() {
		List<RID> left;
		get_owned_list(&left);
		for (typename List<RID>::Element *E = left.front(); E; E = E->next()) {
			T *record = getornull(E->get());
			free(E->get());
			memdelete(record);
		}
	}
};
