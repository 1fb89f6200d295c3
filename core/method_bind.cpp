#include "core/method_bind.h"

#include "core/call_failure.h"
#include "core/error_macros.h"
#include "core/project_run_warnings.h"
#include "core/script_call_site.h"
#include "core/shown_object.h"

const Variant MethodBind::_nil;

void MethodBind::_refuse_ptrcall() {
	// Variable-argument methods take values only.
	FAIL_NOW();
}

void MethodBind::_refuse_enum_argument(Object *p_object, int p_argument, int64_t p_value, Variant::CallError *r_error) const {
	const BoundEnum *values = get_argument_enum(p_argument);
	const String site = value_set_site();
	const String text = "Method \"" + String(name) + "\" of " + shown_object(p_object) + " takes " + (values ? values->taken_values() : String()) + " as argument " + itos(p_argument + 1) + ", not " + itos(p_value) + (site.empty() ? String() : ", called at " + site) + "; it is not called.";
	// Told once a frame where the warnings are on, as failed calls are: a
	// script may make the same call every frame.
	if (!ProjectRunWarnings::is_repeat("method argument " + text)) {
		REPORT_ERROR(text);
	}
	if (r_error) {
		r_error->error = Variant::CallError::CALL_ERROR_INVALID_ARGUMENT;
		r_error->argument = p_argument;
		r_error->expected = Variant::INT;
		// Said here with the values it takes: the caller's "cannot convert"
		// would name an int where an int was given.
		CallFailure::note_reported(p_object->get_instance_id(), name, *r_error);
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
