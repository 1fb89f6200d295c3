#pragma once

#include "core/typedefs.h"

// The value of one hexadecimal digit (0-9, a-f, A-F), or -1 for any other
// character. Only ASCII digits count.
inline int hex_digit_value(CharType p_char) {
	if (p_char >= '0' && p_char <= '9') {
		return p_char - '0';
	}
	if (p_char >= 'a' && p_char <= 'f') {
		return p_char - 'a' + 10;
	}
	if (p_char >= 'A' && p_char <= 'F') {
		return p_char - 'A' + 10;
	}
	return -1;
}
