/*
 * Checks the conversions between numbers and text: printing reals and integers, padding with
 * zeros, parsing decimal and hexadecimal, and the tests for valid notation. Tables hold the exact
 * expected text or value, while large or long numbers are compared with what the C and C++
 * libraries print. Parsing is lenient and its rules differ between the member, static and wide
 * versions, so each has its own rows. Calls that must be refused or warn are run under a report
 * capture that checks the message, and some calls are checked to report nothing.
 */
#include "core/ustring.h"

#include "support/test_os.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <string>

using tandu_test::ReportCapture;

namespace {

// Returned as a std::string so that EXPECT_EQ compares the characters and not the pointers.
std::string ustring_number_str(const String &p_str) {
	return p_str.utf8().get_data();
}

} // namespace

TEST(StringNumber, FixedPoint) {
	struct Case {
		double value;
		int decimals;
		const char *text;
	};
	// A count of -1 leaves the number of decimals to num, which prints 1e-7 as "0". Trailing zeros
	// are dropped even when twelve decimals are asked for, and 20 decimals give the same sixteen
	// digits as 16 do. Negative zero keeps its sign.
	const Case cases[] = {
		{ 0.5, -1, "0.5" },
		{ 2.0, -1, "2" },
		{ 1e-7, -1, "0" },
		{ -0.0, -1, "-0" },
		{ 100.0, -1, "100" },
		{ 3.14159, 2, "3.14" },
		{ 1.0, 0, "1" },
		{ 1.0 / 3.0, 20, "0.3333333333333333" },
		{ 1.0 / 3.0, 16, "0.3333333333333333" },
		{ 0.1, 12, "0.1" },
		{ 1.0 / 3.0, 12, "0.333333333333" },
		{ -2.5, -1, "-2.5" },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(ustring_number_str(String::num(c.value, c.decimals)), c.text) << c.value << " " << c.decimals;
	}
	EXPECT_EQ(ustring_number_str(rtos(0.25)), "0.25");
}

TEST(StringNumber, HugeValuesKeepTheirMagnitude) {
	for (double value : { 1e254, 1e300, DBL_MAX, -DBL_MAX }) {
		String text = rtos(value);
		// DBL_MAX has 309 digits before the point, so the sign and the terminator fit as well.
		char expected[512];
		snprintf(expected, sizeof(expected), "%.0f", value);
		EXPECT_EQ(ustring_number_str(text), expected);
		// The ratio is compared because an absolute difference would be huge at this size, and the
		// parser uses just the first eighteen digits.
		EXPECT_NEAR(text.to_double() / value, 1.0, 1e-14);
	}
}

TEST(StringNumber, ScientificAndReal) {
	EXPECT_EQ(ustring_number_str(String::num_scientific(1e20)), "1e+20");
	EXPECT_EQ(ustring_number_str(rtoss(0.5)), "0.5");
	EXPECT_EQ(ustring_number_str(rtoss(1e-7)), "1e-07");

	struct Case {
		double value;
		const char *text;
	};
	// Up to six decimals are printed, and at least one is kept, so 123 gives "123.0". A value that
	// rounds up to a whole number, such as 0.9999999, keeps all six zeros.
	const Case cases[] = {
		{ 1.5, "1.5" },
		{ 2.0, "2.0" },
		{ 0.1, "0.1" },
		{ -3.25, "-3.25" },
		{ 1.23456789, "1.234568" },
		{ 0.9999999, "1.000000" },
		{ 123, "123.0" },
		{ -0.5, "-0.5" },
		{ 0.0, "0.0" },
		{ 0.1234565, "0.123456" }, // A next digit of 5 does not round up.
		{ 0.1234566, "0.123457" },
		{ 4e9, "4000000000.0" },
		{ -3e10, "-30000000000.0" },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(ustring_number_str(String::num_real(c.value)), c.text) << c.value;
	}
	EXPECT_EQ(ustring_number_str(String::num_real(INFINITY)), "inf");
}

