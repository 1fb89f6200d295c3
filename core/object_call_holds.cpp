#include "core/object_call_holds.h"

#include "core/error_macros.h"
#include "core/os/pause_points.h"
#include "core/ustring.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

// A wait spins with a pause this often before it yields, and yields this
// often before it sleeps until a hold ends: a call in flight is most often a
// handler's few microseconds, now and then a script's frame of work.
constexpr int HOLD_SPINS_BEFORE_YIELD = 64;
constexpr int HOLD_YIELDS_BEFORE_SLEEP = 256;
// A hold that ends wakes the sleeping frees; its look at whether any sleeps
// is not ordered with their count (an ordered one would cost every hold),
// so a wake it misses is made up by the sleeper's own look this often.
constexpr int HOLD_MISSED_WAKE_USEC = 1000;
// A free still waiting this long tells why once (a handler waiting for the
// thread that frees its object waits for ever).
constexpr int HOLD_REPORT_AFTER_SEC = 10;

// One thread's holds. Records are linked once and never freed: a free may
// be reading one as its thread ends, and the next thread takes it up.
struct HoldRecord {
	std::atomic<ObjectID> ids[ObjectCallHolds::MAX_HOLDS];
	// Holds in ids[0..depth); stored after the id it counts in.
	std::atomic<int> depth{ 0 };
	std::atomic<bool> taken{ false };
	HoldRecord *next = nullptr;

	HoldRecord() {
		for (int i = 0; i < ObjectCallHolds::MAX_HOLDS; i++) {
			ids[i].store(0, std::memory_order_relaxed);
		}
	}
};

std::atomic<HoldRecord *> hold_records{ nullptr };

// Frees asleep until a hold ends, and what wakes them. Never destroyed:
// threads end their holds after the statics at exit.
std::atomic<int> hold_sleeping_frees{ 0 };
std::atomic<int> hold_waiting_frees{ 0 };
std::mutex &hold_wake_mutex() {
	static std::mutex *mutex = new std::mutex;
	return *mutex;
}
std::condition_variable &hold_wake() {
	static std::condition_variable *condition = new std::condition_variable;
	return *condition;
}

HoldRecord *take_hold_record() {
	for (HoldRecord *r = hold_records.load(std::memory_order_acquire); r; r = r->next) {
		bool expected = false;
		if (!r->taken.load(std::memory_order_relaxed) && r->taken.compare_exchange_strong(expected, true, std::memory_order_acquire)) {
			return r;
		}
	}
	// Plain new: the record outlives the engine's allocator and its count.
	HoldRecord *r = new HoldRecord;
	r->taken.store(true, std::memory_order_relaxed);
	HoldRecord *head = hold_records.load(std::memory_order_relaxed);
	// Ordered with the frees' look at the list (seq_cst on both sides): a
	// free that looked before this thread's first hold is seen begun by it.
	do {
		r->next = head;
	} while (!hold_records.compare_exchange_weak(head, r, std::memory_order_seq_cst, std::memory_order_relaxed));
	return r;
}

// The calling thread's record, taken at its first hold and given back as
// it ends.
struct OwnRecord {
	HoldRecord *record = nullptr;
	~OwnRecord() {
		if (record) {
			record->taken.store(false, std::memory_order_release);
		}
	}
};

thread_local OwnRecord own_record;

_FORCE_INLINE_ HoldRecord *own_hold_record() {
	OwnRecord &own = own_record;
	if (unlikely(!own.record)) {
		own.record = take_hold_record();
	}
	return own.record;
}

bool hold_record_holds(const HoldRecord *p_record, ObjectID p_id) {
	const int depth = p_record->depth.load(std::memory_order_seq_cst);
	if (depth > 0) {
		PausePoints::reach(PausePoints::FREE_LOOKS_AT_HOLDS, String());
	}
	for (int i = 0; i < depth; i++) {
		// Acquired: the count may be older than the ids, and an id the
		// thread put there since (its next call's) comes after the call
		// it replaced returned.
		if (p_record->ids[i].load(std::memory_order_acquire) == p_id) {
			return true;
		}
	}
	return false;
}

} // namespace

