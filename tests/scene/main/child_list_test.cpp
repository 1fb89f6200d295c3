#include "scene/main/child_list.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

// The list only stores the addresses: distinct made-up ones stand for nodes.
Node *cl_node(int p_id) {
	return reinterpret_cast<Node *>(uintptr_t(p_id + 1) * 16);
}

void cl_expect_same(const ChildList &p_list, const std::vector<Node *> &p_expected) {
	ASSERT_EQ(p_list.size(), int(p_expected.size()));
	ASSERT_EQ(p_list.empty(), p_expected.empty());
	if (p_expected.empty()) {
		ASSERT_EQ(p_list.ptr(), nullptr);
	}
	const Vector<Node *> copied = p_list.to_vector();
	ASSERT_EQ(copied.size(), int(p_expected.size()));
	for (size_t i = 0; i < p_expected.size(); i++) {
		ASSERT_EQ(p_list[int(i)], p_expected[i]) << "index " << i;
		ASSERT_EQ(p_list.ptr()[i], p_expected[i]) << "index " << i;
		ASSERT_EQ(copied[int(i)], p_expected[i]) << "index " << i;
	}
}

ChildList cl_filled(int p_count, std::vector<Node *> &r_expected) {
	ChildList list;
	r_expected.clear();
	for (int i = 0; i < p_count; i++) {
		EXPECT_FALSE(list.push_back(cl_node(i)));
		r_expected.push_back(cl_node(i));
	}
	return list;
}

} // namespace

// A removal at every place, from lists whose front has left in part (up to
// just short of the dead front being dropped) or not at all, then the rest
// taken out from the front: the other children stay, in order.
TEST(ChildListTest, ARemovalAtEveryPlaceKeepsTheOthersInOrder) {
	for (int count : { 1, 2, 3, 8, 33 }) {
		for (int gone_first : { 0, 1, count / 3, count / 2 }) {
			for (int at = 0; at < count - gone_first; at++) {
				SCOPED_TRACE(testing::Message() << count << " children, " << gone_first << " gone from the front, removal at " << at);
				std::vector<Node *> expected;
				ChildList list = cl_filled(count, expected);
				for (int i = 0; i < gone_first; i++) {
					list.remove(0);
					expected.erase(expected.begin());
				}
				list.remove(at);
				expected.erase(expected.begin() + at);
				cl_expect_same(list, expected);
				while (!expected.empty()) {
					list.remove(0);
					expected.erase(expected.begin());
					cl_expect_same(list, expected);
				}
			}
		}
	}
}

// Lists cleared one child at a time in the orders games clear them, with
// additions between: every step leaves the children as a vector has them.
TEST(ChildListTest, ClearsInEveryOrderWithAdditionsBetween) {
	enum Order { FROM_FRONT, FROM_BACK, ENDS_IN_TURN, SECOND_EACH_TIME, MIDDLE };
	const struct Row {
		const char *name;
		Order order;
		int add_every; // One child added at the end every so many removals; 0: none.
	} rows[] = {
		{ "from the front", FROM_FRONT, 0 },
		{ "from the front, adding", FROM_FRONT, 3 },
		{ "from the back", FROM_BACK, 0 },
		{ "both ends in turn", ENDS_IN_TURN, 0 },
		{ "both ends in turn, adding", ENDS_IN_TURN, 2 },
		{ "the second each time", SECOND_EACH_TIME, 0 },
		{ "the middle each time, adding", MIDDLE, 4 },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.name);
		std::vector<Node *> expected;
		ChildList list = cl_filled(500, expected);
		int next_id = 500;
		for (int step = 0; !expected.empty(); step++) {
			int at = 0;
			switch (row.order) {
				case FROM_FRONT:
					at = 0;
					break;
				case FROM_BACK:
					at = int(expected.size()) - 1;
					break;
				case ENDS_IN_TURN:
					at = step % 2 ? int(expected.size()) - 1 : 0;
					break;
				case SECOND_EACH_TIME:
					at = expected.size() > 1 ? 1 : 0;
					break;
				case MIDDLE:
					at = int(expected.size()) / 2;
					break;
			}
			list.remove(at);
			expected.erase(expected.begin() + at);
			if (row.add_every && step % row.add_every == 0 && next_id < 900) {
				ASSERT_FALSE(list.push_back(cl_node(next_id)));
				expected.push_back(cl_node(next_id));
				next_id++;
			}
			ASSERT_NO_FATAL_FAILURE(cl_expect_same(list, expected)) << "step " << step;
		}
	}
}

