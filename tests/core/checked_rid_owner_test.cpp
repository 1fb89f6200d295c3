#include "core/checked_rid_owner.h"

#include "core/os/memory.h"
#include "support/wait_deadline.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <thread>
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
// live ones resolve to themselves, the freed ones to nothing even where their
// slot holds a newer record, and freeing a freed or foreign handle again
// changes nothing (and reads nothing freed).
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
		EXPECT_TRUE(values.insert(record->value).second);
	}
	// Every freed handle is refused, also when a newer record took its slot,
	// and freeing it again leaves that newer record alone.
	std::set<uint32_t> live_slots;
	for (const RID &rid : live) {
		live_slots.insert(rid.get_index());
	}
	int reused = 0;
	for (const RID &rid : freed) {
		reused += int(live_slots.count(rid.get_index()));
		EXPECT_FALSE(owner.owns(rid));
		EXPECT_EQ(owner.getornull(rid), nullptr);
		owner.free(rid);
	}
	EXPECT_GT(reused, 0);
	EXPECT_EQ(owner.count(), int(live.size()));
	for (const RID &rid : live) {
		EXPECT_NE(owner.getornull(rid), nullptr);
	}

	owner.delete_left();
	EXPECT_EQ(owner.count(), 0);
	others.free(foreign_rid);
	memdelete(foreign);
}

// Handles built by hand, for the bits a server could be handed but that no
// owner made.
struct CheckedRIDOwnerForge : public RID_OwnerBase {
	static RID with_value(uint64_t p_value) { return _handle_of(p_value); }
};

const uint32_t CHECKED_RID_KIND_RECORD = 5;
const uint32_t CHECKED_RID_KIND_OTHER = 6;

