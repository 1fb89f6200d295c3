/*
 * Checks SortArray against the standard library: a test fills a vector, runs one entry point on
 * its raw pointer, and compares the result with std::sort or asks only for a permutation where the
 * order is open. The comparators below range from proper orderings to ones that contradict
 * themselves. For the latter the promise is narrower: no write outside the range and no value lost
 * or doubled, which cells of a known value around the range make visible.
 */
#include "core/sort_array.h"

#include "support/test_os.h"

#include <gtest/gtest.h>

#include <string>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace {

// The upper bound is inclusive, so a range of 20 gives 21 possible values and 5000 draws must
// repeat many of them. The seed is passed in so that a failing case can be run again.
std::vector<int> random_values(int p_count, int p_range, unsigned p_seed) {
	std::mt19937 rng(p_seed);
	std::uniform_int_distribution<int> dist(0, p_range);
	std::vector<int> values(p_count);
	for (int &v : values) {
		v = dist(rng);
	}
	return values;
}

struct Greater {
	bool operator()(int a, int b) const { return a > b; }
};

// Answers true for equal elements: breaks the unguarded scans.
struct LessOrEqual {
	bool operator()(int a, int b) const { return a <= b; }
};

// Calls all elements equivalent, which is still a valid ordering: any arrangement counts as
// sorted.
struct Never {
	bool operator()(int, int) const { return false; }
};

// Answers at random: contradicts itself and changes its mind between calls.
struct Liar {
	// A pointer, so copies of the comparator draw from one generator. It must be set before
	// sorting, as the call dereferences it.
	std::mt19937 *rng = nullptr;
	bool operator()(int, int) const { return ((*rng)() & 1) != 0; }
};

// Claims a < b and b < a at once, even for an element against itself, so a scan that relies on the
// comparison to stop gets no stop from it.
struct Always {
	bool operator()(int, int) const { return true; }
};

// The sorted range sits between guard cells that a sort must not touch.
constexpr int SORT_GUARD_CELLS = 24;

// Walks inward from both ends at once: i = 0 looks at the first and the last cell, i = 23 at the
// guards next to the range. The storage must therefore be the range plus SORT_GUARD_CELLS on each
// side. A NaN written into a guard is caught too, since it equals nothing.
template <class T>
bool guards_untouched(const std::vector<T> &p_storage, T p_guard) {
	for (int i = 0; i < SORT_GUARD_CELLS; i++) {
		if (!(p_storage[i] == p_guard) || !(p_storage[p_storage.size() - 1 - i] == p_guard)) {
			return false;
		}
	}
	return true;
}

// A comparator that carries data: orders indexes by the values they point at.
struct ByTable {
	// Borrowed, not owned: it must be set before sorting, and each index sorted must lie within
	// the table.
	const int *table = nullptr;
	bool operator()(int a, int b) const { return table[a] < table[b]; }
};

} // namespace

TEST(SortArray, SortsShapesOfInput) {
	struct Case {
		const char *name;
		std::vector<int> values;
	};
	std::vector<int> reversed(1000);
	for (int i = 0; i < 1000; i++) {
		reversed[i] = 1000 - i;
	}
	std::vector<int> organ(301);
	for (int i = 0; i < 301; i++) {
		// Rises from 0 to 149, peaks at 150 in the middle and falls back to 0, so every value but
		// the peak occurs twice.
		organ[i] = i < 150 ? i : 300 - i;
	}
	const Case cases[] = {
		{ "empty", {} },
		{ "one", { 7 } },
		{ "two", { 2, 1 } },
		{ "seventeen equal", std::vector<int>(17, 4) },
		{ "reversed 1000", reversed },
		{ "organ pipe", organ },
		{ "random with duplicates", random_values(5000, 20, 1) },
		{ "random wide", random_values(4097, 1 << 30, 2) },
	};
	for (const Case &c : cases) {
		std::vector<int> values = c.values;
		std::vector<int> expected = c.values;
		std::sort(expected.begin(), expected.end());
		SortArray<int> sorter;
		sorter.sort(values.data(), (int)values.size());
		EXPECT_EQ(values, expected) << c.name;
	}
}

