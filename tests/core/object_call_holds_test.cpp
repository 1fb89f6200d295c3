// A receiver freed on one thread while a signal is emitted to it on
// another: the free returns at once and leaves the memory to the call in
// flight, which releases it as it returns, and a call that comes once the
// free began is dropped. Each case stops the two threads at the point that
// matters (the handler holding the call, the deletion notice holding the
// free, the free's look at the emitting thread's holds), for a plain object
// and a counted one.

#include "core/object.h"

#include "core/bind/mutex_bind.h"
#include "core/bind/semaphore_bind.h"
#include "core/class_db.h"
#include "core/command_queue_mt.h"
#include "core/message_queue.h"
#include "core/object_call_holds.h"
#include "core/os/pause_points.h"
#include "core/os/thread.h"
#include "core/object_db.h"
#include "core/reference.h"

#include "object_model_env.h"
#include "support/test_os.h"
#include "support/wait_deadline.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

// Waits, a yield at a time, until p_done holds.
bool wait_until(const std::function<bool()> &p_done) {
	while (!p_done()) {
		std::this_thread::yield();
	}
	return true;
}

// What the receivers saw, in order of the steps.
struct HoldSteps {
	std::atomic<bool> in_call{ false };
	std::atomic<bool> let_call_return{ false };
	std::atomic<bool> call_returned{ false };
	// Set by the deletion notice, which the free sends once it stopped
	// waiting: before it, the call in flight must have returned.
	std::atomic<bool> notice_sent{ false };
	std::atomic<bool> notice_after_return{ false };
	std::atomic<bool> hold_notice{ false };
	std::atomic<bool> let_notice_end{ false };
	std::atomic<int> calls{ 0 };
	std::atomic<int> pings_at_notice{ -1 };
	// Set by the destructor, which must come after the call's last write.
	std::atomic<bool> destroyed{ false };
	std::atomic<int> pings_at_destruction{ -1 };
	std::thread::id destroyed_on;

	void reset() {
		in_call = false;
		let_call_return = false;
		call_returned = false;
		notice_sent = false;
		notice_after_return = false;
		hold_notice = false;
		let_notice_end = false;
		calls = 0;
		pings_at_notice = -1;
		destroyed = false;
		pings_at_destruction = -1;
		destroyed_on = std::thread::id();
	}
};

HoldSteps steps;

// r_pings is the receiver's own, written last: a deletion notice that did
// not see the call return races that write (ThreadSanitizer tells).
void on_ping_step(int &r_pings) {
	steps.calls++;
	steps.in_call = true;
	wait_until([]() { return steps.let_call_return.load(); });
	steps.call_returned = true;
	r_pings++;
}

// p_pings is what the destructor reads of the receiver's own count: a
// destructor that did not see the call return races the call's write.
void on_destruction_step(int p_pings) {
	steps.pings_at_destruction = p_pings;
	steps.destroyed_on = std::this_thread::get_id();
	steps.destroyed = true;
}

// p_pings is what the deletion notice reads of the receiver's own count.
void on_deletion_step(int p_pings) {
	steps.notice_after_return = steps.call_returned.load();
	steps.pings_at_notice = p_pings;
	steps.notice_sent = true;
	if (steps.hold_notice) {
		wait_until([]() { return steps.let_notice_end.load(); });
	}
}

class HeldReceiver : public Object {
	TDCLASS(HeldReceiver, Object);

	int pings = 0;

public:
	void on_ping() { on_ping_step(pings); }
	~HeldReceiver() { on_destruction_step(pings); }

protected:
	static void _bind_methods() { ClassDB::bind_method("on_ping", &HeldReceiver::on_ping); }
	void _notification(int p_what) {
		if (p_what == NOTIFICATION_PREDELETE) {
			on_deletion_step(pings);
		}
	}
};

class HeldCountedReceiver : public Reference {
	TDCLASS(HeldCountedReceiver, Reference);

	int pings = 0;

public:
	void on_ping() { on_ping_step(pings); }
	~HeldCountedReceiver() { on_destruction_step(pings); }

protected:
	static void _bind_methods() { ClassDB::bind_method("on_ping", &HeldCountedReceiver::on_ping); }
	void _notification(int p_what) {
		if (p_what == NOTIFICATION_PREDELETE) {
			on_deletion_step(pings);
		}
	}
};

