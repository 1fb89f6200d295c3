/*
 * Tests the search for a likely intended name among candidates, the sentence built from it, and
 * the edit distance beneath both. Tables of names fix which candidate is picked and when none is.
 * The distance is then compared with a plain full-table version on pseudo-random words, and its
 * cell count and the bound on name length are checked on long repeated names.
 */
#include "core/near_name.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

Vector<String> near_candidates(const std::vector<const char *> &p_names) {
	Vector<String> names;
	for (const char *name : p_names) {
		names.push_back(String::utf8(name));
	}
	return names;
}

TEST(NearNameTest, PicksTheOneNearNameOrNone) {
	struct Case {
		const char *what;
		const char *name;
		std::vector<const char *> candidates;
		const char *expected;
	};
	// An empty expected text means no suggestion. "player" is one edit from both "Player" and
	// "players", so that row passes only if a case-only match outranks other edits. "jmpx" needs
	// two edits to become "jump", too many for four letters.
	const std::vector<Case> cases = {
		{ "a letter dropped", "Playr", { "Enemy", "Player", "Camera" }, "Player" },
		{ "a letter added", "positionn", { "rotation", "position", "scale" }, "position" },
		{ "two letters swapped", "timeuot", { "timeout", "tree_entered" }, "timeout" },
		{ "a letter changed", "jamp", { "jump", "ui_accept" }, "jump" },
		{ "case only, before a nearer spelling", "player", { "Player", "players" }, "Player" },
		{ "two equally near", "Bat", { "Cat", "Hat" }, "" },
		{ "two differing in case only", "node", { "Node", "NODE" }, "" },
		{ "nothing near", "velocity", { "position", "rotation" }, "" },
		{ "too far for a short name", "jmpx", { "jump" }, "" },
		{ "a name too short to guess", "xy", { "x", "y", "xz" }, "" },
		{ "the name itself is not a suggestion", "Player", { "Player" }, "" },
		{ "no candidates", "Player", {}, "" },
		{ "one near and one in two edits", "body_enterd", { "body_entered", "body_exited" }, "body_entered" },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(std::string(near_name(String::utf8(c.name), near_candidates(c.candidates)).utf8().get_data()), c.expected) << c.what;
	}
}

TEST(NearNameTest, DidYouMeanQuotesTheNearName) {
	EXPECT_EQ(std::string(did_you_mean("Playr", near_candidates({ "Player" })).utf8().get_data()), " (did you mean \"Player\"?)");
	// A tie gives an empty text, not a message with empty quotes.
	EXPECT_TRUE(did_you_mean("Bat", near_candidates({ "Cat", "Hat" })).empty());
}

} // namespace

namespace {

// p_count must not be negative: the cast to size_t would turn it into a huge length.
String repeated(char p_letter, int p_count) {
	return String::utf8(std::string(size_t(p_count), p_letter).c_str());
}

// The distance by the whole table, for comparison: no band, no early stop.
int full_table_distance(const std::string &p_a, const std::string &p_b) {
	const size_t la = p_a.size();
	const size_t lb = p_b.size();
	// d[i][j] is the distance between the first i letters of p_a and the first j of p_b, hence one
	// more row and column than letters.
	std::vector<std::vector<int>> d(la + 1, std::vector<int>(lb + 1));
	for (size_t i = 0; i <= la; i++) {
		for (size_t j = 0; j <= lb; j++) {
			if (i == 0 || j == 0) {
				d[i][j] = int(i + j);
				continue;
			}
			d[i][j] = std::min({ d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (p_a[i - 1] == p_b[j - 1] ? 0 : 1) });
			// Two neighbours swapped cost one edit: "ab" to "ba" takes d[0][0] + 1 = 1, not two
			// changes. Swapped letters are not edited again, so "ca" to "abc" costs 3.
			if (i > 1 && j > 1 && p_a[i - 1] == p_b[j - 2] && p_a[i - 2] == p_b[j - 1]) {
				d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
			}
		}
	}
	return d[la][lb];
}

TEST(NearNameTest, TheBandedDistanceAgreesWithTheWholeTable) {
	// Short words over three letters meet every kind of edit often.
	uint32_t seed = 12345;
	// The fixed seed gives the same words on every run. The upper bits are taken because the low
	// bits of such a generator repeat after short cycles.
	auto next = [&seed]() {
		seed = seed * 1103515245u + 12345u;
		return (seed >> 16) & 0x7fff;
	};
	auto word = [&]() {
		std::string w;
		// Lengths run from 0 to 8, so empty words are compared too.
		const int length = int(next() % 9);
		for (int i = 0; i < length; i++) {
			w += char('a' + next() % 3);
		}
		return w;
	};
	for (int n = 0; n < 4000; n++) {
		const std::string a = word();
		const std::string b = word();
		const int limit = int(next() % 4);
		// Past the limit the tested function answers limit + 1, whatever the true distance: 5
		// within a limit of 2 gives 3.
		const int expected = std::min(full_table_distance(a, b), limit + 1);
		EXPECT_EQ(near_name_distance(String::utf8(a.c_str()), String::utf8(b.c_str()), limit), expected) << "'" << a << "' and '" << b << "' within " << limit;
	}
}

// The work of one comparison grows with the names' length, not its square:
// a row computes the cells within the allowed edits of the diagonal, and a
// row past them ends the comparison.
TEST(NearNameTest, TheWorkOfAComparisonIsLinearInTheLength) {
	struct Case {
		const char *what;
		int length;
		bool differs_from_the_start;
		int expected_distance;
		// With a limit of 2, a row has at most five cells: the diagonal and two on either side.
		// Where every letter differs, the third row holds nothing below 3, so the work ends after
		// 5 * 3 cells.
		int most_cells;
	};
	const Case cases[] = {
		{ "the last letter differs, short", 40, false, 1, 5 * 40 },
		{ "the last letter differs, long", 250, false, 1, 5 * 250 },
		{ "every letter differs", 250, true, 3, 5 * 3 },
	};
	for (const Case &c : cases) {
		const String a = repeated('a', c.length - 1) + "b";
		const String b = repeated(c.differs_from_the_start ? 'c' : 'a', c.length);
		int cells = 0;
		EXPECT_EQ(near_name_distance(a, b, 2, &cells), c.expected_distance) << c.what;
		EXPECT_GT(cells, 0) << c.what;
		EXPECT_LE(cells, c.most_cells) << c.what;
	}
}

TEST(NearNameTest, NamesPastTheLengthBoundGetNoSuggestion) {
	// The two names differ in their last letter only, so nothing but their length can rule the
	// suggestion out. The bound itself is still allowed.
	for (const int length : { NEAR_NAME_MAX_LENGTH, NEAR_NAME_MAX_LENGTH + 1, 4 * NEAR_NAME_MAX_LENGTH }) {
		const String name = repeated('s', length - 1) + "x";
		const String meant = repeated('s', length - 1) + "y";
		Vector<String> candidates;
		candidates.push_back(meant);
		const String expected = length <= NEAR_NAME_MAX_LENGTH ? meant : String();
		EXPECT_TRUE(near_name(name, candidates) == expected) << length;
	}
}

} // namespace
