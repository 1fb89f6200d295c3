#include "core/method_bind.h"

const Variant MethodBind::_nil;

void MethodBind::_refuse_ptrcall() {
	// Variable-argument methods take values only.
	FAIL_NOW();
}

void MethodBind::_refuse_missing_object(int p_arg) const {
	REPORT_ERROR(String("Method '") + instance_class + "::" + String(name) + "' needs an object of class " + get_argument_class(p_arg) + " as argument " + itos(p_arg + 1) + ".");
}

void MethodBind::set_default_arguments(const Vector<Variant> &p_defargs) {
	default_arguments = p_defargs;
	default_argument_count = default_arguments.size();
}

MethodBind::MethodBind() {
	// A serial number per binding, failed ones included.
	static int last_id = 0;
	method_id = last_id++;
}

MethodBind::~MethodBind() {
}
