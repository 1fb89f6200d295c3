#include "modules/rovozazu/rovozazu_script_key.h"

#include "core/hex_digit.h"

#ifndef TANDU_SCRIPT_ENCRYPTION_KEY
#define TANDU_SCRIPT_ENCRYPTION_KEY ""
#endif

uint8_t script_encryption_key[32] = {};

void script_encryption_key_setup() {
	const char *hex = TANDU_SCRIPT_ENCRYPTION_KEY;
	for (int i = 0; i < 32; i++) {
		script_encryption_key[i] = 0;
	}
	for (int i = 0; i < 32; i++) {
		int hi = hex[i * 2] ? hex_digit_value(hex[i * 2]) : -1;
		int lo = hi >= 0 && hex[i * 2 + 1] ? hex_digit_value(hex[i * 2 + 1]) : -1;
		if (hi < 0 || lo < 0) {
			break; // A short or malformed key leaves the rest zero.
		}
		script_encryption_key[i] = uint8_t(hi * 16 + lo);
	}
}
