#include "core/method_bind.h"

#include "core/project_run_warnings.h"

const Variant MethodBind::_nil;

void MethodBind::_refuse_ptrcall() {
	// Variable-argument methods take values only.
	FAIL_NOW();
}

void MethodBind::_refuse_missing_object(int p_arg) const {
	REPORT_ERROR(String("Method '") + instance_class + "::" + String(name) + "' needs an object of class " + get_argument_class(p_arg) + " as argument " + itos(p_arg + 1) + ".");
}

void MethodBind::_report_other_class(int p_arg, const Variant &p_value, bool p_refused) const {
	const Object *given = p_value;
	const String text = String("Method '") + instance_class + "::" + String(name) + "' takes an object of class " + get_argument_class(p_arg) + " as argument " + itos(p_arg + 1) + ", not " + (given ? given->get_class() : String("Object")) + (p_refused ? "; the call is refused." : "; it gets null.");
	// Told in its first frame only in a game run: a script may make the
	// same call every frame.
	if (!ProjectRunWarnings::is_repeat("object argument " + text)) {
		REPORT_ERROR(text);
	}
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
