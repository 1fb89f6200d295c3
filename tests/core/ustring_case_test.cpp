#include "core/ustring.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>

// The case mapping of the editing operations against the Unicode Character
// Database as Debian ships it: every mapping the engine makes must be the
// simple case mapping that Unicode gives for that character.

namespace {

const char *UNICODE_DATA = "/usr/share/unicode/UnicodeData.txt";

struct CaseMaps {
	std::map<long, long> upper;
	std::map<long, long> lower;
};

bool load_case_maps(CaseMaps &r_maps) {
	std::ifstream in(UNICODE_DATA);
	if (!in) {
		return false;
	}
	std::string line;
	while (std::getline(in, line)) {
		// Fields: 0 code, 12 simple uppercase, 13 simple lowercase.
		std::string fields[15];
		std::stringstream ss(line);
		for (int i = 0; i < 15 && std::getline(ss, fields[i], ';'); i++) {
		}
		const long code = std::stol(fields[0], nullptr, 16);
		if (!fields[12].empty()) {
			r_maps.upper[code] = std::stol(fields[12], nullptr, 16);
		}
		if (!fields[13].empty()) {
			r_maps.lower[code] = std::stol(fields[13], nullptr, 16);
		}
	}
	return true;
}

} // namespace

TEST(StringCase, MappingsAgreeWithUnicodeData) {
	CaseMaps maps;
	ASSERT_TRUE(load_case_maps(maps)) << UNICODE_DATA << " (Debian package unicode-data)";

	// The one known difference: the tables pair the Georgian capitals
	// U+10A0..U+10C5 with the small letters U+10D0..U+10F5, an older pairing
	// than the Unicode data's (U+10A0 with U+2D00, U+10D0 with U+1C90).
	auto georgian = [](long c) { return (c >= 0x10A0 && c <= 0x10C5) || (c >= 0x10D0 && c <= 0x10F5); };

	int upper_count = 0;
	int lower_count = 0;
	int georgian_count = 0;
	for (long c = 0; c <= 0xFFFF; c++) {
		const wchar_t ch = (wchar_t)c;
		const String s = String::chr(ch);
		const wchar_t up = String::char_uppercase(ch);
		if (up != ch) {
			upper_count++;
			if (georgian(c)) {
				georgian_count++;
				EXPECT_EQ((long)up, c - 0x30) << std::hex << c;
			} else {
				ASSERT_TRUE(maps.upper.count(c)) << std::hex << c;
				EXPECT_EQ((long)up, maps.upper[c]) << std::hex << c;
			}
			if (c != 0) {
				EXPECT_EQ(s.to_upper()[0], up) << std::hex << c;
			}
		}
		const wchar_t low = String::char_lowercase(ch);
		if (low != ch) {
			lower_count++;
			if (georgian(c)) {
				georgian_count++;
				EXPECT_EQ((long)low, c + 0x30) << std::hex << c;
			} else {
				ASSERT_TRUE(maps.lower.count(c)) << std::hex << c;
				EXPECT_EQ((long)low, maps.lower[c]) << std::hex << c;
			}
			if (c != 0) {
				EXPECT_EQ(s.to_lower()[0], low) << std::hex << c;
			}
		}
	}
	// The tables cover 666 and 665 characters.
	EXPECT_EQ(upper_count, 666);
	EXPECT_EQ(lower_count, 665);
	EXPECT_EQ(georgian_count, 2 * 38);

	// Basic Latin and Latin-1 letters are covered completely.
	for (long c = 0; c <= 0xFF; c++) {
		if (maps.upper.count(c) && maps.upper[c] <= 0xFF) {
			EXPECT_EQ((long)String::char_uppercase((wchar_t)c), maps.upper[c]) << std::hex << c;
		}
		if (maps.lower.count(c)) {
			EXPECT_EQ((long)String::char_lowercase((wchar_t)c), maps.lower[c]) << std::hex << c;
		}
	}
}
