// A free's look at another thread's holds while that thread is stopped
// anywhere in its holds: a signal stops it between any two instructions,
// and while its handler waits this thread frees an object the stopped
// thread held before and holds no longer. The free must destroy the object
// at once wherever the other thread stopped, also between the two stores
// of its next hold (another object's, in the same slot): a count stored
// before its id would show the slot's old id, the freed object's, as held,
// and the free would leave the object to a thread that no longer calls it.
// Rows: each kind of hold (ordered, for an object made on another thread;
// light, for one made on the holding thread) x each kind of free; each row
// goes on until enough stops fell between the hold's two stores.

#include "core/object.h"

#include "core/object_call_holds.h"
#include "core/reference.h"

#include "object_model_env.h"
#include "support/wait_deadline.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <ostream>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace stopped_hold {

void yield_until(const std::function<bool()> &p_done) {
	while (!p_done()) {
		std::this_thread::yield();
	}
}

// What the holding thread is doing, as its signal handler reads it: stored
// around each hold, with the compiler kept from moving the holds' own
// stores across (a signal handler runs on the same thread, so nothing else
// is needed).
enum HoldPhase {
	HOLDING_FREED, // About to hold, or holding, the object to be freed.
	ENDED_FREED, // Its hold ended; about to hold, or holding, the other.
};

std::atomic<int> phase{ HOLDING_FREED };
// Set by the handler, answered by the freeing thread.
std::atomic<int> stops{ 0 };
std::atomic<int> frees_done{ 0 };
// What the handler saw of its own thread's holds when it stopped.
std::atomic<int> stopped_phase{ 0 };
std::atomic<int> stopped_depth{ 0 };
std::atomic<ObjectID> stopped_id{ 0 };

void on_stop(int) {
	const ObjectCallHolds::HoldSlots *slots = ObjectCallHolds::own_slots;
	stopped_phase.store(phase.load(std::memory_order_relaxed), std::memory_order_relaxed);
	stopped_depth.store(slots ? slots->depth.load(std::memory_order_relaxed) : 0, std::memory_order_relaxed);
	stopped_id.store(slots ? slots->ids[0].load(std::memory_order_relaxed) : 0, std::memory_order_relaxed);
	const int stop = stops.load(std::memory_order_relaxed) + 1;
	stops.store(stop, std::memory_order_release);
	// The free runs on the other thread while this one stays stopped.
	while (frees_done.load(std::memory_order_acquire) != stop) {
		sched_yield();
	}
}

// Tells the row when its destructor ran.
template <class T>
class Raced : public T {
public:
	std::atomic<bool> *destroyed = nullptr;
	~Raced() {
		if (destroyed) {
			destroyed->store(true, std::memory_order_release);
		}
	}
};

struct FreeKind {
	const char *name;
	const char *tag; // in the row's name
	std::function<Object *(std::atomic<bool> *)> make;
	std::function<void(Object *)> free;
};

const FreeKind FREE_KINDS[] = {
	{ "a plain object, freed", "Free", [](std::atomic<bool> *p_destroyed) -> Object * {
		 Raced<Object> *o = memnew(Raced<Object>);
		 o->destroyed = p_destroyed;
		 return o;
	 },
			[](Object *p_object) { memdelete(p_object); } },
	{ "a plain object, freed as a script frees it", "ScriptFree", [](std::atomic<bool> *p_destroyed) -> Object * {
		 Raced<Object> *o = memnew(Raced<Object>);
		 o->destroyed = p_destroyed;
		 return o;
	 },
			[](Object *p_object) {
				Variant::CallError ce;
				p_object->call("free", nullptr, 0, ce);
				EXPECT_EQ(ce.error, Variant::CallError::CALL_OK);
			} },
	{ "a counted object, its last reference dropped", "LastReference", [](std::atomic<bool> *p_destroyed) -> Object * {
		 Raced<Reference> *r = memnew(Raced<Reference>);
		 r->init_ref();
		 r->destroyed = p_destroyed;
		 return r;
	 },
			tandu_test::let_go_of_last_reference },
};

struct HoldKind {
	const char *name;
	// Whether the objects are made on the holding thread (their home).
	bool made_by_holder;
};

const HoldKind HOLD_KINDS[] = {
	{ "an ordered hold (made on the freeing thread)", false },
	{ "a light hold (made on the holding thread)", true },
};

// Stops wanted between the two stores of the other object's hold.
const int STOPS_BETWEEN_STORES = 40;
// Far more than the stops a row needs (one in ten or so lands there).
const int POOL = 5000;

struct RaceRow {
	const HoldKind *hold;
	const FreeKind *free;
};

void PrintTo(const RaceRow &p_row, std::ostream *r_out) {
	*r_out << p_row.hold->name << " x " << p_row.free->name;
}

class FreeBesideAStoppedHoldTest : public ::testing::TestWithParam<RaceRow> {};

