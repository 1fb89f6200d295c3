// A receiver freed on one thread while a signal is emitted to it on
// another: the free waits for the call in flight, and a call that comes
// once the free began is dropped. Each case stops the two threads at the
// point that matters (the handler holding the call, the deletion notice
// holding the free, the free's look at the emitting thread's holds), for a
// plain object and a counted one.

#include "core/object.h"

#include "core/class_db.h"
#include "core/object_call_holds.h"
#include "core/os/pause_points.h"
#include "core/reference.h"

#include "object_model_env.h"
#include "support/wait_deadline.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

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
			[](Object *p_object) {
				Reference *r = Object::cast_to<Reference>(p_object);
				if (r->unreference()) {
					memdelete(r);
				}
			} },
};

TEST(ObjectCallHoldsTest, AFreeOnAnotherThreadWaitsForTheCallInFlight) {
	register_holding_classes();
	for (const ReceiverKind &kind : RECEIVER_KINDS) {
		SCOPED_TRACE(kind.name);
		steps.reset();
		HoldingEmitter *source = memnew(HoldingEmitter);
		Object *receiver = kind.make();
		ASSERT_EQ(source->connect("ping", receiver, "on_ping"), OK);

		std::thread emitting([&]() { source->emit_signal("ping"); });
		WITHIN_DEADLINE(wait_until([]() { return steps.in_call.load(); }));
		std::thread freeing([&]() { kind.free(receiver); });
		// The free stops at the call, or (without the hold) runs through
		// the deletion notice while the call is still in the handler.
		WITHIN_DEADLINE(wait_until([]() { return ObjectCallHolds::waiting_frees() > 0 || steps.notice_sent.load(); }));
		EXPECT_FALSE(steps.notice_sent.load());
		steps.let_call_return = true;
		WITHIN_DEADLINE(emitting.join());
		WITHIN_DEADLINE(freeing.join());
		EXPECT_TRUE(steps.notice_sent.load());
		EXPECT_TRUE(steps.notice_after_return.load());
		EXPECT_EQ(steps.pings_at_notice.load(), 1);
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
// its object no longer held and must have seen the call return: the
// receiver's last write in the call is ordered before the deletion notice's
// read of it only through the hold (the thread tells the test of its next
// hold without ordering, and the receiver was disconnected first, so the
// free shares nothing else with the emission). The free does not wait for
// the other object's hold.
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
		EXPECT_TRUE(steps.notice_after_return.load());
		EXPECT_EQ(steps.pings_at_notice.load(), 1);
		EXPECT_EQ(steps.calls.load(), 1);
		let_next_go = true;
		WITHIN_DEADLINE(emitting.join());
		PausePoints::set_hook(nullptr);
		memdelete(other);
		memdelete(source);
	}
}

} // namespace
