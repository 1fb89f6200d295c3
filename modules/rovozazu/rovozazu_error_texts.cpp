/*
 * Builds the messages for failed calls, operators, index and property accesses from the error and
 * the values involved. Call messages go through the call_error overload that takes a type: the
 * overloads given an argument array first get that type from refused_type, while the method,
 * built-in and constructor variants supply their own wording for the place. type_name_of names the
 * values, and near_member adds a spelling hint where a name was not found. No state is kept
 * between calls.
 */
#include "modules/rovozazu/rovozazu_error_texts.h"

#include "core/near_name.h"
#include "core/object.h"

String ROVozazuErrorTexts::stack_overflow(int p_depth) {
	return "Stack overflow (stack size: " + itos(p_depth) + "). Check for infinite recursion in your script.";
}

String ROVozazuErrorTexts::type_name_of(const Variant &p_value) {
	if (p_value.get_type() == Variant::OBJECT) {
		Object *obj = p_value;
		// A variant can be of type OBJECT and still hold a null pointer, so this test has to come
		// before get_class().
		if (!obj) {
			return "null instance";
		}
		return obj->get_class();
	}
	return Variant::get_type_name(p_value.get_type());
}

// p_refused: the type of the argument an invalid-argument error names.
String ROVozazuErrorTexts::call_error(const Variant::CallError &p_err, const String &p_where, Variant::Type p_refused) {
	switch (p_err.error) {
		case Variant::CallError::CALL_ERROR_INVALID_ARGUMENT:
			// The error counts arguments from zero and the text from one, so index 0 reads as
			// "argument 1". In the two count errors below, the same field holds the expected
			// number of arguments and is printed unchanged.
			return "Invalid type in " + p_where + ". Cannot convert argument " + itos(p_err.argument + 1) + " from " + Variant::get_type_name(p_refused) + " to " + Variant::get_type_name(p_err.expected) + ".";
		case Variant::CallError::CALL_ERROR_TOO_MANY_ARGUMENTS:
			return "Invalid call to " + p_where + ". Expected " + itos(p_err.argument) + " arguments.";
		case Variant::CallError::CALL_ERROR_TOO_FEW_ARGUMENTS:
			return "Invalid call to " + p_where + ". Expected " + itos(p_err.argument) + " arguments.";
		case Variant::CallError::CALL_ERROR_INVALID_METHOD:
			return "Invalid call. Nonexistent " + p_where + ".";
		case Variant::CallError::CALL_ERROR_INSTANCE_IS_NULL:
			return "Attempt to call " + p_where + " on a null instance.";
		default:
			return "Bug, call error: #" + itos(p_err.error);
	}
}

Variant::Type ROVozazuErrorTexts::refused_type(const Variant::CallError &p_err, const Variant **p_args) {
	// The array is indexed for an invalid argument only, since the field means something else in
	// other errors. With too few arguments it may be 2 for a call that passed one, and p_args[2]
	// would read past the end.
	return p_err.error == Variant::CallError::CALL_ERROR_INVALID_ARGUMENT ? p_args[p_err.argument]->get_type() : Variant::NIL;
}

String ROVozazuErrorTexts::call_error(const Variant::CallError &p_err, const String &p_where, const Variant **p_args) {
	return call_error(p_err, p_where, refused_type(p_err, p_args));
}

String ROVozazuErrorTexts::operator_error(Variant::Operator p_op, const Variant &p_a, const Variant &p_b, const Variant &p_result) {
	// Unary operators have one operand, so p_b is left out of the text instead of being reported
	// as a second operand.
	if (p_op == Variant::OP_NEGATE || p_op == Variant::OP_POSITIVE || p_op == Variant::OP_NOT || p_op == Variant::OP_BIT_NEGATE) {
		return "Invalid operand '" + type_name_of(p_a) + "' in operator '" + Variant::get_operator_name(p_op) + "'.";
	}
	String text = "Invalid operands '" + type_name_of(p_a) + "' and '" + type_name_of(p_b) + "' in operator '" + Variant::get_operator_name(p_op) + "'";
	if (p_op == Variant::OP_MODULE && p_a.get_type() == Variant::STRING && p_result.get_type() == Variant::STRING) {
		// A failed format leaves the formatter's reason as its result.
		return text + ": " + String(p_result) + ".";
	}
	// Both operands must be integers and the right one zero: 5 % 0 gets the division text, while 5
	// % "a" falls through to the plain ending. The type checks come first so that p_b is converted
	// only when it is an integer.
	if ((p_op == Variant::OP_DIVIDE || p_op == Variant::OP_MODULE) && p_a.get_type() == Variant::INT && p_b.get_type() == Variant::INT && int64_t(p_b) == 0) {
		return text + ". It is a division by zero.";
	}
	return text + ".";
}

