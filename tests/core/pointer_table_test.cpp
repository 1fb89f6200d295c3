#include "core/pointer_table.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <vector>

namespace {

// Keys ordered by a number of their own, here the reverse of their
// addresses, as owners are ordered by when they were made.
struct TableKey {
	int order = 0;
};

struct TableKeyOrder {
	bool operator()(const TableKey *p_a, const TableKey *p_b) const { return p_a->order < p_b->order; }
};

typedef PointerTable<TableKey, int, TableKeyOrder> Table;

void expect_table_is(const Table &p_table, const std::map<int, int> &p_model, std::vector<TableKey> &p_keys) {
	ASSERT_EQ(p_table.size(), int(p_model.size()));
	EXPECT_EQ(p_table.empty(), p_model.empty());
	for (TableKey &key : p_keys) {
		const auto found = p_model.find(key.order);
		const int *value = p_table.getptr(&key);
		ASSERT_EQ(value != nullptr, found != p_model.end()) << key.order;
		EXPECT_EQ(p_table.has(&key), found != p_model.end());
		if (value) {
			EXPECT_EQ(*value, found->second) << key.order;
		}
	}
	// Every key once, in their order, whatever was added or erased where.
	const Vector<TableKey *> keys = p_table.get_keys();
	std::vector<int> got, want;
	for (int i = 0; i < keys.size(); i++) {
		got.push_back(keys[i]->order);
	}
	for (const auto &entry : p_model) {
		want.push_back(entry.first);
	}
	EXPECT_EQ(got, want);
}

// Churned against std::map after every step: adds, changed values and
// erasures at the front, the middle and the back of the order, until empty
// and filled again.
TEST(PointerTable, ChurnKeepsEveryKeyItsValueAndTheOrder) {
	const int count = 300;
	std::vector<TableKey> keys(count);
	for (int i = 0; i < count; i++) {
		keys[i].order = count - i; // Addresses run against the order.
	}
	Table table;
	std::map<int, int> model;
	std::mt19937 rng(20270103);
	for (int step = 0; step < 3000; step++) {
		const int what = int(rng() % 100);
		TableKey *key = &keys[rng() % count];
		if (what < 55) {
			const int value = int(rng() % 1000);
			table.set(key, value);
			model[key->order] = value;
		} else if (what < 90) {
			EXPECT_EQ(table.erase(key), model.erase(key->order) == 1);
		} else if (!model.empty()) {
			// The first, the middle or the last in the order.
			auto at = model.begin();
			if (what >= 93) {
				std::advance(at, what >= 97 ? model.size() - 1 : model.size() / 2);
			}
			TableKey *chosen = &keys[count - at->first];
			EXPECT_TRUE(table.erase(chosen));
			model.erase(at);
		}
		if (step % 100 == 99 || step % 997 == 0) {
			SCOPED_TRACE(step);
			expect_table_is(table, model, keys);
			if (::testing::Test::HasFatalFailure()) {
				return;
			}
		}
		if (step == 1500) {
			for (TableKey &k : keys) {
				table.erase(&k);
			}
			model.clear();
			expect_table_is(table, model, keys);
		}
	}
	expect_table_is(table, model, keys);
}

} // namespace
