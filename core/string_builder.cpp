/*
 * Each append measures its piece, asks _room for space, which turns to _grow when the block cannot
 * take it, then writes the characters and the terminator. The length is already raised by then, so
 * a pointer received must be filled. On null the piece is dropped whole.
 */
#include "core/string_builder.h"

#include "core/error_macros.h"

#include <string.h>
#include <wchar.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// 8-bit text widens with its sign, as String does with C strings.
void widen_bytes(CharType *p_dst, const char *p_src, size_t p_length) {
	size_t i = 0;
#if defined(__SSE2__)
	if (sizeof(CharType) == 4) {
		const __m128i zero = _mm_setzero_si128();
		for (; i + 16 <= p_length; i += 16) {
			const __m128i bytes = _mm_loadu_si128((const __m128i *)(p_src + i));
			// The mask is 0xff for each negative byte and serves as its upper half: 0xe9
			// interleaved with 0xff becomes 0xffe9, and the 16-bit step below repeats this to give
			// 0xffffffe9.
			const __m128i byte_signs = _mm_cmpgt_epi8(zero, bytes);
			const __m128i low = _mm_unpacklo_epi8(bytes, byte_signs);
			const __m128i high = _mm_unpackhi_epi8(bytes, byte_signs);
			const __m128i low_signs = _mm_srai_epi16(low, 15);
			const __m128i high_signs = _mm_srai_epi16(high, 15);
			__m128i *dst = (__m128i *)(p_dst + i);
			_mm_storeu_si128(dst, _mm_unpacklo_epi16(low, low_signs));
			_mm_storeu_si128(dst + 1, _mm_unpackhi_epi16(low, low_signs));
			_mm_storeu_si128(dst + 2, _mm_unpacklo_epi16(high, high_signs));
			_mm_storeu_si128(dst + 3, _mm_unpackhi_epi16(high, high_signs));
		}
	}
#endif
	for (; i < p_length; i++) {
		p_dst[i] = (CharType)(signed char)p_src[i];
	}
}

} // namespace

CharType *StringBuilder::_grow(int p_length) {
	const int from = text.length();
	// Keeps from + p_length + 1 below INT32_MAX, tested by subtraction because the sum itself
	// could overflow.
	FAIL_IF_V(p_length >= INT32_MAX - 1 - from, nullptr);
	// The block's capacity doubles, so a run of appends moves the text only
	// at each doubling.
	if (text.resize(from + p_length + 1) != OK) {
		return nullptr;
	}
	CharType *dst = text.ptrw();
	return dst ? dst + from : nullptr;
}

StringBuilder &StringBuilder::append(const String &p_string) {
	int length = p_string.length();
	if (ended || length == 0) {
		return *this;
	}
	const CharType *chars = p_string.ptr();
	// Only the part before the first NUL is kept: a piece of length 5 with its NUL at index 2 adds
	// 2 characters.
	if (const CharType *nul = wmemchr(chars, 0, length)) {
		ended = true;
		length = (int)(nul - chars);
		if (length == 0) {
			return *this;
		}
	}
	if (CharType *dst = _room(length)) {
		memcpy(dst, chars, length * sizeof(CharType));
		dst[length] = 0;
	}
	return *this;
}

StringBuilder &StringBuilder::append(const char *p_cstring) {
	const size_t length = strlen(p_cstring);
	if (ended || length == 0) {
		return *this;
	}
	FAIL_IF_V(length >= (size_t)INT32_MAX, *this);
	if (CharType *dst = _room((int)length)) {
		widen_bytes(dst, p_cstring, length);
		dst[length] = 0;
	}
	return *this;
}
