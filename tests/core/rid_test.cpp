#include "core/list.h"
#include "core/os/memory.h"
#include "core/os/thread.h"
#include "core/ref_ptr.h"
#include "core/rid.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace {

struct Thing : public RID_Data {
	int value = 0;
};

// Reaches the process-wide id counter, to start from a known state.
struct RIDCounter : public RID_OwnerBase {
	static void set(uint32_t p_value) { refcount.store(p_value); }
};

} // namespace

TEST(RID, EmptyHandle) {
	RID a, b;
	EXPECT_FALSE(a.is_valid());
	EXPECT_EQ(a.get_id(), 0u);
	EXPECT_EQ(a.get_data(), nullptr);
	EXPECT_TRUE(a == b);
	EXPECT_FALSE(a != b);
	EXPECT_FALSE(a < b);
	EXPECT_TRUE(a <= b);
}

TEST(RID, IdsCountFromTwoAfterInitAndAreZeroBefore) {
	RID_Owner<Thing> owner;
	Thing t1, t2, t3;

	RIDCounter::set(0);
	RID early = owner.make_rid(&t1);
	EXPECT_EQ(early.get_id(), 0u);
	EXPECT_TRUE(early.is_valid());

	RID_OwnerBase::init_rid();
	RID first = owner.make_rid(&t2);
	RID second = owner.make_rid(&t3);
	EXPECT_EQ(first.get_id(), 2u);
	EXPECT_EQ(second.get_id(), 3u);
	EXPECT_EQ(t3.get_id(), 3u);
}

TEST(RID, OwnershipIsRecordedInTheObject) {
	RID_Owner<Thing> owner, other;
	Thing thing;
	thing.value = 7;
	RID rid = owner.make_rid(&thing);

	EXPECT_TRUE(owner.owns(rid));
	EXPECT_FALSE(other.owns(rid));
	EXPECT_FALSE(owner.owns(RID()));
	EXPECT_EQ(owner.get(rid), &thing);
	EXPECT_EQ(owner.getornull(rid)->value, 7);
	EXPECT_EQ(owner.getptr(RID()), nullptr);

	owner.free(rid);
	EXPECT_FALSE(owner.owns(rid));
	// free only forgets the handle; the server destroys the object itself.
	EXPECT_EQ(owner.get(rid), &thing);
}

TEST(RID, HandlesOrderByAddressAndOwnedListStaysEmpty) {
	RID_Owner<Thing> owner;
	Thing things[2];
	RID low = owner.make_rid(&things[1]);
	RID high = owner.make_rid(&things[0]);
	if (&things[0] < &things[1]) {
		std::swap(low, high);
	}
	// Made later, yet ordered by address.
	EXPECT_TRUE(low < high);
	EXPECT_TRUE(low <= high);
	EXPECT_FALSE(high <= low);

	List<RID> owned;
	owned.push_back(low);
	owner.get_owned_list(&owned);
	EXPECT_EQ(owned.size(), 1);
}

TEST(RID, ConcurrentHandlesGetDistinctIds) {
	RID_OwnerBase::init_rid();
	const int per_thread = 2000;
	struct Work {
		RID_Owner<Thing> *owner;
		std::vector<Thing> things;
		std::vector<uint32_t> ids;
	};
	RID_Owner<Thing> owner;
	Work work[4];
	Thread *threads[4];
	for (int i = 0; i < 4; i++) {
		work[i].owner = &owner;
		work[i].things.resize(per_thread);
		threads[i] = Thread::create([](void *p_user) {
			Work *w = static_cast<Work *>(p_user);
			for (Thing &t : w->things) {
				w->ids.push_back(w->owner->make_rid(&t).get_id());
			}
		},
				&work[i]);
		ASSERT_NE(threads[i], nullptr);
	}
	std::set<uint32_t> ids;
	for (int i = 0; i < 4; i++) {
		Thread::wait_to_finish(threads[i]);
		memdelete(threads[i]);
		ids.insert(work[i].ids.begin(), work[i].ids.end());
	}
	EXPECT_EQ(ids.size(), 4u * per_thread);
	EXPECT_EQ(ids.count(0), 0u);
}

TEST(RefPtr, EmptyHolders) {
	RefPtr a;
	EXPECT_TRUE(a.is_null());
	EXPECT_EQ(a.get_rid(), RID());
	ASSERT_NE(a.get_data(), nullptr);
	EXPECT_EQ(*static_cast<void **>(a.get_data()), nullptr);

	RefPtr b(a);
	EXPECT_TRUE(b.is_null());
	EXPECT_TRUE(a == b);
	b = a;
	b = b;
	EXPECT_TRUE(b.is_null());
	b.unref();
	EXPECT_TRUE(b.is_null());
}
