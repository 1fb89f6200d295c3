#pragma once

// JSON text to and from values. A hand-written recursive-descent reader over
// the text's characters and a recursive printer, both lenient in the ways
// the engine has always been: trailing commas are accepted, text after the
// first value is ignored, every number reads as a float, and the printer
// quotes whatever it cannot write structurally.
//
// Nesting is bounded on both sides (JSON_MAX_DEPTH): deeper text is refused
// with ERR_PARSE_ERROR, and a value nested deeper (or holding itself) prints
// null from that level on, with one report.

#include "core/error_list.h"
#include "core/ustring.h"
#include "core/variant.h"

class JSON {
public:
	// The same bound as the other walks of values, so whatever parses also
	// prints, compares and hashes.
	enum {
		JSON_MAX_DEPTH = VariantRecursion::MAX_DEPTH
	};

private:
	enum TokenType {
		TK_CURLY_BRACKET_OPEN,
		TK_CURLY_BRACKET_CLOSE,
		TK_BRACKET_OPEN,
		TK_BRACKET_CLOSE,
		TK_IDENTIFIER,
		TK_STRING,
		TK_NUMBER,
		TK_COLON,
		TK_COMMA,
		TK_EOF,
		TK_MAX
	};

	struct Token {
		TokenType type;
		// A string, number or word left in the source for parse_value.
		bool deferred = false;
		Variant value;
	};

	static const char *tk_name[TK_MAX];

	// The reader over wide characters or over UTF-8 bytes, and the printer
	// into wide characters or UTF-8 bytes (json.cpp): one set of rules each.
	template <class C>
	class Reader;
	template <class S>
	class Writer;

public:
	// An empty indent prints compactly; any other gives one item a line.
	static String print(const Variant &p_var, const String &p_indent = "", bool p_sort_keys = false);
	// The same text as print(...).utf8(), written straight as UTF-8.
	static CharString print_utf8(const Variant &p_var, const String &p_indent = "", bool p_sort_keys = false);
	// On failure the result is left as it was; r_err_line counts the line
	// feeds before the failure (0 on the first line).
	static Error parse(const String &p_json, Variant &r_ret, String &r_err_str, int &r_err_line);
	// The same as parse(String::utf8(p_utf8, p_len), ...) (a negative length
	// reads up to the first NUL), read from the bytes without widening the
	// whole text first. Bytes that are no UTF-8 text fail as that does.
	static Error parse_utf8(const char *p_utf8, int p_len, Variant &r_ret, String &r_err_str, int &r_err_line);
};