TEST(SortArray, CustomAndStatefulComparators) {
	std::vector<int> values = random_values(500, 1000, 3);
	SortArray<int, Greater> descending;
	descending.sort(values.data(), (int)values.size());
	EXPECT_TRUE(std::is_sorted(values.begin(), values.end(), Greater()));

	const int table[] = { 50, 10, 40, 20, 30 };
	std::vector<int> indexes = { 0, 1, 2, 3, 4 };
	SortArray<int, ByTable> by_table;
	by_table.compare.table = table;
	by_table.sort(indexes.data(), (int)indexes.size());
	// Read through the table, these indexes give 10, 20, 30, 40, 50.
	EXPECT_EQ(indexes, (std::vector<int>{ 1, 3, 4, 2, 0 }));
}

TEST(SortArray, SortRangeLeavesTheRestAlone) {
	std::vector<int> values = { 9, 8, 7, 6, 5, 4, 3, 2, 1, 0 };
	SortArray<int> sorter;
	// The end is exclusive: cells 2 to 6 hold 7, 6, 5, 4, 3 and get sorted, while the 2 in cell 7
	// stays although it is smaller.
	sorter.sort_range(2, 7, values.data());
	EXPECT_EQ(values, (std::vector<int>{ 9, 8, 3, 4, 5, 6, 7, 2, 1, 0 }));

	// An inverted range is empty, not a walk through memory.
	sorter.sort_range(7, 2, values.data());
	EXPECT_EQ(values, (std::vector<int>{ 9, 8, 3, 4, 5, 6, 7, 2, 1, 0 }));
}

TEST(SortArray, ComparatorThatOrdersNothingKeepsAPermutation) {
	std::vector<int> values = random_values(300, 50, 4);
	std::vector<int> before = values;
	SortArray<int, Never> sorter;
	sorter.sort(values.data(), (int)values.size());
	// With no order to check, what remains to check is that no value was lost or doubled.
	EXPECT_TRUE(std::is_permutation(values.begin(), values.end(), before.begin()));
}

TEST(SortArray, ValidateReportsABadComparatorAndStaysInside) {
	tandu_test::ReportCapture errors;
	// Padding on both sides shows any write outside the sorted range.
	std::vector<int> storage(40, -1);
	for (int i = 10; i < 30; i++) {
		storage[i] = 5;
	}
	// The third argument turns on validation, which makes the sort report a comparator that
	// misbehaves.
	SortArray<int, LessOrEqual, true> sorter;
	sorter.sort(storage.data() + 10, 20);

	// Without this the loop below would pass on an empty list of reports.
	ASSERT_FALSE(errors.reports.empty());
	for (const tandu_test::ErrorReport &report : errors.reports) {
		EXPECT_EQ(report.message, "bad comparison function; sorting will be broken");
		EXPECT_TRUE(report.function == "partitioner" || report.function == "unguarded_linear_insert") << report.function;
	}
	for (int i = 0; i < 40; i++) {
		EXPECT_EQ(storage[i], (i >= 10 && i < 30) ? 5 : -1) << i;
	}
}

TEST(SortArray, IntrosortWithoutDepthHeapSorts) {
	std::vector<int> values = random_values(200, 100, 5);
	std::vector<int> expected = values;
	std::sort(expected.begin(), expected.end());
	SortArray<int> sorter;
	// The last argument is the depth allowance; at zero the sort falls back to heap sort at once
	// instead of partitioning.
	sorter.introsort(0, (int)values.size(), values.data(), 0);
	EXPECT_EQ(values, expected); // Heap sort leaves nothing for the final pass.
	sorter.final_insertion_sort(0, (int)values.size(), values.data());
	EXPECT_EQ(values, expected);
}

TEST(SortArray, PartialSortPutsTheSmallestInOrderFirst) {
	std::vector<int> values = random_values(100, 1000, 6);
	std::vector<int> expected = values;
	std::sort(expected.begin(), expected.end());
	SortArray<int> sorter;
	sorter.partial_sort(0, 100, 10, values.data());
	EXPECT_TRUE(std::equal(expected.begin(), expected.begin() + 10, values.begin()));
	// The order beyond the first ten is left open, so the rest is checked only for being the same
	// values.
	EXPECT_TRUE(std::is_permutation(values.begin(), values.end(), expected.begin()));
}

