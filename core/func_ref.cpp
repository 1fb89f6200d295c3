#include "core/func_ref.h"

#include "core/call_failure.h"
#include "core/class_db.h"

Variant FuncRef::call_func(const Variant **p_args, int p_argcount, Variant::CallError &r_error) {
	// A failure is the held method's, with its own arguments, also where
	// its object went: the note says which. Both ids are read before the
	// call, which may free this reference or the object.
	const ObjectID own_id = get_instance_id();
	const ObjectID target_id = id;
	const StringName method = function;
	Object *obj = target_id ? ObjectDB::get_instance(target_id) : nullptr;
	Variant ret;
	if (!obj) {
		r_error.error = Variant::CallError::CALL_ERROR_INSTANCE_IS_NULL;
	} else {
		ret = obj->call(method, p_args, p_argcount, r_error);
	}
	if (r_error.error != Variant::CallError::CALL_OK) {
		CallFailure::note_passed_on(own_id, "call_func", obj ? target_id : 0, method, p_args, p_argcount, r_error);
	}
	return ret;
}

void FuncRef::set_instance(Object *p_obj) {
	FAIL_NULL(p_obj);
	id = p_obj->get_instance_id();
}

void FuncRef::set_function(const StringName &p_func) {
	function = p_func;
}

void FuncRef::_bind_methods() {
	{
		MethodInfo mi;
		mi.name = "call_func";
		// The target is found by id: the call only hands the values on.
		ClassDB::bind_vararg_method(METHOD_FLAGS_DEFAULT, "call_func", &FuncRef::call_func, mi)->set_forwarding();
	}
	ClassDB::bind_method("set_instance", &FuncRef::set_instance);
	ClassDB::bind_method("set_function", &FuncRef::set_function);
}
