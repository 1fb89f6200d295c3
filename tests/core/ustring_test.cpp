#include "core/ustring.h"

#include "support/test_os.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

uint32_t ustring_refcount(const String &p_str) {
	return *((const uint32_t *)p_str.ptr() - 2);
}

} // namespace

TEST(String, EmptyStringsOwnNoBlock) {
	const char *null_text = nullptr;
	String from_empty(""), from_null(null_text), from_nul = String::chr(0);
	for (const String *s : { &from_empty, &from_null, &from_nul }) {
		EXPECT_EQ(s->size(), 0);
		EXPECT_TRUE(s->empty());
		EXPECT_EQ(s->ptr(), nullptr);
		ASSERT_NE(s->c_str(), nullptr);
		EXPECT_EQ(s->c_str()[0], 0);
		EXPECT_EQ((*s)[0], 0);
	}
	// A lone terminator also counts as empty.
	String lone;
	ASSERT_EQ(lone.resize(1), OK);
	lone.set(0, 0);
	EXPECT_TRUE(lone.empty());
	EXPECT_EQ(lone, String());
}

TEST(String, EightBitTextWidensWithItsSign) {
	String s("\xE9");
	ASSERT_EQ(s.length(), 1);
	EXPECT_EQ(s[0], -23);
	EXPECT_EQ(s.hash(), 5381u * 33u - 23u);
	EXPECT_TRUE(s < String("a"));
	EXPECT_TRUE(s == "\xE9");
	String t("x");
	t += "\xFF";
	EXPECT_EQ(t[1], -1);
}

TEST(String, WideConstructionClips) {
	EXPECT_EQ(String(L"abcdef", 3), "abc");
	EXPECT_EQ(String(L"ab", 10), "ab");
	EXPECT_EQ(String(L"ab", 0), "");
	EXPECT_EQ(String(StrRange(L"abcdef", 2)), "ab");
	EXPECT_EQ(String(StrRange()), "");
}

TEST(String, Concatenation) {
	String ab("ab");
	String copy = ab;
	copy += "";
	copy += (const char *)nullptr;
	EXPECT_EQ(copy.ptr(), ab.ptr()); // Still shared: nothing was written.

	String empty;
	empty += ab;
	EXPECT_EQ(empty.ptr(), ab.ptr()); // Shares the other's block.

	String with_nul = ab;
	with_nul += (CharType)0;
	EXPECT_EQ(with_nul.length(), 3);
	EXPECT_EQ(with_nul[2], 0);
	EXPECT_EQ(with_nul.hash(), ab.hash());
	EXPECT_EQ(ab.length(), 2);

	EXPECT_EQ(ab + String("cd"), "abcd");
	EXPECT_EQ("x" + ab, "xab");
	EXPECT_EQ(L'y' + ab, "yab");
	EXPECT_EQ((CharType)0 + ab, "ab");
	String c = ab;
	c += L"cd";
	c += 'e';
	EXPECT_EQ(c, "abcde");
	EXPECT_EQ(ab, "ab");
}

// Text of the same length written into a copy leaves the original alone:
// a same-size resize keeps the block shared, so the write must copy it.
TEST(String, AssigningToACopyOfTheSameLengthKeepsTheOriginal) {
	const struct {
		const char *name;
		void (*assign)(String &);
		const char *original;
		const char *assigned;
	} cases[] = {
		{ "8-bit text", [](String &s) { s = "large"; }, "small", "large" },
		{ "wide text", [](String &s) { s = L"large"; }, "small", "large" },
	};
	for (const auto &c : cases) {
		String original(c.original);
		String copy = original;
		c.assign(copy);
		EXPECT_EQ(original, c.original) << c.name;
		EXPECT_EQ(copy, c.assigned) << c.name;
	}
}

TEST(String, AppendingToItself) {
	String s("abc");
	s += s;
	EXPECT_EQ(s, "abcabc");
	for (int i = 0; i < 6; i++) {
		s += s;
	}
	EXPECT_EQ(s.length(), 6 * 64);
	for (int i = 0; i < s.length(); i++) {
		ASSERT_EQ(s[i], "abc"[i % 3]) << i;
	}

	// Sharing strings append to themselves through a copy of the block.
	String t("xy");
	String u = t;
	t += u;
	EXPECT_EQ(t, "xyxy");
	EXPECT_EQ(u, "xy");

	String w("wz");
	w += w.c_str();
	EXPECT_EQ(w, "wzwz");
}

