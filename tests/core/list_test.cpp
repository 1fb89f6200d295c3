/*
 * Checks the linked List through its public calls: pushes, pops, erasure by value and by element,
 * moves, sorting and copies. values_of and values_backwards read a list through next() and prev()
 * separately, so comparing both catches a link repaired in one direction only. Refusals are caught
 * by a ReportCapture made before the failing call and compared word for word. Those texts quote
 * conditions of the List code, so renaming a parameter there breaks them. Fatal conditions use
 * EXPECT_DEATH, which runs the statement in a child process.
 */
#include "core/list.h"

#include "support/test_os.h"

#include <gtest/gtest.h>

#include <string>

#include <vector>

namespace {

template <class T>
std::vector<T> values_of(const List<T> &p_list) {
	std::vector<T> out;
	for (const typename List<T>::Element *E = p_list.front(); E; E = E->next()) {
		out.push_back(E->get());
	}
	return out;
}

// Relies on back() and prev() alone; a correct list gives the exact reverse of values_of.
template <class T>
std::vector<T> values_backwards(const List<T> &p_list) {
	std::vector<T> out;
	for (const typename List<T>::Element *E = p_list.back(); E; E = E->prev()) {
		out.push_back(E->get());
	}
	return out;
}

List<int> make_list(std::initializer_list<int> p_values) {
	List<int> l;
	for (int v : p_values) {
		l.push_back(v);
	}
	return l;
}

} // namespace

TEST(List, NewListIsEmptyAndQuiet) {
	// Declared before the list so that it covers every call up to the final check.
	tandu_test::ReportCapture errors;
	List<int> l;
	EXPECT_EQ(l.size(), 0);
	EXPECT_TRUE(l.empty());
	EXPECT_EQ(l.front(), nullptr);
	EXPECT_EQ(l.back(), nullptr);
	// Erasing a value is silent on an empty list, whereas a list with elements but without the
	// value reports a null element.
	EXPECT_FALSE(l.erase(5));
	l.pop_back();
	l.pop_front();
	EXPECT_TRUE(l.empty());
	EXPECT_EQ(errors.messages(), std::vector<std::string>{});
}

TEST(List, PushPopAndLinks) {
	List<int> l;
	l.push_back(2);
	l.push_back(3);
	l.push_front(1);
	EXPECT_EQ(values_of(l), (std::vector<int>{ 1, 2, 3 }));
	EXPECT_EQ(values_backwards(l), (std::vector<int>{ 3, 2, 1 }));
	EXPECT_EQ(l.size(), 3);

	l.pop_front();
	l.pop_back();
	EXPECT_EQ(values_of(l), (std::vector<int>{ 2 }));
	// A single element is both ends at once, so the next pop has to clear both.
	EXPECT_EQ(l.front(), l.back());
	l.pop_back();
	EXPECT_TRUE(l.empty());
	EXPECT_EQ(l.front(), nullptr);
}

TEST(List, EraseOfTheOnlyElementEmptiesTheList) {
	List<int> l;
	List<int>::Element *e = l.push_back(1);
	EXPECT_TRUE(l.erase(e));
	EXPECT_EQ(l.size(), 0);
	EXPECT_EQ(l.front(), nullptr);
	// A later push starts again.
	l.push_back(4);
	EXPECT_EQ(values_of(l), (std::vector<int>{ 4 }));
}

TEST(List, ElementEraseKeepsTheListUsable) {
	List<int> l = make_list({ 1, 2, 3 });
	// The element is told to erase itself, with no list named, so it has to reach the size and
	// both ends through its own link to the list.
	l.front()->next()->erase();
	EXPECT_EQ(values_of(l), (std::vector<int>{ 1, 3 }));
	l.front()->erase();
	l.back()->erase();
	EXPECT_TRUE(l.empty());
	EXPECT_EQ(l.size(), 0);
	l.push_front(9);
	EXPECT_EQ(values_of(l), (std::vector<int>{ 9 }));
}

