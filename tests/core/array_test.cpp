/*
 * Exercises Array as a shared handle: copying, searching, editing, sorting, hashing and release.
 * Most tests build input with of() and compare the printed form from text(), which shows nested
 * contents in one string. Expected error reports are matched by their full wording, so rewording a
 * condition in the code under test breaks them. The sorting tests compare against an independent
 * result, either std::sort or the same algorithm driven by the Variant operator. The last test
 * builds very long chains and counts destroyed objects to see that every link goes.
 */
#include "core/array.h"
#include "core/dictionary.h"
#include "core/reference.h"
#include "core/sort_array.h"

#include "core/variant.h"

#include "object_model_env.h"
#include "object_test_classes.h"
#include "support/test_os.h"
#include "variant_test_util.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace {

// Each call makes a fresh body, so two results of of() are never the same array, even with equal
// contents.
Array of(std::initializer_list<Variant> p_values) {
	Array a;
	for (const Variant &v : p_values) {
		a.push_back(v);
	}
	return a;
}

std::string text(const Array &p_array) {
	return utf8(Variant(p_array));
}

} // namespace

TEST(Array, HandlesShareOneBody) {
	Array a;
	Array b = a;
	b.push_back(1);
	EXPECT_EQ(a.size(), 1);
	EXPECT_TRUE(a == b);
	// Equality asks whether two handles share a body, not whether the contents match: a holds [1]
	// too, yet the comparison is false.
	EXPECT_FALSE(a == of({ 1 }));

	Array c;
	// Assignment shares the body just as copy construction does, so clearing c empties a.
	c = a;
	c.clear();
	EXPECT_TRUE(a.empty());
}

TEST(Array, Duplicate) {
	Array inner = of({ 1 });
	Array a = of({ inner });
	Array shallow = a.duplicate(false);
	shallow.push_back(2);
	EXPECT_EQ(a.size(), 1);
	// A shallow copy has its own outer body, so the push above leaves a alone, but its elements
	// still refer to the same inner array.
	EXPECT_TRUE(shallow[0].operator Array() == inner);
	Array deep = a.duplicate(true);
	// A deep copy gives the inner array a new body as well; the text below shows that its contents
	// came along.
	EXPECT_FALSE(deep[0].operator Array() == inner);
	EXPECT_EQ(text(deep), "[[1]]");
}

TEST(Array, Search) {
	Array a = of({ 1, 2, 2, 3 });
	// Searching is strict about type: the integer 1 is not found by the real 1.0, although the two
	// compare equal as numbers.
	EXPECT_EQ(of({ 1 }).find(1.0), -1);
	EXPECT_FALSE(of({ 1 }).has(1.0));
	EXPECT_EQ(of({ 1 }).count(1.0), 0);
	EXPECT_EQ(a.find(2), 1);
	// A negative start counts from the end. Here -1 starts at index 3, which holds 3, so neither 2
	// before it is seen.
	EXPECT_EQ(a.find(2, -1), -1);
	EXPECT_EQ(a.rfind(2), 2);
	EXPECT_EQ(a.rfind(1, -1), 0);
	// A start past the end is brought back to the last element rather than refused.
	EXPECT_EQ(a.rfind(3, 100), 3);
	EXPECT_EQ(Array().rfind(1), -1);
	EXPECT_EQ(a.find_last(2), 2);
	EXPECT_EQ(a.count(2), 2);

	// With true the result is the first place the value could go, with false the place after its
	// last equal. For 2 in [1, 2, 2, 3] that is 1 and 3; a value above all others gives the size,
	// 4.
	EXPECT_EQ(a.bsearch(2, true), 1);
	EXPECT_EQ(a.bsearch(2, false), 3);
	EXPECT_EQ(a.bsearch(0, true), 0);
	EXPECT_EQ(a.bsearch(9, false), 4);
	EXPECT_EQ(Array().bsearch(1), 0);
}

