#pragma once

#include "core/typedefs.h"

// Where a body of the 2D or 3D physics server keeps one more reported
// contact: its contacts are a fixed number of slots (as many as the body
// reports), filled in order; once all are taken a new contact replaces the
// shallowest, and only when it goes deeper.
class ContactReportSlots {
public:
	// The slot for a contact of depth p_depth, or -1 for none: p_contacts
	// has p_slots entries with a `depth`, of which r_used are taken.
	template <class TContact>
	static int pick(const TContact *p_contacts, int p_slots, int &r_used, real_t p_depth) {
		if (r_used < p_slots) {
			return r_used++;
		}
		real_t least_depth = 1e20;
		int least_deep = -1;
		for (int i = 0; i < p_slots; i++) {
			if (i == 0 || p_contacts[i].depth < least_depth) {
				least_deep = i;
				least_depth = p_contacts[i].depth;
			}
		}
		if (least_deep >= 0 && least_depth < p_depth) {
			return least_deep;
		}
		return -1;
	}

	// Gives up the taken slots whose contact p_names (its other body is
	// freed or left the space), the others keeping their order: of
	// p_contacts, r_used are taken.
	template <class TContact, class TNames>
	static void drop(TContact *p_contacts, int &r_used, TNames p_names) {
		int kept = 0;
		for (int i = 0; i < r_used; i++) {
			if (p_names(p_contacts[i])) {
				continue;
			}
			if (kept != i) {
				p_contacts[kept] = p_contacts[i];
			}
			kept++;
		}
		r_used = kept;
	}
};
