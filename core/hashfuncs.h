#pragma once

// The basic hash functions of the engine. Text uses the djb2 rule: start
// with 5381 and, per character, multiply by 33 and add the character, with
// 8-bit characters widened with their sign.

#include "core/typedefs.h"

static _FORCE_INLINE_ uint32_t hash_djb2(const char *p_cstr) {
	uint32_t hash = 5381;
	for (const char *c = p_cstr; *c; c++) {
		hash = ((hash << 5) + hash) + (uint32_t)(int32_t)(signed char)*c;
	}
	return hash;
}

static _FORCE_INLINE_ uint32_t hash_djb2_buffer(const uint8_t *p_buff, int p_len, uint32_t p_prev = 5381) {
	uint32_t hash = p_prev;
	for (int i = 0; i < p_len; i++) {
		hash = ((hash << 5) + hash) + p_buff[i];
	}
	return hash;
}

static _FORCE_INLINE_ uint32_t hash_djb2_one_32(uint32_t p_in, uint32_t p_prev = 5381) {
	return ((p_prev << 5) + p_prev) + p_in;
}

// A 64-bit integer mix (object instance ids), truncated to 32 bits.
static _FORCE_INLINE_ uint32_t hash_one_uint64(uint64_t p_int) {
	uint64_t v = p_int;
	v = (~v) + (v << 18);
	v = v ^ (v >> 31);
	v = v * 21;
	v = v ^ (v >> 11);
	v = v + (v << 6);
	v = v ^ (v >> 22);
	return (uint32_t)v;
}
