#pragma once

#include <cstdint>

// Base64 as RFC 4648 has it: alphabet A-Z a-z 0-9 + /, padding with '=', no
// line breaks. Both write a terminating zero byte after their output.

// Writes 4 characters for every 3 bytes (the last group padded) and a zero
// byte after them; returns the count of characters without the zero.
// r_dst must hold p_len / 3 * 4 + 4 + 1 bytes.
int base64_encode(char *r_dst, const uint8_t *p_src, int p_len);

// Decodes groups of 4 characters and writes a zero byte after the bytes;
// returns the byte count, or -1 when a character is outside the alphabet
// (or '=' stands anywhere but at the end) or p_len is not a multiple of 4.
// Nothing is skipped: spaces and line breaks are refused. r_dst must hold
// p_len / 4 * 3 + 1 bytes.
int base64_decode(uint8_t *r_dst, const char *p_src, int p_len);