class HoldingEmitter : public Object {
	TDCLASS(HoldingEmitter, Object);

protected:
	static void _bind_methods() { ADD_SIGNAL(MethodInfo("ping")); }
};

void register_holding_classes() {
	tandu_test::setup_object_model();
	static bool registered = false;
	if (!registered) {
		ClassDB::register_class<HeldReceiver>();
		ClassDB::register_class<HeldCountedReceiver>();
		ClassDB::register_class<HoldingEmitter>();
		registered = true;
	}
}

// A receiver made, connected and freed the way its kind is.
struct ReceiverKind {
	const char *name;
	std::function<Object *()> make;
	// Frees it (drops the last handle of a counted one).
	std::function<void(Object *)> free;
};

const ReceiverKind RECEIVER_KINDS[] = {
	{ "a plain object", []() -> Object * { return memnew(HeldReceiver); }, [](Object *p_object) { memdelete(p_object); } },
	{ "a counted object", []() -> Object * {
		 HeldCountedReceiver *r = memnew(HeldCountedReceiver);
		 r->init_ref();
		 return r;
	 },
			tandu_test::let_go_of_last_reference },
};

// The free does its part at once while the call runs (the notice, the
// disconnections, the id), and the memory goes with the call's end, on the
// calling thread, after the call's last write.
TEST(ObjectCallHoldsTest, AFreeOnAnotherThreadLeavesTheMemoryToTheCallInFlight) {
	register_holding_classes();
	for (const ReceiverKind &kind : RECEIVER_KINDS) {
		SCOPED_TRACE(kind.name);
		steps.reset();
		HoldingEmitter *source = memnew(HoldingEmitter);
		Object *receiver = kind.make();
		const ObjectID receiver_id = receiver->get_instance_id();
		ASSERT_EQ(source->connect("ping", receiver, "on_ping"), OK);

		std::thread::id emitting_id;
		std::thread emitting([&]() {
			emitting_id = std::this_thread::get_id();
			source->emit_signal("ping");
		});
		WITHIN_DEADLINE(wait_until([]() { return steps.in_call.load(); }));
		std::thread freeing([&]() { kind.free(receiver); });
		WITHIN_DEADLINE(freeing.join());
		EXPECT_TRUE(steps.notice_sent.load());
		EXPECT_FALSE(steps.notice_after_return.load());
		EXPECT_EQ(ObjectDB::get_instance(receiver_id), nullptr);
		List<Object::Connection> left;
		source->get_signal_connection_list("ping", &left);
		EXPECT_TRUE(left.empty());
		EXPECT_FALSE(steps.destroyed.load());
		EXPECT_EQ(ObjectCallHolds::left_to_holders(), 1);
		steps.let_call_return = true;
		WITHIN_DEADLINE(emitting.join());
		EXPECT_TRUE(steps.destroyed.load());
		EXPECT_EQ(steps.pings_at_destruction.load(), 1);
		EXPECT_EQ(steps.destroyed_on, emitting_id);
		EXPECT_EQ(ObjectCallHolds::left_to_holders(), 0);
		EXPECT_EQ(steps.calls.load(), 1);
		memdelete(source);
	}
}

TEST(ObjectCallHoldsTest, ACallOnceTheFreeBeganOnAnotherThreadIsDropped) {
	register_holding_classes();
	for (const ReceiverKind &kind : RECEIVER_KINDS) {
		SCOPED_TRACE(kind.name);
		steps.reset();
		steps.hold_notice = true;
		HoldingEmitter *source = memnew(HoldingEmitter);
		Object *receiver = kind.make();
		ASSERT_EQ(source->connect("ping", receiver, "on_ping"), OK);

		// The free stops in the receiver's deletion notice, its connection
		// still there: an emission now finds it and must not call it.
		std::thread freeing([&]() { kind.free(receiver); });
		WITHIN_DEADLINE(wait_until([]() { return steps.notice_sent.load(); }));
		steps.let_call_return = true;
		EXPECT_EQ(source->emit_signal("ping"), OK);
		EXPECT_EQ(steps.calls.load(), 0);
		steps.let_notice_end = true;
		WITHIN_DEADLINE(freeing.join());
		List<Object::Connection> left;
		source->get_signal_connection_list("ping", &left);
		EXPECT_TRUE(left.empty());
		memdelete(source);
	}
}

