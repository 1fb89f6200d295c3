#pragma once

#include "core/map.h"
#include "core/object.h"
#include "core/vector.h"
#include "core/went.h"

// One physics step's contact changes of a rigid body (2D or 3D): the
// entries on the stack up to a fixed number, on the heap beyond it. Sized
// once for the most the step can push; a push past that is dropped.
class ContactScratchList {
public:
	struct Entry {
		ObjectID id = 0;
		int body_shape = 0;
		int local_shape = 0;
	};

private:
	// A script may ask for any number of reported contacts; most steps
	// change a few.
	static const int STACK_ENTRIES = 64;

	Entry stack[STACK_ENTRIES];
	Vector<Entry> heap;
	Entry *data = stack;
	int capacity = STACK_ENTRIES;
	int count = 0;

public:
	explicit ContactScratchList(int p_capacity) {
		// Without the heap array (after a report) the list keeps what the
		// stack entries hold.
		if (p_capacity > STACK_ENTRIES && heap.resize(p_capacity) == OK) {
			data = heap.ptrw();
			capacity = p_capacity;
		}
	}
	void push_back(const Entry &p_entry) {
		if (count < capacity) {
			data[count++] = p_entry;
		}
	}
	int size() const { return count; }
	const Entry &operator[](int p_index) const { return data[p_index]; }

	// Sorts a step's contacts, the first p_contact_count of p_state, against
	// the pairs a contact monitor has recorded, whose `tagged` marks the
	// caller has cleared: a contact not recorded enters, a recorded one is
	// tagged, and a recorded pair still untagged after them leaves.
	// TBodyState holds `shapes`, a VSet of TShapePair.
	template <class TShapePair, class TBodyState, class TDirectState>
	static void sort_step(TDirectState *p_state, int p_contact_count, Map<ObjectID, TBodyState> &r_body_map, ContactScratchList &r_entering, ContactScratchList &r_leaving) {
		for (int i = 0; i < p_state->get_contact_count() && i < p_contact_count; i++) {
			Entry entry;
			entry.id = p_state->get_contact_collider_id(i);
			entry.local_shape = p_state->get_contact_local_shape(i);
			entry.body_shape = p_state->get_contact_collider_shape(i);
			typename Map<ObjectID, TBodyState>::Element *E = r_body_map.find(entry.id);
			if (!E) {
				r_entering.push_back(entry);
				continue;
			}
			const int idx = E->get().shapes.find(TShapePair(entry.body_shape, entry.local_shape));
			if (idx == -1) {
				r_entering.push_back(entry);
			} else {
				E->get().shapes[idx].tagged = true;
			}
		}

		for (typename Map<ObjectID, TBodyState>::Element *E = r_body_map.front(); E; E = E->next()) {
			for (int i = 0; i < E->get().shapes.size(); i++) {
				if (!E->get().shapes[i].tagged) {
					Entry entry;
					entry.id = E->key();
					entry.body_shape = E->get().shapes[i].body_shape;
					entry.local_shape = E->get().shapes[i].local_shape;
					r_leaving.push_back(entry);
				}
			}
		}
	}

	// Hands every leaving pair to p_inout(0, id, body_shape, local_shape),
	// then every entering one with 1. A handler may free the body that
	// p_scope holds: nothing more is handed on once it is freed.
	template <class F>
	static Went report_step(const ContactScratchList &p_leaving, const ContactScratchList &p_entering, const Object::CallOutScope &p_scope, F p_inout) {
		for (int i = 0; i < p_leaving.size(); i++) {
			p_inout(0, p_leaving[i].id, p_leaving[i].body_shape, p_leaving[i].local_shape);
			if (p_scope.freed()) {
				return Went::FREED;
			}
		}
		for (int i = 0; i < p_entering.size(); i++) {
			p_inout(1, p_entering[i].id, p_entering[i].body_shape, p_entering[i].local_shape);
			if (p_scope.freed()) {
				return Went::FREED;
			}
		}
		return Went::ON;
	}
};
