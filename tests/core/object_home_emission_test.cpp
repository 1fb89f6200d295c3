// Emissions on the thread that made the emitter and its receivers (their
// home) walk the slots in place and hold each receiver without ordering;
// another thread that changes the connections or frees an object meanwhile
// must still find the walk's slots as they were when it began, and leave
// the memory of what the walk holds to it. Each row stops the home's walk
// in the first receiver's call, makes the change on the test's thread, and
// lets the walk go on.

#include "core/object.h"

#include "core/class_db.h"
#include "core/object_call_holds.h"
#include "core/object_db.h"

#include "object_model_env.h"
#include "support/wait_deadline.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace object_home_emission_test {

bool wait_until(const std::function<bool()> &p_done) {
	while (!p_done()) {
		std::this_thread::yield();
	}
	return true;
}

// One row at a time.
struct HomeSteps {
	std::atomic<bool> in_call{ false };
	std::atomic<bool> let_call_return{ false };
	std::atomic<bool> emitter_destroyed{ false };
	std::thread::id emitter_destroyed_on;

	void reset() {
		in_call = false;
		let_call_return = false;
		emitter_destroyed = false;
		emitter_destroyed_on = std::thread::id();
	}
};

HomeSteps home_steps;

class HomeReceiver : public Object {
	TDCLASS(HomeReceiver, Object);

public:
	// Shared with the test, which outlives the receiver's frees.
	std::atomic<int> *calls = nullptr;
	// The first call waits in the handler until the test lets it go.
	bool blocks = false;
	std::atomic<bool> *destroyed = nullptr;
	std::thread::id *destroyed_on = nullptr;

	void on_ping() {
		calls->fetch_add(1);
		if (blocks) {
			blocks = false;
			home_steps.in_call = true;
			wait_until([]() { return home_steps.let_call_return.load(); });
		}
	}
	~HomeReceiver() {
		if (destroyed) {
			*destroyed_on = std::this_thread::get_id();
			destroyed->store(true);
		}
	}

protected:
	static void _bind_methods() { ClassDB::bind_method("on_ping", &HomeReceiver::on_ping); }
};

class HomeEmitter : public Object {
	TDCLASS(HomeEmitter, Object);

public:
	~HomeEmitter() {
		home_steps.emitter_destroyed_on = std::this_thread::get_id();
		home_steps.emitter_destroyed = true;
	}

protected:
	static void _bind_methods() { ADD_SIGNAL(MethodInfo("ping")); }
};

void register_home_classes() {
	tandu_test::setup_object_model();
	static bool registered = false;
	if (!registered) {
		ClassDB::register_class<HomeReceiver>();
		ClassDB::register_class<HomeEmitter>();
		registered = true;
	}
}

// What the home thread made: the emitter and its receivers in the order
// of their slots (first, next, last), and one more the change may connect.
struct HomeObjects {
	HomeEmitter *source = nullptr;
	HomeReceiver *receivers[4] = {};
	std::atomic<int> calls[4];
	std::atomic<bool> destroyed[4];
	std::thread::id destroyed_on[4];
	bool source_freed = false;
	bool freed[4] = {};

	HomeObjects() {
		for (int i = 0; i < 4; i++) {
			calls[i] = 0;
			destroyed[i] = false;
		}
	}
};

const int FIRST = 0;
const int NEXT = 1;
const int LAST = 2;
const int EXTRA = 3;

// A change another thread makes while the home's walk is in the first
// receiver's call, and the calls each receiver gets from that walk and
// from the home's next emission.
struct HomeChange {
	const char *name;
	std::function<void(HomeObjects &)> change;
	int first_walk[4];
	int next_emission[4];
};

const HomeChange HOME_CHANGES[] = {
	{ "connects one more receiver", [](HomeObjects &r_objects) { ASSERT_EQ(r_objects.source->connect("ping", r_objects.receivers[EXTRA], "on_ping"), OK); },
			{ 1, 1, 1, 0 }, { 1, 1, 1, 1 } },
	{ "disconnects the next receiver", [](HomeObjects &r_objects) { r_objects.source->disconnect("ping", r_objects.receivers[NEXT], "on_ping"); },
			{ 1, 1, 1, 0 }, { 1, 0, 1, 0 } },
	{ "disconnects the receiver in its call", [](HomeObjects &r_objects) { r_objects.source->disconnect("ping", r_objects.receivers[FIRST], "on_ping"); },
			{ 1, 1, 1, 0 }, { 0, 1, 1, 0 } },
	{ "disconnects every receiver", [](HomeObjects &r_objects) {
		 for (int i = FIRST; i <= LAST; i++) {
			 r_objects.source->disconnect("ping", r_objects.receivers[i], "on_ping");
		 }
	 },
			{ 1, 1, 1, 0 }, { 0, 0, 0, 0 } },
	// Found freed by id: not called, and its free did not wait.
	{ "frees the next receiver", [](HomeObjects &r_objects) {
		 memdelete(r_objects.receivers[NEXT]);
		 r_objects.freed[NEXT] = true;
	 },
			{ 1, 0, 1, 0 }, { 1, 0, 1, 0 } },
	// The walk holds the emitter: its memory goes as the emission returns.
	{ "frees the emitter", [](HomeObjects &r_objects) {
		 memdelete(r_objects.source);
		 r_objects.source_freed = true;
	 },
			{ 1, 1, 1, 0 }, { 0, 0, 0, 0 } },
};

class HomeEmissionTest : public testing::TestWithParam<HomeChange> {};

