/*
 * Stores the four parts of a parse outcome and publishes them to scripts as methods and
 * properties. The setters are independent and check nothing against each other, so whoever fills
 * the object keeps error, message, line and value consistent.
 */
#include "core/bind/json_parse_result.h"

#include "core/class_db.h"
#include "core/method_bind.h"

void JSONParseResult::set_error(Error p_error) {
	error = p_error;
}

Error JSONParseResult::get_error() const {
	return error;
}

void JSONParseResult::set_error_string(const String &p_error_string) {
	error_string = p_error_string;
}

String JSONParseResult::get_error_string() const {
	return error_string;
}

void JSONParseResult::set_error_line(int p_error_line) {
	error_line = p_error_line;
}

int JSONParseResult::get_error_line() const {
	return error_line;
}

void JSONParseResult::set_result(const Variant &p_result) {
	result = p_result;
}

Variant JSONParseResult::get_result() const {
	return result;
}

void JSONParseResult::_bind_methods() {
	ClassDB::bind_method("get_error", &JSONParseResult::get_error);
	ClassDB::bind_method("get_error_string", &JSONParseResult::get_error_string);
	ClassDB::bind_method("get_error_line", &JSONParseResult::get_error_line);
	ClassDB::bind_method("get_result", &JSONParseResult::get_result);

	ClassDB::bind_method("set_error", &JSONParseResult::set_error);
	ClassDB::bind_method("set_error_string", &JSONParseResult::set_error_string);
	ClassDB::bind_method("set_error_line", &JSONParseResult::set_error_line);
	ClassDB::bind_method("set_result", &JSONParseResult::set_result);

	// The class name "Error" is marked as the name of an enum by the usage flag. The accessors are
	// named by string, so renaming a binding above means changing it here too.
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "error", PROPERTY_HINT_NONE, "Error", PROPERTY_USAGE_CLASS_IS_ENUM), "set_error", "get_error");
	ADD_PROPERTY(PropertyInfo(Variant::STRING, "error_string"), "set_error_string", "get_error_string");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "error_line"), "set_error_line", "get_error_line");
	// NIL with this usage flag declares a property that may hold any type, as parsed JSON can be a
	// dictionary, array, number, text, boolean or null.
	ADD_PROPERTY(PropertyInfo(Variant::NIL, "result", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NIL_IS_VARIANT), "set_result", "get_result");
}
