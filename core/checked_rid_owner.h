#pragma once

#include "core/hash_map.h"
#include "core/hashfuncs.h"
#include "core/list.h"
#include "core/os/memory.h"
#include "core/rid.h"

#include <cstdint>

// An owner that also keeps a table of the records it made. Handles outlive
// their records (a canvas command or a scene instance may still hold a freed
// texture or item), and a plain owner would read the freed record to answer
// owns(); this one answers from its table and reads only records that are
// alive. Servers resolve a handle on every command, so the table keeps about
// one record a bucket. A handle whose address was reused by a newer record of
// the same kind resolves to that record.
template <class T>
class CheckedRIDOwner : public RID_Owner<T> {
	struct Hasher {
		static uint32_t hash(const RID &p_rid) { return hash_one_uint64(uint64_t(uintptr_t(p_rid.get_data()))); }
	};
	struct Comparator {
		static bool compare(const RID &p_a, const RID &p_b) { return p_a == p_b; }
	};
	HashMap<RID, bool, Hasher, Comparator, 3, 1> live;

public:
	RID make_rid(T *p_data) {
		RID rid = RID_Owner<T>::make_rid(p_data);
		live.set(typename decltype(live)::Pair(rid, true));
		return rid;
	}

	bool owns(const RID &p_rid) const {
		return p_rid.is_valid() && live.has(p_rid) && RID_Owner<T>::owns(p_rid);
	}

	// The record, or null for a null, freed or foreign handle.
	T *getornull(const RID &p_rid) const {
		return owns(p_rid) ? static_cast<T *>(p_rid.get_data()) : nullptr;
	}

	void free(RID p_rid) {
		live.erase(p_rid);
		RID_Owner<T>::free(p_rid);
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
