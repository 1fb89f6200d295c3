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
		Variant value;
	};

	struct PrintState;

	static const char *tk_name[TK_MAX];

	static void _print_var(const Variant &p_var, const String &p_indent, int p_cur_indent, bool p_sort_keys, PrintState &p_state, String &r_out);

	static Error _get_token(const CharType *p_str, int &index, int p_len, Token &r_token, int &line, String &r_err_str);
	static Error _parse_value(Variant &value, Token &token, const CharType *p_str, int &index, int p_len, int &line, int p_depth, String &r_err_str);
	static Error _parse_array(Array &array, const CharType *p_str, int &index, int p_len, int &line, int p_depth, String &r_err_str);
	static Error _parse_object(Dictionary &object, const CharType *p_str, int &index, int p_len, int &line, int p_depth, String &r_err_str);

public:
	// An empty indent prints compactly; any other gives one item a line.
	static String print(const Variant &p_var, const String &p_indent = "", bool p_sort_keys = false);
	// On failure the result is left as it was; r_err_line counts the line
	// feeds before the failure (0 on the first line).
	static Error parse(const String &p_json, Variant &r_ret, String &r_err_str, int &r_err_line);
};
