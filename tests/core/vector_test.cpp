/*
 * Exercises a copy-on-write vector through sizing, sharing, insertion and removal, growth from its
 * own elements, element lifetimes and out-of-range access. Expected contents are compared as
 * std::vector copies made by const reads, which leave the sharing under test as it was. Two
 * helpers look at the words stored just before the elements to see the reference count and the
 * allocated bytes. The counting element type keeps its tally in statics, so the lifetime test
 * resets them before it starts.
 */
#include "core/vector.h"

#include "support/test_os.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

template <class T>
std::vector<T> items(const Vector<T> &p_vector) {
	std::vector<T> out;
	for (int i = 0; i < p_vector.size(); i++) {
		out.push_back(p_vector[i]);
	}
	return out;
}

Vector<int> vector_make(std::initializer_list<int> p_values) {
	Vector<int> v;
	for (int x : p_values) {
		v.push_back(x);
	}
	return v;
}

uint32_t refcount(const Vector<int> &p_vector) {
	// The count is the 32-bit word 8 bytes before the first element. The vector must not be empty:
	// its pointer would be null, with no header to read.
	return *((const uint32_t *)p_vector.ptr() - 2);
}

uint64_t alloc_bytes(const void *p_elements) {
	// Two 64-bit words back is 16 bytes before the elements. This also needs a block that exists.
	return *((const uint64_t *)p_elements - 2);
}

// Counts live instances so that leaks and double destruction show.
struct Counted {
	static int live;
	static std::vector<int> destroyed;
	// The default of -1 marks an element that was built without a value, which ResizeRules looks
	// for after growing.
	int value = -1;
	Counted() { live++; }
	Counted(int p_value) :
			value(p_value) { live++; }
	Counted(const Counted &p_other) :
			value(p_other.value) { live++; }
	// Assignment neither starts nor ends an instance, so it must leave live alone.
	Counted &operator=(const Counted &p_other) = default;
	~Counted() {
		live--;
		// Temporaries are recorded too, so a test clears the list just before the destructions it
		// wants to see.
		destroyed.push_back(value);
	}
	bool operator==(const Counted &p_other) const { return value == p_other.value; }
};
int Counted::live = 0;
std::vector<int> Counted::destroyed;

// Declared while its own type is still incomplete, as tree nodes are.
struct VectorTreeNode {
	int value = 0;
	Vector<VectorTreeNode> children;
};

} // namespace

TEST(Vector, EmptyVectorOwnsNoBlock) {
	// Only the change in the count matters, since other code may hold allocations of its own.
	uint64_t live = Memory::get_alloc_count();
	Vector<int> v;
	EXPECT_EQ(v.size(), 0);
	EXPECT_TRUE(v.empty());
	EXPECT_EQ(v.ptr(), nullptr);
	EXPECT_EQ(v.resize(0), OK);
	EXPECT_EQ(Memory::get_alloc_count(), live);
}

TEST(Vector, ResizeRules) {
	Vector<int> v = vector_make({ 1, 2, 3 });
	{
		tandu_test::ReportCapture capture;
		EXPECT_EQ(v.resize(-1), ERR_INVALID_PARAMETER);
		ASSERT_EQ(capture.reports.size(), 1u);
		EXPECT_EQ(capture.reports[0].message, "Condition ' p_size < 0 ' is true. returned: ERR_INVALID_PARAMETER");
		EXPECT_EQ(capture.reports[0].function, "resize");
		EXPECT_EQ(capture.reports[0].file, "core/cowdata.h");
	}
	EXPECT_EQ(items(v), (std::vector<int>{ 1, 2, 3 }));

	// Capacity is the element bytes rounded up to a power of two.
	EXPECT_EQ(alloc_bytes(v.ptr()), 16u);
	Vector<Counted> big;
	ASSERT_EQ(big.resize(3), OK);
	// The three ints above take 12 bytes and get 16; the same rounding is applied here to the size
	// of Counted.
	EXPECT_EQ(alloc_bytes(big.ptr()), next_power_of_2(3 * sizeof(Counted)));
	EXPECT_EQ(big[2].value, -1); // Non-trivial elements are constructed.

	EXPECT_EQ(v.resize(0), OK);
	EXPECT_EQ(v.ptr(), nullptr);
}

TEST(Vector, SizesBeyond32BitBlocksAreRefused) {
	Vector<int64_t> v;
	// 0x10000001 elements of 8 bytes are 0x80000008 bytes, and the next power of two is 2^32, one
	// more than 32 bits can hold.
	EXPECT_REPORT(EXPECT_EQ(v.resize(0x10000001), ERR_OUT_OF_MEMORY), "Condition ' !_fits(p_size) ' is true. returned: ERR_OUT_OF_MEMORY");
	EXPECT_EQ(v.size(), 0);
}

