/*
 * The constructor writes prefix and index once and notes where they end; each call of with()
 * overwrites only what follows, so one object serves many suffixes.
 */
#include "core/indexed_name.h"

#include "core/error_macros.h"

#include <cstring>

IndexedName::IndexedName(const char *p_prefix, int p_index) {
	text[0] = 0;
	const size_t prefix_len = strlen(p_prefix);
	// Digits last first, as unsigned so that the least int has its magnitude.
	char digits[12];
	size_t digit_count = 0;
	unsigned int rest = p_index < 0 ? 0u - (unsigned int)p_index : (unsigned int)p_index;
	do {
		digits[digit_count++] = char('0' + rest % 10);
		rest /= 10;
	} while (rest > 0);
	if (p_index < 0) {
		digits[digit_count++] = '-';
	}
	// Equality is refused too, leaving room for the terminator. suffix_at then stays 0, which no
	// accepted name has, since one digit is always written.
	FAIL_IF(prefix_len + digit_count >= CAPACITY);
	memcpy(text, p_prefix, prefix_len);
	size_t at = prefix_len;
	while (digit_count > 0) {
		text[at++] = digits[--digit_count];
	}
	text[at] = 0;
	suffix_at = at;
}

const char *IndexedName::with(const char *p_suffix) {
	FAIL_IF_V(suffix_at == 0, "");
	const size_t suffix_len = strlen(p_suffix);
	FAIL_IF_V(suffix_at + suffix_len >= CAPACITY, "");
	memcpy(text + suffix_at, p_suffix, suffix_len + 1);
	return text;
}
