/*
 * Gives failed dynamic calls their wording and offers a call form for up to five plain values.
 * get_call_error_text only builds a string from a CallError and leaves its use to the caller,
 * while the five-value call runs the pointer-and-count call, reads the CallError and reports
 * certain failures itself. The two word their messages separately, so a change in one does not
 * reach the other.
 */
#include "core/variant.h"
#include "core/variant_internal.h"

#include "core/error_macros.h"
#include "core/object.h"

// The wording of failed dynamic calls, and the call form that takes plain values.

String Variant::get_call_error_text(Object *p_base, const StringName &p_method, const Variant **p_argptrs, int p_argcount, const Variant::CallError &ce) {
	String err_text;

	switch (ce.error) {
		case CallError::CALL_OK:
			return "Call OK";
		case CallError::CALL_ERROR_INVALID_METHOD:
			err_text = "Method not found.";
			break;
		case CallError::CALL_ERROR_INVALID_ARGUMENT: {
			// The index counts from 0 and the text from 1, so index 0 reads as argument 1. Without
			// p_argptrs the actual type cannot be looked up, and only the expected one is named.
			int errorarg = ce.argument;
			if (p_argptrs) {
				err_text = "Cannot convert argument " + itos(errorarg + 1) + " from " + Variant::get_type_name(p_argptrs[errorarg]->get_type()) + " to " + Variant::get_type_name(ce.expected) + ".";
			} else {
				err_text = "Cannot convert argument " + itos(errorarg + 1) + " from [missing argptr, type unknown] to " + Variant::get_type_name(ce.expected) + ".";
			}
		} break;
		case CallError::CALL_ERROR_TOO_MANY_ARGUMENTS:
		case CallError::CALL_ERROR_TOO_FEW_ARGUMENTS:
			// For both count errors ce.argument holds the expected number, not an index: 2 with a
			// p_argcount of 3 reads as expected 2, called with 3.
			err_text = "Method expected " + itos(ce.argument) + " arguments, but called with " + itos(p_argcount) + ".";
			break;
		case CallError::CALL_ERROR_INSTANCE_IS_NULL:
			err_text = "Instance is null";
			break;
		default:
			break;
	}

	String class_name = p_base->get_class();
	String script_file = VariantObjectAccess::get_script_file(p_base);
	if (!script_file.empty()) {
		class_name += "(" + script_file + ")";
	}
	return "'" + class_name + "::" + String(p_method) + "': " + err_text;
}

Variant Variant::call(const StringName &p_method, const Variant &p_arg1, const Variant &p_arg2, const Variant &p_arg3, const Variant &p_arg4, const Variant &p_arg5) {
	const Variant *argptr[5] = { &p_arg1, &p_arg2, &p_arg3, &p_arg4, &p_arg5 };
	// With 7, Nil and 3, argc stops at 1. The bound is tested first, so five set values never lead
	// to a read of argptr[5].
	int argc = 0;
	// A Nil value ends the list: it and every value after it are not passed.
	while (argc < 5 && argptr[argc]->get_type() != Variant::NIL) {
		argc++;
	}

	CallError error;
	Variant ret = call(p_method, argptr, argc, error);

	switch (error.error) {
		case CallError::CALL_ERROR_INVALID_ARGUMENT: {
			String err = "Invalid type for argument #" + itos(error.argument) + ", expected '" + Variant::get_type_name(error.expected) + "'.";
			REPORT_ERROR(err.utf8().get_data());
		} break;
		case CallError::CALL_ERROR_INVALID_METHOD: {
			String err = "Invalid method '" + String(p_method) + "' for type '" + Variant::get_type_name(type) + "'.";
			REPORT_ERROR(err.utf8().get_data());
		} break;
		case CallError::CALL_ERROR_TOO_MANY_ARGUMENTS: {
			String err = "Too many arguments for method '" + String(p_method) + "'";
			REPORT_ERROR(err.utf8().get_data());
		} break;
		default:
			break;
	}

	return ret;
}