// Stops the next free's look at another thread's holds between reading how
// many there are and reading which.
std::atomic<bool> pause_next_look{ false };
std::atomic<bool> look_paused{ false };
std::atomic<bool> let_look_go{ false };

void pause_look_hook(PausePoints::Point p_point, const String &) {
	if (p_point == PausePoints::FREE_LOOKS_AT_HOLDS && pause_next_look.exchange(false)) {
		look_paused = true;
		wait_until([]() { return let_look_go.load(); });
	}
}

// The free counts the emitting thread's one hold (its call to the receiver)
// and, before it reads which object that is, the call returns and the
// thread's next hold (another object's) takes its place. The free must find
// its object no longer held, destroy it at once and have seen the call
// return: the receiver's last write in the call is ordered before the
// destructor's read of it only through the hold's id (the thread tells the
// test of its next hold without ordering, and the receiver was disconnected
// first, so the free shares nothing else with the emission;
// ThreadSanitizer tells a hold id stored or read without ordering). The
// free leaves nothing for the other object's hold.
TEST(ObjectCallHoldsTest, AFreeThatFindsTheNextHoldInTheCallsPlaceSeesTheCallReturned) {
	register_holding_classes();
	for (const ReceiverKind &kind : RECEIVER_KINDS) {
		SCOPED_TRACE(kind.name);
		steps.reset();
		look_paused = false;
		let_look_go = false;
		std::atomic<bool> next_held{ false };
		std::atomic<bool> let_next_go{ false };
		HoldingEmitter *source = memnew(HoldingEmitter);
		HoldingEmitter *other = memnew(HoldingEmitter);
		Object *receiver = kind.make();
		ASSERT_EQ(source->connect("ping", receiver, "on_ping"), OK);

		std::thread emitting([&]() {
			source->emit_signal("ping");
			const ObjectCallHolds::Held next(other->get_instance_id());
			next_held.store(true, std::memory_order_relaxed);
			wait_until([&]() { return let_next_go.load(); });
		});
		WITHIN_DEADLINE(wait_until([]() { return steps.in_call.load(); }));
		source->disconnect("ping", receiver, "on_ping");
		PausePoints::set_hook(pause_look_hook);
		pause_next_look = true;
		std::atomic<bool> freed{ false };
		std::thread freeing([&]() {
			kind.free(receiver);
			freed = true;
		});
		WITHIN_DEADLINE(wait_until([]() { return look_paused.load(); }));
		steps.let_call_return = true;
		WITHIN_DEADLINE(wait_until([&]() { return next_held.load(std::memory_order_relaxed); }));
		let_look_go = true;
		// The other object is still held: the free goes on all the same.
		WITHIN_DEADLINE(freeing.join());
		EXPECT_TRUE(freed.load());
		EXPECT_TRUE(steps.notice_sent.load());
		EXPECT_TRUE(steps.destroyed.load());
		EXPECT_EQ(steps.pings_at_destruction.load(), 1);
		EXPECT_EQ(ObjectCallHolds::left_to_holders(), 0);
		EXPECT_EQ(steps.calls.load(), 1);
		let_next_go = true;
		WITHIN_DEADLINE(emitting.join());
		PausePoints::set_hook(nullptr);
		memdelete(other);
		memdelete(source);
	}
}

// A free never waits for a call to its object on another thread, whatever
// the handler waits for: every kind of call that holds its receiver (a
// signal emitted on a thread, a deferred call flushed on a thread) x every
// wait a handler can make on the freeing thread x every kind of free. Each
// hangs for ever where the free waits for the call (a failed deadline names
// the row). The free must return with its part done, the handler's wait
// then ends, and the object goes on the handler's thread as the call
// returns, after its last write.

// What the rows share: one row runs at a time.
struct WaitRowState {
	std::atomic<bool> in_call{ false };
	std::atomic<bool> free_returned{ false };
	std::atomic<bool> destroyed{ false };
	std::atomic<int> done_at_destruction{ -1 };
	std::thread::id destroyed_on;
	Ref<_Mutex> mutex;
	Ref<_Semaphore> semaphore;
	Thread *joined = nullptr;
	CommandQueueMT *queue = nullptr;
	std::atomic<bool> queued_call_ran{ false };

