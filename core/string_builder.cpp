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

	wchar_t *buffer = memnew_arr(wchar_t, total_length);
	FAIL_NULL_V(buffer, String());

	int current_position = 0;
	int string_elem = 0;
	int c_string_elem = 0;
	for (int i = 0; i < piece_order.size(); i++) {
		if (piece_order[i] == -1) {
			const String &s = strings[string_elem];
			memcpy(buffer + current_position, s.ptr(), s.length() * sizeof(wchar_t));
			current_position += s.length();
			string_elem++;
		} else {
			// 8-bit text widens with its sign, as String does with C strings.
			const char *s = c_strings[c_string_elem];
			for (int32_t j = 0; j < piece_order[i]; j++) {
				buffer[current_position + j] = (wchar_t)(signed char)s[j];
			}
			current_position += piece_order[i];
			c_string_elem++;
		}
	}

	const String final_string = String(buffer, (int)total_length);
	memdelete_arr(buffer);
	return final_string;
}