TEST(List, EraseOfAnElementOfAnotherListIsRefused) {
	tandu_test::ReportCapture errors;
	List<int> a = make_list({ 1, 2 });
	List<int> b = make_list({ 3 });
	// An element records its list in data. Here that is b, not a, so the call returns false and
	// changes neither list.
	EXPECT_FALSE(a.erase(b.front()));
	EXPECT_EQ(errors.messages(), (std::vector<std::string>{ "Condition ' p_I->data != this ' is true. returned: false" }));
	EXPECT_EQ(values_of(a), (std::vector<int>{ 1, 2 }));
	EXPECT_EQ(values_of(b), (std::vector<int>{ 3 }));
}

TEST(List, EraseOfAnAbsentValueReportsTheNullElement) {
	tandu_test::ReportCapture errors;
	List<int> l = make_list({ 1, 2 });
	// The lookup of 7 finds nothing, and the report comes from the null check on the element, not
	// from a check on the value.
	EXPECT_FALSE(l.erase(7));
	EXPECT_EQ(errors.messages(), (std::vector<std::string>{ "Condition ' !p_I ' is true. returned: false" }));
	EXPECT_TRUE(l.erase(2));
	EXPECT_EQ(values_of(l), (std::vector<int>{ 1 }));
}

TEST(List, InsertAfter) {
	List<int> l;
	l.insert_after(nullptr, 1); // A null element appends.
	// Inserting after the last element must also move back() to the new one.
	List<int>::Element *last = l.insert_after(l.back(), 3);
	EXPECT_EQ(l.back(), last);
	// 2 goes between 1 and 3, so the links of both neighbours change; the backward walk checks the
	// prev() side.
	l.insert_after(l.front(), 2);
	EXPECT_EQ(values_of(l), (std::vector<int>{ 1, 2, 3 }));
	EXPECT_EQ(values_backwards(l), (std::vector<int>{ 3, 2, 1 }));
}

TEST(List, FindAndIndex) {
	List<int> l = make_list({ 5, 6, 7, 6 });
	// 6 is at indexes 1 and 3, and find gives the first.
	EXPECT_EQ(l.find(6), l.front()->next());
	EXPECT_EQ(l.find(8), nullptr);
	EXPECT_EQ(l[0], 5);
	EXPECT_EQ(l[3], 6);
	l[2] = 70;
	const List<int> &cl = l;
	EXPECT_EQ(cl[2], 70);
}

TEST(ListDeathTest, IndexAtSizeIsFatal) {
	List<int> l = make_list({ 1, 2, 3 });
	// The valid indexes are 0 to 2, so 3 is the first one refused. The parentheses are escaped
	// because the expected text is a regular expression.
	EXPECT_DEATH(l[3], "FATAL: Index p_index=3 out of size \\(size\\(\\)=3\\)");
}

TEST(ListDeathTest, InsertAfterAnElementOfAnotherListIsFatal) {
	List<int> a = make_list({ 1 });
	List<int> b = make_list({ 2 });
	// The condition lets a null element through, which is why null can mean append, but stops the
	// program for an element of another list, where erase only reports and returns false.
	EXPECT_DEATH(a.insert_after(b.front(), 3), "FATAL: Condition ' p_element && \\(!_data \\|\\| p_element->data != _data\\) ' is true.");
}

TEST(List, MoveToBackAndFront) {
	List<int> l = make_list({ 1, 2, 3 });
	// Kept to show that a move relinks this same element and does not make a new one.
	List<int>::Element *first = l.front();
	l.move_to_back(first);
	EXPECT_EQ(values_of(l), (std::vector<int>{ 2, 3, 1 }));
	EXPECT_EQ(values_backwards(l), (std::vector<int>{ 1, 3, 2 }));
	EXPECT_EQ(l.back(), first);

	l.move_to_front(first);
	EXPECT_EQ(values_of(l), (std::vector<int>{ 1, 2, 3 }));
	EXPECT_EQ(values_backwards(l), (std::vector<int>{ 3, 2, 1 }));

	// Already in place: nothing changes.
	l.move_to_front(l.front());
	l.move_to_back(l.back());
	EXPECT_EQ(values_of(l), (std::vector<int>{ 1, 2, 3 }));

	// Taking 2 from the middle joins 1 and 3 before 2 goes behind them.
	l.move_to_back(l.front()->next());
	EXPECT_EQ(values_of(l), (std::vector<int>{ 1, 3, 2 }));
	EXPECT_EQ(values_backwards(l), (std::vector<int>{ 2, 3, 1 }));
}

