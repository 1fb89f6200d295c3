#pragma once

// Whether a real converts to a 32-bit int. The conversion truncates toward
// zero and is undefined for NaN and for values whose integer part is past
// the range, so sizes, counts or priorities given as reals are checked with
// this before they are converted. Kept out of math_funcs.h so that only the
// files that check include it.

inline bool fits_int32(double p_value) {
	// Comparisons with NaN are false, so NaN does not fit.
	return p_value > -2147483649.0 && p_value < 2147483648.0;
}