// Short texts are appended inline, longer ones out of line; each receiver
// (no block, a block with room, a full block, a shared block) must end with
// the joined text, its terminator and its hash, and leave other holders alone.
TEST(String, AppendingAStringJoinsOnEveryPath) {
	const char *const receivers[] = { "", "abc", "abcdefg", "a long receiver text of some length" };
	const int piece_lengths[] = { 1, 2, 15, 16, 17, 40, 300 };
	for (const char *receiver : receivers) {
		for (int piece_length : piece_lengths) {
			std::string piece_text;
			for (int i = 0; i < piece_length; i++) {
				piece_text += (char)('A' + i % 26);
			}
			const std::string joined = std::string(receiver) + piece_text;
			const String piece(piece_text.c_str());
			for (bool shared : { false, true }) {
				// Built by appends, so the block has the spare room appends leave.
				String s;
				for (const char *c = receiver; *c; c++) {
					s += (CharType)*c;
				}
				const String other = shared ? s : String();
				s += piece;
				EXPECT_EQ(s, joined.c_str()) << receiver << " + " << piece_length << " shared=" << shared;
				EXPECT_EQ(s.length(), (int)joined.size()) << receiver << " + " << piece_length;
				EXPECT_EQ(s.c_str()[s.length()], 0) << receiver << " + " << piece_length;
				EXPECT_EQ(s.hash(), String::hash(joined.c_str())) << receiver << " + " << piece_length;
				EXPECT_EQ(piece, piece_text.c_str());
				if (shared) {
					EXPECT_EQ(other, receiver) << receiver << " + " << piece_length;
				}
			}
		}
	}
}

TEST(String, CopyOnWrite) {
	String a("hello");
	String b = a;
	EXPECT_EQ(ustring_refcount(a), 2u);
	b[0] = 'j';
	EXPECT_EQ(a, "hello");
	EXPECT_EQ(b, "jello");
	EXPECT_EQ(ustring_refcount(a), 1u);
	EXPECT_EQ(b[5], 0); // The terminator position reads 0.
}

TEST(String, Equality) {
	EXPECT_TRUE(String("abc") == String("abc"));
	EXPECT_FALSE(String("abc") == String("abd"));
	EXPECT_FALSE(String("abc") == String("ab"));
	EXPECT_TRUE(String("abc") != "abd");
	EXPECT_TRUE(String("abc") == L"abc");
	EXPECT_TRUE(String("abc") != L"ab");
	EXPECT_TRUE("abc" == String("abc"));
	EXPECT_TRUE(String("abc") == StrRange(L"abcdef", 3));
	EXPECT_FALSE(String("abc") == StrRange(L"abc", -1));
	EXPECT_TRUE(String() == StrRange(L"", 0));
	EXPECT_TRUE(String() == "");
}

TEST(String, Ordering) {
	struct Case {
		const char *a, *b;
		bool less;
	};
	const Case cases[] = {
		{ "abc", "abd", true },
		{ "ab", "abc", true },
		{ "", "a", true },
		{ "abc", "abc", false },
		{ "b", "a", false },
		{ "a", "", false },
		{ "", "", false },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(String(c.a) < String(c.b), c.less) << c.a << " < " << c.b;
		EXPECT_EQ(String(c.a) < c.b, c.less) << c.a << " < " << c.b;
		EXPECT_EQ(String(c.a) < String(c.b).c_str(), c.less) << c.a << " < " << c.b;
		EXPECT_EQ(String(c.a) <= String(c.b), c.less || strcmp(c.a, c.b) == 0);
	}
}

TEST(String, ThreeWayComparisons) {
	struct Case {
		const char *a, *b;
		int casecmp, nocasecmp, natural;
	};
	const Case cases[] = {
		{ "a", "B", 1, -1, -1 },
		{ "ABC", "abc", -1, 0, 0 },
		{ "", "", 0, 0, 0 },
		{ "", "a", -1, -1, -1 },
		{ "a", "", 1, 1, 1 },
		{ "file2", "file10", 1, 1, -1 },
		{ ".hidden", "a", -1, -1, -1 },
		{ "a", ".b", 1, 1, 1 },
		{ ".", ".a", -1, -1, -1 },
		{ "x01", "x1", -1, -1, 0 },
		{ "2", "a", -1, -1, -1 },
		{ "a2", "a", 1, 1, 1 },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(String(c.a).casecmp_to(c.b), c.casecmp) << c.a << " vs " << c.b;
		EXPECT_EQ(String(c.a).nocasecmp_to(c.b), c.nocasecmp) << c.a << " vs " << c.b;
		EXPECT_EQ(String(c.a).naturalnocasecmp_to(c.b), c.natural) << c.a << " vs " << c.b;
	}
}