TEST(SortArray, NthElementSelects) {
	SortArray<int> sorter;
	for (int len : { 4, 5, 17, 100, 1000 }) {
		for (int nth : { 0, len / 3, len / 2, len - 1 }) {
			// Values run from 0 to len / 2, fewer than there are places, so duplicates are
			// certain: length 17 has 9 possible values. That is why the checks on both sides of
			// nth allow equality.
			std::vector<int> values = random_values(len, len / 2, len * 31 + nth);
			std::vector<int> sorted = values;
			std::sort(sorted.begin(), sorted.end());
			sorter.nth_element(0, len, nth, values.data());
			ASSERT_EQ(values[nth], sorted[nth]) << len << " " << nth;
			for (int i = 0; i < nth; i++) {
				ASSERT_LE(values[i], values[nth]);
			}
			for (int i = nth + 1; i < len; i++) {
				ASSERT_GE(values[i], values[nth]);
			}
		}
	}
}

TEST(SortArray, IntroselectWithoutDepthStillSelects) {
	SortArray<int> sorter;
	for (int nth : { 0, 7, 63, 127 }) {
		std::vector<int> values = random_values(128, 500, nth + 100);
		std::vector<int> sorted = values;
		std::sort(sorted.begin(), sorted.end());
		// Here nth comes before the end, unlike in nth_element, and the final zero leaves no depth
		// for partitioning.
		sorter.introselect(0, nth, 128, values.data(), 0);
		ASSERT_EQ(values[nth], sorted[nth]) << nth;
		for (int i = 0; i < nth; i++) {
			ASSERT_LE(values[i], values[nth]);
		}
		for (int i = nth + 1; i < 128; i++) {
			ASSERT_GE(values[i], values[nth]);
		}
	}
}

TEST(SortArray, NthElementAtTheEndDoesNothing) {
	std::vector<int> values = { 3, 1, 2 };
	SortArray<int> sorter;
	// An nth equal to the end names no element, so the values must keep their order.
	sorter.nth_element(0, 3, 3, values.data());
	EXPECT_EQ(values, (std::vector<int>{ 3, 1, 2 }));
}

// The result is the base-two logarithm rounded down: 1025 lies between 2^10 and 2^11, so it gives
// 10.
TEST(SortArray, Bitlog) {
	SortArray<int> sorter;
	EXPECT_EQ(sorter.bitlog(1), 0);
	EXPECT_EQ(sorter.bitlog(2), 1);
	EXPECT_EQ(sorter.bitlog(3), 1);
	EXPECT_EQ(sorter.bitlog(1024), 10);
	EXPECT_EQ(sorter.bitlog(1025), 10);
}

TEST(SortArray, VectorSortsThroughIt) {
	Vector<int> v;
	for (int x : { 5, 3, 9, 1 }) {
		v.push_back(x);
	}
	Vector<int> shared = v;
	v.sort();
	EXPECT_EQ(std::vector<int>(v.ptr(), v.ptr() + v.size()), (std::vector<int>{ 1, 3, 5, 9 }));
	// The sort wrote to a copy: the other handle keeps its order.
	EXPECT_EQ(std::vector<int>(shared.ptr(), shared.ptr() + shared.size()), (std::vector<int>{ 5, 3, 9, 1 }));
	v.sort_custom<Greater>();
	EXPECT_EQ(std::vector<int>(v.ptr(), v.ptr() + v.size()), (std::vector<int>{ 9, 5, 3, 1 }));
	Vector<int> empty;
	empty.sort();
	EXPECT_TRUE(empty.empty());
}

