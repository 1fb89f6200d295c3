#pragma once

#include "core/reference.h"

// A method of an object, held so that scripts can pass it around and call it
// later. It remembers the object by instance id and takes no count on it, so
// a call after the object is gone fails cleanly instead of reaching freed
// memory.
class FuncRef : public Reference {
	TDCLASS(FuncRef, Reference);

	ObjectID id = 0;
	StringName function;

protected:
	static void _bind_methods();

public:
	// Calls the method on the object; the instance-is-null error when there
	// is no object (any more), else the call's own outcome. Reports nothing:
	// a failure's CallFailure note names the held method for the caller.
	Variant call_func(const Variant **p_args, int p_argcount, Variant::CallError &r_error);
	// A null object is reported and keeps the previous target.
	void set_instance(Object *p_obj);
	// Not checked against the object's methods.
	void set_function(const StringName &p_func);
};
