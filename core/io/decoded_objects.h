#pragma once

#include "core/object_db.h"
#include "core/vector.h"

// The objects a decode of values made that nothing counts references to
// (every class outside Reference). Until someone takes the decoded value
// they are the decoder's caller's: a caller that drops the value instead
// (a refused call, a property that was not there) lets this free them, so
// a peer cannot fill memory with objects nobody holds.
//
// Objects are held by id and freed in the order they were made, outer
// before inner: one that an outer object freed with itself is skipped.
class DecodedObjects {
	Vector<ObjectID> made;

public:
	void add(ObjectID p_id) { made.push_back(p_id); }
	int size() const { return made.size(); }
	// Frees what was made since the count was p_size and forgets it.
	void free_since(int p_size);
	// The value went where it was meant to: its objects are the taker's.
	void hand_over() { made.clear(); }

	DecodedObjects() {}
	~DecodedObjects() { free_since(0); }
	DecodedObjects(const DecodedObjects &) = delete;
	DecodedObjects &operator=(const DecodedObjects &) = delete;
};