// Random additions at the end and anywhere, removals anywhere (the front
// most often, as a level cleared in order has it), moves and clears, the
// whole list compared with a vector after every step.
TEST(ChildListTest, ChurnMatchesAVector) {
	for (uint32_t seed : { 1u, 2u, 3u, 4u, 5u, 6u }) {
		SCOPED_TRACE(testing::Message() << "seed " << seed);
		std::mt19937 rng(seed);
		ChildList list;
		std::vector<Node *> expected;
		int next_id = 0;
		for (int step = 0; step < 4000; step++) {
			const int size = int(expected.size());
			const uint32_t what = rng() % 100;
			if (what < 30 || size == 0) {
				ASSERT_FALSE(list.push_back(cl_node(next_id)));
				expected.push_back(cl_node(next_id++));
			} else if (what < 40) {
				const int at = int(rng() % uint32_t(size + 1));
				ASSERT_EQ(list.insert(at, cl_node(next_id)), OK);
				expected.insert(expected.begin() + at, cl_node(next_id++));
			} else if (what < 65) {
				list.remove(0);
				expected.erase(expected.begin());
			} else if (what < 85) {
				const int at = int(rng() % uint32_t(size));
				list.remove(at);
				expected.erase(expected.begin() + at);
			} else if (what < 99) {
				// A move, as Node::move_child makes it.
				const int from = int(rng() % uint32_t(size));
				const int to = int(rng() % uint32_t(size));
				Node *moved = list[from];
				list.remove(from);
				ASSERT_EQ(list.insert(to, moved), OK);
				expected.erase(expected.begin() + from);
				expected.insert(expected.begin() + to, moved);
			} else {
				list.clear();
				expected.clear();
			}
			ASSERT_NO_FATAL_FAILURE(cl_expect_same(list, expected)) << "step " << step;
		}
	}
}

// A copy (a walk's over the children) stays as the list stood when it was
// made through every kind of change, the dead front's drop included, and
// its ptr() is the list's exactly while the list has not changed since.
TEST(ChildListTest, ACopyKeepsItsChildrenAndTellsWhetherTheListChanged) {
	enum Change { REMOVE_FRONT, REMOVE_SECOND, REMOVE_LAST, PUSH, INSERT_FRONT, DROPS_DEAD_FRONT, EMPTIES, CLEAR };
	const struct Row {
		const char *name;
		Change change;
	} rows[] = {
		{ "the first removed", REMOVE_FRONT },
		{ "the second removed", REMOVE_SECOND },
		{ "the last removed", REMOVE_LAST },
		{ "one added", PUSH },
		{ "one inserted at the front", INSERT_FRONT },
		{ "the dead front dropped", DROPS_DEAD_FRONT },
		{ "the last child removed from the front", EMPTIES },
		{ "cleared", CLEAR },
	};
	for (const Row &row : rows) {
		for (int gone_first : { 0, 2 }) {
			SCOPED_TRACE(testing::Message() << row.name << ", " << gone_first << " gone from the front first");
			std::vector<Node *> expected;
			const int count = row.change == EMPTIES ? gone_first + 1 : 10;
			ChildList list = cl_filled(count, expected);
			for (int i = 0; i < gone_first; i++) {
				list.remove(0);
				expected.erase(expected.begin());
			}
			const ChildList copy = list;
			ASSERT_EQ(copy.ptr(), list.ptr());
			switch (row.change) {
				case REMOVE_FRONT:
					list.remove(0);
					break;
				case REMOVE_SECOND:
					list.remove(1);
					break;
				case REMOVE_LAST:
					list.remove(list.size() - 1);
					break;
				case PUSH:
					ASSERT_FALSE(list.push_back(cl_node(100)));
					break;
				case INSERT_FRONT:
					ASSERT_EQ(list.insert(0, cl_node(100)), OK);
					break;
				case DROPS_DEAD_FRONT:
					while (list.size() * 2 >= count) {
						list.remove(0);
					}
					break;
				case EMPTIES:
					list.remove(0);
					ASSERT_TRUE(list.empty());
					break;
				case CLEAR:
					list.clear();
					break;
			}
			EXPECT_NE(copy.ptr(), list.ptr());
			ASSERT_NO_FATAL_FAILURE(cl_expect_same(copy, expected));
		}
	}
}

// Children cleared from the front leave a dead front that goes as soon as it
// outgrows the children left (so the block never holds more than twice
// them): from then on the children are a Vector's own again, shared as one.
TEST(ChildListTest, TheDeadFrontGoesOnceItOutgrowsTheChildrenLeft) {
	for (int count : { 2, 7, 64, 1000 }) {
		SCOPED_TRACE(testing::Message() << count << " children");
		std::vector<Node *> expected;
		ChildList list = cl_filled(count, expected);
		int dead = 0;
		while (!list.empty()) {
			list.remove(0);
			dead++;
			if (dead > list.size()) {
				dead = 0;
			}
			const Vector<Node *> children = list.to_vector();
			ASSERT_EQ(children.ptr() == list.ptr(), dead == 0) << list.size() << " left";
		}
	}
}
