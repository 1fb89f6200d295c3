#include "core/sort_array.h"

#include "support/test_os.h"

#include <gtest/gtest.h>

#include <string>

#include <algorithm>
#include <random>
#include <vector>

namespace {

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

struct Never {
	bool operator()(int, int) const { return false; }
};

// A comparator that carries data: orders indexes by the values they point at.
struct ByTable {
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
	EXPECT_EQ(indexes, (std::vector<int>{ 1, 3, 4, 2, 0 }));
}

TEST(SortArray, SortRangeLeavesTheRestAlone) {
	std::vector<int> values = { 9, 8, 7, 6, 5, 4, 3, 2, 1, 0 };
	SortArray<int> sorter;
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
	EXPECT_TRUE(std::is_permutation(values.begin(), values.end(), before.begin()));
}

TEST(SortArray, ValidateReportsABadComparatorAndStaysInside) {
	tandu_test::ReportCapture errors;
	// Padding on both sides shows any write outside the sorted range.
	std::vector<int> storage(40, -1);
	for (int i = 10; i < 30; i++) {
		storage[i] = 5;
	}
	SortArray<int, LessOrEqual, true> sorter;
	sorter.sort(storage.data() + 10, 20);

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
	EXPECT_TRUE(std::is_permutation(values.begin(), values.end(), expected.begin()));
}

TEST(SortArray, NthElementSelects) {
	SortArray<int> sorter;
	for (int len : { 4, 5, 17, 100, 1000 }) {
		for (int nth : { 0, len / 3, len / 2, len - 1 }) {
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
	sorter.nth_element(0, 3, 3, values.data());
	EXPECT_EQ(values, (std::vector<int>{ 3, 1, 2 }));
}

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
