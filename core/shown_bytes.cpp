/*
 * Both functions turn unprintable characters into visible escapes through a small stack buffer:
 * one walks raw bytes up to the NUL, the other appends one decoded code to the caller's string.
 */
#include "core/shown_bytes.h"

#include "core/ustring.h"

#include <cstdio>

String shown_bytes(const char *p_bytes) {
	String shown;
	// Read as unsigned, so byte 0xe9 prints as \xe9 and not as a sign-extended ffffffe9.
	for (const unsigned char *c = (const unsigned char *)p_bytes; *c; c++) {
		if (*c >= 0x20 && *c < 0x7f) {
			shown += String::chr(*c);
		} else {
			char escaped[8];
			snprintf(escaped, sizeof(escaped), "\\x%02x", *c);
			shown += escaped;
		}
	}
	return shown;
}

void append_shown_char(String &r_shown, uint32_t p_code) {
	char escaped[8];
	if (p_code == '\n' || p_code == '\t' || p_code == '\r') {
		r_shown += p_code == '\n' ? "\\n" : (p_code == '\t' ? "\\t" : "\\r");
	} else if (p_code < 0x20 || (p_code >= 0x7f && p_code <= 0x9f)) {
		snprintf(escaped, sizeof(escaped), "\\x%02x", unsigned(p_code));
		r_shown += escaped;
	} else if (p_code >= 0xd800 && p_code <= 0xdfff) {
		snprintf(escaped, sizeof(escaped), "\\u%04x", unsigned(p_code));
		r_shown += escaped;
	} else {
		r_shown += CharType(p_code);
	}
}