TEST(StringNumber, Integers) {
	EXPECT_EQ(ustring_number_str(String::num_int64(255, 16, true)), "FF");
	EXPECT_EQ(ustring_number_str(String::num_int64(255, 16, false)), "ff");
	EXPECT_EQ(ustring_number_str(String::num_int64(-255, 16)), "-ff");
	EXPECT_EQ(ustring_number_str(String::num_int64(0, 2)), "0");
	// The magnitude is 2 to the power 63, one more than INT64_MAX, so simply changing the sign
	// would overflow.
	EXPECT_EQ(ustring_number_str(String::num_int64(INT64_MIN)), "-9223372036854775808");
	EXPECT_EQ(ustring_number_str(String::num_int64(INT64_MIN, 16)), "-8000000000000000");
	EXPECT_EQ(ustring_number_str(String::num_int64(INT64_MAX)), "9223372036854775807");
	// Decimal has its own road: every digit count, both signs, and zero.
	int64_t power = 1;
	// With digits = 3, power is 100 and the checks print 999 and -100, the largest and the
	// smallest magnitude of three digits. Stopping at 18 keeps power * 10 within 64 bits.
	for (int digits = 1; digits <= 18; digits++, power *= 10) {
		EXPECT_EQ(ustring_number_str(String::num_int64(power * 10 - 1)), std::to_string(power * 10 - 1));
		EXPECT_EQ(ustring_number_str(String::num_int64(-power)), std::to_string(-power));
	}
	EXPECT_EQ(ustring_number_str(String::num_int64(0)), "0");
	EXPECT_EQ(String::num_int64(-7).length(), 2);
	EXPECT_EQ(ustring_number_str(String::num_uint64(UINT64_MAX, 16)), "ffffffffffffffff");
	EXPECT_EQ(ustring_number_str(String::num_uint64(0)), "0");
	EXPECT_EQ(ustring_number_str(itos(-42)), "-42");
	// A base below 2 is refused with one report and an empty text.
	EXPECT_REPORT(EXPECT_EQ(ustring_number_str(String::num_int64(5, 0)), ""), "Condition ' p_base < 2 ' is true. returned: String()");
}

TEST(StringNumber, HumanizeSize) {
	struct Case {
		size_t bytes;
		const char *text;
	};
	// The next unit is used once the size is above 1024 of the current one: 1024 stays in bytes,
	// 1025 shows as 1 KB, and 1048576 is still 1024 KB. One decimal is kept at most, so 150000000
	// bytes, about 143.05 MB, give "143.1 MB".
	const Case cases[] = {
		{ 0, "0 Bytes" },
		{ 1024, "1024 Bytes" },
		{ 1025, "1 KB" },
		{ 1536, "1.5 KB" },
		{ 2048, "2 KB" },
		{ 1048576, "1024 KB" },
		{ 150000000, "143.1 MB" },
		{ 4294967295u, "4 GB" },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(ustring_number_str(String::humanize_size(c.bytes)), c.text);
	}
}

TEST(StringNumber, Padding) {
	// The count covers the digits before the point and leaves out the sign. Texts without a digit
	// there, such as "abc" and ".5", come back unchanged.
	EXPECT_EQ(ustring_number_str(String("-5.25").pad_zeros(3)), "-005.25");
	EXPECT_EQ(ustring_number_str(String("abc").pad_zeros(3)), "abc");
	EXPECT_EQ(ustring_number_str(String(".5").pad_zeros(3)), ".5");
	EXPECT_EQ(ustring_number_str(String("1234").pad_zeros(3)), "1234");
	EXPECT_EQ(ustring_number_str(String("1").pad_decimals(2)), "1.00");
	EXPECT_EQ(ustring_number_str(String("1.2345").pad_decimals(2)), "1.23");
	// Surplus decimals are cut, not rounded, and with none left the point goes too.
	EXPECT_EQ(ustring_number_str(String("1.5").pad_decimals(0)), "1");
	EXPECT_EQ(ustring_number_str(String("1").pad_decimals(0)), "1");
	EXPECT_EQ(ustring_number_str(String("1.").pad_decimals(1)), "1.0");
}