// The base's one property (or method) near a name it lacks, as
// " (did you mean ...)"; nothing when the base has that name (the access
// failed for another reason) or no one name is near. Failure paths only.
String ROVozazuErrorTexts::near_member(const Variant &p_base, const String &p_name, bool p_method) {
	// A null object has no lists to search, and the method branch below would call through the
	// null pointer.
	if (p_base.get_type() == Variant::OBJECT && !p_base.operator Object *()) {
		return String();
	}
	Vector<String> names;
	if (p_method) {
		List<MethodInfo> methods;
		if (p_base.get_type() == Variant::OBJECT) {
			p_base.operator Object *()->get_method_list(&methods);
		} else {
			p_base.get_method_list(&methods);
		}
		for (const List<MethodInfo>::Element *E = methods.front(); E; E = E->next()) {
			names.push_back(E->get().name);
		}
	} else {
		List<PropertyInfo> properties;
		p_base.get_property_list(&properties);
		for (const List<PropertyInfo>::Element *E = properties.front(); E; E = E->next()) {
			// Category and group entries are headings in the property list, not properties, so
			// they must not be offered as a suggestion.
			if (!(E->get().usage & (PROPERTY_USAGE_CATEGORY | PROPERTY_USAGE_GROUP))) {
				names.push_back(E->get().name);
			}
		}
	}
	if (names.find(p_name) != -1) {
		return String();
	}
	return did_you_mean(p_name, names);
}

String ROVozazuErrorTexts::index_error(bool p_set, const String &p_index, const Variant &p_base, const Variant *p_value) {
	// p_value is read for a failed set only, where it must point to the value being assigned; a
	// failed get never touches it.
	if (p_set) {
		return "Invalid set index '" + p_index + "' (on base: '" + type_name_of(p_base) + "') with value of type '" + type_name_of(*p_value) + "'." + near_member(p_base, p_index, false);
	}
	return "Invalid get index '" + p_index + "' (on base: '" + type_name_of(p_base) + "')." + near_member(p_base, p_index, false);
}

String ROVozazuErrorTexts::property_error(bool p_set, const StringName &p_name, const Object *p_owner) {
	// p_owner is dereferenced directly, so it must not be null. Unlike index_error, this text
	// carries no spelling hint.
	return String(p_set ? "Invalid set property '" : "Invalid get property '") + String(p_name) + "' (on base: '" + p_owner->get_class() + "').";
}

// p_head, the value's type name, p_tail.
String ROVozazuErrorTexts::type_text(const char *p_head, const Variant &p_value, const char *p_tail) {
	return String(p_head) + type_name_of(p_value) + p_tail;
}

String ROVozazuErrorTexts::method_call_error(const Variant::CallError &p_err, const StringName &p_method, const Variant &p_base, Variant::Type p_refused) {
	// With no instance there is no base type worth naming and no method list to search, so the
	// text gives the method name alone.
	if (p_err.error == Variant::CallError::CALL_ERROR_INSTANCE_IS_NULL) {
		return call_error(p_err, "function '" + String(p_method) + "'", p_refused);
	}
	String text = call_error(p_err, "function '" + String(p_method) + "' in base '" + type_name_of(p_base) + "'", p_refused);
	// Only a missing method calls for a spelling hint. After a wrong argument type or count the
	// method was found, and gathering the base's whole method list would be wasted work.
	if (p_err.error == Variant::CallError::CALL_ERROR_INVALID_METHOD) {
		text += near_member(p_base, p_method, true);
	}
	return text;
}

String ROVozazuErrorTexts::method_call_error(const Variant::CallError &p_err, const StringName &p_method, const Variant &p_base, const Variant **p_args) {
	return method_call_error(p_err, p_method, p_base, refused_type(p_err, p_args));
}

String ROVozazuErrorTexts::builtin_error(ROVozazuFunctions::Function p_func, const Variant::CallError &p_err, const Variant **p_args, const Variant &p_result) {
	const String name = ROVozazuFunctions::get_func_name(p_func);
	// A string left in the result is taken as the function's own explanation and replaces the
	// general text, whatever kind of error p_err holds. With any other result type, the message is
	// built from p_err and the arguments.
	if (p_result.get_type() == Variant::STRING) {
		return "Error calling built-in function '" + name + "': " + String(p_result);
	}
	return call_error(p_err, "built-in function '" + name + "'", p_args);
}

String ROVozazuErrorTexts::constructor_error(Variant::Type p_type, const Variant::CallError &p_err, const Variant **p_args) {
	return call_error(p_err, "'" + Variant::get_type_name(p_type) + "' constructor", p_args);
}