TEST(Vector, CopiesShareUntilWritten) {
	Vector<int> a = vector_make({ 1, 2, 3 });
	Vector<int> b;
	b = a;
	EXPECT_EQ(a.ptr(), b.ptr());
	EXPECT_EQ(refcount(a), 2u);

	// Writing through the proxy detaches b: it gets its own block, and the old one drops from two
	// owners to one.
	b.write_proxy[0] = 9;
	EXPECT_NE(a.ptr(), b.ptr());
	EXPECT_EQ(refcount(a), 1u);
	EXPECT_EQ(refcount(b), 1u);
	EXPECT_EQ(items(a), (std::vector<int>{ 1, 2, 3 }));
	EXPECT_EQ(items(b), (std::vector<int>{ 9, 2, 3 }));

	Vector<int> c = a;
	c.set(1, 7);
	EXPECT_EQ(items(a), (std::vector<int>{ 1, 2, 3 }));
	EXPECT_EQ(items(c), (std::vector<int>{ 1, 7, 3 }));

	// Reads never copy.
	Vector<int> d = a;
	EXPECT_EQ(d.find(3), 2);
	EXPECT_EQ(d[0], 1);
	EXPECT_EQ(d.ptr(), a.ptr());
}

TEST(Vector, InsertRemoveFind) {
	Vector<int> v = vector_make({ 1, 2, 3 });
	EXPECT_EQ(v.insert(3, 4), OK);
	EXPECT_EQ(items(v), (std::vector<int>{ 1, 2, 3, 4 }));
	EXPECT_EQ(v.insert(0, 0), OK);
	EXPECT_EQ(items(v), (std::vector<int>{ 0, 1, 2, 3, 4 }));

	Vector<int> w = vector_make({ 1, 2, 3 });
	// Insert accepts positions 0 to size() inclusive, the last being an append, while remove stops
	// at size() - 1.
	EXPECT_REPORT(EXPECT_EQ(w.insert(4, 9), ERR_INVALID_PARAMETER), "Index p_pos=4 out of size (size() + 1=4)");
	EXPECT_REPORT(w.remove(3), "Index p_index=3 out of size (size()=3)");
	EXPECT_EQ(items(w), (std::vector<int>{ 1, 2, 3 }));
	w.remove(0);
	EXPECT_EQ(items(w), (std::vector<int>{ 2, 3 }));

	Vector<int> f = vector_make({ 5, 6, 5, 6 });
	// A negative start finds nothing, even though 5 is the first element.
	EXPECT_EQ(f.find(5, -1), -1);
	EXPECT_EQ(f.find(5, 1), 2);
	EXPECT_EQ(f.find(6, 2), 3);
	EXPECT_EQ(f.find(7), -1);
	// Only the first match goes, so the 6 at the end stays. Erasing an absent value changes
	// nothing.
	f.erase(6);
	EXPECT_EQ(items(f), (std::vector<int>{ 5, 5, 6 }));
	f.erase(8);
	EXPECT_EQ(items(f), (std::vector<int>{ 5, 5, 6 }));
}

TEST(Vector, InvertOrderedInsertPushBack) {
	Vector<int> v = vector_make({ 1, 2, 3, 4, 5 });
	v.invert();
	EXPECT_EQ(items(v), (std::vector<int>{ 5, 4, 3, 2, 1 }));

	Vector<int> o = vector_make({ 1, 2, 3 });
	o.ordered_insert(2);
	EXPECT_EQ(items(o), (std::vector<int>{ 1, 2, 2, 3 }));
	o.ordered_insert(0);
	o.ordered_insert(9);
	EXPECT_EQ(items(o), (std::vector<int>{ 0, 1, 2, 2, 3, 9 }));

	Vector<int> p;
	// False means success here.
	EXPECT_FALSE(p.push_back(1));
	EXPECT_EQ(p.size(), 1);
}