	void queued_call() { queued_call_ran = true; }
};

WaitRowState row_state;

// One wait of a handler for the freeing thread: what that thread does before
// the handler begins, the handler's wait, and what the freeing thread does
// once its free returned (which ends the wait).
struct HandlerWait {
	const char *name;
	std::function<void()> before_free;
	std::function<void()> in_handler;
	std::function<void()> after_free;
};

void wait_for_free_to_return(void *) {
	wait_until([]() { return row_state.free_returned.load(); });
}

const HandlerWait HANDLER_WAITS[] = {
	{ "a script Mutex the freeing thread holds",
			[]() { row_state.mutex->lock(); },
			[]() {
				row_state.mutex->lock();
				row_state.mutex->unlock();
			},
			[]() { row_state.mutex->unlock(); } },
	{ "a script Semaphore the freeing thread posts",
			[]() {},
			[]() { EXPECT_EQ(WITHIN_DEADLINE(row_state.semaphore->wait()), OK); },
			[]() { EXPECT_EQ(row_state.semaphore->post(), OK); } },
	{ "joining a thread that waits for the freeing thread",
			[]() { row_state.joined = Thread::create(wait_for_free_to_return, nullptr); },
			[]() { WITHIN_DEADLINE(Thread::wait_to_finish(row_state.joined)); },
			[]() {} },
	{ "a server call that the freeing thread runs",
			[]() {},
			[]() { row_state.queue->push_and_sync(&row_state, &WaitRowState::queued_call); },
			[]() {
				while (!row_state.queued_call_ran) {
					row_state.queue->flush_all();
					std::this_thread::yield();
				}
			} },
};

const HandlerWait *current_wait = nullptr;

void on_event_step(int &r_done) {
	row_state.in_call = true;
	current_wait->in_handler();
	r_done++;
}

void on_destroyed_step(int p_done) {
	row_state.done_at_destruction = p_done;
	row_state.destroyed_on = std::this_thread::get_id();
	row_state.destroyed = true;
}

class WaitingReceiver : public Object {
	TDCLASS(WaitingReceiver, Object);

	int done = 0;

public:
	void on_event() { on_event_step(done); }
	~WaitingReceiver() { on_destroyed_step(done); }

protected:
	static void _bind_methods() { ClassDB::bind_method("on_event", &WaitingReceiver::on_event); }
};

class WaitingCountedReceiver : public Reference {
	TDCLASS(WaitingCountedReceiver, Reference);

	int done = 0;

public:
	void on_event() { on_event_step(done); }
	~WaitingCountedReceiver() { on_destroyed_step(done); }

protected:
	static void _bind_methods() { ClassDB::bind_method("on_event", &WaitingCountedReceiver::on_event); }
};

class WaitRowEmitter : public Object {
	TDCLASS(WaitRowEmitter, Object);

protected:
	static void _bind_methods() { ADD_SIGNAL(MethodInfo("event")); }
};

void register_wait_row_classes() {
	register_holding_classes();
	static bool registered = false;
	if (!registered) {
		ClassDB::register_class<WaitingReceiver>();
		ClassDB::register_class<WaitingCountedReceiver>();
		ClassDB::register_class<WaitRowEmitter>();
		registered = true;
	}
}

// One way a receiver is freed.
struct FreeKind {
	const char *name;
	std::function<Object *()> make;
	std::function<void(Object *)> free;
};

const FreeKind FREE_KINDS[] = {
	{ "memdelete", []() -> Object * { return memnew(WaitingReceiver); }, [](Object *p_object) { memdelete(p_object); } },
	{ "free() called as a script calls it", []() -> Object * { return memnew(WaitingReceiver); },
			[](Object *p_object) {
				Variant::CallError ce;
				p_object->call("free", nullptr, 0, ce);
				EXPECT_EQ(ce.error, Variant::CallError::CALL_OK);
			} },
	{ "the last reference let go", []() -> Object * {
		 WaitingCountedReceiver *r = memnew(WaitingCountedReceiver);
		 r->init_ref();
		 return r;
	 },
			tandu_test::let_go_of_last_reference },
};

