/*
 * Turns three bytes into four characters and back, passing each set through a 24-bit group cut
 * into sixes or eights. Neither direction keeps state; both write straight into the caller's
 * buffer. Decoding stops at the first bad character, so earlier groups may already be in r_dst
 * when it returns -1.
 */
#include "core/base64.h"

static const char BASE64_ALPHABET[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int base64_encode(char *r_dst, const uint8_t *p_src, int p_len) {
	int out = 0;
	int i = 0;
	for (; i + 2 < p_len; i += 3) {
		const uint32_t group = (uint32_t(p_src[i]) << 16) | (uint32_t(p_src[i + 1]) << 8) | p_src[i + 2];
		r_dst[out++] = BASE64_ALPHABET[(group >> 18) & 63];
		r_dst[out++] = BASE64_ALPHABET[(group >> 12) & 63];
		r_dst[out++] = BASE64_ALPHABET[(group >> 6) & 63];
		r_dst[out++] = BASE64_ALPHABET[group & 63];
	}
	const int rest = p_len - i;
	if (rest > 0) {
		// The missing bytes count as zero bits. One byte left, 77, gives indices 19 and 16, so
		// "TQ=="; the bytes 77 and 97 give "TWE=".
		uint32_t group = uint32_t(p_src[i]) << 16;
		if (rest == 2) {
			group |= uint32_t(p_src[i + 1]) << 8;
		}
		r_dst[out++] = BASE64_ALPHABET[(group >> 18) & 63];
		r_dst[out++] = BASE64_ALPHABET[(group >> 12) & 63];
		r_dst[out++] = rest == 2 ? BASE64_ALPHABET[(group >> 6) & 63] : '=';
		r_dst[out++] = '=';
	}
	r_dst[out] = 0;
	return out;
}

// The value of one alphabet character, -1 for anything else.
static int _base64_value(char p_c) {
	if (p_c >= 'A' && p_c <= 'Z') {
		return p_c - 'A';
	}
	if (p_c >= 'a' && p_c <= 'z') {
		return p_c - 'a' + 26;
	}
	if (p_c >= '0' && p_c <= '9') {
		return p_c - '0' + 52;
	}
	if (p_c == '+') {
		return 62;
	}
	if (p_c == '/') {
		return 63;
	}
	return -1;
}

int base64_decode(uint8_t *r_dst, const char *p_src, int p_len) {
	if (p_len < 0 || p_len % 4 != 0) {
		return -1;
	}
	int out = 0;
	for (int i = 0; i < p_len; i += 4) {
		const bool last = i + 4 == p_len;
		int pad = 0;
		uint32_t group = 0;
		for (int k = 0; k < 4; k++) {
			const char c = p_src[i + k];
			int v;
			if (c == '=') {
				// Padding only closes the last group, in its last one or two places.
				if (!last || k < 2) {
					return -1;
				}
				pad++;
				v = 0;
			} else {
				// Once padding has begun only '=' may follow, so "AB=C" is refused.
				if (pad > 0) {
					return -1;
				}
				v = _base64_value(c);
				if (v < 0) {
					return -1;
				}
			}
			group = (group << 6) | uint32_t(v);
		}
		r_dst[out++] = uint8_t(group >> 16);
		// One '=' leaves two bytes in the group, two leave one.
		if (pad < 2) {
			r_dst[out++] = uint8_t(group >> 8);
		}
		if (pad < 1) {
			r_dst[out++] = uint8_t(group);
		}
	}
	r_dst[out] = 0;
	return out;
}