TEST(Vector, OwnElementsAsArgumentsSurviveGrowth) {
	// Each growth step may move the block that the argument points into; the
	// first bytes of a freed block are the allocator's, so a stale read shows.
	struct Pair {
		int64_t a, b;
		bool operator==(const Pair &p_other) const { return a == p_other.a && b == p_other.b; }
	};
	Vector<Pair> v;
	v.push_back(Pair{ 0x1234567, 0x7654321 });
	for (int i = 0; i < 200; i++) {
		v.push_back(v[0]);
	}
	for (int i = 0; i < v.size(); i++) {
		ASSERT_TRUE(v[i] == (Pair{ 0x1234567, 0x7654321 })) << i;
	}

	// Larger elements reach the growth path by reference, not as a copy.
	struct Triple {
		int64_t a, b, c;
		bool operator==(const Triple &p_other) const { return a == p_other.a && b == p_other.b && c == p_other.c; }
	};
	Vector<Triple> t;
	t.push_back(Triple{ 0x1234567, 0x7654321, 0x1111111 });
	for (int i = 0; i < 200; i++) {
		t.push_back(t[0]);
	}
	for (int i = 0; i < t.size(); i++) {
		ASSERT_TRUE(t[i] == (Triple{ 0x1234567, 0x7654321, 0x1111111 })) << i;
	}

	Vector<Pair> w;
	w.push_back(Pair{ 1, 2 });
	w.push_back(Pair{ 3, 4 });
	for (int i = 0; i < 200; i++) {
		// Each insert at 1 pushes { 3, 4 } one place on, so after 200 rounds it sits at index 201
		// behind 201 copies of { 1, 2 }.
		w.insert(1, w[0]);
	}
	EXPECT_EQ(w.size(), 202);
	EXPECT_TRUE(w[201] == (Pair{ 3, 4 }));
	for (int i = 0; i < 201; i++) {
		ASSERT_TRUE(w[i] == (Pair{ 1, 2 })) << i;
	}

	// Inserting in front shifts the element the argument names.
	Vector<int> s = vector_make({ 1, 2, 3 });
	// The argument is slot 1, holding 2. Once the elements have shifted that slot holds 1, so
	// reading it late would put 1 in front.
	s.insert(0, s[1]);
	EXPECT_EQ(items(s), (std::vector<int>{ 2, 1, 2, 3 }));

	Vector<int> a = vector_make({ 1, 2, 3 });
	for (int i = 0; i < 4; i++) {
		// The vector doubles each round, 3 to 6, 12, 24 and 48, and the pattern 1, 2, 3 must
		// repeat throughout.
		a.append_array(a);
	}
	EXPECT_EQ(a.size(), 48);
	for (int i = 0; i < a.size(); i++) {
		EXPECT_EQ(a[i], i % 3 + 1);
	}

	Vector<int> shared = a;
	a.append_array(shared);
	EXPECT_EQ(a.size(), 96);
	EXPECT_EQ(shared.size(), 48);
}

TEST(Vector, HoldsElementsOfATypeStillBeingDefined) {
	VectorTreeNode root;
	for (int i = 0; i < 3; i++) {
		VectorTreeNode child;
		child.value = i + 1;
		for (int j = 0; j < i; j++) {
			VectorTreeNode leaf;
			// The leaf under child 2 with j = 1 gets 10 * 3 + 1 = 31, the value the copy must
			// still show after the write below.
			leaf.value = 10 * (i + 1) + j;
			child.children.push_back(leaf);
		}
		root.children.push_back(child);
	}
	const VectorTreeNode copy = root;
	root.children.write_proxy[2].children.write_proxy[1].value = 99;
	ASSERT_EQ(root.children.size(), 3);
	EXPECT_EQ(root.children[2].value, 3);
	EXPECT_EQ(root.children[2].children.size(), 2);
	EXPECT_EQ(root.children[2].children[1].value, 99);
	EXPECT_EQ(copy.children[2].children[1].value, 31); // The copy kept its own.
	EXPECT_EQ(root.children[1].children[0].value, 20);
}

TEST(Vector, ElementLifetimes) {
	Counted::live = 0;
	Counted::destroyed.clear();
	{
		Vector<Counted> v;
		for (int i = 0; i < 4; i++) {
			v.push_back(Counted(i));
		}
		Vector<Counted> copy = v;
		copy.write_proxy[0] = Counted(10);
		EXPECT_EQ(Counted::live, 8);
		// The write to copy already separated the blocks, so this destroys one element of v alone.
		v.remove(1);
		EXPECT_EQ(Counted::live, 7);
		EXPECT_EQ(v[1].value, 2);
		// From here on only the scope's end is recorded: copy was declared last and goes first,
		// giving 10, 1, 2, 3, then v gives 0, 2, 3.
		Counted::destroyed.clear();
	}
	EXPECT_EQ(Counted::live, 0);
	// The last handle destroys its elements in ascending order.
	EXPECT_EQ(Counted::destroyed, (std::vector<int>{ 10, 1, 2, 3, 0, 2, 3 }));
}

TEST(VectorDeathTest, OutOfRangeAccessStops) {
	Vector<int> v = vector_make({ 1, 2, 3 });
	// The pattern is a regular expression, hence the escaped parentheses. The statement runs in a
	// child process, so v is intact for the next check.
	EXPECT_DEATH(v[3], "FATAL: Index p_index=3 out of size \\(size\\(\\)=3\\)");
	EXPECT_DEATH(v.write_proxy[-1] = 0, "FATAL: Index p_index=-1 out of size \\(\\(\\(Vector<T> \\*\\)\\(this\\)\\)->_cowdata.size\\(\\)=3\\)");
	EXPECT_DEATH(v.set(5, 0), "FATAL: Index p_index=5");
}
