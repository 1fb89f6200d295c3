#include "core/inline_vector.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

// An element that owns a heap block and counts the live ones, so that a
// lost, doubled or never destroyed element shows in the count, and a move
// that copies or drops what it owns shows in the value read back.
struct IvOwned {
	static inline int live = 0;
	int *value = nullptr;

	explicit IvOwned(int p_value) :
			value(memnew(int(p_value))) { live++; }
	IvOwned(IvOwned &&p_other) :
			value(p_other.value) {
		p_other.value = nullptr;
		live++;
	}
	IvOwned &operator=(IvOwned &&p_other) {
		if (this != &p_other) {
			if (value) {
				memdelete(value);
			}
			value = p_other.value;
			p_other.value = nullptr;
		}
		return *this;
	}
	IvOwned(const IvOwned &p_other) :
			value(memnew(int(*p_other.value))) { live++; }
	~IvOwned() {
		if (value) {
			memdelete(value);
		}
		live--;
	}
	int get() const { return value ? *value : -1; }
};

template <int N>
void iv_expect_same(const InlineVector<IvOwned, N> &p_list, const std::vector<int> &p_model) {
	ASSERT_EQ(p_list.size(), int(p_model.size()));
	ASSERT_EQ(p_list.empty(), p_model.empty());
	for (size_t i = 0; i < p_model.size(); i++) {
		ASSERT_EQ(p_list[int(i)].get(), p_model[i]) << "at " << i;
	}
}

// Random pushes, removals from any place, clears and moves of the whole
// list in and out of a second one, against a std::vector, checked after
// every step; at the end every element made has been destroyed once.
template <int N>
void iv_churn(unsigned p_seed) {
	SCOPED_TRACE(testing::Message() << N << " in place, seed " << p_seed);
	const int live_before = IvOwned::live;
	{
		std::mt19937 random(p_seed);
		InlineVector<IvOwned, N> list;
		std::vector<int> model;
		int next_value = 0;
		for (int step = 0; step < 2000; step++) {
			const int op = int(random() % 16);
			if (op < 7) {
				// Up to a few dozen elements, and often back to none or one.
				const int value = next_value++;
				if (op == 0) {
					const IvOwned copied(value);
					ASSERT_EQ(list.push_back(copied), OK);
				} else {
					ASSERT_EQ(list.push_back(IvOwned(value)), OK);
				}
				model.push_back(value);
			} else if (op < 13) {
				if (!model.empty()) {
					const int at = int(random() % model.size());
					list.remove(at);
					model.erase(model.begin() + at);
				}
			} else if (op == 13) {
				if (random() % 4 == 0) {
					list.clear();
					model.clear();
				}
			} else if (op == 14) {
				InlineVector<IvOwned, N> moved(std::move(list));
				iv_expect_same(list, {});
				iv_expect_same(moved, model);
				list = std::move(moved);
				iv_expect_same(moved, {});
			} else {
				// Over a list that holds elements of its own.
				InlineVector<IvOwned, N> other;
				for (int i = 0; i < int(random() % (2 * N + 1)); i++) {
					ASSERT_EQ(other.push_back(IvOwned(-2)), OK);
				}
				other = std::move(list);
				list = std::move(other);
			}
			iv_expect_same(list, model);
			if (testing::Test::HasFatalFailure()) {
				return;
			}
			ASSERT_EQ(IvOwned::live - live_before, int(model.size()));
		}
	}
	EXPECT_EQ(IvOwned::live, live_before);
}

// A push of one element that is already in the list: growing moves it.
template <int N>
void iv_push_own_element() {
	InlineVector<IvOwned, N> list;
	for (int i = 0; i < N; i++) {
		ASSERT_EQ(list.push_back(IvOwned(i)), OK);
	}
	ASSERT_EQ(list.push_back(list[0]), OK);
	ASSERT_EQ(list.size(), N + 1);
	EXPECT_EQ(list[N].get(), 0);
	EXPECT_TRUE(list.is_on_heap());
}

} // namespace

TEST(InlineVectorTest, RandomPushesRemovalsAndMovesKeepTheElementsInOrder) {
	for (unsigned seed : { 1u, 2u, 3u, 4u }) {
		iv_churn<1>(seed);
		iv_churn<3>(seed);
	}
}

TEST(InlineVectorTest, ARemovalAtEveryPlaceClosesTheGapInOrder) {
	for (int count : { 1, 2, 3, 4, 9 }) {
		for (int at = 0; at < count; at++) {
			SCOPED_TRACE(testing::Message() << count << " elements, removal at " << at);
			InlineVector<IvOwned, 2> list;
			std::vector<int> model;
			for (int i = 0; i < count; i++) {
				ASSERT_EQ(list.push_back(IvOwned(i)), OK);
				model.push_back(i);
			}
			list.remove(at);
			model.erase(model.begin() + at);
			iv_expect_same(list, model);
		}
	}
}

// Up to the elements held in place nothing is allocated; one past them
// takes one block, and what it holds is freed with the list.
TEST(InlineVectorTest, ElementsInPlaceCostNoAllocation) {
	struct Plain {
		int a = 0;
		int b = 0;
	};
	const struct {
		int pushed;
		uint64_t blocks;
	} rows[] = { { 0, 0 }, { 1, 0 }, { 2, 0 }, { 3, 1 }, { 4, 1 }, { 5, 1 } };
	for (const auto &row : rows) {
		SCOPED_TRACE(testing::Message() << row.pushed << " pushed");
		const uint64_t before = Memory::get_alloc_count();
		{
			InlineVector<Plain, 2> list;
			for (int i = 0; i < row.pushed; i++) {
				ASSERT_EQ(list.push_back(Plain{ i, -i }), OK);
			}
			EXPECT_EQ(Memory::get_alloc_count() - before, row.blocks);
			EXPECT_EQ(list.is_on_heap(), row.blocks > 0);
			for (int i = 0; i < row.pushed; i++) {
				EXPECT_EQ(list[i].a, i);
				EXPECT_EQ(list[i].b, -i);
			}
		}
		EXPECT_EQ(Memory::get_alloc_count(), before);
	}
}

TEST(InlineVectorTest, PushingOneOfItsOwnElementsCopiesItBeforeGrowing) {
	iv_push_own_element<1>();
	iv_push_own_element<3>();
}