// `<` on floats with a NaN is no strict weak ordering: the NaN compares false
// both ways with everything, so a partition no longer leaves the smallest
// element near the front and the insertion pass used to walk off the start.
TEST(SortArray, NaNAtEveryPositionStaysInsideAndKeepsTheValues) {
	// Above every value, so a walk past the start would not stop at a guard.
	const float guard = 1e30f;
	for (int round = 0; round < 70; round++) {
		// Rounds 0 to 9 cover lengths 2 to 11 one by one; rounds 10 to 69 go from 56 to 292 in
		// steps of 4.
		const int len = round < 10 ? 2 + round : 16 + round * 4;
		std::mt19937 rng(round);
		std::uniform_real_distribution<float> dist(0, 1000);
		std::vector<float> values(len);
		for (float &v : values) {
			v = dist(rng);
		}
		for (int at = 0; at < len; at++) {
			std::vector<float> storage(len + 2 * SORT_GUARD_CELLS, guard);
			std::copy(values.begin(), values.end(), storage.begin() + SORT_GUARD_CELLS);
			storage[SORT_GUARD_CELLS + at] = NAN;
			SortArray<float> sorter;
			sorter.sort(storage.data() + SORT_GUARD_CELLS, len);
			ASSERT_TRUE(guards_untouched(storage, guard)) << len << " " << at;

			std::vector<float> expected = values;
			// The NaN replaced this value, so it is not expected back.
			expected.erase(expected.begin() + at);
			std::sort(expected.begin(), expected.end());
			std::vector<float> numbers;
			for (int i = 0; i < len; i++) {
				float v = storage[SORT_GUARD_CELLS + i];
				// NaN is unequal even to itself and would fail the vector comparison. Leaving it
				// out loses nothing: if the other len - 1 numbers match, exactly one NaN is left
				// in the range.
				if (!std::isnan(v)) {
					numbers.push_back(v);
				}
			}
			// Where the numbers end up around a NaN is not promised, so both sides are put in
			// order before comparing.
			std::sort(numbers.begin(), numbers.end());
			ASSERT_EQ(numbers, expected) << len << " " << at;
		}
	}
}

// Whatever a comparator answers, the sorts stay inside their range and leave
// a permutation; only with `Validate` do they say so.
TEST(SortArray, LyingComparatorsStayInsideTheRange) {
	// Values are drawn from 0 to 1000, so a guard cannot be mistaken for one of them.
	const int guard = -7;
	for (int len : { 3, 17, 40, 100, 1000 }) {
		for (unsigned seed = 0; seed < 20; seed++) {
			std::vector<int> values = random_values(len, 1000, seed * 7919 + len);
			std::vector<int> storage(len + 2 * SORT_GUARD_CELLS, guard);
			std::copy(values.begin(), values.end(), storage.begin() + SORT_GUARD_CELLS);
			int *range = storage.data() + SORT_GUARD_CELLS;
			std::mt19937 rng(seed);
			SortArray<int, Liar> liar;
			liar.compare.rng = &rng;
			// Spreads the 20 seeds evenly, giving each entry point five runs per length.
			switch (seed % 4) {
				case 0:
					liar.sort(range, len);
					break;
				case 1:
					// Leaves the first quarter out: length 40 sorts cells 10 to 39, while length 3
					// starts at 0. The permutation check below still covers the whole range.
					liar.sort_range(len / 4, len, range);
					break;
				case 2:
					liar.nth_element(0, len, len / 2, range);
					break;
				default:
					liar.partial_sort(0, len, len / 2, range);
					break;
			}
			ASSERT_TRUE(guards_untouched(storage, guard)) << len << " " << seed;
			ASSERT_TRUE(std::is_permutation(range, range + len, values.begin())) << len << " " << seed;
		}
		std::vector<int> values = random_values(len, 1000, len);
		std::vector<int> storage(len + 2 * SORT_GUARD_CELLS, guard);
		std::copy(values.begin(), values.end(), storage.begin() + SORT_GUARD_CELLS);
		SortArray<int, Always> always;
		// The comparator contradicts itself, yet without validation the sort must stay silent.
		EXPECT_NO_REPORT(always.sort(storage.data() + SORT_GUARD_CELLS, len));
		ASSERT_TRUE(guards_untouched(storage, guard)) << len;
		ASSERT_TRUE(std::is_permutation(storage.begin() + SORT_GUARD_CELLS, storage.end() - SORT_GUARD_CELLS, values.begin())) << len;

		tandu_test::ReportCapture errors;
		std::mt19937 rng(len);
		SortArray<int, Liar, true> validating;
		validating.compare.rng = &rng;
		// Sorts what the previous sort left in the same storage, so the checks below still compare
		// with the same values and guards.
		validating.sort(storage.data() + SORT_GUARD_CELLS, len);
		// On a short range, random answers may happen to raise no report, so one is demanded only
		// from 100 elements up.
		if (len >= 100) {
			EXPECT_FALSE(errors.reports.empty()) << len;
		}
		ASSERT_TRUE(guards_untouched(storage, guard)) << len;
		ASSERT_TRUE(std::is_permutation(storage.begin() + SORT_GUARD_CELLS, storage.end() - SORT_GUARD_CELLS, values.begin())) << len;
	}
}
