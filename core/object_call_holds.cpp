#include "core/object_call_holds.h"

#include "core/error_macros.h"
#include "core/os/pause_points.h"
#include "core/ustring.h"
#include "core/vector.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#if defined(__linux__)
#include <linux/membarrier.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace {

// A wait spins with a pause this often before it yields, and yields this
// often before it sleeps until a hold ends: a call in flight is most often a
// handler's few microseconds, now and then a script's frame of work.
constexpr int HOLD_SPINS_BEFORE_YIELD = 64;
constexpr int HOLD_YIELDS_BEFORE_SLEEP = 256;
// A hold that ends wakes the sleeping destructors; its look at whether any
// sleeps is not ordered with their count (an ordered one would cost every
// hold), so a wake it misses is made up by the sleeper's own look this often.
constexpr int HOLD_MISSED_WAKE_USEC = 1000;
// A destructor still waiting this long tells so once: the calls it waits for
// run no game code, so only a thread stopped between two reads holds it.
constexpr int HOLD_REPORT_AFTER_SEC = 10;

// One thread's holds. Records are linked once and never freed: a free may
// be reading one as its thread ends, and the next thread takes it up.
struct HoldRecord : ObjectCallHolds::HoldSlots {
	std::atomic<bool> taken{ false };
	HoldRecord *next = nullptr;
	// What other threads handed this one to drop once none of its holds is
	// left (keep_for_home), under its lock; the count is read without it
	// at a last hold's end. Plain heap: it may outlive the engine's
	// allocator, as the record does.
	struct Kept {
		void *value;
		ObjectCallHolds::Drop drop;
	};
	std::mutex kept_mutex;
	std::vector<Kept> kept;

	HoldRecord() {
		for (int i = 0; i < ObjectCallHolds::MAX_HOLDS; i++) {
			ids[i].store(0, std::memory_order_relaxed);
		}
	}
};

std::atomic<HoldRecord *> hold_records{ nullptr };

