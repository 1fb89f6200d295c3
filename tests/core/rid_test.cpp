#include "core/checked_rid_owner.h"
#include "core/list.h"
#include "core/os/memory.h"
#include "core/os/thread.h"
#include "core/ref_ptr.h"
#include "core/rid.h"
#include "support/wait_deadline.h"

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
	EXPECT_EQ(a.get_value(), 0u);
	EXPECT_EQ(a.get_kind(), 0u);
	EXPECT_TRUE(a == b);
	EXPECT_FALSE(a != b);
	EXPECT_FALSE(a < b);
	EXPECT_TRUE(a <= b);
}

TEST(RID, IdsCountFromTwoAfterInitAndAreZeroBefore) {
	CheckedRIDOwner<Thing> owner;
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
	// Every handle still resolves, the early one too, and the id stays in a
	// handle after its record is freed.
	EXPECT_EQ(owner.getornull(early), &t1);
	EXPECT_EQ(owner.getornull(second), &t3);
	owner.free(second);
	EXPECT_EQ(second.get_id(), 3u);
}

TEST(RID, OwnershipIsTheOwnersTable) {
	CheckedRIDOwner<Thing> owner, other;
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
	// A freed handle no longer reaches its record.
	EXPECT_EQ(owner.get(rid), nullptr);
}

TEST(RID, HandlesOrderAsMadeAndOwnedListHoldsTheLiveOnes) {
	RID_OwnerBase::init_rid();
	CheckedRIDOwner<Thing> owner;
	Thing things[3];
	RID first = owner.make_rid(&things[2]);
	RID second = owner.make_rid(&things[0]);
	RID third = owner.make_rid(&things[1]);
	owner.free(first);
	// The third made takes the first one's slot, yet orders last.
	RID fourth = owner.make_rid(&things[2]);
	EXPECT_EQ(fourth.get_index(), first.get_index());
	EXPECT_TRUE(first < second);
	EXPECT_TRUE(second < third);
	EXPECT_TRUE(third < fourth);
	EXPECT_TRUE(third <= fourth);
	EXPECT_FALSE(fourth <= third);

	List<RID> owned;
	owned.push_back(first);
	owner.get_owned_list(&owned);
	ASSERT_EQ(owned.size(), 4);
	EXPECT_TRUE(owned.find(second) != nullptr);
	EXPECT_TRUE(owned.find(third) != nullptr);
	EXPECT_TRUE(owned.find(fourth) != nullptr);
}

// Handles made from several threads at once, some freed as they go: every
// id distinct, every kept handle resolving to its own record afterwards.
TEST(RID, ConcurrentHandlesGetDistinctIds) {
	RID_OwnerBase::init_rid();
	const int per_thread = 2000;
	struct Work {
		CheckedRIDOwner<Thing> *owner;
		std::vector<Thing> things;
		std::vector<RID> rids;
	};
	CheckedRIDOwner<Thing> owner;
	Work work[4];
	Thread *threads[4];
	for (int i = 0; i < 4; i++) {
		work[i].owner = &owner;
		work[i].things.resize(per_thread);
		threads[i] = Thread::create([](void *p_user) {
			Work *w = static_cast<Work *>(p_user);
			for (Thing &t : w->things) {
				w->rids.push_back(w->owner->make_rid(&t));
				if (w->rids.size() % 4 == 0) {
					// A handle freed at once: its slot is soon taken again.
					w->owner->free(w->owner->make_rid(&t));
				}
			}
		},
				&work[i]);
		ASSERT_NE(threads[i], nullptr);
	}
	// Look-ups are the owner's thread's alone: resolve only once every
	// maker has finished.
	for (int i = 0; i < 4; i++) {
		WITHIN_DEADLINE(Thread::wait_to_finish(threads[i]));
		memdelete(threads[i]);
	}
	std::set<uint32_t> ids;
	for (int i = 0; i < 4; i++) {
		for (int j = 0; j < per_thread; j++) {
			ids.insert(work[i].rids[j].get_id());
			EXPECT_EQ(owner.getornull(work[i].rids[j]), &work[i].things[j]);
		}
	}
	EXPECT_EQ(ids.size(), 4u * per_thread);
	EXPECT_EQ(ids.count(0), 0u);
	EXPECT_EQ(owner.count(), 4 * per_thread);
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
