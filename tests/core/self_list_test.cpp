/*
 * Checks an intrusive list: SelfList links live inside the items, so the lists here point into
 * objects the tests own. The tests add and remove links, read the order back by walking from
 * first() through next(), and compare captured error reports word for word where a refusal or a
 * leftover is expected. A list that ends with elements in it reports that, so the other tests take
 * their links out first.
 */
#include "core/self_list.h"

#include "support/test_os.h"

#include <gtest/gtest.h>

#include <string>

#include <new>
#include <vector>

namespace {

struct SelfListItem {
	int id;
	SelfList<SelfListItem> link;
	// The link receives the address of the item that holds it; self() gives that address back in
	// ids_of.
	explicit SelfListItem(int p_id) :
			id(p_id), link(this) {}
};

std::vector<int> ids_of(SelfList<SelfListItem>::List &p_list) {
	std::vector<int> out;
	for (SelfList<SelfListItem> *E = p_list.first(); E; E = E->next()) {
		out.push_back(E->self()->id);
	}
	return out;
}

} // namespace

TEST(SelfList, AddAddLastAndRemove) {
	SelfList<SelfListItem>::List list;
	SelfListItem a(1), b(2), c(3);
	list.add_last(&b.link); // On an empty list: both first and last.
	EXPECT_EQ(list.first(), &b.link);
	list.add(&a.link);
	list.add_last(&c.link);
	EXPECT_EQ(ids_of(list), (std::vector<int>{ 1, 2, 3 }));
	EXPECT_TRUE(b.link.in_list());

	list.remove(&b.link);
	EXPECT_FALSE(b.link.in_list());
	EXPECT_EQ(ids_of(list), (std::vector<int>{ 1, 3 }));
	list.remove(&a.link);
	list.remove(&c.link);
	EXPECT_EQ(list.first(), nullptr);

	// The list must be usable again after emptying: the last pointer moved too.
	list.add_last(&c.link);
	list.add_last(&a.link);
	EXPECT_EQ(ids_of(list), (std::vector<int>{ 3, 1 }));
	list.remove(&c.link);
	list.remove(&a.link);
}

TEST(SelfList, AddingAnElementTwiceIsRefused) {
	tandu_test::ReportCapture errors;
	SelfList<SelfListItem>::List one, two;
	SelfListItem a(1);
	one.add(&a.link);
	// The link already belongs to `one`, so `two` refuses it and both lists stay as they were.
	two.add(&a.link);
	EXPECT_EQ(errors.messages(), (std::vector<std::string>{ "Condition ' p_elem->_root ' is true." }));
	EXPECT_EQ(ids_of(one), (std::vector<int>{ 1 }));
	EXPECT_EQ(two.first(), nullptr);

	two.remove(&a.link);
	// Reports accumulate in the capture, so the first refusal is listed again before the second.
	EXPECT_EQ(errors.messages(), (std::vector<std::string>{ "Condition ' p_elem->_root ' is true.", "Condition ' p_elem->_root != this ' is true." }));
	EXPECT_TRUE(a.link.in_list());
	one.remove(&a.link);
}

TEST(SelfList, DestroyedElementLeavesItsList) {
	SelfList<SelfListItem>::List list;
	SelfListItem a(1);
	{
		// Ends at the inner brace while still linked; were it not unlinked then, the walk below
		// would reach a dead item.
		SelfListItem b(2);
		list.add_last(&a.link);
		list.add_last(&b.link);
	}
	EXPECT_EQ(ids_of(list), (std::vector<int>{ 1 }));
	list.remove(&a.link);
}

TEST(SelfList, DestroyingAListThatStillHasElementsReports) {
	tandu_test::ReportCapture errors;
	// The item lives in raw storage and is never destroyed, so that nothing
	// touches the dead list afterwards.
	alignas(SelfListItem) unsigned char storage[sizeof(SelfListItem)];
	SelfListItem *a = new (storage) SelfListItem(1);
	{
		SelfList<SelfListItem>::List list;
		list.add(&a->link);
	}
	EXPECT_EQ(errors.messages(), (std::vector<std::string>{ "Condition ' _first != __null ' is true." }));
}

TEST(SelfList, AnOwnerGoingFirstUnlinksWhatIsLeftWithOneReport) {
	tandu_test::ReportCapture errors;
	// Both items outlive the list, so their links must no longer refer to it when they are
	// destroyed.
	SelfListItem a(1);
	SelfListItem b(2);
	{
		SelfList<SelfListItem>::List list;
		// Nothing is linked yet, so this call must stay silent.
		list.unlink_all_reported();
		EXPECT_TRUE(errors.messages().empty());
		list.add(&a.link);
		list.add(&b.link);
		list.unlink_all_reported();
		EXPECT_EQ(list.first(), nullptr);
	}
	// One report, from the unlinking; the list's end has nothing left to report.
	EXPECT_EQ(errors.messages(), (std::vector<std::string>{ "Condition ' _first != __null ' is true." }));
	EXPECT_FALSE(a.link.in_list());
	EXPECT_FALSE(b.link.in_list());
}
