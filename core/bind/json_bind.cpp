/*
 * Wraps the engine's JSON printer and parser for scripts, packing the parser's several outputs
 * into one JSONParseResult.
 */
#include "core/bind/json_bind.h"

#include "core/class_db.h"
#include "core/io/json.h"
#include "core/method_bind.h"

_JSON *_JSON::singleton = nullptr;

String _JSON::print(const Variant &p_value, const String &p_indent, bool p_sort_keys) {
	return JSON::print(p_value, p_indent, p_sort_keys);
}

Ref<JSONParseResult> _JSON::parse(const String &p_json) {
	Ref<JSONParseResult> result;
	result.instance();

	Variant value;
	String error_string;
	int error_line = 0;
	Error error = JSON::parse(p_json, value, error_string, error_line);
	result->set_error(error);
	// Message and line are copied only on failure; after a success they keep the empty text and 0
	// they started with.
	if (error != OK) {
		result->set_error_string(error_string);
		result->set_error_line(error_line);
	}
	// Set in both cases, so scripts must check the error before they trust the value.
	result->set_result(value);
	return result;
}

void _JSON::_bind_methods() {
	ClassDB::bind_method("print", &_JSON::print, "", false);
	ClassDB::bind_method("parse", &_JSON::parse);
}

_JSON::_JSON() {
	if (!singleton) {
		singleton = this;
	}
}

_JSON::~_JSON() {
	if (singleton == this) {
		singleton = nullptr;
	}
}
