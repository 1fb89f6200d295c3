#pragma once

#include "core/map.h"

#include <cstdint>

// The shape bookkeeping that 2D and 3D collision objects share. Owners are
// kept by id; each holds `shapes`, a Vector whose entries carry `index`, the
// shape's place among all the object's shapes on the server.
template <class TOwnerData>
class CollisionShapeOwners {
public:
	// The server drops a shape by closing the gap: every later shape moves
	// down one place.
	static void close_gap(Map<uint32_t, TOwnerData> &r_owners, int p_removed_index) {
		for (typename Map<uint32_t, TOwnerData>::Element *E = r_owners.front(); E; E = E->next()) {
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