// A sleeper makes up a wake its hold end missed every
// HOLD_MISSED_WAKE_USEC (see ObjectCallHolds::hold_attention).
std::atomic<int> &hold_attention = ObjectCallHolds::hold_attention;
// Its two parts, read only once a hold's end found the word set.
std::atomic<int> hold_sleeping_frees{ 0 };
std::atomic<int> hold_left_count{ 0 };
std::atomic<int> hold_waiting_frees{ 0 };
// Never destroyed: threads end their holds after the statics at exit.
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
		if (!r->taken.load(std::memory_order_relaxed) && r->taken.compare_exchange_strong(expected, true, std::memory_order_seq_cst)) {
			// The objects of the record's last thread are this one's now: a
			// free or a change elsewhere that found the record not taken
			// made no barrier (see_light_holds), so this thread's first
			// light hold must see what that one stored before it looked.
			std::atomic_thread_fence(std::memory_order_seq_cst);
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

// Drops what other threads handed p_record's thread, with no lock held:
// a kept value's drop may free anything.
void drop_kept(HoldRecord *p_record) {
	std::vector<HoldRecord::Kept> kept;
	{
		std::lock_guard<std::mutex> guard(p_record->kept_mutex);
		kept.swap(p_record->kept);
		p_record->kept_count.store(0, std::memory_order_relaxed);
	}
	for (const HoldRecord::Kept &k : kept) {
		k.drop(k.value);
	}
}

bool make_light_holds_visible();

// The calling thread's record, taken at its first hold (or its first
// object) and given back as it ends.
struct OwnRecord {
	HoldRecord *record = nullptr;
	~OwnRecord() {
		if (record) {
			ObjectCallHolds::own_home_record = nullptr;
			drop_kept(record);
			record->taken.store(false, std::memory_order_seq_cst);
		}
	}
};

thread_local OwnRecord own_record;

_FORCE_INLINE_ HoldRecord *own_hold_record() {
	OwnRecord &own = own_record;
	if (unlikely(!own.record)) {
		own.record = take_hold_record();
		ObjectCallHolds::own_slots = own.record;
		if (make_light_holds_visible()) {
			ObjectCallHolds::own_home_record = own.record;
		}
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

// Whether any record but p_skip holds p_id.
bool held_by_records(ObjectID p_id, const HoldRecord *p_skip) {
	for (const HoldRecord *r = hold_records.load(std::memory_order_seq_cst); r; r = r->next) {
		if (r != p_skip && hold_record_holds(r, p_id)) {
			return true;
		}
	}
	return false;
}

// An object a free left to the threads holding it.
struct LeftObject {
	ObjectID id = 0;
	Object *object = nullptr;
	void *memory = nullptr;
	ObjectCallHolds::Release release = nullptr;
};

// The objects left, under their lock; never destroyed, as above. Few at a
// time: each is a call in flight on another thread.
std::mutex &left_mutex() {
	static std::mutex *mutex = new std::mutex;
	return *mutex;
}
Vector<LeftObject> &left_objects() {
	static Vector<LeftObject> *objects = new Vector<LeftObject>;
	return *objects;
}

// Releases every left object that no thread holds any more (this one's
// holds included: a handler that emits into the same receiver again holds
// it twice). Released with no lock held: destructors run any code, frees
// and emissions among it.
void release_unheld_left() {
	Vector<LeftObject> ready;
	{
		std::lock_guard<std::mutex> guard(left_mutex());
		Vector<LeftObject> &left = left_objects();
		for (int i = 0; i < left.size();) {
			if (held_by_records(left[i].id, nullptr) || ready.push_back(left[i]) != OK) {
				i++; // Still held, or no room to take it now: the next look does.
				continue;
			}
			left.remove(i);
			hold_left_count.fetch_sub(1, std::memory_order_relaxed);
			hold_attention.fetch_sub(1, std::memory_order_relaxed);
		}
	}
	for (int i = 0; i < ready.size(); i++) {
		ready[i].release(ready[i].object, ready[i].memory);
	}
}

#if defined(__linux__) && defined(__NR_membarrier)
bool barrier_registered() {
	static const bool registered = syscall(__NR_membarrier, MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED, 0, 0) == 0;
	return registered;
}
#endif

// Makes every other thread's earlier stores visible to this one's next
// loads, or makes their next loads see this thread's earlier stores: a
// process-wide barrier, so that the threads' own hold ends need none.
// Linux gives one (membarrier); elsewhere, and where it is refused, a hold
// end that raced the free's look is seen at the next hold end that looks.
bool barrier_every_thread() {
#if defined(__linux__) && defined(__NR_membarrier)
	if (barrier_registered() && syscall(__NR_membarrier, MEMBARRIER_CMD_PRIVATE_EXPEDITED, 0, 0) == 0) {
		return true;
	}
#endif
	std::atomic_thread_fence(std::memory_order_seq_cst);
	return false;
}

// Whether light holds can be made visible: only through the barrier.
bool make_light_holds_visible() {
#if defined(__linux__) && defined(__NR_membarrier)
	return barrier_registered();
#else
	return false;
#endif
}

// A hold's end found something to look at (out of line: almost none does).
void attend_hold_end() {
	if (hold_left_count.load(std::memory_order_relaxed) != 0) {
		release_unheld_left();
	}
	if (hold_sleeping_frees.load(std::memory_order_relaxed) != 0) {
		std::lock_guard<std::mutex> guard(hold_wake_mutex());
		hold_wake().notify_all();
	}
}

} // namespace

ObjectCallHolds::HoldSlots *ObjectCallHolds::_take_own_slots() {
	return own_hold_record();
}

void ObjectCallHolds::_attend_end(HoldSlots *p_slots, int p_depth) {
	if (p_depth == 0 && p_slots->kept_count.load(std::memory_order_relaxed) != 0) {
		drop_kept(static_cast<HoldRecord *>(p_slots));
	}
	if (hold_attention.load(std::memory_order_relaxed) != 0) {
		attend_hold_end();
	}
}

ObjectCallHolds::Home ObjectCallHolds::own_home() {
	own_hold_record();
	return own_home_record;
}

void ObjectCallHolds::see_light_holds(Home p_home) {
	const HoldRecord *home = static_cast<const HoldRecord *>(p_home);
	if (!home || home == own_record.record) {
		return;
	}
	// Ordered with the record's taking: a thread that takes it after this
	// look sees, from its first hold on, what this thread stored before.
	if (!home->taken.load(std::memory_order_seq_cst)) {
		return;
	}
	barrier_every_thread();
}

bool ObjectCallHolds::home_holds(Home p_home, ObjectID p_id) {
	const HoldRecord *home = static_cast<const HoldRecord *>(p_home);
	if (!home || p_id == 0) {
		return false;
	}
	const int depth = home->depth.load(std::memory_order_acquire);
	for (int i = 0; i < depth; i++) {
		if (home->ids[i].load(std::memory_order_acquire) == p_id) {
			return true;
		}
	}
	return false;
}

void ObjectCallHolds::keep_for_home(Home p_home, void *p_value, Drop p_drop) {
	HoldRecord *home = const_cast<HoldRecord *>(static_cast<const HoldRecord *>(p_home));
	{
		std::lock_guard<std::mutex> guard(home->kept_mutex);
		home->kept.push_back(HoldRecord::Kept{ p_value, p_drop });
		home->kept_count.store(int(home->kept.size()), std::memory_order_relaxed);
	}
	// The home's hold may have ended since it was seen: its next last hold
	// end drops it then, or its end.
}

bool ObjectCallHolds::held_elsewhere(ObjectID p_id) {
	return p_id != 0 && held_by_records(p_id, own_record.record);
}

void ObjectCallHolds::leave_to_holders(ObjectID p_id, Object *p_object, void *p_memory, Release p_release) {
	LeftObject left;
	left.id = p_id;
	left.object = p_object;
	left.memory = p_memory;
	left.release = p_release;
	{
		std::lock_guard<std::mutex> guard(left_mutex());
		if (left_objects().push_back(left) != OK) {
			// Kept, never released: freeing it under the call would be worse.
			REPORT_ERROR("Out of memory leaving a freed object to the calls to it on other threads; its memory is kept.");
			return;
		}
		// Ordered before the look below: a hold that ends after it sees
		// something was left.
		hold_left_count.fetch_add(1, std::memory_order_relaxed);
		hold_attention.fetch_add(1, std::memory_order_seq_cst);
	}
	// The holders may have let go since the free looked.
	release_unheld_left();
	if (left_to_holders() != 0 && barrier_every_thread()) {
		// A hold's end that read nothing was left, with its own count still
		// on its way out, is visible now.
		release_unheld_left();
	}
}

int ObjectCallHolds::left_to_holders() {
	return hold_left_count.load();
}

void ObjectCallHolds::wait_for_calls_elsewhere(ObjectID p_id) {
	if (p_id == 0) {
		return;
	}
	// The object left ObjectDB just before: ordered with a call's hold, so
	// that a call which still found it is seen holding it here.
	std::atomic_thread_fence(std::memory_order_seq_cst);
	const HoldRecord *mine = own_record.record;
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
				hold_attention.fetch_add(1);
				{
					std::unique_lock<std::mutex> guard(hold_wake_mutex());
					hold_wake().wait_for(guard, std::chrono::microseconds(HOLD_MISSED_WAKE_USEC), [&]() { return !hold_record_holds(r, p_id); });
				}
				hold_attention.fetch_sub(1);
				hold_sleeping_frees.fetch_sub(1);
				if (!reported && std::chrono::steady_clock::now() - began > std::chrono::seconds(HOLD_REPORT_AFTER_SEC)) {
					reported = true;
					REPORT_ERROR("An object's destructor has waited " + itos(HOLD_REPORT_AFTER_SEC) + " s for a call on another thread that found it before its free to let go; it waits on.");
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