TEST_P(FreeBesideAStoppedHoldTest, TheObjectNoLongerHeldIsDestroyedAtOnce) {
	const RaceRow &row = GetParam();
	tandu_test::setup_object_model();
	struct sigaction action = {};
	action.sa_handler = on_stop;
	sigemptyset(&action.sa_mask);
	struct sigaction previous = {};
	ASSERT_EQ(sigaction(SIGUSR2, &action, &previous), 0);
	phase = HOLDING_FREED;
	stops = 0;
	frees_done = 0;

	std::vector<std::atomic<bool>> destroyed(POOL + 1);
	std::vector<Object *> pool(POOL + 1);
	// Read by the holder by index: it never touches an object the other
	// thread may be freeing.
	std::vector<ObjectID> ids(POOL + 1);
	std::atomic<int> next{ 0 };
	std::atomic<bool> made{ false };
	std::atomic<bool> finish{ false };
	auto make_pool = [&]() {
		for (int i = 0; i <= POOL; i++) {
			destroyed[i] = false;
			pool[i] = row.free->make(&destroyed[i]);
			ids[i] = pool[i]->get_instance_id();
		}
		made.store(true, std::memory_order_release);
	};
	if (!row.hold->made_by_holder) {
		make_pool();
	}
	// The last of the pool is the other object, held in the same slot.
	std::thread holding([&]() {
		if (row.hold->made_by_holder) {
			make_pool();
		}
		const ObjectID other = ids[POOL];
		while (!finish.load(std::memory_order_relaxed)) {
			const ObjectID freed = ids[next.load(std::memory_order_relaxed)];
			phase.store(HOLDING_FREED, std::memory_order_relaxed);
			std::atomic_signal_fence(std::memory_order_seq_cst);
			{
				const ObjectCallHolds::Held held(freed);
			}
			std::atomic_signal_fence(std::memory_order_seq_cst);
			phase.store(ENDED_FREED, std::memory_order_relaxed);
			std::atomic_signal_fence(std::memory_order_seq_cst);
			{
				const ObjectCallHolds::Held held(other);
			}
			std::atomic_signal_fence(std::memory_order_seq_cst);
		}
	});
	WITHIN_DEADLINE(yield_until([&]() { return made.load(std::memory_order_acquire); }));

	// Only a holder stopped past its hold of the object has it freed beside
	// it. Stopped inside that hold, the free would leave the object to it,
	// and the hold's end would release it under the locks of the object
	// registry and the allocator, where a later stop could catch it and
	// the free beside it wait for those locks for ever; so too after a free
	// that left the object wrongly, which ends the row.
	std::mt19937 random(197);
	int between_stores = 0;
	int left_unheld = 0;
	int stops_made = 0;
	int i = 0;
	const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(tandu_test::deadline_sec(20));
	while (between_stores < STOPS_BETWEEN_STORES && i < POOL && left_unheld == 0 && std::chrono::steady_clock::now() < deadline) {
		const ObjectID freed = ids[i];
		const ObjectID other = ids[POOL];
		std::this_thread::sleep_for(std::chrono::microseconds(random() % 50));
		const int stop = stops.load(std::memory_order_relaxed) + 1;
		pthread_kill(holding.native_handle(), SIGUSR2);
		WITHIN_DEADLINE(yield_until([&]() { return stops.load(std::memory_order_acquire) == stop; }));
		stops_made++;
		if (stopped_phase.load(std::memory_order_relaxed) == ENDED_FREED) {
			const int depth = stopped_depth.load(std::memory_order_relaxed);
			const ObjectID id = stopped_id.load(std::memory_order_relaxed);
			// One of the hold's two stores made, not the other.
			if ((depth == 0 && id == other) || (depth == 1 && id == freed)) {
				between_stores++;
			}
			// A free that waited for the stopped holder would wait for ever.
			WITHIN_DEADLINE_SEC(10, row.free->free(pool[i]));
			if (!destroyed[i].load(std::memory_order_acquire)) {
				left_unheld++;
			}
			// The holder takes the next object once it goes on.
			i++;
			next.store(i, std::memory_order_relaxed);
		}
		frees_done.store(stop, std::memory_order_release);
	}
	finish = true;
	WITHIN_DEADLINE(holding.join());
	sigaction(SIGUSR2, &previous, nullptr);
	EXPECT_EQ(left_unheld, 0) << "frees that left an object no call held, of " << i;
	EXPECT_GE(between_stores, STOPS_BETWEEN_STORES) << "stops between a hold's two stores, of " << stops_made;
	// Whatever was left is released as its hold ends.
	EXPECT_EQ(ObjectCallHolds::left_to_holders(), 0);
	for (int j = i; j <= POOL; j++) {
		row.free->free(pool[j]);
	}
}

std::vector<RaceRow> race_rows() {
	std::vector<RaceRow> rows;
	for (const HoldKind &hold : HOLD_KINDS) {
		for (const FreeKind &free : FREE_KINDS) {
			rows.push_back({ &hold, &free });
		}
	}
	return rows;
}

std::string race_row_name(const ::testing::TestParamInfo<RaceRow> &p_info) {
	return std::string(p_info.param.hold->made_by_holder ? "Light" : "Ordered") + p_info.param.free->tag;
}

INSTANTIATE_TEST_SUITE_P(EveryHoldAndFree, FreeBesideAStoppedHoldTest, ::testing::ValuesIn(race_rows()), race_row_name);

} // namespace stopped_hold
