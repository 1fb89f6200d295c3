#include "core/io/fastlz.h"

#include <cstdint>
#include <cstring>

namespace {

// Longest literal run one opcode carries.
constexpr int MAX_COPY = 32;
// Level 1: the length extension is a single byte (7 + 255 + 2).
constexpr int MAX_LEN_L1 = 264;
// Level 1 reaches 13 bits of offset back (offset + 1).
constexpr int MAX_DISTANCE_L1 = 8192;
// Level 2: offsets below this are near (13 bits); the all-ones near offset
// announces a far one.
constexpr int NEAR_LIMIT_L2 = 8191;
// Level 2: the far offset adds 16 bits on top of the near range.
constexpr int MAX_DISTANCE_L2 = 65535 + NEAR_LIMIT_L2 + 1;
// A far match costs four bytes at least; shorter ones would not pay.
constexpr int MIN_FAR_MATCH = 5;

// 8192 slots of positions: a 32 KiB table, as every FastLZ writer uses.
constexpr int HASH_LOG = 13;
constexpr int HASH_SIZE = 1 << HASH_LOG;

// Matches start this far before the end at the latest and stop a few bytes
// before it, so a stream always ends in literals as other writers' do.
constexpr int MATCH_START_MARGIN = 12;
constexpr int MATCH_END_MARGIN = 4;

inline uint32_t hash3(const uint8_t *p) {
	uint32_t v = uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16);
	return (v * 2654435761u) >> (32 - HASH_LOG);
}

uint8_t *emit_literals(uint8_t *op, const uint8_t *p_from, int p_count) {
	while (p_count > 0) {
		int run = p_count < MAX_COPY ? p_count : MAX_COPY;
		*op++ = uint8_t(run - 1);
		memcpy(op, p_from, run);
		op += run;
		p_from += run;
		p_count -= run;
	}
	return op;
}

// Writes one match; p_len is at least 3 and fits the level, p_distance is
// at least 1 and fits the level.
uint8_t *emit_match(uint8_t *op, int p_level, int p_len, int p_distance) {
	int l = p_len - 2;
	int d = p_distance - 1;
	bool far = p_level == 2 && d >= NEAR_LIMIT_L2;
	int near_code = far ? ((31 << 8) | 255) : d;
	if (l < 7) {
		*op++ = uint8_t((l << 5) | (near_code >> 8));
	} else {
		*op++ = uint8_t((7 << 5) | (near_code >> 8));
		int rest = l - 7;
		if (p_level == 2) {
			for (; rest >= 255; rest -= 255) {
				*op++ = 255;
			}
		}
		*op++ = uint8_t(rest);
	}
	*op++ = uint8_t(near_code & 255);
	if (far) {
		int f = d - NEAR_LIMIT_L2;
		*op++ = uint8_t(f >> 8);
		*op++ = uint8_t(f & 255);
	}
	return op;
}

} // namespace

int fastlz_compress_level(int p_level, const void *p_input, int p_length, void *p_output) {
	if ((p_level != 1 && p_level != 2) || p_length <= 0 || !p_input || !p_output) {
		return 0;
	}
	const uint8_t *in = static_cast<const uint8_t *>(p_input);
	uint8_t *out = static_cast<uint8_t *>(p_output);
	uint8_t *op = out;

	const int max_distance = p_level == 1 ? MAX_DISTANCE_L1 : MAX_DISTANCE_L2;
	const int start_limit = p_length - MATCH_START_MARGIN;
	const int end_limit = p_length - MATCH_END_MARGIN;

	// Positions plus one, so that zero means an empty slot.
	static_assert(HASH_SIZE * sizeof(uint32_t) <= 32768, "hash table lives on the stack");
	uint32_t table[HASH_SIZE];
	memset(table, 0, sizeof(table));

	int anchor = 0;
	int ip = 0;
	while (ip < start_limit) {
		uint32_t h = hash3(in + ip);
		int ref = int(table[h]) - 1;
		table[h] = uint32_t(ip + 1);
		int distance = ip - ref;
		if (ref < 0 || distance > max_distance || in[ref] != in[ip] || in[ref + 1] != in[ip + 1] || in[ref + 2] != in[ip + 2]) {
			ip++;
			continue;
		}
		int len = 3;
		int max_len = end_limit - ip;
		if (p_level == 1 && max_len > MAX_LEN_L1) {
			max_len = MAX_LEN_L1;
		}
		while (len < max_len && in[ref + len] == in[ip + len]) {
			len++;
		}
		if (p_level == 2 && distance > NEAR_LIMIT_L2 && len < MIN_FAR_MATCH) {
			ip++;
			continue;
		}
		op = emit_literals(op, in + anchor, ip - anchor);
		op = emit_match(op, p_level, len, distance);
		ip += len;
		anchor = ip;
		// Remember the positions inside the match's tail, which the next
		// search would otherwise never see.
		for (int k = ip - 2; k < ip && k < start_limit; k++) {
			table[hash3(in + k)] = uint32_t(k + 1);
		}
	}
	op = emit_literals(op, in + anchor, p_length - anchor);

	if (p_level == 2) {
		out[0] |= 1 << 5;
	}
	return int(op - out);
}

int fastlz_compress(const void *p_input, int p_length, void *p_output) {
	// Level 2's longer reach only pays on larger inputs.
	return fastlz_compress_level(p_length < 65536 ? 1 : 2, p_input, p_length, p_output);
}

int fastlz_decompress(const void *p_input, int p_length, void *p_output, int p_maxout) {
	if (p_length <= 0 || p_maxout < 0 || !p_input || !p_output) {
		return 0;
	}
	const uint8_t *ip = static_cast<const uint8_t *>(p_input);
	const uint8_t *ip_end = ip + p_length;
	uint8_t *out = static_cast<uint8_t *>(p_output);
	uint8_t *op = out;
	uint8_t *op_end = out + p_maxout;

	const int level = (ip[0] >> 5) + 1;
	if (level != 1 && level != 2) {
		return 0;
	}

	uint32_t ctrl = *ip++ & 31;
	for (;;) {
		if (ctrl >= 32) {
			int64_t len = int64_t(ctrl >> 5) - 1;
			int64_t offset = int64_t(ctrl & 31) << 8;
			if (len == 6) {
				if (level == 1) {
					if (ip >= ip_end) {
						return 0;
					}
					len += *ip++;
				} else {
					uint8_t code;
					do {
						if (ip >= ip_end || len > p_maxout) {
							return 0;
						}
						code = *ip++;
						len += code;
					} while (code == 255);
				}
			}
			if (ip >= ip_end) {
				return 0;
			}
			uint8_t code = *ip++;
			int64_t distance = offset + code + 1;
			if (level == 2 && code == 255 && offset == (31 << 8)) {
				if (ip_end - ip < 2) {
					return 0;
				}
				distance = ((int64_t(ip[0]) << 8) | ip[1]) + NEAR_LIMIT_L2 + 1;
				ip += 2;
			}
			len += 3;
			if (distance > op - out || len > op_end - op) {
				return 0;
			}
			// Byte by byte: a match may overlap the bytes it produces.
			const uint8_t *ref = op - distance;
			for (int64_t i = 0; i < len; i++) {
				op[i] = ref[i];
			}
			op += len;
		} else {
			int run = int(ctrl) + 1;
			if (ip_end - ip < run || op_end - op < run) {
				return 0;
			}
			memcpy(op, ip, run);
			ip += run;
			op += run;
		}
		if (ip >= ip_end) {
			break;
		}
		ctrl = *ip++;
	}
	return int(op - out);
}
