#pragma once

#include "core/object_db.h"
#include "core/vector.h"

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
		if (p_capacity > STACK_ENTRIES) {
			heap.resize(p_capacity);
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
};
