/*
 * Packs short text by replacing fragments with one-byte indexes into a fixed codebook, and unpacks
 * it again. Both directions work in a single pass over caller-owned buffers and allocate nothing.
 * They share the codebook and the two escape codes, so changing the order of the entries would
 * make existing streams unpack to other text.
 */
#include "core/io/smaz.h"

#include <cstring>

namespace {

// The codebook fills codes 0 to 253, which leaves exactly 254 and 255 as escapes in a one-byte
// code.
enum {
	CODEBOOK_SIZE = 254,
	CODE_VERBATIM_BYTE = 254,
	CODE_VERBATIM_RUN = 255,
	// A run's length is one byte holding the length minus one.
	MAX_VERBATIM_RUN = 256,
	// The longest codebook entry ("http://").
	MAX_ENTRY_LENGTH = 7,
};

// The published codebook; the code of an entry is its index.
const char *const smaz_codebook[CODEBOOK_SIZE] = {
	" ", "the", "e", "t", "a", "of", "o", "and", "i", "n", "s", "e ", "r", " th",
	" t", "in", "he", "th", "h", "he ", "to", "\r\n", "l", "s ", "d", " a", "an",
	"er", "c", " o", "d ", "on", " of", "re", "of ", "t ", ", ", "is", "u", "at",
	"   ", "n ", "or", "which", "f", "m", "as", "it", "that", "\n", "was", "en",
	"  ", " w", "es", " an", " i", "\r", "f ", "g", "p", "nd", " s", "nd ", "ed ",
	"w", "ed", "http://", "for", "te", "ing", "y ", "The", " c", "ti", "r ", "his",
	"st", " in", "ar", "nt", ",", " to", "y", "ng", " h", "with", "le", "al", "to ",
	"b", "ou", "be", "were", " b", "se", "o ", "ent", "ha", "ng ", "their", "\"",
	"hi", "from", " f", "in ", "de", "ion", "me", "v", ".", "ve", "all", "re ",
	"ri", "ro", "is ", "co", "f t", "are", "ea", ". ", "her", " m", "er ", " p",
	"es ", "by", "they", "di", "ra", "ic", "not", "s, ", "d t", "at ", "ce", "la",
	"h ", "ne", "as ", "tio", "on ", "n t", "io", "we", " a ", "om", ", a", "s o",
	"ur", "li", "ll", "ch", "had", "this", "e t", "g ", "e\r\n", " wh", "ere",
	" co", "e o", "a ", "us", " d", "ss", "\n\r\n", "\r\n\r", "=\"", " be", " e",
	"s a", "ma", "one", "t t", "or ", "but", "el", "so", "l ", "e s", "s,", "no",
	"ter", " wa", "iv", "ho", "e a", " r", "hat", "s t", "ns", "ch ", "wh", "tr",
	"ut", "/", "have", "ly ", "ta", " ha", " on", "tha", "-", " l", "ati", "en ",
	"pe", " re", "there", "ass", "si", " fo", "wa", "ec", "our", "who", "its", "z",
	"fo", "rs", ">", "ot", "un", "<", "im", "th ", "nc", "ate", "><", "ver", "ad",
	" we", "ly", "ee", " n", "id", " cl", "ac", "il", "</", "rt", " wi", "div",
	"e, ", " it", "whi", " ma", "ge", "x", "e c", "men", ".com"
};

} // namespace

int smaz_decompress(const char *p_in, int p_inlen, char *p_out, int p_outlen) {
	const unsigned char *in = reinterpret_cast<const unsigned char *>(p_in);
	int pos = 0;
	int written = 0;

	while (pos < p_inlen) {
		const unsigned char code = in[pos];
		const char *src;
		int len;
		if (code == CODE_VERBATIM_BYTE || code == CODE_VERBATIM_RUN) {
			// An escape code as the very last byte has nothing after it and ends the stream
			// without output.
			if (pos + 1 >= p_inlen) {
				break;
			}
			const int start = code == CODE_VERBATIM_BYTE ? pos + 1 : pos + 2;
			len = code == CODE_VERBATIM_BYTE ? 1 : in[pos + 1] + 1;
			// Cuts a run to the input that is left. For the bytes 255, 4, 'a', 'b' the run claims
			// 5 bytes, start is 2, and len becomes 2.
			if (len > p_inlen - start) {
				len = p_inlen - start;
			}
			src = p_in + start;
			pos = start + len;
		} else {
			src = smaz_codebook[code];
			len = int(strlen(src));
			pos++;
		}
		// Compared as a difference so the sum cannot overflow. The part that fits is copied before
		// the overflow result is returned.
		if (len > p_outlen - written) {
			memcpy(p_out + written, src, p_outlen - written);
			return p_outlen + 1;
		}
		memcpy(p_out + written, src, len);
		written += len;
	}
	return written;
}

int smaz_compress(const char *p_in, int p_inlen, char *p_out, int p_outlen) {
	const char *verb = nullptr;
	int verblen = 0;
	int written = 0;

	// Writes the pending verbatim bytes as one byte code or one run.
	auto flush = [&]() -> bool {
		if (!verblen) {
			return true;
		}
		// One byte costs 2 and a longer run costs its length plus 2: "QZ" becomes 255, 1, 'Q',
		// 'Z'.
		const int need = verblen == 1 ? 2 : 2 + verblen;
		if (need > p_outlen - written) {
			return false;
		}
		if (verblen == 1) {
			p_out[written++] = char(CODE_VERBATIM_BYTE);
		} else {
			p_out[written++] = char(CODE_VERBATIM_RUN);
			p_out[written++] = char(verblen - 1);
		}
		memcpy(p_out + written, verb, verblen);
		written += verblen;
		verblen = 0;
		return true;
	};

	int i = 0;
	while (i < p_inlen) {
		int best = -1;
		int best_len = 0;
		for (int code = 0; code < CODEBOOK_SIZE; code++) {
			const int len = int(strlen(smaz_codebook[code]));
			// The length is tested before memcmp so that the comparison stays inside the input.
			// Only a strictly longer entry replaces the best one.
			if (len > best_len && len <= p_inlen - i && memcmp(p_in + i, smaz_codebook[code], len) == 0) {
				best = code;
				best_len = len;
				if (len == MAX_ENTRY_LENGTH) {
					break;
				}
			}
		}
		if (best >= 0) {
			// Pending verbatim bytes come earlier in the text, so they must be written before this
			// code. "theQ" gives 1, 254, 'Q'.
			if (!flush() || written >= p_outlen) {
				return p_outlen + 1;
			}
			p_out[written++] = char(best);
			i += best_len;
			continue;
		}
		if (!verblen) {
			// Points into the input instead of copying; this works because pending bytes are
			// always contiguous.
			verb = p_in + i;
		}
		verblen++;
		i++;
		// A run must be written at 256 bytes, as its length byte can hold no more than 255.
		if (verblen == MAX_VERBATIM_RUN && !flush()) {
			return p_outlen + 1;
		}
	}
	if (!flush()) {
		return p_outlen + 1;
	}
	return written;
}