TEST(Array, MinMax) {
	// One pair that cannot be compared makes the whole answer Nil, the same as for an empty array.
	EXPECT_EQ(of({ 3, "x" }).min().get_type(), Variant::NIL);
	EXPECT_EQ(Array().min().get_type(), Variant::NIL);
	// Among equal values the first is kept with its type, so swapping 1 and 1.0 changes the type
	// of the result.
	EXPECT_TRUE(SameVariant(of({ 1, 1.0 }).max(), 1));
	EXPECT_TRUE(SameVariant(of({ 1.0, 1 }).max(), 1.0));
	EXPECT_TRUE(SameVariant(of({ 3, 1, 2 }).min(), 1));
}

TEST(Array, EditsAndErrors) {
	Array a = of({ 1 });
	EXPECT_REPORT(EXPECT_EQ(a.resize(-1), ERR_INVALID_PARAMETER), "Condition ' p_size < 0 ' is true. returned: ERR_INVALID_PARAMETER");
	EXPECT_EQ(a.size(), 1);
	EXPECT_EQ(a.resize(5), OK);
	// Growing fills the new places with Nil and keeps what was there.
	EXPECT_EQ(text(a), "[1, Null, Null, Null, Null]");

	Array b = of({ 1, 2 });
	// The size itself is a valid position and appends; the first refused one is size() + 1, which
	// is 4 for three elements.
	b.insert(b.size(), 3);
	EXPECT_EQ(text(b), "[1, 2, 3]");
	EXPECT_REPORT(b.insert(b.size() + 1, 4), "Index p_pos=4 out of size (size() + 1=4)");
	EXPECT_REPORT(b.insert(-1, 4), "Index p_pos=-1 out of size (size() + 1=4)");
	EXPECT_EQ(text(b), "[1, 2, 3]");
	EXPECT_REPORT(b.remove(-1), "Index p_index=-1 out of size (size()=3)");
	EXPECT_EQ(text(b), "[1, 2, 3]");

	Array e;
	e.push_front(1);
	EXPECT_EQ(text(e), "[1]");
	// Popping an empty array is an ordinary case and stays silent, while front() and back() on one
	// report an error; all four give Nil.
	EXPECT_NO_REPORT(EXPECT_EQ(Array().pop_back().get_type(), Variant::NIL));
	EXPECT_NO_REPORT(EXPECT_EQ(Array().pop_front().get_type(), Variant::NIL));
	EXPECT_REPORT(EXPECT_EQ(Array().front().get_type(), Variant::NIL), "Condition ' _p->array.size() == 0 ' is true. returned: Variant()");
	EXPECT_REPORT(EXPECT_EQ(Array().back().get_type(), Variant::NIL), "Condition ' _p->array.size() == 0 ' is true. returned: Variant()");

	Array c = of({ 2, 1, 2 });
	// erase() removes only the first equal element, so the trailing 2 stays.
	c.erase(2);
	EXPECT_EQ(text(c), "[1, 2]");
	EXPECT_EQ(text(of({ 1, 2, 3 }).invert()), "[3, 2, 1]");
	EXPECT_EQ(text(of({ 1, 2 }).invert()), "[2, 1]");
}

TEST(Array, Sort) {
	EXPECT_EQ(text(of({ 3, 1.5, 2 }).sort()), "[1.5, 2, 3]");
	EXPECT_EQ(text(of({ "b", "a", "c" }).sort()), "[a, b, c]");
	// Values that cannot be compared leave the order unspecified, but every element stays.
	Array mixed = of({ 3, "x", Vector2(), 1, Color() });
	mixed.sort();
	EXPECT_EQ(mixed.size(), 5);
	EXPECT_TRUE(mixed.has(Color()));
	// Arrays of arrays sort by their elements.
	EXPECT_EQ(text(of({ of({ 2 }), of({ 1, 5 }), of({ 1 }) }).sort()), "[[1], [1, 5], [2]]");

	Array empty;
	// The object is checked before the size, so a null one is reported even when there is nothing
	// to sort.
	EXPECT_REPORT(EXPECT_TRUE(empty.sort_custom(nullptr, StringName("less")).empty()), "Parameter ' p_obj ' is null.");
	EXPECT_REPORT(EXPECT_EQ(empty.bsearch_custom(1, nullptr, StringName("less")), 0), "Parameter ' p_obj ' is null.");
}

