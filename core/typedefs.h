#pragma once

// Basic types and small helpers that every part of the engine may use.
// Kept free of engine headers so that anything can include it.

#include <cstddef>
#include <cstdint>

// Components of the math types. 32-bit floats everywhere, also on 32-bit x86.
typedef float real_t;

// A character of String: one code point. wchar_t is a signed 32-bit integer
// on every platform the engine targets.
typedef wchar_t CharType;

#ifndef _ALWAYS_INLINE_
// Forced only when optimising: in unoptimised (sanitizer) builds every forced
// inline body keeps its own stack slots in the caller, and the script machine's
// large call frame would grow with each one.
#ifdef __OPTIMIZE__
#define _ALWAYS_INLINE_ __attribute__((always_inline)) inline
#else
#define _ALWAYS_INLINE_ inline
#endif
#endif

#ifndef _FORCE_INLINE_
#define _FORCE_INLINE_ _ALWAYS_INLINE_
#endif

#ifndef _NO_INLINE_
#define _NO_INLINE_ __attribute__((noinline))
#endif

#define _PRINTF_FORMAT_ATTRIBUTE_2_3 __attribute__((format(printf, 2, 3)))

#define likely(x) __builtin_expect(!!(x), 1)
#define unlikely(x) __builtin_expect(!!(x), 0)

// Two-step stringification: the argument's macros are expanded first, so a
// null pointer written as NULL reads "__null" in a check's message.
#define _STR(m_x) #m_x
#define _MKSTR(m_x) _STR(m_x)

#ifndef ABS
#define ABS(m_v) (((m_v) < 0) ? (-(m_v)) : (m_v))
#endif

#ifndef SGN
#define SGN(m_v) (((m_v) < 0) ? (-1.0) : (+1.0))
#endif

#ifndef MIN
#define MIN(m_a, m_b) (((m_a) < (m_b)) ? (m_a) : (m_b))
#endif

#ifndef MAX
#define MAX(m_a, m_b) (((m_a) > (m_b)) ? (m_a) : (m_b))
#endif

#ifndef CLAMP
#define CLAMP(m_a, m_min, m_max) (((m_a) < (m_min)) ? (m_min) : (((m_a) > (m_max)) ? m_max : m_a))
#endif

template <class T>
inline void SWAP(T &x, T &y) {
	T aux = x;
	x = y;
	y = aux;
}

// The smallest power of two at or above x (an exact power stays as it is).
// 0 gives 0, and values above 2^31 wrap to 0: callers bound their sizes first.
static _FORCE_INLINE_ uint32_t next_power_of_2(uint32_t x) {
	if (x == 0) {
		return 0;
	}
	--x;
	x |= x >> 1;
	x |= x >> 2;
	x |= x >> 4;
	x |= x >> 8;
	x |= x >> 16;
	return ++x;
}

// The largest power of two at or below x; 0 gives 0.
static _FORCE_INLINE_ uint32_t previous_power_of_2(uint32_t x) {
	x |= x >> 1;
	x |= x >> 2;
	x |= x >> 4;
	x |= x >> 8;
	x |= x >> 16;
	return x - (x >> 1);
}

// The number of bits needed to hold x (0 for 0): the shift of the power of two above it.
static inline int nearest_shift(uint32_t x) {
	int i = 0;
	while (x) {
		x >>= 1;
		i++;
	}
	return i;
}

// The default ordering of the containers: a < b.
template <class T>
struct Comparator {
	_ALWAYS_INLINE_ bool operator()(const T &p_a, const T &p_b) const { return (p_a < p_b); }
};
