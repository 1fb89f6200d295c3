#pragma once

#include "core/bind/json_parse_result.h"
#include "core/object.h"

// Script-facing JSON printing and parsing, published as the singleton JSON.
// Core registration makes the one instance at start-up; a later instance
// does not take its place.
class _JSON : public Object {
	TDCLASS(_JSON, Object);

	static _JSON *singleton;

protected:
	static void _bind_methods();

public:
	static _JSON *get_singleton() { return singleton; }

	String print(const Variant &p_value, const String &p_indent = "", bool p_sort_keys = false);
	Ref<JSONParseResult> parse(const String &p_json);

	_JSON();
	~_JSON();
};