// A call that holds its receiver, made on the handler's thread.
struct CallKind {
	const char *name;
	// Set up before the handler's thread starts.
	std::function<void(Object *p_source, Object *p_receiver)> prepare;
	std::function<void(Object *p_source)> run;
};

const CallKind CALL_KINDS[] = {
	{ "a signal emitted on a thread",
			[](Object *p_source, Object *p_receiver) { ASSERT_EQ(p_source->connect("event", p_receiver, "on_event"), OK); },
			[](Object *p_source) { p_source->emit_signal("event"); } },
	{ "a deferred call flushed on a thread",
			[](Object *, Object *p_receiver) { ASSERT_EQ(MessageQueue::get_singleton()->push_call(p_receiver->get_instance_id(), "on_event"), OK); },
			[](Object *) { MessageQueue::get_singleton()->flush(); } },
};

struct WaitRow {
	int call;
	int wait;
	int free;
};

std::vector<WaitRow> wait_rows() {
	std::vector<WaitRow> rows;
	for (int c = 0; c < int(std::size(CALL_KINDS)); c++) {
		for (int w = 0; w < int(std::size(HANDLER_WAITS)); w++) {
			for (int f = 0; f < int(std::size(FREE_KINDS)); f++) {
				rows.push_back({ c, w, f });
			}
		}
	}
	return rows;
}

std::string row_name(const WaitRow &p_row) {
	std::string name = std::string(CALL_KINDS[p_row.call].name) + " waiting on " + HANDLER_WAITS[p_row.wait].name + ", freed by " + FREE_KINDS[p_row.free].name;
	for (char &c : name) {
		if (!isalnum((unsigned char)c)) {
			c = '_';
		}
	}
	return name;
}

class FreeNeverWaitsTest : public testing::TestWithParam<WaitRow> {};

TEST_P(FreeNeverWaitsTest, TheFreeReturnsAndTheCallReleasesTheObject) {
	register_wait_row_classes();
	const WaitRow row = GetParam();
	const CallKind &call = CALL_KINDS[row.call];
	const FreeKind &free_kind = FREE_KINDS[row.free];
	current_wait = &HANDLER_WAITS[row.wait];
	row_state.in_call = false;
	row_state.free_returned = false;
	row_state.destroyed = false;
	row_state.done_at_destruction = -1;
	row_state.destroyed_on = std::thread::id();
	row_state.mutex.instance();
	row_state.semaphore.instance();
	row_state.joined = nullptr;
	CommandQueueMT queue(false);
	row_state.queue = &queue;
	row_state.queued_call_ran = false;

	WaitRowEmitter *source = memnew(WaitRowEmitter);
	Object *receiver = free_kind.make();
	const ObjectID receiver_id = receiver->get_instance_id();
	call.prepare(source, receiver);

	std::atomic<bool> ready{ false };
	bool valid_at_return = true;
	bool destroyed_at_return = true;
	std::thread freeing([&]() {
		current_wait->before_free();
		ready = true;
		wait_until([]() { return row_state.in_call.load(); });
		free_kind.free(receiver);
		valid_at_return = ObjectDB::get_instance(receiver_id) != nullptr;
		destroyed_at_return = row_state.destroyed.load();
		row_state.free_returned = true;
		current_wait->after_free();
	});
	WITHIN_DEADLINE(wait_until([&]() { return ready.load(); }));
	std::thread::id calling_id;
	std::thread calling([&]() {
		calling_id = std::this_thread::get_id();
		call.run(source);
	});
	// Where the free waits for the call, this is where the row hangs.
	WITHIN_DEADLINE(freeing.join());
	WITHIN_DEADLINE(calling.join());
	if (row_state.joined) {
		memdelete(row_state.joined);
		row_state.joined = nullptr;
	}
	EXPECT_FALSE(valid_at_return);
	EXPECT_FALSE(destroyed_at_return);
	EXPECT_TRUE(row_state.destroyed.load());
	EXPECT_EQ(row_state.done_at_destruction.load(), 1);
	EXPECT_EQ(row_state.destroyed_on, calling_id);
	EXPECT_EQ(ObjectCallHolds::left_to_holders(), 0);
	memdelete(source);
	row_state.mutex.unref();
	row_state.semaphore.unref();
	row_state.queue = nullptr;
}

