#pragma once

#include "core/typedefs.h"

#include <stdint.h>

// Joins the 16-bit units that "\uXXXX" escapes carry (JSON, the text
// notation) into characters: a high surrogate waits for the low one after it,
// and the pair becomes the one character it encodes. A surrogate without its
// partner becomes U+FFFD, so that no string read from an escape holds a
// surrogate, which UTF-8 cannot carry.
class Utf16Joiner {
public:
	static const CharType REPLACEMENT = 0xFFFD;

	static bool is_high_surrogate(uint32_t p_unit) { return p_unit >= 0xD800 && p_unit <= 0xDBFF; }
	static bool is_low_surrogate(uint32_t p_unit) { return p_unit >= 0xDC00 && p_unit <= 0xDFFF; }
	static uint32_t join(uint32_t p_high, uint32_t p_low) { return 0x10000 + ((p_high - 0xD800) << 10) + (p_low - 0xDC00); }

	// The characters one escape's unit completes, in r_chars; returns how
	// many (0 while a high surrogate waits, up to 2 when a waiting one is
	// refused and the new unit stands alone).
	int add_unit(uint32_t p_unit, CharType r_chars[2]) {
		if (is_low_surrogate(p_unit)) {
			r_chars[0] = pending_high ? (CharType)join(pending_high, p_unit) : REPLACEMENT;
			pending_high = 0;
			return 1;
		}
		int count = 0;
		if (pending_high) {
			r_chars[count++] = REPLACEMENT;
			pending_high = 0;
		}
		if (is_high_surrogate(p_unit)) {
			pending_high = p_unit;
		} else {
			r_chars[count++] = (CharType)p_unit;
		}
		return count;
	}

	// Before anything that is not an escape, and at the end of the text: a
	// high surrogate left waiting gives REPLACEMENT; 0 when none waits.
	CharType flush() {
		if (!pending_high) {
			return 0;
		}
		pending_high = 0;
		return REPLACEMENT;
	}

private:
	uint32_t pending_high = 0;
};
