#include "core/string_builder.h"

#include "core/error_macros.h"
#include "core/os/memory.h"

#include <string.h>

StringBuilder &StringBuilder::append(const String &p_string) {
	strings.push_back(p_string);
	piece_order.push_back(-1);
	total_length += p_string.length();
	return *this;
}

StringBuilder &StringBuilder::append(const char *p_cstring) {
	const int32_t len = (int32_t)strlen(p_cstring);
	c_strings.push_back(p_cstring);
	piece_order.push_back(len);
	total_length += len;
	return *this;
}

String StringBuilder::as_string() const {
	if (total_length == 0) {
		return String();
	}

	// Joined straight into the result's block.
	String result;
	FAIL_IF_V(total_length >= (uint32_t)INT32_MAX || result.resize((int)total_length + 1) != OK, String());
	CharType *buffer = result.ptrw();

	int current_position = 0;
	int string_elem = 0;
	int c_string_elem = 0;
	for (int i = 0; i < piece_order.size(); i++) {
		if (piece_order[i] == -1) {
			const String &s = strings[string_elem];
			memcpy(buffer + current_position, s.ptr(), s.length() * sizeof(CharType));
			current_position += s.length();
			string_elem++;
		} else {
			// 8-bit text widens with its sign, as String does with C strings.
			const char *s = c_strings[c_string_elem];
			for (int32_t j = 0; j < piece_order[i]; j++) {
				buffer[current_position + j] = (CharType)(signed char)s[j];
			}
			current_position += piece_order[i];
			c_string_elem++;
		}
	}
	buffer[total_length] = 0;

	// A string piece may hold a NUL of its own: the text ends there, as a
	// string made from the characters would.
	for (uint32_t i = 0; i < total_length; i++) {
		if (buffer[i] == 0) {
			result.resize((int)i + (i ? 1 : 0));
			break;
		}
	}
	return result;
}