TEST(String, CharacterCase) {
	EXPECT_EQ(String::char_uppercase(0xFF), 0x178);
	EXPECT_EQ(String::char_uppercase(0x131), 0x49);
	EXPECT_EQ(String::char_uppercase(0x3C2), 0x3C2);
	EXPECT_EQ(String::char_uppercase('a'), 'A');
	EXPECT_EQ(String::char_uppercase('A'), 'A');
	EXPECT_EQ(String::char_lowercase(0x49), 0x69);
	EXPECT_EQ(String::char_lowercase(0x130), 0x130);
	EXPECT_EQ(String::char_uppercase(-5), -5);
	EXPECT_EQ(String::char_uppercase(0x10D0), 0x10A0);
	EXPECT_EQ(String::char_lowercase(0x10A0), 0x10D0);
}

// The built-in tables against the system's Unicode character database:
// every pair must be a simple case mapping there, apart from the known
// departures listed here.
TEST(String, CaseTablesAgreeWithUnicodeData) {
	std::ifstream in("/usr/share/unicode/UnicodeData.txt");
	if (!in) {
		GTEST_SKIP() << "unicode-data is not installed";
	}
	std::map<int, int> upper, lower;
	std::string line;
	while (std::getline(in, line)) {
		std::vector<std::string> f;
		std::stringstream ss(line);
		std::string field;
		while (std::getline(ss, field, ';')) {
			f.push_back(field);
		}
		f.resize(15);
		int code = std::stoi(f[0], nullptr, 16);
		if (!f[12].empty()) {
			upper[code] = std::stoi(f[12], nullptr, 16);
		}
		if (!f[13].empty()) {
			lower[code] = std::stoi(f[13], nullptr, 16);
		}
	}

	// Georgian pairs Mkhedruli with Asomtavruli, the older mapping.
	auto georgian = [](int c) { return (c >= 0x10A0 && c <= 0x10C5) || (c >= 0x10D0 && c <= 0x10F5); };

	int checked = 0;
	for (int c = 0; c < 0x20000; c++) {
		int up = String::char_uppercase(c);
		if (up != c && !georgian(c)) {
			EXPECT_EQ(upper[c], up) << std::hex << "upper case of U+" << c;
			checked++;
		}
		int low = String::char_lowercase(c);
		if (low != c && !georgian(c)) {
			EXPECT_EQ(lower[c], low) << std::hex << "lower case of U+" << c;
		}
	}
	EXPECT_EQ(checked, 666 - 38);
	// The turned e carries the capital reversed E, the reversed e has none.
	EXPECT_EQ(String::char_uppercase(0x1DD), 0x18E);
	EXPECT_EQ(String::char_uppercase(0x258), 0x258);
	EXPECT_EQ(String::char_lowercase(0x18E), 0x1DD);
}

TEST(String, Hashes) {
	EXPECT_EQ(String().hash(), 5381u);
	EXPECT_EQ(String("a").hash(), 177670u);
	EXPECT_EQ(String("a").hash64(), 177670u);
	EXPECT_EQ(String(L"\xFFFFFFFF").hash64(), 5381ull * 33 - 1);
	EXPECT_EQ(String::hash("ab"), String("ab").hash());
	EXPECT_EQ(String::hash(L"ab"), String("ab").hash());
	EXPECT_EQ(String::hash("a\0b", 3), ((5381u * 33 + 'a') * 33 + 0) * 33 + 'b');
	EXPECT_EQ(String::hash(L"a\0b", 3), String::hash("a\0b", 3));
	EXPECT_EQ(String::hash("ab", 0), 5381u);
	EXPECT_EQ(String::hash("ab", -4), 5381u);
}

// The hashes take several characters a step: every length up to three steps
// and a remainder, bytes above 0x7F and code points past 16 bits among them,
// gives the value of one character at a time, for 8-bit and wide text alike.
TEST(String, HashesMatchOneCharacterAtATime) {
	const char text[] = "set_\xE9\x80position_\xFFz";
	const CharType wide[] = { 's', 'e', 't', 0x10FFFF, '_', (CharType)0xFFFFFFFF, 'p', 'o', 's', 0xE9, 'i', 't', 'i', 'o', 'n', 0 };
	for (size_t len = 0; len < sizeof(text); len++) {
		uint32_t expected = 5381;
		for (size_t i = 0; i < len; i++) {
			expected = expected * 33u + (uint32_t)(int32_t)(signed char)text[i];
		}
		const std::string prefix(text, len);
		EXPECT_EQ(String::hash(prefix.c_str()), expected) << len;
		EXPECT_EQ(String::hash(text, (int)len), expected) << len;
		EXPECT_EQ(String(prefix.c_str()).hash(), expected) << len;
	}
	for (size_t len = 0; len < sizeof(wide) / sizeof(wide[0]); len++) {
		uint32_t expected = 5381;
		for (size_t i = 0; i < len; i++) {
			expected = expected * 33u + (uint32_t)wide[i];
		}
		const String prefix(wide, (int)len);
		EXPECT_EQ(String::hash(prefix.c_str()), expected) << len;
		EXPECT_EQ(String::hash(wide, (int)len), expected) << len;
		EXPECT_EQ(prefix.hash(), expected) << len;
	}
}