ObjectCallHolds::Held::Held(ObjectID p_id) {
	HoldRecord *r = own_hold_record();
	const int depth = r->depth.load(std::memory_order_relaxed);
	held = depth < MAX_HOLDS;
	if (held) {
		// Released: a free that reads this id where an earlier call's was
		// sees that call returned (see hold_record_holds).
		r->ids[depth].store(p_id, std::memory_order_release);
		// Ordered before the emission asks whether the free began.
		r->depth.store(depth + 1, std::memory_order_seq_cst);
	}
}

ObjectCallHolds::Held::~Held() {
	if (held) {
		HoldRecord *r = own_record.record;
		r->depth.store(r->depth.load(std::memory_order_relaxed) - 1, std::memory_order_release);
		if (unlikely(hold_sleeping_frees.load(std::memory_order_relaxed) != 0)) {
			std::lock_guard<std::mutex> guard(hold_wake_mutex());
			hold_wake().notify_all();
		}
	}
}

void ObjectCallHolds::wait_for_calls_elsewhere(ObjectID p_id) {
	if (p_id == 0) {
		return;
	}
	const HoldRecord *mine = own_record.record;
	// Ordered after the free was marked begun: a thread whose first hold
	// came after this look sees the mark.
	for (const HoldRecord *r = hold_records.load(std::memory_order_seq_cst); r; r = r->next) {
		if (r == mine || !hold_record_holds(r, p_id)) {
			continue;
		}
		hold_waiting_frees.fetch_add(1);
		int waits = 0;
		bool reported = false;
		const auto began = std::chrono::steady_clock::now();
		while (hold_record_holds(r, p_id)) {
			if (waits < HOLD_SPINS_BEFORE_YIELD) {
#if defined(__i386__) || defined(__x86_64__)
				__builtin_ia32_pause();
#endif
			} else if (waits < HOLD_SPINS_BEFORE_YIELD + HOLD_YIELDS_BEFORE_SLEEP) {
				std::this_thread::yield();
			} else {
				hold_sleeping_frees.fetch_add(1);
				{
					std::unique_lock<std::mutex> guard(hold_wake_mutex());
					hold_wake().wait_for(guard, std::chrono::microseconds(HOLD_MISSED_WAKE_USEC), [&]() { return !hold_record_holds(r, p_id); });
				}
				hold_sleeping_frees.fetch_sub(1);
				if (!reported && std::chrono::steady_clock::now() - began > std::chrono::seconds(HOLD_REPORT_AFTER_SEC)) {
					reported = true;
					REPORT_ERROR("An object's free has waited " + itos(HOLD_REPORT_AFTER_SEC) + " s for a signal's call to it on another thread to return; it waits on (a handler waiting for the freeing thread never returns).");
				}
			}
			waits++;
		}
		hold_waiting_frees.fetch_sub(1);
	}
}

int ObjectCallHolds::waiting_frees() {
	return hold_waiting_frees.load();
}

namespace {

// Objects this thread is making, innermost last: constructors nest (a node
// making its parts), and objects never post-initialised (made on the stack)
// stay until their destructor. Past the bound, what is made is not noted:
// its constructor's connections hear nothing until it is whole.
constexpr int MAX_BEING_MADE = 256;

struct BeingMade {
	const Object *objects[MAX_BEING_MADE];
	int count = 0;
};

thread_local BeingMade being_made;

} // namespace

void ObjectCallHolds::note_making(const Object *p_object) {
	BeingMade &made = being_made;
	if (made.count < MAX_BEING_MADE) {
		made.objects[made.count++] = p_object;
	}
}

void ObjectCallHolds::note_made(const Object *p_object) {
	BeingMade &made = being_made;
	for (int i = made.count - 1; i >= 0; i--) {
		if (made.objects[i] == p_object) {
			made.objects[i] = made.objects[--made.count];
			return;
		}
	}
}

bool ObjectCallHolds::is_being_made_here(const Object *p_object) {
	const BeingMade &made = being_made;
	for (int i = made.count - 1; i >= 0; i--) {
		if (made.objects[i] == p_object) {
			return true;
		}
	}
	return false;
}