INSTANTIATE_TEST_SUITE_P(EveryCallWaitAndFree, FreeNeverWaitsTest, testing::ValuesIn(wait_rows()), [](const testing::TestParamInfo<WaitRow> &p_info) { return row_name(p_info.param); });

// One-shot slots across threads: emissions on two threads of one signal
// share the slot's call (each walks its own copy of the slots), and the slot
// leaves with its target held, whatever another thread frees meanwhile.

// Holds each emission until every emitting thread is in it, so that all
// their copies of the slots are taken before any one-shot slot is called.
std::atomic<int> gate_arrivals{ 0 };
std::atomic<int> gate_needed{ 0 };

class GateReceiver : public Object {
	TDCLASS(GateReceiver, Object);

public:
	void on_ping() {
		gate_arrivals++;
		wait_until([]() { return gate_arrivals.load() >= gate_needed.load(); });
	}

protected:
	static void _bind_methods() { ClassDB::bind_method("on_ping", &GateReceiver::on_ping); }
};

// The one-shot receivers' calls: a reference-counted slot's two calls may
// run at once on the two threads.
std::atomic<int> one_shot_calls{ 0 };

class OneShotReceiver : public Object {
	TDCLASS(OneShotReceiver, Object);

public:
	void on_ping() { one_shot_calls++; }

protected:
	static void _bind_methods() { ClassDB::bind_method("on_ping", &OneShotReceiver::on_ping); }
};

class OneShotCountedReceiver : public Reference {
	TDCLASS(OneShotCountedReceiver, Reference);

public:
	void on_ping() { one_shot_calls++; }

protected:
	static void _bind_methods() { ClassDB::bind_method("on_ping", &OneShotCountedReceiver::on_ping); }
};

const ReceiverKind ONE_SHOT_RECEIVER_KINDS[] = {
	{ "a plain object", []() -> Object * { return memnew(OneShotReceiver); }, [](Object *p_object) { memdelete(p_object); } },
	{ "a counted object", []() -> Object * {
		 OneShotCountedReceiver *r = memnew(OneShotCountedReceiver);
		 r->init_ref();
		 return r;
	 },
			tandu_test::let_go_of_last_reference },
};

void register_one_shot_classes() {
	register_holding_classes();
	static bool registered = false;
	if (!registered) {
		ClassDB::register_class<GateReceiver>();
		ClassDB::register_class<OneShotReceiver>();
		ClassDB::register_class<OneShotCountedReceiver>();
		registered = true;
	}
}

// How a one-shot slot is connected: its flags and how many connects.
struct OneShotConnection {
	const char *name;
	uint32_t flags;
	int connects;
};

const OneShotConnection ONE_SHOT_CONNECTIONS[] = {
	{ "a one-shot slot", Object::CONNECT_ONESHOT, 1 },
	{ "a deferred one-shot slot", Object::CONNECT_ONESHOT | Object::CONNECT_DEFERRED, 1 },
	{ "a reference-counted one-shot slot connected twice", Object::CONNECT_ONESHOT | Object::CONNECT_REFERENCE_COUNTED, 2 },
	{ "a deferred reference-counted one-shot slot connected twice", Object::CONNECT_ONESHOT | Object::CONNECT_DEFERRED | Object::CONNECT_REFERENCE_COUNTED, 2 },
};

const int ONE_SHOT_EMITTING_THREADS = 2;

