#pragma once

#include "core/sorted_search.h"
#include "core/vector.h"
#include "core/inline_vector.h"

#include <cstdint>

// What the bookkeeping below costs, over every collision object, 2D and 3D.
class CollisionShapeOwnersWork {
public:
	// Entries looked at to close gaps: tests count them. Main thread only.
	static inline uint64_t gap_entries_visited = 0;
};

// A collision object's shape owners, 2D or 3D, in ascending id order, and
// the bookkeeping of their shapes' server places that both share.
// TOwnerData holds `shapes`, a list whose entries carry `index`, the shape's
// place among all the object's shapes on the server.
//
// The owners are one list sorted by id rather than a tree. A new id is the
// top one plus one, so a new owner goes at the end; a look-up is a
// bisection; removing an owner closes the list up, a walk the removal of
// its shapes makes anyway over every owner unless they were the last. Nearly
// every object has one owner holding one shape (a body and its
// CollisionShape): with the first owner held in the object and its first
// shape in the owner, that costs no allocation to make or to free.
template <class TOwnerData>
class CollisionShapeOwners : public CollisionShapeOwnersWork {
	struct Entry {
		uint32_t id = 0;
		TOwnerData data;
	};
	InlineVector<Entry> entries;

	// The owner's place in entries, or -1.
	int _find(uint32_t p_id) const {
		const int low = sorted_first_not_before(entries.size(), [&](int i) { return entries[i].id < p_id; });
		return low < entries.size() && entries[low].id == p_id ? low : -1;
	}

public:
	bool has(uint32_t p_id) const { return _find(p_id) >= 0; }
	bool empty() const { return entries.empty(); }
	int size() const { return entries.size(); }
	// The owners by place, ascending ids.
	uint32_t id_at(int p_place) const { return entries[p_place].id; }

	TOwnerData *getptr(uint32_t p_id) {
		const int place = _find(p_id);
		return place < 0 ? nullptr : &entries[place].data;
	}
	const TOwnerData *getptr(uint32_t p_id) const {
		const int place = _find(p_id);
		return place < 0 ? nullptr : &entries[place].data;
	}
	// Only for an id that has() holds: any other stops the process.
	TOwnerData &operator[](uint32_t p_id) {
		TOwnerData *data = getptr(p_id);
		FATAL_IF(!data);
		return *data;
	}
	const TOwnerData &operator[](uint32_t p_id) const {
		const TOwnerData *data = getptr(p_id);
		FATAL_IF(!data);
		return *data;
	}

	// The id the next owner gets: 0 when there is none, else the top id plus
	// one, so that an id freed at the top is given out again and one below
	// it is not.
	uint32_t next_id() const { return entries.empty() ? 0 : entries[entries.size() - 1].id + 1; }
	// A new owner with default data under next_id(), which r_id receives;
	// null (reported) when it could not be stored.
	TOwnerData *create(uint32_t &r_id) {
		Entry entry;
		entry.id = next_id();
		r_id = entry.id;
		if (entries.push_back(std::move(entry)) != OK) {
			return nullptr;
		}
		return &entries[entries.size() - 1].data;
	}
	// The later owners move down one place; their ids stay.
	void erase(uint32_t p_id) {
		const int place = _find(p_id);
		if (place >= 0) {
			entries.remove(place);
		}
	}

	// The server drops a shape by closing the gap: every later shape moves
	// down one place. The last of p_shape_count places leaves no gap, and
	// nothing is walked: an object freed child by child drops its last shape
	// each time, where a walk per shape was quadratic.
	void close_gap(int p_removed_index, int p_shape_count) {
		if (p_removed_index == p_shape_count - 1) {
			return;
		}
		for (int e = 0; e < entries.size(); e++) {
			auto &shapes = entries[e].data.shapes;
			gap_entries_visited += shapes.size();
			for (int i = 0; i < shapes.size(); i++) {
				if (shapes[i].index > p_removed_index) {
					shapes[i].index -= 1;
				}
			}
		}
	}

	// Empties r_owner (one of these owners) as removing its first shape
	// again and again does: p_remove gets each server place in that order
	// (the first shape's place as it is by then), and the other owners'
	// places close up once at the end instead of once per shape, which made
	// clearing an owner of many shapes (a big polygon's pieces) walk every
	// entry for each. An owner's places rise in its list order (a new shape
	// takes the next place and closing a gap keeps the order), so its j-th
	// removal finds its shape j places lower. False, with nothing done, if
	// they do not rise.
	template <class F>
	bool clear_owner(TOwnerData &r_owner, int &r_shape_count, F p_remove) {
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
			close_gap(index, r_shape_count);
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
		for (int e = 0; e < entries.size(); e++) {
			auto &shapes = entries[e].data.shapes;
			gap_entries_visited += shapes.size();
			for (int i = 0; i < shapes.size(); i++) {
				const int index = shapes[i].index;
				// The removed places below this one.
				const int low = sorted_first_not_before(count, [&](int j) { return removed[j] < index; });
				if (low > 0) {
					shapes[i].index = index - low;
				}
			}
		}
		return true;
	}

	// The owner of the shape at a server place, walking owners by ascending
	// id and each one's shapes in order; 0 (no owner) when none holds it.
	uint32_t find_owner(int p_index) const {
		for (int e = 0; e < entries.size(); e++) {
			const auto &shapes = entries[e].data.shapes;
			for (int i = 0; i < shapes.size(); i++) {
				if (shapes[i].index == p_index) {
					return entries[e].id;
				}
			}
		}
		return 0;
	}
};
