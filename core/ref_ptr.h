#pragma once

#include "core/rid.h"

// A type-erased holder of one reference to a reference-counted object: code
// that cannot name the object's class (the variant type, the script link of
// every object) keeps such an object alive through it. The storage holds the
// object model's counting handle in place; Ref reads and writes it there
// through get_data() to convert to and from typed references.
class RefPtr {
	// One pointer: the size of the counting handle.
	alignas(void *) mutable char data[sizeof(void *)];

public:
	bool is_null() const;
	// The inner storage, for the object model's Ref.
	void *get_data() const { return data; }
	// Both hold the same object, or both are empty.
	bool operator==(const RefPtr &p_other) const;
	// The RID of a held resource; the empty RID for anything else.
	RID get_rid() const;
	// Releases the held object (deleting it when this was its last
	// reference) and becomes empty.
	void unref();

	RefPtr &operator=(const RefPtr &p_other);
	RefPtr(const RefPtr &p_other);
	RefPtr();
	~RefPtr();
};