// Each thread's emission copies the slots while the one-shot slot is there;
// the slot is called once per connect between them (a deferred one at the
// flush), and is gone after.
TEST(ObjectCallHoldsTest, EmissionsOnTwoThreadsCallAOneShotSlotOncePerConnect) {
	register_one_shot_classes();
	for (const OneShotConnection &connection : ONE_SHOT_CONNECTIONS) {
		for (const ReceiverKind &kind : ONE_SHOT_RECEIVER_KINDS) {
			SCOPED_TRACE(std::string(connection.name) + ", " + kind.name);
			one_shot_calls = 0;
			gate_arrivals = 0;
			gate_needed = ONE_SHOT_EMITTING_THREADS;
			HoldingEmitter *source = memnew(HoldingEmitter);
			// Made first: its slot comes first in every walk.
			GateReceiver *gate = memnew(GateReceiver);
			Object *receiver = kind.make();
			ASSERT_LT(gate->get_instance_id(), receiver->get_instance_id());
			ASSERT_EQ(source->connect("ping", gate, "on_ping"), OK);
			for (int i = 0; i < connection.connects; i++) {
				ASSERT_EQ(source->connect("ping", receiver, "on_ping", Vector<Variant>(), connection.flags), OK);
			}

			tandu_test::ReportCapture capture;
			std::vector<std::thread> emitting;
			for (int t = 0; t < ONE_SHOT_EMITTING_THREADS; t++) {
				emitting.emplace_back([&]() { EXPECT_EQ(source->emit_signal("ping"), OK); });
			}
			for (std::thread &t : emitting) {
				WITHIN_DEADLINE(t.join());
			}
			MessageQueue::get_singleton()->flush();
			EXPECT_EQ(one_shot_calls.load(), connection.connects);
			EXPECT_FALSE(source->is_connected("ping", receiver, "on_ping"));
			EXPECT_EQ(capture.messages(), std::vector<std::string>{});
			kind.free(receiver);
			memdelete(gate);
			memdelete(source);
		}
	}
}

// Stops the next one-shot removal with its target held.
std::atomic<bool> removal_paused{ false };
std::atomic<bool> let_removal_go{ false };

void pause_removal_hook(PausePoints::Point p_point, const String &) {
	if (p_point == PausePoints::ONE_SHOT_LEAVES) {
		removal_paused = true;
		wait_until([]() { return let_removal_go.load(); });
	}
}

// The one-shot slot's target is freed on another thread as the emission
// that called it is about to remove the slot: the free returns at once and
// leaves the memory to the emission's hold, the slot goes with the free,
// and the removal finds it gone silently.
TEST(ObjectCallHoldsTest, AOneShotSlotLeavesWithItsTargetHeldWhileAnotherThreadFreesIt) {
	register_one_shot_classes();
	const uint32_t flag_rows[] = { Object::CONNECT_ONESHOT, Object::CONNECT_ONESHOT | Object::CONNECT_DEFERRED };
	for (uint32_t flags : flag_rows) {
		for (const ReceiverKind &kind : RECEIVER_KINDS) {
			SCOPED_TRACE(std::string(flags & Object::CONNECT_DEFERRED ? "deferred, " : "direct, ") + kind.name);
			steps.reset();
			steps.let_call_return = true;
			removal_paused = false;
			let_removal_go = false;
			HoldingEmitter *source = memnew(HoldingEmitter);
			Object *receiver = kind.make();
			const ObjectID receiver_id = receiver->get_instance_id();
			ASSERT_EQ(source->connect("ping", receiver, "on_ping", Vector<Variant>(), flags), OK);

			PausePoints::set_hook(pause_removal_hook);
			std::vector<std::string> reports;
			std::thread::id emitting_id;
			{
				tandu_test::ReportCapture capture;
				std::thread emitting([&]() {
					emitting_id = std::this_thread::get_id();
					source->emit_signal("ping");
				});
				WITHIN_DEADLINE(wait_until([]() { return removal_paused.load(); }));
				std::thread freeing([&]() { kind.free(receiver); });
				WITHIN_DEADLINE(freeing.join());
				EXPECT_EQ(ObjectDB::get_instance(receiver_id), nullptr);
				EXPECT_FALSE(steps.destroyed.load());
				EXPECT_EQ(ObjectCallHolds::left_to_holders(), 1);
				let_removal_go = true;
				WITHIN_DEADLINE(emitting.join());
				reports = capture.messages();
			}
			PausePoints::set_hook(nullptr);
			EXPECT_EQ(reports, std::vector<std::string>{});
			EXPECT_TRUE(steps.destroyed.load());
			EXPECT_EQ(steps.destroyed_on, emitting_id);
			EXPECT_EQ(ObjectCallHolds::left_to_holders(), 0);
			List<Object::Connection> left;
			source->get_signal_connection_list("ping", &left);
			EXPECT_TRUE(left.empty());
			// A deferred call to the freed target is dropped at the flush.
			MessageQueue::get_singleton()->flush();
			EXPECT_EQ(steps.calls.load(), flags & Object::CONNECT_DEFERRED ? 0 : 1);
			memdelete(source);
		}
	}
}

} // namespace
