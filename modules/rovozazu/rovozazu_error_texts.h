#pragma once

#include "core/ustring.h"
#include "core/variant.h"
#include "modules/rovozazu/rovozazu_functions.h"

class Object;
class StringName;

// The wording of the script machine's run-time errors, kept apart from the
// machine: each text is made only on a failure path, after which the
// machine reports it at the statement's line (rovozazu_function.h).
class ROVozazuErrorTexts {
public:
	static String stack_overflow(int p_depth);
	// A value's type as errors name it: an object by its class.
	static String type_name_of(const Variant &p_value);
	static String call_error(const Variant::CallError &p_err, const String &p_where, Variant::Type p_refused);
	static String call_error(const Variant::CallError &p_err, const String &p_where, const Variant **p_args);
	// The type of the argument an invalid-argument error names, else NIL.
	static Variant::Type refused_type(const Variant::CallError &p_err, const Variant **p_args);
	static String operator_error(Variant::Operator p_op, const Variant &p_a, const Variant &p_b, const Variant &p_result);
	static String near_member(const Variant &p_base, const String &p_name, bool p_method);
	static String index_error(bool p_set, const String &p_index, const Variant &p_base, const Variant *p_value);
	static String property_error(bool p_set, const StringName &p_name, const Object *p_owner);
	static String type_text(const char *p_head, const Variant &p_value, const char *p_tail);
	static String method_call_error(const Variant::CallError &p_err, const StringName &p_method, const Variant &p_base, Variant::Type p_refused);
	static String method_call_error(const Variant::CallError &p_err, const StringName &p_method, const Variant &p_base, const Variant **p_args);
	static String builtin_error(ROVozazuFunctions::Function p_func, const Variant::CallError &p_err, const Variant **p_args, const Variant &p_result);
	static String constructor_error(Variant::Type p_type, const Variant::CallError &p_err, const Variant **p_args);
};
