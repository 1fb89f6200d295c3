#include "modules/rovozazu/rovozazu_script_key.h"

#ifndef TANDU_SCRIPT_ENCRYPTION_KEY
#define TANDU_SCRIPT_ENCRYPTION_KEY ""
#endif

uint8_t script_encryption_key[32] = {};

static int _script_key_hex_digit(char c) {
	if (c >= '0' && c <= '9') {
		return c - '0';
	}
	if (c >= 'a' && c <= 'f') {
		return c - 'a' + 10;
	}
	if (c >= 'A' && c <= 'F') {
		return c - 'A' + 10;
	}
	return -1;
}

void script_encryption_key_setup() {
	const char *hex = TANDU_SCRIPT_ENCRYPTION_KEY;
	for (int i = 0; i < 32; i++) {
		script_encryption_key[i] = 0;
	}
	for (int i = 0; i < 32; i++) {
		int hi = hex[i * 2] ? _script_key_hex_digit(hex[i * 2]) : -1;
		int lo = hi >= 0 && hex[i * 2 + 1] ? _script_key_hex_digit(hex[i * 2 + 1]) : -1;
		if (hi < 0 || lo < 0) {
			break; // A short or malformed key leaves the rest zero.
		}
		script_encryption_key[i] = uint8_t(hi * 16 + lo);
	}
}
