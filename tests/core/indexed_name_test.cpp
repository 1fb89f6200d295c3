#include "core/indexed_name.h"

#include "support/test_os.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

// The name is the prefix, the index in decimal and the suffix; each suffix
// replaces the one before.
TEST(IndexedName, WritesPrefixIndexAndSuffix) {
	struct Case {
		const char *prefix;
		int index;
		const char *suffix;
		const char *expected;
	};
	const Case cases[] = {
		{ "frame_", 0, "/texture", "frame_0/texture" },
		{ "frame_", 9, "/delay_sec", "frame_9/delay_sec" },
		{ "frame_", 10, "/texture", "frame_10/texture" },
		{ "blend_point_", 255, "/pos", "blend_point_255/pos" },
		{ "slot_", -7, "", "slot_-7" },
		{ "", INT_MAX, "x", "2147483647x" },
		{ "", INT_MIN, "", "-2147483648" },
	};
	for (const Case &c : cases) {
		IndexedName name(c.prefix, c.index);
		EXPECT_STREQ(name.with("/first"), (std::string(c.expected, strlen(c.expected) - strlen(c.suffix)) + "/first").c_str()) << c.expected;
		EXPECT_STREQ(name.with(c.suffix), c.expected);
	}
}

// A name longer than the buffer is refused whole, never cut short.
TEST(IndexedName, RefusesANameBeyondItsCapacity) {
	const std::string fits(IndexedName::CAPACITY - 3, 'p');
	IndexedName name(fits.c_str(), 12);
	EXPECT_EQ(std::string(name.with("")), fits + "12");
	EXPECT_REPORT(EXPECT_STREQ(name.with("s"), ""), "Condition ' suffix_at + suffix_len >= CAPACITY ' is true. returned: \"\"");

	const std::string too_long(IndexedName::CAPACITY, 'p');
	EXPECT_REPORTS(IndexedName refused(too_long.c_str(), 1); EXPECT_STREQ(refused.with(""), ""), "Condition ' prefix_len + digit_count >= CAPACITY ' is true.", "Condition ' suffix_at == 0 ' is true. returned: \"\"");
}
