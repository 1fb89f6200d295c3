#pragma once

#include "core/ustring.h"

#include <stdint.h>

// The values that String::sprintf reads, seen through the few questions it
// asks of them. The value type answers them over an Array; the formatter
// itself thus depends only on strings and can be built and tested before the
// value layer exists.
class StringFormatArgs {
public:
	virtual ~StringFormatArgs() {}

	virtual int size() const = 0;
	// An int or a float; a bool is not a number here.
	virtual bool is_number(int p_index) const = 0;
	virtual bool is_string(int p_index) const = 0;
	// The value as a 64-bit integer (floats truncated toward zero).
	virtual int64_t get_int(int p_index) const = 0;
	virtual double get_float(int p_index) const = 0;
	// The text form of any value.
	virtual String get_text(int p_index) const = 0;
	// The value itself when it is held as a string (so "%s" need not copy
	// it), otherwise null and get_text answers.
	virtual const String *get_string(int p_index) const { return nullptr; }
};

// One substitution of String::format, with both texts already converted from
// values (quote stripping is the formatter's job).
struct StringFormatEntry {
	String key;
	String value;
	// A plain array element: key is its index, and a placeholder without "_"
	// takes such values one after another instead.
	bool positional = false;
};
