#pragma once

#include "core/variant.h"

// The built-in functions that the expression language, the script language
// and visual scripts share with the same behaviour: one row per function,
// found by name. Each caller keeps its own ids (they are stored in saved
// scripts and byte code), its own count rules and error texts, and its own
// versions of the functions where its behaviour differs; a name without a
// row here is one that differs.
class BuiltinFunctionTable {
public:
	struct Row {
		const char *name;
		int8_t argument_count;
		// Bit i set: argument i must be an int or a float. Callers that
		// check kinds refuse the first other value; the functions convert
		// whatever they are given.
		uint8_t number_arguments;
		// Reads exactly argument_count arguments. Assigns the result unless
		// the function has none (randomize, seed, print ...) or it refuses
		// an argument through r_error; it never sets CALL_OK.
		void (*call)(const Variant **p_args, Variant &r_ret, Variant::CallError &r_error);
	};

	// The row of a name, exact and case-sensitive; null when there is none.
	static const Row *find(const char *p_name);
	static int get_row_count();
	static const Row &get_row(int p_index);
	// Invalid argument (expected float) on the first argument the row wants
	// as a number that is not one; true when every such argument is one.
	static bool check_numbers(const Row &p_row, const Variant **p_args, Variant::CallError &r_error);
};
