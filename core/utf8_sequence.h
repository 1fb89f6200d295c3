#pragma once

#include "core/typedefs.h"

#include <stdint.h>

// One UTF-8 sequence: its length from the lead byte, its value, and whether
// that value may be read as a character. String's decoder and JSON's byte
// reader both take their answers from here, so that the two accept exactly
// the same text.
//
// Lead bytes describe sequences of up to six bytes; a sequence is only a
// character when it is the shortest form of its value and the value is a
// Unicode scalar (at most U+10FFFF, no surrogate). So no five- or six-byte
// sequence is ever a character: below 0x200000 it is an overlong form, above
// it is outside Unicode.
class Utf8Sequence {
public:
	// Continuation bytes expected after p_lead (0 to 5), or -1 for a byte
	// that cannot start a sequence (a continuation byte, 0xFE, 0xFF).
	static _FORCE_INLINE_ int continuation_count(uint8_t p_lead) {
		if (p_lead < 0x80) {
			return 0;
		} else if ((p_lead & 0xE0) == 0xC0) {
			return 1;
		} else if ((p_lead & 0xF0) == 0xE0) {
			return 2;
		} else if ((p_lead & 0xF8) == 0xF0) {
			return 3;
		} else if ((p_lead & 0xFC) == 0xF8) {
			return 4;
		} else if ((p_lead & 0xFE) == 0xFC) {
			return 5;
		}
		return -1;
	}

	// 0xC0 and 0xC1 can only start an overlong form of an ASCII character,
	// which shows in the lead byte alone.
	static _FORCE_INLINE_ bool is_overlong_lead(uint8_t p_lead) { return (p_lead & 0xFE) == 0xC0; }

	static _FORCE_INLINE_ bool is_continuation(uint8_t p_byte) { return (p_byte & 0xC0) == 0x80; }

	// The value of the sequence at p_src with p_count continuation bytes,
	// which the caller has checked.
	static _FORCE_INLINE_ uint32_t decode(const uint8_t *p_src, int p_count) {
		uint32_t value = p_src[0] & (0xFF >> (p_count + 2));
		for (int i = 1; i <= p_count; i++) {
			value = (value << 6) | (p_src[i] & 0x3F);
		}
		return value;
	}

	// Whether p_value has a shorter sequence than one with p_count
	// continuation bytes.
	static _FORCE_INLINE_ bool is_overlong(uint32_t p_value, int p_count) {
		static const uint32_t min_value[6] = { 0, 0x80, 0x800, 0x10000, 0x200000, 0x4000000 };
		return p_value < min_value[p_count];
	}

	static _FORCE_INLINE_ bool is_scalar(uint32_t p_value) {
		return p_value <= 0x10FFFF && (p_value < 0xD800 || p_value > 0xDFFF);
	}
};