// A NaN among floats compares false both ways: the sort stays inside the
// array and keeps every element, wherever the NaN stands.
TEST(Array, SortWithANaNKeepsEveryElement) {
	// A fixed seed repeats the same values in each run, so a failure can be reproduced from the
	// length and position printed.
	std::mt19937 rng(35);
	for (int len = 17; len <= 97; len += 8) {
		std::vector<double> values(len);
		for (double &v : values) {
			// Eighths are exact in binary, so the values can be compared with == below.
			v = double(rng() % 1000) / 8;
		}
		for (int at = 0; at < len; at++) {
			Array a;
			for (int i = 0; i < len; i++) {
				a.push_back(i == at ? NAN : values[i]);
			}
			a.sort();
			ASSERT_EQ(a.size(), len);
			std::vector<double> numbers;
			int nans = 0;
			for (int i = 0; i < len; i++) {
				const double v = a[i];
				if (std::isnan(v)) {
					nans++;
				} else {
					numbers.push_back(v);
				}
			}
			std::vector<double> expected = values;
			// The NaN took the place of values[at], so that value is not expected back.
			expected.erase(expected.begin() + at);
			std::sort(expected.begin(), expected.end());
			// Both lists are sorted before comparing: the order the array ended up with is not
			// checked, only that no number was lost or doubled.
			std::sort(numbers.begin(), numbers.end());
			EXPECT_EQ(nans, 1) << len << " " << at;
			ASSERT_EQ(numbers, expected) << len << " " << at;
		}
	}
}

// sort() compares numbers of one type in place; the operator's answer is
// its oracle: the same algorithm with the operator's comparison gives the
// same order, element for element, on every mix of types.
struct OperatorLess {
	bool operator()(const Variant &p_l, const Variant &p_r) const {
		bool valid = false;
		Variant res;
		Variant::evaluate(Variant::OP_LESS, p_l, p_r, res, valid);
		// A pair the operator cannot compare counts as not less, whichever way round it is asked.
		return valid && res.booleanize();
	}
};

TEST(Array, SortOrdersAsTheLessOperator) {
	const Variant specials[] = { int64_t(0), int64_t(-1), int64_t(INT64_MAX), int64_t(INT64_MIN), 0.0, -0.0, 2.5, -INFINITY, INFINITY, NAN, "b", "a", true, false, Variant(), Vector2(1, 2) };
	std::mt19937 rng(95);
	for (int mix = 0; mix < 4; mix++) {
		for (int round = 0; round < 40; round++) {
			Array a;
			const int len = 5 + int(rng() % 60);
			for (int i = 0; i < len; i++) {
				// Mixes 0 to 2 use one kind of value throughout: integers, reals or the specials.
				// Mix 3 draws the kind anew for each element.
				switch (mix == 3 ? rng() % 3 : unsigned(mix)) {
					case 0:
						// The cast comes before the subtraction, so the result is signed, from -25
						// to 24. So few values give many duplicates.
						a.push_back(int64_t(rng() % 50) - 25);
						break;
					case 1:
						a.push_back(double(rng() % 50) / 4 - 6);
						break;
					default:
						a.push_back(specials[rng() % (sizeof(specials) / sizeof(specials[0]))]);
						break;
				}
			}
			// The copy must be taken before a.sort(), so that both sorts start from the same
			// order; with equal or incomparable elements the result depends on it.
			Vector<Variant> expected;
			for (int i = 0; i < a.size(); i++) {
				expected.push_back(a[i]);
			}
			SortArray<Variant, OperatorLess, false> oracle;
			oracle.sort(expected.ptrw(), expected.size());
			a.sort();
			ASSERT_EQ(a.size(), expected.size());
			for (int i = 0; i < a.size(); i++) {
				const Variant &got = a[i];
				// Same value and type; NaN is only ever equal to itself by type.
				ASSERT_EQ(got.get_type(), expected[i].get_type()) << mix << " " << round << " " << i;
				ASSERT_TRUE(got.get_type() == Variant::REAL && std::isnan(double(got)) ? std::isnan(double(expected[i])) : bool(got == expected[i])) << mix << " " << round << " " << i;
			}
		}
	}
}

