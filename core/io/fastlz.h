#pragma once

// FastLZ: a byte-oriented LZ77 codec with two levels, written here from its
// published stream format so that data made by any other FastLZ writer reads
// back, and ours reads in theirs.
//
// A stream is a sequence of instructions. The top three bits of the first
// byte hold the level minus one; the first instruction is always a literal
// run, whose opcode leaves those bits free.
//   000nnnnn                 n + 1 literal bytes follow (1 to 32)
//   LLLhhhhh [ext] oooooooo  a match of L + 2 bytes (L from 1 to 6) at distance
//                            (hhhhh << 8) + o + 1; L = 7 adds the ext byte
//                            (level 1: one byte; level 2: bytes summed while
//                            they are 255) to the length.
// Level 2 alone: a near offset of all ones (hhhhh = 31, o = 255) is followed by
// a 16-bit big-endian offset, the distance being that value + 8192, which
// reaches back 73727 bytes instead of 8192.

// Compresses `p_length` bytes into `p_output`, choosing level 1 below 64 KiB
// and level 2 above. The output must have room for the input plus 5 % and
// never less than 66 bytes. Returns the compressed size (0 for empty input).
int fastlz_compress(const void *p_input, int p_length, void *p_output);

// The same with an explicit level (1 or 2; any other level gives 0).
int fastlz_compress_level(int p_level, const void *p_input, int p_length, void *p_output);

// Decompresses a whole stream into at most `p_maxout` bytes. Returns the
// decompressed size, or 0 when the stream is malformed, refers outside the
// data decoded so far, or does not fit.
int fastlz_decompress(const void *p_input, int p_length, void *p_output, int p_maxout);