TEST(List, MoveOfAnElementOfAnotherListIsRefused) {
	tandu_test::ReportCapture errors;
	List<int> a = make_list({ 1, 2 });
	List<int> b = make_list({ 3, 4 });
	a.move_to_back(b.front());
	EXPECT_EQ(errors.messages(), (std::vector<std::string>{ "Condition ' p_I->data != _data ' is true." }));
	EXPECT_EQ(values_of(a), (std::vector<int>{ 1, 2 }));
	EXPECT_EQ(values_of(b), (std::vector<int>{ 3, 4 }));
}

TEST(List, SortRelinksWithoutMovingValues) {
	// 0 to 19 in mixed order with 3 twice, so equal values are sorted too.
	List<int> l = make_list({ 5, 3, 9, 1, 7, 3, 2, 8, 6, 4, 0, 11, 15, 13, 12, 14, 10, 16, 19, 18, 17 });
	std::vector<const int *> addresses;
	for (List<int>::Element *E = l.front(); E; E = E->next()) {
		addresses.push_back(&E->get());
	}
	List<int>::Element *nine = l.find(9);
	l.sort();

	std::vector<int> sorted = values_of(l);
	EXPECT_TRUE(std::is_sorted(sorted.begin(), sorted.end()));
	std::vector<int> backwards = values_backwards(l);
	// Read from its end, the backward walk must ascend, which shows that the sort repaired the
	// prev() links as well.
	EXPECT_TRUE(std::is_sorted(backwards.rbegin(), backwards.rend()));
	EXPECT_EQ(nine->get(), 9); // The element kept its value and address.
	for (List<int>::Element *E = l.front(); E; E = E->next()) {
		EXPECT_NE(std::find(addresses.begin(), addresses.end(), &E->get()), addresses.end());
	}

	List<int> one = make_list({ 4 });
	one.sort();
	EXPECT_EQ(values_of(one), (std::vector<int>{ 4 }));
	List<int> none;
	none.sort();
	EXPECT_TRUE(none.empty());
}

TEST(List, SortCustom) {
	struct Greater {
		// True when a belongs before b, so the largest value comes first.
		bool operator()(int a, int b) const { return a > b; }
	};
	List<int> l = make_list({ 1, 3, 2 });
	l.sort_custom<Greater>();
	EXPECT_EQ(values_of(l), (std::vector<int>{ 3, 2, 1 }));
}

TEST(List, CopiesAreIndependent) {
	List<int> a = make_list({ 1, 2, 3 });
	List<int> b(a);
	List<int> c;
	// The old content of the target must be gone after the assignment.
	c.push_back(99);
	c = a;
	EXPECT_EQ(values_of(b), (std::vector<int>{ 1, 2, 3 }));
	EXPECT_EQ(values_of(c), (std::vector<int>{ 1, 2, 3 }));
	EXPECT_NE(b.front(), a.front());
	b.front()->get() = 10;
	c.pop_back();
	EXPECT_EQ(values_of(a), (std::vector<int>{ 1, 2, 3 }));
}

TEST(List, SelfAssignmentKeepsTheContents) {
	List<int> a = make_list({ 1, 2, 3 });
	List<int> &same = a;
	// An assignment that cleared its target before reading the source would leave the list empty
	// here.
	a = same;
	EXPECT_EQ(values_of(a), (std::vector<int>{ 1, 2, 3 }));
}
