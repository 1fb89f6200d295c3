#pragma once

#include "core/map.h"

#include <cstdint>

// What the bookkeeping below costs, over every collision object, 2D and 3D.
class CollisionShapeOwnersWork {
public:
	// Entries looked at to close gaps: tests count them. Main thread only.
	static inline uint64_t gap_entries_visited = 0;
};

// The shape bookkeeping that 2D and 3D collision objects share. Owners are
// kept by id; each holds `shapes`, a Vector whose entries carry `index`, the
// shape's place among all the object's shapes on the server.
template <class TOwnerData>
class CollisionShapeOwners : public CollisionShapeOwnersWork {
public:
	// The server drops a shape by closing the gap: every later shape moves
	// down one place. The last of p_shape_count places leaves no gap, and
	// nothing is walked: an object freed child by child drops its last shape
	// each time, where a walk per shape was quadratic.
	static void close_gap(Map<uint32_t, TOwnerData> &r_owners, int p_removed_index, int p_shape_count) {
		if (p_removed_index == p_shape_count - 1) {
			return;
		}
		for (typename Map<uint32_t, TOwnerData>::Element *E = r_owners.front(); E; E = E->next()) {
			gap_entries_visited += E->get().shapes.size();
			for (int i = 0; i < E->get().shapes.size(); i++) {
				if (E->get().shapes[i].index > p_removed_index) {
					E->get().shapes.write_proxy[i].index -= 1;
				}
			}
		}
	}

	// The owner of the shape at a server place; 0 (no owner) when none holds it.
	static uint32_t find_owner(const Map<uint32_t, TOwnerData> &p_owners, int p_index) {
		for (const typename Map<uint32_t, TOwnerData>::Element *E = p_owners.front(); E; E = E->next()) {
			for (int i = 0; i < E->get().shapes.size(); i++) {
				if (E->get().shapes[i].index == p_index) {
					return E->key();
				}
			}
		}
		return 0;
	}
};
