#pragma once

#include "core/typedefs.h"

#include <atomic>

class DefaultAllocator;
template <class T, class A>
class List;

class RID_OwnerBase;

// The base of every object a server hands out by RID. Ownership is recorded
// here only: the owner that made the handle, null once it was freed.
class RID_Data {
	friend class RID_OwnerBase;

	RID_OwnerBase *_owner = nullptr;
	uint32_t _id = 0;

public:
	uint32_t get_id() const { return _id; }

	virtual ~RID_Data();
};

// An opaque handle to an object that a server owns. A plain value: copying
// copies the pointer, and it owns nothing. Handles order by the objects'
// addresses, not by their ids.
class RID {
	friend class RID_OwnerBase;

	mutable RID_Data *_data = nullptr;

public:
	RID_Data *get_data() const { return _data; }

	bool operator==(const RID &p_rid) const { return _data == p_rid._data; }
	bool operator!=(const RID &p_rid) const { return _data != p_rid._data; }
	bool operator<(const RID &p_rid) const { return _data < p_rid._data; }
	bool operator<=(const RID &p_rid) const { return _data <= p_rid._data; }

	bool is_valid() const { return _data != nullptr; }
	uint32_t get_id() const { return _data ? _data->get_id() : 0; }

	RID() {}
};

class RID_OwnerBase {
protected:
	// Ids for the whole run, shared by every owner. 0 until start-up calls
	// init_rid(); a 0 counter is never raised, so every handle made before
	// then gets id 0.
	static std::atomic<uint32_t> refcount;
	static uint32_t _next_id();

	void _set_data(RID &p_rid, RID_Data *p_data) {
		p_rid._data = p_data;
		p_data->_owner = this;
		p_data->_id = _next_id();
	}

	bool _is_owner(const RID &p_rid) const {
		return this == p_rid._data->_owner;
	}

	void _remove_owner(RID &p_rid) {
		p_rid._data->_owner = nullptr;
	}

public:
	virtual void get_owned_list(List<RID, DefaultAllocator> *p_owned);

	// Called first thing at start-up, before any handle is made.
	static void init_rid();

	virtual ~RID_OwnerBase() {}
};

// The owner of one kind of server object T (derived from RID_Data). It keeps
// no table: get() trusts the handle, so servers test owns() before using one.
template <class T>
class RID_Owner : public RID_OwnerBase {
public:
	RID make_rid(T *p_data) {
		RID rid;
		_set_data(rid, p_data);
		return rid;
	}

	T *get(const RID &p_rid) {
		return static_cast<T *>(p_rid.get_data());
	}

	T *getornull(const RID &p_rid) {
		return static_cast<T *>(p_rid.get_data());
	}

	T *getptr(const RID &p_rid) {
		return static_cast<T *>(p_rid.get_data());
	}

	bool owns(const RID &p_rid) const {
		if (p_rid.get_data() == nullptr) {
			return false;
		}
		return _is_owner(p_rid);
	}

	// Forgets the handle: owns() answers false from now on. The server
	// destroys the object itself.
	void free(RID p_rid) {
		_remove_owner(p_rid);
	}
};