TEST_P(HomeEmissionTest, TheWalkGoesOnOverTheSlotsAsTheyWere) {
	register_home_classes();
	const HomeChange &row = GetParam();
	home_steps.reset();
	HomeObjects objects;
	std::atomic<bool> made{ false };
	std::atomic<bool> first_done{ false };
	std::atomic<bool> do_next{ false };
	std::atomic<bool> next_done{ false };
	std::atomic<bool> let_home_end{ false };
	int first_calls[4] = {};
	std::thread::id home_id;

	std::thread home([&]() {
		home_id = std::this_thread::get_id();
		objects.source = memnew(HomeEmitter);
		for (int i = 0; i < 4; i++) {
			HomeReceiver *r = memnew(HomeReceiver);
			r->calls = &objects.calls[i];
			r->destroyed = &objects.destroyed[i];
			r->destroyed_on = &objects.destroyed_on[i];
			objects.receivers[i] = r;
		}
		objects.receivers[FIRST]->blocks = true;
		for (int i = FIRST; i <= LAST; i++) {
			objects.source->connect("ping", objects.receivers[i], "on_ping");
		}
		made = true;
		objects.source->emit_signal("ping");
		for (int i = 0; i < 4; i++) {
			first_calls[i] = objects.calls[i].load();
		}
		first_done = true;
		wait_until([&]() { return do_next.load(); });
		if (!objects.source_freed) {
			objects.source->emit_signal("ping");
		}
		next_done = true;
		wait_until([&]() { return let_home_end.load(); });
	});
	WITHIN_DEADLINE(wait_until([&]() { return made.load(); }));
	WITHIN_DEADLINE(wait_until([]() { return home_steps.in_call.load(); }));
	row.change(objects);
	if (row.name == std::string("frees the emitter")) {
		// The free returned with the emission still walking: the memory
		// waits for it.
		EXPECT_FALSE(home_steps.emitter_destroyed.load());
		EXPECT_EQ(ObjectCallHolds::left_to_holders(), 1);
	}
	home_steps.let_call_return = true;
	WITHIN_DEADLINE(wait_until([&]() { return first_done.load(); }));
	for (int i = 0; i < 4; i++) {
		EXPECT_EQ(first_calls[i], row.first_walk[i]) << "receiver " << i << " in the walk the change met";
		objects.calls[i] = 0;
	}
	do_next = true;
	WITHIN_DEADLINE(wait_until([&]() { return next_done.load(); }));
	for (int i = 0; i < 4; i++) {
		EXPECT_EQ(objects.calls[i].load(), row.next_emission[i]) << "receiver " << i << " in the next emission";
	}
	if (objects.source_freed) {
		EXPECT_TRUE(home_steps.emitter_destroyed.load());
		EXPECT_EQ(home_steps.emitter_destroyed_on, home_id);
		EXPECT_EQ(ObjectCallHolds::left_to_holders(), 0);
	} else {
		memdelete(objects.source);
	}
	for (int i = 0; i < 4; i++) {
		if (!objects.freed[i]) {
			memdelete(objects.receivers[i]);
		}
	}
	let_home_end = true;
	WITHIN_DEADLINE(home.join());
}

INSTANTIATE_TEST_SUITE_P(EveryChangeFromAnotherThread, HomeEmissionTest, testing::ValuesIn(HOME_CHANGES), [](const testing::TestParamInfo<HomeChange> &p_info) {
	std::string name;
	for (const char *c = p_info.param.name; *c; c++) {
		name += (*c == ' ') ? '_' : *c;
	}
	return name;
});

// A receiver made on the emitting thread is held there without ordering:
// freed on another thread while its call runs, its free still returns at
// once and leaves the memory to the call, which releases it on its own
// thread as it returns.
TEST(HomeEmissionTest, AReceiverFreedElsewhereWhileItsHomeCallsItIsLeftToTheCall) {
	register_home_classes();
	home_steps.reset();
	HomeObjects objects;
	std::atomic<bool> made{ false };
	std::atomic<bool> emitted{ false };
	std::thread::id home_id;
	std::thread home([&]() {
		home_id = std::this_thread::get_id();
		objects.source = memnew(HomeEmitter);
		HomeReceiver *r = memnew(HomeReceiver);
		r->calls = &objects.calls[FIRST];
		r->destroyed = &objects.destroyed[FIRST];
		r->destroyed_on = &objects.destroyed_on[FIRST];
		r->blocks = true;
		objects.receivers[FIRST] = r;
		objects.source->connect("ping", r, "on_ping");
		made = true;
		objects.source->emit_signal("ping");
		emitted = true;
	});
	WITHIN_DEADLINE(wait_until([&]() { return made.load(); }));
	WITHIN_DEADLINE(wait_until([]() { return home_steps.in_call.load(); }));
	const ObjectID id = objects.receivers[FIRST]->get_instance_id();
	memdelete(objects.receivers[FIRST]);
	EXPECT_EQ(ObjectDB::get_instance(id), nullptr);
	EXPECT_FALSE(objects.destroyed[FIRST].load());
	EXPECT_EQ(ObjectCallHolds::left_to_holders(), 1);
	home_steps.let_call_return = true;
	WITHIN_DEADLINE(home.join());
	EXPECT_TRUE(emitted.load());
	EXPECT_TRUE(objects.destroyed[FIRST].load());
	EXPECT_EQ(objects.destroyed_on[FIRST], home_id);
	EXPECT_EQ(ObjectCallHolds::left_to_holders(), 0);
	EXPECT_EQ(objects.calls[FIRST].load(), 1);
	memdelete(objects.source);
}

} // namespace object_home_emission_test
