#include "core/key_table.h"

#include "core/hashfuncs.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <vector>

namespace {

// Instance ids, the table's other kind of key beside addresses (whose churn
// pointer_table_test.cpp runs): a shared resource's owners.
struct OwnerIdTestHasher {
	static uint32_t hash(uint64_t p_id) { return hash_one_uint64(p_id); }
};
typedef KeyTable<uint64_t, int, Comparator<uint64_t>, OwnerIdTestHasher> IdTable;

void expect_id_table_is(const IdTable &p_table, const std::map<uint64_t, int> &p_model, const std::vector<uint64_t> &p_ids) {
	ASSERT_EQ(p_table.size(), int(p_model.size()));
	EXPECT_EQ(p_table.empty(), p_model.empty());
	for (uint64_t id : p_ids) {
		const auto found = p_model.find(id);
		const int *value = p_table.getptr(id);
		ASSERT_EQ(value != nullptr, found != p_model.end()) << id;
		EXPECT_EQ(p_table.has(id), found != p_model.end());
		if (value) {
			EXPECT_EQ(*value, found->second) << id;
		}
	}
	// Every id once, ascending, whatever was added or erased where.
	const Vector<uint64_t> keys = p_table.get_keys();
	std::vector<uint64_t> got, want;
	for (int i = 0; i < keys.size(); i++) {
		got.push_back(keys[i]);
	}
	for (const auto &entry : p_model) {
		want.push_back(entry.first);
	}
	EXPECT_EQ(got, want);
}

// Ids as a level hands them out (increasing, with gaps where other objects
// took theirs), added in a shuffled order and churned against std::map:
// adds, changed values and erasures at the front, the middle and the back
// of the order, until empty and filled again.
TEST(KeyTable, IdChurnKeepsEveryIdItsValueAndTheOrder) {
	const int count = 300;
	std::vector<uint64_t> ids;
	uint64_t next_id = 2;
	for (int i = 0; i < count; i++) {
		ids.push_back(next_id);
		next_id += 1 + uint64_t(i % 3);
	}
	IdTable table;
	std::map<uint64_t, int> model;
	std::mt19937 rng(20270103);
	for (int step = 0; step < 3000; step++) {
		const int what = int(rng() % 100);
		const uint64_t id = ids[rng() % count];
		if (what < 55) {
			const int value = int(rng() % 1000);
			EXPECT_TRUE(table.set(id, value));
			model[id] = value;
		} else if (what < 90) {
			EXPECT_EQ(table.erase(id), model.erase(id) == 1);
		} else if (!model.empty()) {
			auto at = model.begin();
			if (what >= 93) {
				std::advance(at, what >= 97 ? model.size() - 1 : model.size() / 2);
			}
			EXPECT_TRUE(table.erase(at->first));
			model.erase(at);
		}
		if (step % 100 == 99 || step % 997 == 0) {
			SCOPED_TRACE(step);
			expect_id_table_is(table, model, ids);
			if (::testing::Test::HasFatalFailure()) {
				return;
			}
		}
		if (step == 1500) {
			for (uint64_t each : ids) {
				table.erase(each);
			}
			model.clear();
			expect_id_table_is(table, model, ids);
		}
	}
	expect_id_table_is(table, model, ids);
}

} // namespace
