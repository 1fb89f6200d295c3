#pragma once

#include "core/object_db.h"

// An object kept across calls that something else may free: above all a
// control's own part (a timer, a field, an inner dialog), which get_children
// hands to scripts like any child. The address is handed out only while the
// object's id still names a live object, and ids are never given twice, so
// neither the freed object nor another one made at its address is reached
// through it. Each get() is one id look-up: callers ask once per use and go
// on without the part when it answers null.
//
// T may be incomplete where the holder is declared; it must be complete
// where the holder is set.
template <class T>
class HeldObject {
	T *object = nullptr;
	ObjectID id = 0;

public:
	HeldObject &operator=(T *p_object) {
		object = p_object;
		id = p_object ? p_object->get_instance_id() : 0;
		return *this;
	}
	// Null once the object is gone, or if none was set.
	T *get() const { return id && ObjectDB::get_instance(id) ? object : nullptr; }
};
