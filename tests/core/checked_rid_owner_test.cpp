#include "core/checked_rid_owner.h"

#include "core/os/memory.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace {

struct Record : public RID_Data {
	int value = 0;
};

struct Other : public RID_Data {};

// A freed record's handle resolves to nothing without the record being read
// (AddressSanitizer builds catch a read of freed memory).
TEST(CheckedRIDOwner, FreedHandlesResolveToNothing) {
	CheckedRIDOwner<Record> owner;
	CheckedRIDOwner<Other> others;
	Record *a = memnew(Record);
	Record *b = memnew(Record);
	RID ra = owner.make_rid(a);
	RID rb = owner.make_rid(b);
	Other *o = memnew(Other);
	RID ro = others.make_rid(o);

	EXPECT_TRUE(owner.owns(ra));
	EXPECT_TRUE(owner.owns(rb));
	EXPECT_FALSE(owner.owns(ro));
	EXPECT_FALSE(owner.owns(RID()));
	EXPECT_EQ(owner.count(), 2);

	owner.free(ra);
	memdelete(a);
	EXPECT_FALSE(owner.owns(ra));
	EXPECT_TRUE(owner.owns(rb));
	EXPECT_EQ(owner.count(), 1);

	owner.free(rb);
	memdelete(b);
	others.free(ro);
	memdelete(o);
	EXPECT_FALSE(owner.owns(rb));
	EXPECT_FALSE(others.owns(ro));
	EXPECT_EQ(owner.count(), 0);
}

// What a server's shutdown uses: the live handles listed, and every record
// still held deleted (the allocation count comes back).
TEST(CheckedRIDOwner, ListsAndDeletesWhatIsLeft) {
	const uint64_t before = Memory::get_alloc_count();
	CheckedRIDOwner<Record> owner;
	RID kept[3];
	for (int i = 0; i < 3; i++) {
		Record *record = memnew(Record);
		record->value = i;
		kept[i] = owner.make_rid(record);
	}
	Record *gone = owner.getornull(kept[1]);
	ASSERT_NE(gone, nullptr);
	EXPECT_EQ(gone->value, 1);
	owner.free(kept[1]);
	memdelete(gone);
	EXPECT_EQ(owner.getornull(kept[1]), nullptr);
	EXPECT_EQ(owner.getornull(RID()), nullptr);

	{
		List<RID> owned;
		owner.get_owned_list(&owned);
		ASSERT_EQ(owned.size(), 2);
		EXPECT_TRUE(owned.find(kept[0]) != nullptr);
		EXPECT_TRUE(owned.find(kept[2]) != nullptr);
	}

	owner.delete_left();
	EXPECT_EQ(owner.count(), 0);
	EXPECT_FALSE(owner.owns(kept[0]));
	EXPECT_EQ(Memory::get_alloc_count(), before);
}

// A server's own free at shutdown: every live handle reaches it once. The
// first record freed takes a partner record with it (as a render target
// takes its texture), so one handle is handed over after its record went
// and is refused, not read.
struct CheckedRIDOwnerServer {
	CheckedRIDOwner<Record> owner;
	RID partner;
	int freed = 0;
	int refused = 0;

	bool free(RID p_rid) {
		Record *record = owner.getornull(p_rid);
		if (!record) {
			refused++;
			return false;
		}
		owner.free(p_rid);
		memdelete(record);
		freed++;
		if (partner.is_valid() && partner != p_rid) {
			RID taken = partner;
			partner = RID();
			free(taken);
		}
		return true;
	}
};

TEST(CheckedRIDOwner, FreesWhatIsLeftThroughTheServer) {
	const uint64_t before = Memory::get_alloc_count();
	CheckedRIDOwnerServer server;
	for (int i = 0; i < 4; i++) {
		RID rid = server.owner.make_rid(memnew(Record));
		if (i == 2) {
			server.partner = rid;
		}
	}
	server.owner.free_left(&server);
	EXPECT_EQ(server.freed, 4);
	EXPECT_EQ(server.refused, 1);
	EXPECT_EQ(server.owner.count(), 0);
	EXPECT_EQ(Memory::get_alloc_count(), before);
}

// Many records made and freed in turns, as canvas items come and go: the
// live ones resolve to themselves, the freed ones to nothing, and freeing a
// freed or foreign handle again changes nothing (and reads nothing freed).
TEST(CheckedRIDOwner, ChurnKeepsLiveAndRefusesFreed) {
	CheckedRIDOwner<Record> owner;
	CheckedRIDOwner<Other> others;
	Other *foreign = memnew(Other);
	const RID foreign_rid = others.make_rid(foreign);
	std::vector<RID> live;
	std::vector<RID> freed;
	for (int round = 0; round < 4; round++) {
		for (int i = 0; i < 300; i++) {
			Record *record = memnew(Record);
			record->value = round * 1000 + i;
			live.push_back(owner.make_rid(record));
		}
		// Every third live record goes.
		std::vector<RID> kept;
		for (size_t i = 0; i < live.size(); i++) {
			if (i % 3 == 0) {
				Record *record = owner.getornull(live[i]);
				ASSERT_NE(record, nullptr);
				owner.free(live[i]);
				memdelete(record);
				freed.push_back(live[i]);
			} else {
				kept.push_back(live[i]);
			}
		}
		live.swap(kept);
	}
	owner.free(foreign_rid);
	EXPECT_TRUE(others.owns(foreign_rid));

	EXPECT_EQ(owner.count(), int(live.size()));
	std::set<int> values;
	for (const RID &rid : live) {
		Record *record = owner.getornull(rid);
		ASSERT_NE(record, nullptr);
		EXPECT_EQ(static_cast<RID_Data *>(record), rid.get_data());
		EXPECT_TRUE(values.insert(record->value).second);
	}
	// An address reused by a newer record answers for it; any other freed
	// handle is refused.
	std::set<const RID_Data *> live_addresses;
	for (const RID &rid : live) {
		live_addresses.insert(rid.get_data());
	}
	for (const RID &rid : freed) {
		if (!live_addresses.count(rid.get_data())) {
			EXPECT_FALSE(owner.owns(rid));
			EXPECT_EQ(owner.getornull(rid), nullptr);
			owner.free(rid);
		}
	}
	EXPECT_EQ(owner.count(), int(live.size()));

	owner.delete_left();
	EXPECT_EQ(owner.count(), 0);
	others.free(foreign_rid);
	memdelete(foreign);
}

} // namespace
