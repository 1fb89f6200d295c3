#pragma once

#include "core/map.h"
#include "core/vector.h"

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

	// Empties r_owner as removing its first shape again and again does:
	// p_remove gets each server place in that order (the first shape's place
	// as it is by then), and the other owners' places close up once at the
	// end instead of once per shape, which made clearing an owner of many
	// shapes (a big polygon's pieces) walk every entry for each. An owner's
	// places rise in its vector order (a new shape takes the next place and
	// closing a gap keeps the order), so its j-th removal finds its shape j
	// places lower. False, with nothing done, if they do not rise.
	template <class F>
	static bool clear_owner(Map<uint32_t, TOwnerData> &r_owners, TOwnerData &r_owner, int &r_shape_count, F p_remove) {
		const int count = r_owner.shapes.size();
		for (int i = 1; i < count; i++) {
			if (r_owner.shapes[i].index <= r_owner.shapes[i - 1].index) {
				return false;
			}
		}
		if (count == 0) {
			return true;
		}
		if (count == 1) {
			// The common owner of one shape (a CollisionShape's): one gap,
			// and no list of places to allocate.
			const int index = r_owner.shapes[0].index;
			p_remove(index);
			r_owner.shapes.clear();
			close_gap(r_owners, index, r_shape_count);
			r_shape_count -= 1;
			return true;
		}
		Vector<int> removed;
		FAIL_IF_V(removed.resize(count) != OK, false);
		for (int j = 0; j < count; j++) {
			removed.write_proxy[j] = r_owner.shapes[j].index;
		}
		for (int j = 0; j < count; j++) {
			p_remove(removed[j] - j);
		}
		r_owner.shapes.clear();
		const bool last_places = removed[0] == r_shape_count - count;
		r_shape_count -= count;
		if (last_places) {
			return true; // No place after them to close up.
		}
		for (typename Map<uint32_t, TOwnerData>::Element *E = r_owners.front(); E; E = E->next()) {
			gap_entries_visited += E->get().shapes.size();
			for (int i = 0; i < E->get().shapes.size(); i++) {
				const int index = E->get().shapes[i].index;
				// The removed places below this one, by bisection.
				int low = 0;
				int high = count;
				while (low < high) {
					const int middle = (low + high) / 2;
					if (removed[middle] < index) {
						low = middle + 1;
					} else {
						high = middle;
					}
				}
				if (low > 0) {
					E->get().shapes.write_proxy[i].index = index - low;
				}
			}
		}
		return true;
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
