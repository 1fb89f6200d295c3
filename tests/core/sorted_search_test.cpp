#include "core/sorted_search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

// Against std::lower_bound and std::upper_bound (the "before" test written
// with <= finds the first place after the key), over runs with repeated
// keys, every key inside them and keys beyond both ends.
TEST(SortedSearch, FindsThePlaceTheStandardBoundsFind) {
	const std::vector<std::vector<int>> runs = {
		{},
		{5},
		{1, 3},
		{2, 2, 2, 2},
		{0, 1, 1, 4, 4, 4, 9, 12, 12, 30},
	};
	for (const std::vector<int> &run : runs) {
		for (int key = -1; key <= 31; key++) {
			const int size = int(run.size());
			const int lower = sorted_first_not_before(size, [&](int i) { return run[i] < key; });
			const int upper = sorted_first_not_before(size, [&](int i) { return run[i] <= key; });
			EXPECT_EQ(lower, int(std::lower_bound(run.begin(), run.end(), key) - run.begin())) << "key " << key << " size " << size;
			EXPECT_EQ(upper, int(std::upper_bound(run.begin(), run.end(), key) - run.begin())) << "key " << key << " size " << size;
		}
	}
}

} // namespace
