#pragma once

// SMAZ: the short-string compressor for English-like text, written here from
// its published format and codebook.
//
// A stream is a sequence of codes. A byte below 254 stands for entry n of
// the fixed 254-entry codebook (common fragments such as " the", "ing",
// "\r\n"); 254 is followed by one verbatim byte; 255 by a byte n and then
// n + 1 verbatim bytes.

// Decompresses `p_inlen` bytes into at most `p_outlen` bytes. Returns the
// number written, or `p_outlen` + 1 when the output does not fit (what did
// fit is written). A stream cut short inside a verbatim run ends where the
// input ends.
int smaz_decompress(const char *p_in, int p_inlen, char *p_out, int p_outlen);

// Compresses `p_inlen` bytes into at most `p_outlen` bytes, taking the
// longest codebook entry at each position and grouping the bytes that match
// none into verbatim runs. Returns the size written, or `p_outlen` + 1 when
// the output does not fit.
int smaz_compress(const char *p_in, int p_inlen, char *p_out, int p_outlen);