TEST(Array, Hash) {
	EXPECT_EQ(Array().hash(), 177573u);
	// Each element multiplies the running hash by 33 and adds its own, and the integer 1 hashes to
	// 1: 177573 * 33 + 1 = 5859910.
	EXPECT_EQ(of({ 1 }).hash(), 177573u * 33 + 1);
}

TEST(Array, ShuffleKeepsTheElements) {
	Array a = of({ 1, 2, 3, 4, 5 });
	a.shuffle();
	EXPECT_EQ(a.size(), 5);
	// Five distinct values all found in an array of size 5 means none was lost or repeated. The
	// order is not checked, as a shuffle may return the original one.
	for (int i = 1; i <= 5; i++) {
		EXPECT_TRUE(a.has(i));
	}
}

// Releasing a chain of collections each holding the next (a script's list
// built of nested arrays) frees them one after another, not one inside the
// other: a chain of 100,000 overflowed the stack. Dictionaries, and arrays
// and dictionaries in turn, likewise; every link is freed (each thousandth
// holds a counted object, which goes with it).
TEST(Array, ReleasingADeepChainFreesEveryLink) {
	tandu_test::setup_object_model();
	enum Shape {
		ARRAYS,
		DICTIONARIES,
		IN_TURN,
	};
	const struct {
		const char *name;
		Shape shape;
	} shapes[] = {
		{ "arrays", ARRAYS },
		{ "dictionaries", DICTIONARIES },
		{ "arrays and dictionaries in turn", IN_TURN },
	};
	const int depth = 400000;
	const int marked_every = 1000;
	for (const auto &c : shapes) {
		SCOPED_TRACE(c.name);
		// The counter runs on across shapes and tests, so only the difference from this starting
		// value counts.
		const int destroyed = tandu_test::TestRef::destroyed();
		{
			Variant head;
			// Points at the empty slot where the next link goes. Following it keeps the building a
			// loop, with no recursion at any depth.
			Variant *tail = &head;
			for (int i = 0; i < depth; i++) {
				Variant mark;
				if (i % marked_every == 0) {
					Ref<tandu_test::TestRef> r;
					r.instance();
					mark = r;
				}
				const bool array = c.shape == ARRAYS || (c.shape == IN_TURN && i % 2 == 0);
				if (array) {
					Array a;
					a.push_back(mark);
					a.push_back(Variant());
					*tail = a;
					// The temporary handle shares its body with *tail, which keeps the body alive
					// after the temporary goes. The array is not grown again, so the element does
					// not move and the pointer holds.
					tail = &Array(*tail)[1];
				} else {
					Dictionary d;
					d["mark"] = mark;
					d["next"] = Variant();
					*tail = d;
					tail = Dictionary(*tail).getptr("next");
				}
			}
			// Nothing may be freed while head still holds the chain; leaving the block is what
			// releases it.
			EXPECT_EQ(tandu_test::TestRef::destroyed(), destroyed);
		}
		// 400000 links with a mark on each thousandth make 400 objects to be destroyed.
		EXPECT_EQ(tandu_test::TestRef::destroyed(), destroyed + depth / marked_every);
	}
}