TEST(CharString, StorageAndOrder) {
	CharString cs;
	EXPECT_STREQ(cs.get_data(), "");
	EXPECT_EQ(cs.length(), 0);
	cs += 'a';
	EXPECT_EQ(cs.size(), 2);
	EXPECT_STREQ(cs.get_data(), "a");
	EXPECT_EQ(cs[1], 0);
	cs += 'b';
	EXPECT_STREQ((const char *)cs, "ab");

	CharString other = cs;
	other[0] = 'z';
	EXPECT_STREQ(cs.get_data(), "ab");
	EXPECT_TRUE(cs < other);
	EXPECT_FALSE(other < cs);
	EXPECT_TRUE(CharString() < cs);
	EXPECT_FALSE(cs < CharString());
}

TEST(StringDeathTest, OutOfRangeIndexStops) {
	String s("ab");
	const String &cs = s;
	EXPECT_EQ(cs[3], 0); // The position after the terminator reads 0.
	EXPECT_DEATH(cs[4], "FATAL: Index p_index=4 out of size \\(size\\(\\)=3\\)");
	EXPECT_DEATH(s[3] = 'x', "FATAL: Index p_index=3");
}

// A shared string keeps its hash in the block; every way of writing the text
// afterwards must give the hash of the new text, in the writer and never in
// the other holders.
TEST(String, CachedHashFollowsEveryWrite) {
	struct Case {
		const char *name;
		void (*write)(String &r_str);
		const char *expected;
	};
	const Case cases[] = {
		{ "proxy", [](String &r_str) { r_str[0] = 'j'; }, "jello" },
		{ "set", [](String &r_str) { r_str.set(4, 'p'); }, "hellp" },
		{ "ptrw", [](String &r_str) { r_str.ptrw()[1] = 'a'; }, "hallo" },
		{ "append char", [](String &r_str) { r_str += (CharType)'!'; }, "hello!" },
		{ "append string", [](String &r_str) { r_str += String("!!"); }, "hello!!" },
		{ "append text", [](String &r_str) { r_str += "?"; }, "hello?" },
		{ "erase", [](String &r_str) { r_str.erase(0, 1); }, "ello" },
		{ "resize", [](String &r_str) { r_str.resize_shrink(3); r_str.set(2, 0); }, "he" },
	};
	for (const Case &c : cases) {
		// Shared while hashed, then written by the only holder and by one of two.
		for (bool keep_other : { false, true }) {
			String s("hello");
			uint32_t before;
			{
				String other = s;
				before = s.hash();
				EXPECT_EQ(other.hash(), before) << c.name;
				if (keep_other) {
					c.write(s);
					EXPECT_EQ(other, "hello") << c.name;
					EXPECT_EQ(other.hash(), before) << c.name;
				}
			}
			if (!keep_other) {
				c.write(s);
			}
			EXPECT_EQ(s, c.expected) << c.name;
			EXPECT_EQ(s.hash(), String::hash(s.c_str())) << c.name << " keep_other=" << keep_other;
			EXPECT_NE(s.hash(), before) << c.name;
		}
	}
}

// Appending to a string of one owner grows its block by doubling: a long run
// of appends moves the block a logarithmic number of times.
TEST(String, AppendingGrowsTheBlockGeometrically) {
	for (int kind = 0; kind < 3; kind++) {
		String s("x");
		const CharType *block = s.ptr();
		int moves = 0;
		for (int i = 0; i < 100000; i++) {
			if (kind == 0) {
				s += (CharType)('a' + i % 26);
			} else if (kind == 1) {
				s += String("ab");
			} else {
				s += "ab";
			}
			if (s.ptr() != block) {
				block = s.ptr();
				moves++;
			}
		}
		EXPECT_LE(moves, 20) << kind;
		EXPECT_EQ(s.length(), 1 + 100000 * (kind == 0 ? 1 : 2)) << kind;
		EXPECT_EQ(s[s.length() - 1], kind == 0 ? (CharType)('a' + 99999 % 26) : 'b') << kind;
		EXPECT_EQ(s.c_str()[s.length()], 0) << kind;
	}
}
