// The JSON reader over arbitrary text (bytes taken as UTF-8 when they are,
// else one character each), then both printer forms over what it read. The
// byte reader must agree with the wide reader over the decoded text, the
// UTF-8 printer with the wide printer, every number must print as rtos
// prints it, and printed text must read back to a value that prints the same.
#include "fuzz_target.h"

#include "core/array.h"
#include "core/dictionary.h"
#include "core/io/json.h"

#include <cstdlib>
#include <cmath>
#include <cstring>

namespace {

void json_fuzz_check(bool p_ok) {
	if (!p_ok) {
		abort();
	}
}

bool json_fuzz_same_bytes(const CharString &p_a, const CharString &p_b) {
	return p_a.length() == p_b.length() && memcmp(p_a.get_data(), p_b.get_data(), p_a.length()) == 0;
}

// Every number read prints alone as rtos writes it (the printer has a fast
// path of its own for the common ones).
void json_fuzz_check_numbers(const Variant &p_value, int p_depth) {
	if (p_depth > 8) {
		return;
	}
	if (p_value.get_type() == Variant::REAL) {
		const double number = p_value;
		json_fuzz_check(JSON::print(p_value) == rtos(number));
	} else if (p_value.get_type() == Variant::ARRAY) {
		const Array array = p_value;
		for (int i = 0; i < array.size() && i < 64; i++) {
			json_fuzz_check_numbers(array[i], p_depth + 1);
		}
	} else if (p_value.get_type() == Variant::DICTIONARY) {
		const Dictionary dictionary = p_value;
		const Array values = dictionary.values();
		for (int i = 0; i < values.size() && i < 64; i++) {
			json_fuzz_check_numbers(values[i], p_depth + 1);
		}
	}
}

// The same value read twice: the same shape, words and texts, numbers
// within the six decimals the printer keeps (and a relative 1e-12).
bool json_fuzz_same_value(const Variant &p_a, const Variant &p_b, int p_depth) {
	if (p_a.get_type() != p_b.get_type()) {
		return false;
	}
	switch (p_a.get_type()) {
		case Variant::REAL: {
			const double a = p_a, b = p_b;
			return a == b || std::fabs(a - b) <= 1e-6 + 1e-12 * std::fmax(std::fabs(a), std::fabs(b));
		}
		case Variant::ARRAY: {
			const Array a = p_a, b = p_b;
			if (a.size() != b.size()) {
				return false;
			}
			for (int i = 0; i < a.size(); i++) {
				if (!json_fuzz_same_value(a[i], b[i], p_depth + 1)) {
					return false;
				}
			}
			return true;
		}
		case Variant::DICTIONARY: {
			const Dictionary a = p_a, b = p_b;
			const Array a_keys = a.keys(), b_keys = b.keys();
			if (!json_fuzz_same_value(a_keys, b_keys, p_depth + 1)) {
				return false;
			}
			return json_fuzz_same_value(a.values(), b.values(), p_depth + 1);
		}
		default:
			return p_a == p_b;
	}
}

} // namespace

TANDU_FUZZ_TARGET(json) {
	String text;
	if (text.parse_utf8((const char *)data, int(size))) {
		for (size_t i = 0; i < size; i++) {
			text += CharType(data[i]);
		}
	}
	Variant value;
	String error;
	int line = 0;
	const Error read = JSON::parse(text, value, error, line);

	// The byte reader over the same bytes against the wide reader over their
	// decoded text.
	if (size < (1u << 20)) {
		Variant wide_value = String("untouched"), byte_value = String("untouched");
		String wide_error, byte_error;
		int wide_line = -1, byte_line = -1;
		const Error wide = JSON::parse(String::utf8((const char *)data, int(size)), wide_value, wide_error, wide_line);
		const Error bytes = JSON::parse_utf8((const char *)data, int(size), byte_value, byte_error, byte_line);
		json_fuzz_check(wide == bytes);
		json_fuzz_check(wide_error == byte_error);
		json_fuzz_check(wide_line == byte_line);
		json_fuzz_check(JSON::print(wide_value, "", true) == JSON::print(byte_value, "", true));
	}

	if (read != OK) {
		return 0;
	}
	const String compact = JSON::print(value);
	const String indented = JSON::print(value, "\t", true);
	json_fuzz_check(json_fuzz_same_bytes(JSON::print_utf8(value), compact.utf8()));
	json_fuzz_check(json_fuzz_same_bytes(JSON::print_utf8(value, "\t", true), indented.utf8()));
	json_fuzz_check_numbers(value, 0);

	// What was printed reads back to the same value; numbers only as near
	// as six decimals and the decimal reader, which is not correctly rounded
	// past fifteen digits, allow; unless rtos gave words past the format
	// (inf, nan).
	if (compact.find("inf") < 0 && compact.find("nan") < 0) {
		Variant again;
		String again_error;
		int again_line = 0;
		json_fuzz_check(JSON::parse(compact, again, again_error, again_line) == OK);
		json_fuzz_check(json_fuzz_same_value(value, again, 0));
	}
	return 0;
}
