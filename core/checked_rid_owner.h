#pragma once

#include "core/flat_hash_map.h"
#include "core/hashfuncs.h"
#include "core/list.h"
#include "core/os/memory.h"
#include "core/rid.h"

#include <cstdint>

// An owner that also keeps a table of the records it made. Handles outlive
// their records (a canvas command or a scene instance may still hold a freed
// texture or item), and a plain owner would read the freed record to answer
// owns(); this one answers from its table and reads only records that are
// alive. Servers resolve a handle on every command, so the table is a flat one
// (one cache line a look-up). A handle whose address was reused by a newer
// record of the same kind resolves to that record.
template <class T>
class CheckedRIDOwner : public RID_Owner<T> {
	struct Hasher {
		static uint32_t hash(const RID &p_rid) { return hash_one_uint64(uint64_t(uintptr_t(p_rid.get_data()))); }
	};
	// Live records by address, each with its record as T, so a hit needs no
	// second read.
	FlatHashMap<RID, T *, Hasher> live;

public:
	RID make_rid(T *p_data) {
		RID rid = RID_Owner<T>::make_rid(p_data);
		live.set(rid, p_data);
		return rid;
	}

	bool owns(const RID &p_rid) const {
		return getornull(p_rid) != nullptr;
	}

	// The record, or null for a null, freed or foreign handle. A record in
	// the table was made here and is alive, so it is never read to decide.
	T *getornull(const RID &p_rid) const {
		T *const *record = live.getptr(p_rid);
		return record ? *record : nullptr;
	}

	void free(RID p_rid) {
		if (live.erase(p_rid)) {
			RID_Owner<T>::free(p_rid);
		}
	}

	int count() const { return int(live.size()); }

	// Adds every live handle, in no particular order (for freeing what is
	// left at shutdown: take the list first, since freeing changes the table).
	void get_owned_list(List<RID> *p_owned) override {
		const RID *key = nullptr;
		while ((key = live.next(key))) {
			p_owned->push_back(*key);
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
