#include "core/hex_digit.h"

#include <gtest/gtest.h>

TEST(HexDigit, ValuesOfDigitsAndNothingElse) {
	const struct {
		CharType c;
		int value;
	} rows[] = {
		{ '0', 0 }, { '9', 9 }, { 'a', 10 }, { 'f', 15 }, { 'A', 10 }, { 'F', 15 },
		// The neighbours of each range.
		{ '/', -1 }, { ':', -1 }, { '`', -1 }, { 'g', -1 }, { '@', -1 }, { 'G', -1 },
		{ 0, -1 }, { ' ', -1 }, { 'x', -1 },
		// Only ASCII: no fullwidth digit, no code that is an ASCII digit in
		// its low bits, no negative code (a char above 127 on its way in).
		{ CharType(0xFF10), -1 }, { CharType('a' + 0x10000), -1 }, { CharType(char(0xe9)), -1 }, { CharType(-1), -1 },
	};
	for (const auto &row : rows) {
		EXPECT_EQ(hex_digit_value(row.c), row.value) << int(row.c);
	}
}
