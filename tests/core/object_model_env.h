#pragma once

#include "core/object.h"
#include "core/reference.h"

namespace tandu_test {

// Nothing left to do: the core start-up of every test binary (tests/support)
// brings up the name table, the object and class registries, the core types
// and a message queue before the first test. Kept for the tests that call it.
inline void setup_object_model() {}

// Lets go of a counted object's one reference (taken with init_ref): freed
// as its last handle would free it.
inline void let_go_of_last_reference(Object *p_object) {
	Reference *r = Object::cast_to<Reference>(p_object);
	if (r->unreference()) {
		memdelete(r);
	}
}

} // namespace tandu_test
