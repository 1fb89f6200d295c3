#include "core/shown_bytes.h"

#include "core/ustring.h"

#include <cstdio>

String shown_bytes(const char *p_bytes) {
	String shown;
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
