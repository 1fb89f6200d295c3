#pragma once

#include "core/object_db.h"
#include "core/string_name.h"
#include "core/variant.h"

// What a failed call tells its reporter beyond its CallError. Either the
// method that refused the call has reported the failure already (a script
// function that failed and said why, a refused free()), so nobody reports it
// again; or the call only passed another one on (`call`, `callv`, a FuncRef's
// call_func) and returns that call's error as its own, so the report names
// the method that failed, with that method's own argument numbers.
//
// One note per thread, for the failure being returned: the method that
// refused or passed on the call writes it, the caller takes it right after
// the call. A note is taken only by the call it names (its object, method
// and error kind), and taking clears it, so a note nobody took is never
// read as a later call's.
class CallFailure {
public:
	// Whether the failure was reported where it happened.
	bool reported = false;
	// The call that failed: its object (0 where none lived), its method, the
	// number of arguments it was given and the type of the one it refused.
	ObjectID base_id = 0;
	StringName method;
	int argument_count = 0;
	Variant::Type argument_type = Variant::NIL;

	// By a method that reported why it refused p_method on p_base.
	static void note_reported(ObjectID p_base, const StringName &p_method, const Variant::CallError &p_error);
	// By a method (p_outer_method on p_outer) that passed p_method on p_base
	// on and returns its error p_error. A note the passed call left (it
	// passed one on itself, or reported) is kept, now under the outer call.
	static void note_passed_on(ObjectID p_outer, const char *p_outer_method, ObjectID p_base, const StringName &p_method, const Variant **p_args, int p_argcount, const Variant::CallError &p_error);
	// By the caller of p_method on p_base, which failed with p_error: the
	// note that call left, if any. The note is cleared either way.
	static bool take(ObjectID p_base, const StringName &p_method, const Variant::CallError &p_error, CallFailure &r_failure);
	// take() for a caller that words the failure itself: whether the failed
	// call's method reported it already, so that it is not told again.
	static bool was_reported(ObjectID p_base, const StringName &p_method, const Variant::CallError &p_error);

	// The failure in the engine's words for a failed call,
	// "'Class::method': ..." (Variant::get_call_error_text).
	String text(const Variant::CallError &p_error) const;
};