// Every way a handle can be wrong, each against an owner holding a live record
// in the slot the handle names: the handle is refused, freeing it changes
// nothing, and the live record still resolves.
TEST(CheckedRIDOwner, RefusesEveryHandleNotLiveHere) {
	struct Case {
		const char *name;
		// Makes the bad handle before the live record is made...
		std::function<RID(CheckedRIDOwner<Record> &, CheckedRIDOwner<Other> &, CheckedRIDOwner<Record> &)> before;
		// ...or from the live record's handle.
		std::function<RID(RID)> from_live;
	};
	const Case cases[] = {
		{ "stale, its slot reused", [](CheckedRIDOwner<Record> &p_owner, CheckedRIDOwner<Other> &, CheckedRIDOwner<Record> &) {
			 Record *gone = memnew(Record);
			 RID rid = p_owner.make_rid(gone);
			 p_owner.free(rid);
			 memdelete(gone);
			 return rid;
		 },
				nullptr },
		{ "double freed", [](CheckedRIDOwner<Record> &p_owner, CheckedRIDOwner<Other> &, CheckedRIDOwner<Record> &) {
			 Record *gone = memnew(Record);
			 RID rid = p_owner.make_rid(gone);
			 p_owner.free(rid);
			 p_owner.free(rid);
			 memdelete(gone);
			 return rid;
		 },
				nullptr },
		{ "another kind, same slot", [](CheckedRIDOwner<Record> &, CheckedRIDOwner<Other> &p_others, CheckedRIDOwner<Record> &) {
			 return p_others.make_rid(memnew(Other));
		 },
				nullptr },
		{ "another owner of the same kind, same slot", [](CheckedRIDOwner<Record> &, CheckedRIDOwner<Other> &, CheckedRIDOwner<Record> &p_twin) {
			 return p_twin.make_rid(memnew(Record));
		 },
				nullptr },
		{ "the live handle with another kind", nullptr, [](RID p_live) {
			 return CheckedRIDOwnerForge::with_value(p_live.get_value() ^ (uint64_t(CHECKED_RID_KIND_RECORD ^ CHECKED_RID_KIND_OTHER) << RID::INDEX_BITS));
		 } },
		{ "the live handle with another tag", nullptr, [](RID p_live) {
			 return CheckedRIDOwnerForge::with_value(p_live.get_value() + (uint64_t(1) << RID::TAG_SHIFT));
		 } },
		{ "index past the table", nullptr, [](RID p_live) {
			 return CheckedRIDOwnerForge::with_value(p_live.get_value() | RID::INDEX_MASK);
		 } },
		{ "empty", nullptr, [](RID) { return RID(); } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		const uint64_t before = Memory::get_alloc_count();
		{
			CheckedRIDOwner<Record> owner(CHECKED_RID_KIND_RECORD);
			CheckedRIDOwner<Other> others(CHECKED_RID_KIND_OTHER);
			CheckedRIDOwner<Record> twin(CHECKED_RID_KIND_RECORD);
			RID bad;
			if (c.before) {
				bad = c.before(owner, others, twin);
			}
			Record *record = memnew(Record);
			record->value = 42;
			const RID live = owner.make_rid(record);
			EXPECT_EQ(live.get_kind(), CHECKED_RID_KIND_RECORD);
			if (c.from_live) {
				bad = c.from_live(live);
			} else {
				EXPECT_EQ(bad.get_index(), live.get_index());
			}
			EXPECT_NE(bad, live);
			EXPECT_EQ(owner.getornull(bad), nullptr);
			EXPECT_FALSE(owner.owns(bad));
			owner.free(bad);
			EXPECT_EQ(owner.count(), 1);
			ASSERT_EQ(owner.getornull(live), record);
			EXPECT_EQ(record->value, 42);
			owner.delete_left();
			others.delete_left();
			twin.delete_left();
		}
		EXPECT_EQ(Memory::get_alloc_count(), before);
	}
}

// A million makes and frees against a plain map of what should be live, with
// handles kept after their free and handed back now and then: every live
// handle resolves to its own record, every freed one to nothing.
TEST(CheckedRIDOwner, MillionStepChurnMatchesAModel) {
	const int steps = 1000000;
	// Most slots are reused many times over; now and then every record
	// goes, so the tables are released and made again.
	const int most_live = 700;
	const int freed_kept = 4096;
	CheckedRIDOwner<Record> owner(CHECKED_RID_KIND_RECORD);
	std::map<uint64_t, Record *> model;
	std::vector<RID> live;
	std::vector<RID> freed;
	std::mt19937 rng(35);
	int next_value = 0;
	int drains = 0;
	for (int step = 0; step < steps; step++) {
		const uint32_t roll = rng() % 100;
		if (live.empty() || (roll < 50 && int(live.size()) < most_live)) {
			Record *record = memnew(Record);
			record->value = next_value++;
			const RID rid = owner.make_rid(record);
			ASSERT_TRUE(rid.is_valid());
			ASSERT_TRUE(model.emplace(rid.get_value(), record).second);
			live.push_back(rid);
		} else if (roll < 95) {
			const size_t pick = rng() % live.size();
			const RID rid = live[pick];
			Record *record = owner.getornull(rid);
			ASSERT_EQ(record, model[rid.get_value()]);
			owner.free(rid);
			memdelete(record);
			model.erase(rid.get_value());
			live[pick] = live.back();
			live.pop_back();
			freed.push_back(rid);
		} else if (!freed.empty()) {
			// A stale handle: refused, and freeing it again frees nothing.
			const RID rid = freed[rng() % freed.size()];
			ASSERT_EQ(owner.getornull(rid), nullptr);
			owner.free(rid);
			ASSERT_EQ(owner.count(), int(model.size()));
		}
		if (roll == 99 && step % 7 == 0) {
			drains++;
			while (!live.empty()) {
				Record *record = owner.getornull(live.back());
				owner.free(live.back());
				memdelete(record);
				model.erase(live.back().get_value());
				freed.push_back(live.back());
				live.pop_back();
			}
		}
		while (int(freed.size()) > freed_kept) {
			freed[rng() % freed_kept] = freed.back();
			freed.pop_back();
		}
		if (step % 50000 == 0) {
			ASSERT_EQ(owner.count(), int(model.size()));
			for (const RID &rid : live) {
				ASSERT_EQ(owner.getornull(rid), model[rid.get_value()]);
			}
			for (const RID &rid : freed) {
				ASSERT_EQ(model.count(rid.get_value()), 0u);
				ASSERT_FALSE(owner.owns(rid));
			}
		}
	}
	EXPECT_GT(drains, 0);
	EXPECT_EQ(owner.count(), int(model.size()));
	owner.delete_left();
	EXPECT_EQ(owner.count(), 0);
}

// A server answers a question on the caller's thread through read_locked()
// while its own thread makes and frees records, growing the table (which
// moves it) and letting it go when the last record goes. The reader's
// answers are the record's or none, never another's or freed memory's; the
// thread sanitizer build sees a read not ordered with the table's changes.
TEST(CheckedRIDOwner, AReadLockedAnswerHoldsWhileAnotherThreadGrowsAndEmptiesTheTable) {
	// Records a round: the table grows from its first size several times.
	const int RECORDS_A_ROUND = 300;
	const int ROUNDS = 100;
	const int VALUE = 7;
	CheckedRIDOwner<Record> owner;
	std::atomic<RID> asked{ RID() };
	std::atomic<bool> done{ false };
	std::atomic<int> wrong{ 0 };
	std::mutex lock;
	std::condition_variable read_made;
	int reads = 0;
	// Until the reader has read once more than p_seen; the count then.
	auto wait_for_a_read = [&](int p_seen) {
		std::unique_lock<std::mutex> guard(lock);
		WITHIN_DEADLINE(read_made.wait(guard, [&] { return reads > p_seen; }));
		return reads;
	};

	std::thread reader([&] {
		while (!done.load()) {
			const int answer = owner.read_locked(asked.load(), [](const Record *p_found) { return p_found ? p_found->value : -1; });
			if (answer != VALUE && answer != -1) {
				wrong++;
			}
			std::lock_guard<std::mutex> guard(lock);
			reads++;
			read_made.notify_all();
		}
	});
	int seen = WITHIN_DEADLINE(wait_for_a_read(0));
	std::vector<RID> made;
	for (int round = 0; round < ROUNDS; round++) {
		for (int i = 0; i < RECORDS_A_ROUND; i++) {
			Record *record = memnew(Record);
			record->value = VALUE;
			made.push_back(owner.make_rid(record));
			// The newest record is the one asked about, so that most
			// answers find a live one in a table that has just moved.
			asked.store(made.back());
		}
		// The reader is at work in every round.
		seen = WITHIN_DEADLINE(wait_for_a_read(seen));
		for (const RID &rid : made) {
			Record *record = owner.getornull(rid);
			owner.free(rid);
			memdelete(record);
		}
		made.clear();
	}
	done.store(true);
	WITHIN_DEADLINE(reader.join());
	EXPECT_EQ(wrong.load(), 0);
	EXPECT_GE(seen, ROUNDS + 1);
	EXPECT_EQ(owner.count(), 0);
}

} // namespace
