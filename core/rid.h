#pragma once

#include "core/typedefs.h"

#include <atomic>

class DefaultAllocator;
template <class T, class A>
class List;

class RID_OwnerBase;

// The base of every record a server hands out by RID. It keeps the id that
// its handle carries; ownership is the owner's table, not a field here.
class RID_Data {
	friend class RID_OwnerBase;

	uint32_t _id = 0;

public:
	uint32_t get_id() const { return _id; }

	virtual ~RID_Data();
};

// An opaque handle to a record that a server owns: a plain 64-bit value that
// owns nothing and is never dereferenced. From the low bit up:
//   - the slot index in its owner's table (INDEX_BITS);
//   - the owner's kind (KIND_BITS), which a server's free() switches on;
//   - one bit set when the tag below is a local serial, not an id;
//   - the tag (32 bits): the record's id, or a serial for handles made
//     before init_rid() (whose id is 0).
// Tags never repeat in a run (ids and serials come from process-wide
// counters), so a handle resolves only in the owner and slot that made it and
// only while that record lives: a freed handle, one of another owner and one
// whose slot was reused all resolve to nothing. The same 64 bits on a 32-bit
// build, where a pointer would not fit them.
class RID {
	friend class RID_OwnerBase;

	uint64_t _value = 0;

public:
	// 16,777,216 records of one kind at once, far past what a frame draws or
	// a world simulates, which leaves a byte for the kind and the tag's mark.
	static const int INDEX_BITS = 24;
	// 127 kinds besides 0 (no kind), for every server together.
	static const int KIND_BITS = 7;
	static const uint32_t INDEX_MASK = (1u << INDEX_BITS) - 1;
	static const uint32_t KIND_MASK = (1u << KIND_BITS) - 1;
	static const uint64_t SERIAL_TAG = uint64_t(1) << (INDEX_BITS + KIND_BITS);
	static const int TAG_SHIFT = 32;

	bool operator==(const RID &p_rid) const { return _value == p_rid._value; }
	bool operator!=(const RID &p_rid) const { return _value != p_rid._value; }
	// Handles order by tag, so the ones made after init_rid() order as they
	// were made.
	bool operator<(const RID &p_rid) const { return _value < p_rid._value; }
	bool operator<=(const RID &p_rid) const { return _value <= p_rid._value; }

	bool is_valid() const { return _value != 0; }
	// The record's id, read from the handle alone: it stays the same after
	// the record is freed (handles hash and name groups by it).
	uint32_t get_id() const { return (_value & SERIAL_TAG) ? 0 : uint32_t(_value >> TAG_SHIFT); }
	uint32_t get_kind() const { return uint32_t(_value >> INDEX_BITS) & KIND_MASK; }
	uint32_t get_index() const { return uint32_t(_value) & INDEX_MASK; }
	// The whole handle, for hashing and ordering.
	uint64_t get_value() const { return _value; }

	RID() {}
};

class RID_OwnerBase {
protected:
	// Ids for the whole run, shared by every owner. 0 until start-up calls
	// init_rid(); a 0 counter is never raised, so every handle made before
	// then gets id 0 (and a serial as its tag instead).
	static std::atomic<uint32_t> refcount;
	static uint32_t _next_id();
	// Tags for handles made while ids are 0; never reset.
	static std::atomic<uint32_t> serials;

	// A new handle for slot p_index of an owner of kind p_kind, holding the
	// record p_data, whose id it sets.
	static RID _make_handle(RID_Data *p_data, uint32_t p_index, uint32_t p_kind);
	// The handle whose value an owner kept.
	static RID _handle_of(uint64_t p_value) {
		RID rid;
		rid._value = p_value;
		return rid;
	}

public:
	virtual void get_owned_list(List<RID, DefaultAllocator> *p_owned);

	// Called first thing at start-up, before any handle is made. Once a
	// run: a second call restarts the ids, and a handle kept from before it
	// could then match a newer record of its own slot.
	static void init_rid();

	virtual ~RID_OwnerBase() {}
};
