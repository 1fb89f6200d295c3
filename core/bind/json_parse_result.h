#pragma once

#include "core/reference.h"

// The outcome of a script's JSON parse: error, message, line and value.
// Scripts may also make and fill one themselves.
class JSONParseResult : public Reference {
	TDCLASS(JSONParseResult, Reference);

	Error error = OK;
	String error_string;
	int error_line = 0;
	Variant result;

protected:
	static void _bind_methods();

public:
	void set_error(Error p_error);
	Error get_error() const;

	void set_error_string(const String &p_error_string);
	String get_error_string() const;

	void set_error_line(int p_error_line);
	int get_error_line() const;

	void set_result(const Variant &p_result);
	Variant get_result() const;
};