// A count from a script that no string could hold is refused once, plainly,
// and the text comes back as it was: no endless appends that each fail.
TEST(StringNumber, PaddingPastTheLongestStringIsRefused) {
	struct Case {
		const char *text;
		bool decimals;
		int digits;
	};
	const Case cases[] = {
		{ "1", false, 2147483647 },
		{ "-5.25", false, 2000000000 },
		{ "1", true, 2147483647 },
		{ "1.5", true, 2000000000 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(std::string(c.text) + (c.decimals ? " decimals " : " zeros ") + std::to_string(c.digits));
		// A new capture for each row, set up before the call, so the count below belongs to this
		// row alone.
		ReportCapture capture;
		const String text = c.text;
		const String padded = c.decimals ? text.pad_decimals(c.digits) : text.pad_zeros(c.digits);
		EXPECT_EQ(ustring_number_str(padded), c.text);
		ASSERT_EQ(capture.reports.size(), 1u);
		EXPECT_NE(capture.reports[0].message.find("longer than a string can hold"), std::string::npos) << capture.reports[0].message;
	}
}

TEST(StringNumber, IntegerParsing) {
	struct Case {
		const char *text;
		int64_t value;
	};
	// Letters between digits are skipped, so "1a2" is 12, while a point ends the number. Two minus
	// signs cancel out, even with a zero between them as in "-0-5".
	const Case members[] = {
		{ "", 0 },
		{ "1a2", 12 },
		{ "+7", 7 },
		{ "12.9", 12 },
		{ "-0-5", 5 },
		{ "--3", 3 },
		{ ".5", 0 },
		{ "-12", -12 },
	};
	for (const Case &c : members) {
		EXPECT_EQ(String(c.text).to_int(), c.value) << c.text;
		EXPECT_EQ(String(c.text).to_int64(), c.value) << c.text;
	}
	EXPECT_EQ(String("4294967297").to_int(), 1); // Wraps.
	EXPECT_EQ(String("9223372036854775807").to_int64(), INT64_MAX);

	// This version skips blanks but stops at other characters: "1 2x3" gives 12 and "5-3" gives 5.
	// The optional length limits how many characters are read.
	EXPECT_EQ(String::to_int("12.5"), 12);
	EXPECT_EQ(String::to_int(".5"), 0);
	EXPECT_EQ(String::to_int("1 2x3"), 12);
	EXPECT_EQ(String::to_int("-5"), -5);
	EXPECT_EQ(String::to_int("5-3"), 5);
	EXPECT_EQ(String::to_int("123", 2), 12);
	EXPECT_EQ(String::to_int("123", 0), 0);
	EXPECT_EQ(String::to_int((const char *)nullptr), 0);

	// The wide version first skips ahead to a sign or digit, and the sign must be followed by a
	// digit, so "-x5" and "+-5" give 0. The length counts skipped characters too: two characters
	// of "x42" hold just the 4.
	EXPECT_EQ(String::to_int(L"ab-12x3"), -12);
	EXPECT_EQ(String::to_int(L"-x5"), 0);
	EXPECT_EQ(String::to_int(L"+-5"), 0);
	EXPECT_EQ(String::to_int(L"x42", 2), 4);
	EXPECT_EQ(String::to_int(L"42", 0), 0);
	EXPECT_EQ(String::to_int(L"9223372036854775808"), INT64_MIN);
}

TEST(StringNumber, RealParsing) {
	struct Case {
		const char *text;
		double value;
		// Offset of the first character that was not read, or 0 when no number was found.
		int end;
	};
	// An exponent without digits is left unread, so "1.5e+" ends at 3. "0x10" is a zero followed
	// by text, and "inf" and "nan" are not read as numbers. Leading blanks, tabs and newlines are
	// skipped, but a carriage return is not.
	const Case cases[] = {
		{ "1.5", 1.5, 3 },
		{ "  -2e3xyz", -2000, 6 },
		{ "1.5e", 1.5, 3 },
		{ "1.5e+", 1.5, 3 },
		{ ".5", 0.5, 2 },
		{ "1.2.3", 1.2, 3 },
		{ "0x10", 0, 1 },
		{ "inf", 0, 0 },
		{ "nan", 0, 0 },
		{ "   \t\n5", 5, 6 },
		{ "\r5", 0, 0 },
		{ "-", -0.0, 0 },
		{ "25e-1", 2.5, 5 },
		{ "123456789012345678", 123456789012345678.0, 18 },
	};
	for (const Case &c : cases) {
		char *end = nullptr;
		double value = built_in_strtod<char>(c.text, &end);
		EXPECT_EQ(value, c.value) << c.text;
		EXPECT_EQ(end - c.text, c.end) << c.text;

		// Kept in a variable because wend points into its characters and is used after the call.
		String wide(c.text);
		const CharType *wend = nullptr;
		EXPECT_EQ(String::to_double(wide.c_str(), &wend), c.value) << c.text;
		EXPECT_EQ(wend - wide.c_str(), c.end) << c.text;
	}
	// EXPECT_EQ finds -0.0 and 0.0 equal, so the sign has to be checked by signbit.
	EXPECT_TRUE(std::signbit(String::to_double("-x")));
	EXPECT_EQ(String("0.25").to_float(), 0.25f);
	EXPECT_EQ(String().to_double(), 0.0);
}

TEST(StringNumber, RealParsingUsesTheFirstEighteenDigits) {
	// Leading zeros count among the eighteen.
	EXPECT_EQ(String::to_double("000000000000000000001"), 0.0);
	EXPECT_EQ(String("000000000000000000001").to_float(), 0.0f);
	EXPECT_EQ(String::to_double("0.000000000000000000001"), 0.0);
	EXPECT_EQ(String::to_double("0.00000000000000000000123e3"), 0.0);
	// Nineteen digits: the first eighteen end in 1, and the 2 that is left out still counts as a
	// place, which gives 10. One zero fewer, as on the next line, and both digits are used.
	EXPECT_EQ(String::to_double("0000000000000000012"), 10.0);
	EXPECT_EQ(String::to_double("000000000000000012"), 12.0);
	EXPECT_NEAR(String::to_double("1234567890123456789012345"), 1.234567890123456789e24, 1e10);
	EXPECT_NEAR(String::to_double("0.1234567890123456789"), 0.1234567890123456789, 1e-17);
	EXPECT_EQ(String::to_double("000"), 0.0);
}

TEST(StringNumber, RealParsingSaturatesExponents) {
	{
		ReportCapture capture;
		EXPECT_TRUE(std::isinf(String::to_double("1e600")));
		EXPECT_EQ(String::to_double("1e-600"), 0.0);
		// One capture covers both calls, so each must report once. The reports are warnings and
		// must leave the error flag unset.
		ASSERT_EQ(capture.reports.size(), 2u);
		EXPECT_EQ(capture.reports[0].message, "Exponent too high");
		EXPECT_EQ(capture.reports[0].type, Logger::ERR_WARNING);
		EXPECT_FALSE(_err_error_exists);
	}
	// Exponents too long for 32 bits saturate instead of wrapping round.
	EXPECT_REPORT(EXPECT_TRUE(std::isinf(String::to_double("1e4294967297"))), "Exponent too high");
	EXPECT_REPORT(EXPECT_EQ(String::to_double("1e-4294967297"), 0.0), "Exponent too high");
	EXPECT_REPORT(EXPECT_TRUE(std::isinf(String::to_double("1e99999999999999999999"))), "Exponent too high");
	// The digits after the point lower the exponent: 0.0001e310 is 1e306, which a double can hold
	// although 1e310 is too large.
	EXPECT_NO_REPORT(EXPECT_NEAR(String::to_double("0.0001e310") / 1e306, 1.0, 1e-14));
	// A zero stays zero with any exponent, and a value just inside the
	// range is not lost to an overflowed power of ten.
	EXPECT_NO_REPORT(EXPECT_EQ(String::to_double("0e309"), 0.0));
	EXPECT_NO_REPORT(EXPECT_EQ(String::to_double("0.000e400"), 0.0));
	// An exponent as large as 600 is reported even for zero, while 309 and 400 above pass
	// silently.
	EXPECT_REPORT(EXPECT_EQ(String::to_double("0e600"), 0.0), "Exponent too high");
	EXPECT_NO_REPORT(EXPECT_TRUE(std::signbit(String::to_double("-0e309"))));
	EXPECT_NO_REPORT(EXPECT_NEAR(String::to_double("100e-310") / 1e-308, 1.0, 1e-12));
	// Values this small are subnormal and carry fewer bits, hence the wider tolerance.
	EXPECT_NO_REPORT(EXPECT_NEAR(String::to_double("2.5e-310") / 2.5e-310, 1.0, 1e-6));
}

TEST(StringNumber, HexParsing) {
	struct Case {
		const char *text;
		bool prefix;
		int64_t value;
	};
	// With the flag set, "0x" must follow the optional minus, and a capital X is not accepted. One
	// bad digit makes the whole result 0, so "12g" does not give 0x12. The last row wraps to -1 in
	// 32 bits.
	const Case cases[] = {
		{ "ff", false, 255 },
		{ "FF", false, 255 },
		{ "-0x1A", true, -26 },
		{ "0x1A", true, 26 },
		{ "0X1A", true, 0 },
		{ "12g", false, 0 },
		{ "", false, 0 },
		{ "-", false, 0 },
		{ "0x", true, 0 },
		{ "-0x", true, 0 },
		{ "7fffffff", false, 2147483647 },
		{ "ffffffff", false, -1 },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(String(c.text).hex_to_int(c.prefix), c.value) << c.text;
	}
	// The same eight digits that gave -1 above keep their full value in 64 bits.
	EXPECT_EQ(String("ffffffff").hex_to_int64(false), 4294967295);
	EXPECT_EQ(String("0x7fffffffffffffff").hex_to_int64(true), INT64_MAX);
}

TEST(StringNumber, ValidityTests) {
	struct Case {
		const char *text;
		bool numeric, integer, real, hex, hex_prefixed, identifier;
	};
	// The tests are independent, and one text may pass several. "1e" is a valid real despite its
	// empty exponent and also a hex number, while "1E5" is no real because of the capital E.
	// is_numeric accepts a minus but neither a plus nor a point. "e5" has no digit before its
	// exponent, so it is hex and an identifier.
	const Case cases[] = {
		{ "", false, false, false, false, false, false },
		{ "-", true, false, false, false, false, false },
		{ "+", false, false, false, false, false, false },
		{ "12", true, true, true, true, false, false },
		{ "-12", true, true, true, true, false, false },
		{ "+12", false, true, true, true, false, false },
		{ "1.5", false, false, true, false, false, false },
		{ "1.", false, false, true, false, false, false },
		{ ".5", false, false, true, false, false, false },
		{ "-1.5e-3", false, false, true, false, false, false },
		{ "1e", false, false, true, true, false, false },
		{ "1e+", false, false, true, false, false, false },
		{ ".", false, false, false, false, false, false },
		{ "e5", false, false, false, true, false, true },
		{ "1E5", false, false, false, true, false, false },
		{ "1e5.5", false, false, false, false, false, false },
		{ "1.2.3", false, false, false, false, false, false },
		{ "0x1f", false, false, false, false, true, false },
		{ "-0x", false, false, false, false, true, false },
		{ "0x", false, false, false, false, false, false },
		{ "abcDEF", false, false, false, true, false, true },
		{ "_a1", false, false, false, false, false, true },
		{ "1a", false, false, false, true, false, false },
		{ "a-b", false, false, false, false, false, false },
	};
	for (const Case &c : cases) {
		String s(c.text);
		EXPECT_EQ(s.is_numeric(), c.numeric) << c.text;
		EXPECT_EQ(s.is_valid_integer(), c.integer) << c.text;
		EXPECT_EQ(s.is_valid_float(), c.real) << c.text;
		EXPECT_EQ(s.is_valid_hex_number(false), c.hex) << c.text;
		EXPECT_EQ(s.is_valid_hex_number(true), c.hex_prefixed) << c.text;
		EXPECT_EQ(s.is_valid_identifier(), c.identifier) << c.text;
	}
	// A letter outside ASCII does not make a valid identifier.
	EXPECT_FALSE(String::utf8("\xC3\xA9").is_valid_identifier());
}
