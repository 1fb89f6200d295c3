#include "core/object.h"

#include "core/message_queue.h"
#include "core/method_bind.h"

#include "object_model_env.h"
#include "object_test_classes.h"
#include "support/test_os.h"
#include "support/wait_deadline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <numeric>
#include <random>
#include <thread>

using namespace tandu_test;

namespace {

// A source with a class signal, and receivers made in a known order.
class SignalTest : public ::testing::Test {
protected:
	TestGrand *source = nullptr;
	std::vector<TestReceiver *> receivers;

	void SetUp() override {
		setup_object_model();
		MessageQueue::get_singleton()->flush();
		source = memnew(TestGrand);
		for (int i = 0; i < 3; i++) {
			receivers.push_back(memnew(TestReceiver));
		}
		TestReceiver::log().clear();
	}
	void TearDown() override {
		for (TestReceiver *r : receivers) {
			if (r && ObjectDB::instance_validate(r)) {
				memdelete(r);
			}
		}
		if (source) {
			memdelete(source);
		}
	}

	std::string call_of(int p_receiver, const std::string &p_what) const {
		return std::to_string(receivers[p_receiver]->get_instance_id()) + ":" + p_what;
	}
};

// Targets whose calls by name do not end at their class's bound method: an
// emission must reach them as their own call would.

// Overrides call without declaring itself to the class macro.
class UndeclaredInterceptor : public TestReceiver {
public:
	Variant call(const StringName &p_method, const Variant **p_args, int p_argcount, Variant::CallError &r_error) override {
		log().push_back("undeclared:" + std::string(String(p_method).utf8().get_data()));
		return TestReceiver::call(p_method, p_args, p_argcount, r_error);
	}
};

class DeclaredInterceptor : public TestReceiver {
	TDCLASS(DeclaredInterceptor, TestReceiver);

public:
	Variant call(const StringName &p_method, const Variant **p_args, int p_argcount, Variant::CallError &r_error) override {
		log().push_back("declared:" + std::string(String(p_method).utf8().get_data()));
		return TestReceiver::call(p_method, p_args, p_argcount, r_error);
	}
};

// Connects itself to the source while it is being constructed, when it
// reads as this class and not as the interceptor below it.
class SelfConnecting : public TestReceiver {
	TDCLASS(SelfConnecting, TestReceiver);

public:
	static Object *&source_to_join() {
		static Object *source = nullptr;
		return source;
	}
	SelfConnecting() { source_to_join()->connect("grand_signal", this, "other"); }
};

class SelfConnectingInterceptor : public SelfConnecting {
	TDCLASS(SelfConnectingInterceptor, SelfConnecting);

public:
	Variant call(const StringName &p_method, const Variant **p_args, int p_argcount, Variant::CallError &r_error) override {
		log().push_back("constructed:" + std::string(String(p_method).utf8().get_data()));
		return SelfConnecting::call(p_method, p_args, p_argcount, r_error);
	}
};

// Binds a method that the test script also answers.
class ScriptableReceiver : public TestReceiver {
	TDCLASS(ScriptableReceiver, TestReceiver);

public:
	void sum() { log().push_back("class:sum"); }

protected:
	static void _bind_methods() { ClassDB::bind_method("sum", &ScriptableReceiver::sum); }
};

// Binds "other" of its own only when a test asks, after connecting.
class LateBinder : public TestReceiver {
	TDCLASS(LateBinder, TestReceiver);

public:
	void other_of_mine() { log().push_back("late:other"); }
};

// Emits a signal named by a member of its own, so the name dies with it.
class NamedEmitter : public TestGrand {
	TDCLASS(NamedEmitter, TestGrand);

public:
	StringName signal_name;
};

// Runs its action (which may free the emitter), then refuses the call.
class RefusingReceiver : public TestReceiver {
	TDCLASS(RefusingReceiver, TestReceiver);

public:
	Variant act_and_refuse(const Variant **p_args, int p_argcount, Variant::CallError &r_error) {
		if (action) {
			action();
		}
		r_error.error = Variant::CallError::CALL_ERROR_INVALID_ARGUMENT;
		r_error.argument = 0;
		r_error.expected = Variant::INT;
		return Variant();
	}

protected:
	static void _bind_methods() { ClassDB::bind_vararg_method(METHOD_FLAGS_DEFAULT, "act_and_refuse", &RefusingReceiver::act_and_refuse); }
};

// Adds what each call brings, then runs its action: a typed binding, which
// emissions call through the binding found when connecting.
class SlotCounter : public Object {
	TDCLASS(SlotCounter, Object);

public:
	int64_t total = 0;
	std::function<void()> action;

	void hit(int64_t p_amount) {
		total += p_amount;
		if (action) {
			action();
		}
	}

protected:
	static void _bind_methods() { ClassDB::bind_method("hit", &SlotCounter::hit); }
};

Vector<Variant> binds(std::initializer_list<Variant> p_values) {
	Vector<Variant> v;
	for (const Variant &x : p_values) {
		v.push_back(x);
	}
	return v;
}

} // namespace

TEST_F(SignalTest, SlotsRunInAscendingTargetIdOrder) {
	ASSERT_EQ(source->connect("grand_signal", receivers[2], "act"), OK);
	ASSERT_EQ(source->connect("grand_signal", receivers[0], "act"), OK);
	ASSERT_EQ(source->connect("grand_signal", receivers[1], "act", binds({ "a", "b" })), OK);

	EXPECT_EQ(source->emit_signal("grand_signal", "x"), OK);
	EXPECT_EQ(TestReceiver::log(), (std::vector<std::string>{ call_of(0, "act(x)"), call_of(1, "act(x,a,b)"), call_of(2, "act(x)") }));

	// The value form stops at the first Nil argument.
	TestReceiver::log().clear();
	source->emit_signal("grand_signal", 1, Variant(), 3);
	EXPECT_EQ(TestReceiver::log()[0], call_of(0, "act(1)"));
}

TEST_F(SignalTest, OneShotAndReferenceCountedSlots) {
	source->connect("grand_signal", receivers[0], "act", Vector<Variant>(), Object::CONNECT_ONESHOT);
	source->emit_signal("grand_signal");
	source->emit_signal("grand_signal");
	EXPECT_EQ(TestReceiver::log().size(), 1u);
	EXPECT_FALSE(source->is_connected("grand_signal", receivers[0], "act"));

	// Connected twice with reference counting: two emissions.
	TestReceiver::log().clear();
	uint32_t flags = Object::CONNECT_ONESHOT | Object::CONNECT_REFERENCE_COUNTED;
	EXPECT_EQ(source->connect("grand_signal", receivers[1], "act", Vector<Variant>(), flags), OK);
	EXPECT_EQ(source->connect("grand_signal", receivers[1], "act", Vector<Variant>(), flags), OK);
	source->emit_signal("grand_signal");
	source->emit_signal("grand_signal");
	source->emit_signal("grand_signal");
	EXPECT_EQ(TestReceiver::log().size(), 2u);

	// Without the flag, a second connect fails and keeps the first binds.
	source->connect("grand_signal", receivers[2], "act", binds({ 1 }));
	EXPECT_REPORT(EXPECT_EQ(source->connect("grand_signal", receivers[2], "act", binds({ 2 })), ERR_INVALID_PARAMETER), "Condition ' s->slot_map.has(target) ' is true. returned: ERR_INVALID_PARAMETER Signal \"grand_signal\" of TestGrand is already connected to the method \"act\" of TestReceiver.");
	List<Object::Connection> conns;
	source->get_signal_connection_list("grand_signal", &conns);
	ASSERT_EQ(conns.size(), 1);
	EXPECT_EQ(int(conns.front()->get().binds[0]), 1);
}

TEST_F(SignalTest, BlockedAndUnconnectedEmissions) {
	EXPECT_NO_REPORT(EXPECT_EQ(source->emit_signal("grand_signal"), ERR_UNAVAILABLE));
	source->connect("grand_signal", receivers[0], "act", Vector<Variant>(), Object::CONNECT_DEFERRED);
	source->set_block_signals(true);
	EXPECT_EQ(source->emit_signal("grand_signal"), ERR_CANT_ACQUIRE_RESOURCE);
	MessageQueue::get_singleton()->flush();
	EXPECT_TRUE(TestReceiver::log().empty());
	source->set_block_signals(false);

	// A class signal's entry goes with its last slot.
	source->disconnect("grand_signal", receivers[0], "act");
	EXPECT_EQ(source->emit_signal("grand_signal"), ERR_UNAVAILABLE);

	// A user signal keeps its entry.
	source->add_user_signal(MethodInfo("user_signal"));
	EXPECT_EQ(source->emit_signal("user_signal"), OK);
	EXPECT_REPORT(source->add_user_signal(MethodInfo("grand_signal")), "Condition ' ClassDB::has_signal(get_class_name(), p_signal.name) ' is true.");
	EXPECT_REPORT(source->add_user_signal(MethodInfo("user_signal")), "Condition ' signal_map.has(p_signal.name) ' is true.");
}

TEST_F(SignalTest, DeferredSlotsRunAtTheFlushWithTheirBinds) {
	source->connect("grand_signal", receivers[0], "act", binds({ "b" }), Object::CONNECT_DEFERRED);
	source->emit_signal("grand_signal", "x");
	EXPECT_TRUE(TestReceiver::log().empty());
	MessageQueue::get_singleton()->flush();
	EXPECT_EQ(TestReceiver::log(), std::vector<std::string>{ call_of(0, "act(x,b)") });
}

TEST_F(SignalTest, ChangesDuringAnEmissionTakeEffectAfterIt) {
	source->connect("grand_signal", receivers[0], "act");
	source->connect("grand_signal", receivers[1], "act");
	receivers[0]->action = [this]() {
		source->disconnect("grand_signal", receivers[1], "act");
		source->connect("grand_signal", receivers[2], "act");
	};
	source->emit_signal("grand_signal");
	// The removed slot still ran; the new one did not.
	EXPECT_EQ(TestReceiver::log(), (std::vector<std::string>{ call_of(0, "act()"), call_of(1, "act()") }));

	receivers[0]->action = nullptr;
	TestReceiver::log().clear();
	source->emit_signal("grand_signal");
	EXPECT_EQ(TestReceiver::log(), (std::vector<std::string>{ call_of(0, "act()"), call_of(2, "act()") }));
}

// A slot that frees a later slot's target: that target is found gone by id
// and skipped, instead of being called through a freed pointer.
TEST_F(SignalTest, SlotFreeingALaterTargetDoesNotCrash) {
	source->connect("grand_signal", receivers[0], "act");
	source->connect("grand_signal", receivers[1], "act", Vector<Variant>(), Object::CONNECT_ONESHOT);
	source->connect("grand_signal", receivers[2], "act");
	receivers[0]->action = [this]() {
		memdelete(receivers[1]);
		receivers[1] = nullptr;
	};
	EXPECT_NO_REPORT(EXPECT_EQ(source->emit_signal("grand_signal"), OK));
	EXPECT_EQ(TestReceiver::log().size(), 2u);
	EXPECT_EQ(TestReceiver::log()[1], call_of(2, "act()"));
}

// A slot that frees the emitting object: nothing more touches it.
TEST_F(SignalTest, SlotFreeingTheSourceEndsTheEmission) {
	source->connect("grand_signal", receivers[0], "act", Vector<Variant>(), Object::CONNECT_ONESHOT);
	source->connect("grand_signal", receivers[1], "act");
	receivers[0]->action = [this]() {
		memdelete(source);
		source = nullptr;
	};
	source->emit_signal("grand_signal");
	EXPECT_EQ(TestReceiver::log().size(), 1u);
}

// A slot that frees the emitter and then fails: the report still names the
// signal, though the name was the emitter's own and went with it.
TEST_F(SignalTest, FailedSlotThatFreedTheSourceNamesTheSignal) {
	NamedEmitter *emitter = memnew(NamedEmitter);
	// Made at run time, so that the emitter holds the only copies of it.
	emitter->signal_name = StringName(String("emitter_signal_") + itos(emitter->get_instance_id()));
	const String expected_name = emitter->signal_name;
	emitter->add_user_signal(MethodInfo(emitter->signal_name));
	RefusingReceiver *receiver = memnew(RefusingReceiver);
	ASSERT_EQ(emitter->connect(emitter->signal_name, receiver, "act_and_refuse"), OK);
	receiver->action = [&emitter]() {
		memdelete(emitter);
		emitter = nullptr;
	};
	const String expected = "Error calling method from signal '" + expected_name + "': 'RefusingReceiver::act_and_refuse': Cannot convert argument 1 from Nil to int.";
	ReportCapture capture;
	EXPECT_EQ(emitter->emit_signal(emitter->signal_name), ERR_METHOD_NOT_FOUND);
	EXPECT_EQ(emitter, nullptr);
	ASSERT_EQ(capture.reports.size(), 1u);
	EXPECT_EQ(capture.reports[0].message, std::string(expected.utf8().get_data()));
	memdelete(receiver);
}

// Each row's target is connected to one of its class's bound methods, and
// its call by name then goes elsewhere (its class overrides call, a script
// is given to it, a nearer binding is published): emissions must follow,
// whatever was found when connecting.
TEST_F(SignalTest, EmissionsCallAsTheTargetsOwnCallWould) {
	struct Case {
		const char *name;
		std::function<Object *()> make;
		const char *method;
		std::function<void(Object *)> after_first_emission;
		std::vector<std::string> expected;
	};
	const std::vector<Case> cases = {
		{ "call overridden by an undeclared class", [] { return memnew(UndeclaredInterceptor); }, "other", nullptr, { "undeclared:other", ":other()" } },
		{ "call overridden by a declared class", [] { return memnew(DeclaredInterceptor); }, "other", nullptr, { "declared:other", ":other()" } },
		{ "connected while constructed, call overridden below", [] {
					// Registered first, as start-up registers every class.
					SelfConnectingInterceptor::initialize_class();
					return memnew(SelfConnectingInterceptor);
				}, "other", nullptr, { "constructed:other", ":other()" } },
		{ "a script given after connecting", [] { return memnew(ScriptableReceiver); }, "sum",
				[](Object *p_target) {
					TestScriptInstance *si = memnew(TestScriptInstance);
					si->owner = p_target;
					p_target->set_script_instance(si);
				},
				{ "script:sum" } },
		{ "a nearer binding published after connecting", [] { return memnew(LateBinder); }, "other",
				[](Object *) { ClassDB::bind_method("other", &LateBinder::other_of_mine); }, { "late:other" } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		SelfConnecting::source_to_join() = source;
		Object *target = c.make();
		if (!source->is_connected("grand_signal", target, c.method)) {
			ASSERT_EQ(source->connect("grand_signal", target, c.method), OK);
		}
		if (c.after_first_emission) {
			EXPECT_EQ(source->emit_signal("grand_signal"), OK);
			c.after_first_emission(target);
		}
		TestReceiver::log().clear();
		notification_log().clear();
		EXPECT_EQ(source->emit_signal("grand_signal"), OK);
		std::vector<std::string> got;
		for (const std::string &line : TestReceiver::log()) {
			// Without the receiver's id, which differs from run to run.
			got.push_back(line[0] >= '0' && line[0] <= '9' ? line.substr(line.find(':')) : line);
		}
		got.insert(got.end(), notification_log().begin(), notification_log().end());
		EXPECT_EQ(got, c.expected);
		memdelete(target);
	}
}

TEST_F(SignalTest, FailedCallsAreReportedAndTheRestStillRun) {
	source->connect("grand_signal", receivers[0], "missing");
	source->connect("grand_signal", receivers[1], "act");
	String id = itos(receivers[0]->get_instance_id());
	EXPECT_REPORT(EXPECT_EQ(source->emit_signal("grand_signal"), ERR_METHOD_NOT_FOUND), "Error calling method from signal 'grand_signal': 'TestReceiver::missing': Method not found.");
	EXPECT_EQ(TestReceiver::log().size(), 1u);
}

TEST_F(SignalTest, ConnectionsDieWithEitherEnd) {
	source->connect("grand_signal", receivers[0], "act");
	source->add_user_signal(MethodInfo("user_signal"));
	source->connect("user_signal", receivers[0], "act");
	List<Object::Connection> incoming;
	receivers[0]->get_signals_connected_to_this(&incoming);
	EXPECT_EQ(incoming.size(), 2);

	memdelete(receivers[0]);
	receivers[0] = nullptr;
	List<Object::Connection> all;
	source->get_all_signal_connections(&all);
	EXPECT_TRUE(all.empty());
	EXPECT_EQ(source->emit_signal("user_signal"), OK);
	EXPECT_EQ(source->emit_signal("grand_signal"), ERR_UNAVAILABLE);

	source->connect("grand_signal", receivers[1], "act");
	memdelete(source);
	source = nullptr;
	List<Object::Connection> left;
	receivers[1]->get_signals_connected_to_this(&left);
	EXPECT_TRUE(left.empty());
}

TEST_F(SignalTest, DisconnectAndCheckReports) {
	EXPECT_REPORT(source->disconnect("grand_signal", receivers[0], "act"), "Condition ' !s ' is true.");
	source->connect("grand_signal", receivers[0], "act");
	EXPECT_REPORT(source->disconnect("grand_signal", receivers[1], "act"), "Method/Function Failed.");
	EXPECT_REPORT(EXPECT_FALSE(source->is_connected("no_signal", receivers[0], "act")), "Condition ' !s ' is true. returned: false");
	EXPECT_NO_REPORT(EXPECT_FALSE(source->is_connected("script_changed", receivers[0], "act")));
	EXPECT_REPORT(EXPECT_EQ(source->connect("no_signal", receivers[0], "act"), ERR_INVALID_PARAMETER), "Condition ' !signal_is_valid ' is true. returned: ERR_INVALID_PARAMETER Signal \"no_signal\" does not exist in TestGrand.");
	EXPECT_REPORT(EXPECT_EQ(source->connect("grand_signal", nullptr, "act"), ERR_INVALID_PARAMETER), "Parameter ' p_to_object ' is null.");
	EXPECT_FALSE(source->has_persistent_signal_connections());
	source->connect("grand_signal", receivers[1], "act", Vector<Variant>(), Object::CONNECT_PERSIST);
	EXPECT_TRUE(source->has_persistent_signal_connections());
}

// Every refusal of connect, disconnect and is_connected is reported with
// the source's connection lock let go: a report handler that waits for
// another thread reading the source's connections (a log that lists them)
// gets its answer. Under the lock the other thread would wait for the
// handler, and the handler for it.
struct ConnectionsReadFromAnotherThread {
	Object *source = nullptr;
	Object *target = nullptr;
	int reports = 0;
	static void handle(void *p_self, const char *, const char *, int, const char *, const char *, ErrorHandlerType) {
		ConnectionsReadFromAnotherThread *self = static_cast<ConnectionsReadFromAnotherThread *>(p_self);
		self->reports++;
		std::thread reader([self]() {
			List<Object::Connection> connections;
			self->source->get_all_signal_connections(&connections);
			(void)self->source->is_connected("grand_signal", self->target, "act");
		});
		WITHIN_DEADLINE(reader.join());
	}
};

TEST_F(SignalTest, RefusalsAreReportedWithTheConnectionsFree) {
	source->connect("grand_signal", receivers[0], "act");
	struct Row {
		const char *what;
		std::function<void(TestGrand *, std::vector<TestReceiver *> &)> call;
	};
	const Row rows[] = {
		{ "disconnect of a signal without entry", [](TestGrand *p_source, std::vector<TestReceiver *> &p_receivers) { p_source->disconnect("user_signal_none", p_receivers[1], "act"); } },
		{ "disconnect of a slot that is not there", [](TestGrand *p_source, std::vector<TestReceiver *> &p_receivers) { p_source->disconnect("grand_signal", p_receivers[1], "act"); } },
		{ "is_connected of no signal", [](TestGrand *p_source, std::vector<TestReceiver *> &p_receivers) { (void)p_source->is_connected("no_signal", p_receivers[1], "act"); } },
		{ "connect of no signal", [](TestGrand *p_source, std::vector<TestReceiver *> &p_receivers) { (void)p_source->connect("no_signal", p_receivers[1], "act"); } },
		{ "connect made twice", [](TestGrand *p_source, std::vector<TestReceiver *> &p_receivers) { (void)p_source->connect("grand_signal", p_receivers[0], "act"); } },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.what);
		ConnectionsReadFromAnotherThread reading;
		reading.source = source;
		reading.target = receivers[0];
		ErrorHandlerList handler;
		handler.function = &ConnectionsReadFromAnotherThread::handle;
		handler.user_data = &reading;
		{
			ReportCapture capture;
			add_error_handler(&handler);
			row.call(source, receivers);
			remove_error_handler(&handler);
		}
		EXPECT_EQ(reading.reports, 1);
	}
	EXPECT_TRUE(source->is_connected("grand_signal", receivers[0], "act"));
}

TEST_F(SignalTest, ScriptFormOfEmitChecksItsArguments) {
	// As scripts reach it: through the binding.
	MethodBind *emit = ClassDB::get_method("Object", "emit_signal");
	ASSERT_NE(emit, nullptr);
	Variant::CallError ce;
	EXPECT_REPORT(emit->call(source, nullptr, 0, ce), "Condition ' p_argcount < 1 ' is true. returned: Variant()");
	EXPECT_EQ(ce.error, Variant::CallError::CALL_ERROR_TOO_FEW_ARGUMENTS);
	Variant number = 1;
	const Variant *args[1] = { &number };
	EXPECT_REPORT(emit->call(source, args, 1, ce), "Condition ' p_args[0]->get_type() != Variant::STRING ' is true. returned: Variant()");
	EXPECT_EQ(ce.error, Variant::CallError::CALL_ERROR_INVALID_ARGUMENT);
}

TEST_F(SignalTest, ConnectionDictionaryRoundTrips) {
	Dictionary only;
	only["signal"] = "s";
	only["method"] = "m";
	Object::Connection c(only);
	EXPECT_EQ(c.source, nullptr);
	EXPECT_EQ(c.target, nullptr);
	EXPECT_EQ(c.flags, 0u);
	EXPECT_EQ(c.method, StringName("m"));

	source->connect("grand_signal", receivers[0], "act", binds({ 7 }), Object::CONNECT_PERSIST);
	List<Object::Connection> conns;
	source->get_signal_connection_list("grand_signal", &conns);
	Object::Connection back(conns.front()->get().operator Variant());
	EXPECT_EQ(back.source, source);
	EXPECT_EQ(back.target, receivers[0]);
	EXPECT_EQ(back.signal, StringName("grand_signal"));
	EXPECT_EQ(back.flags, uint32_t(Object::CONNECT_PERSIST));
	EXPECT_EQ(int(back.binds[0]), 7);
}

// An emission started by a slot of the same signal walks the table as it is
// then, and the outer one goes on over its own: a slot that the inner one's
// first slot disconnected still runs in both, a target it freed in neither.
TEST_F(SignalTest, NestedEmissionsWalkTheirOwnSlots) {
	for (TestReceiver *r : receivers) {
		source->connect("grand_signal", r, "act");
	}
	int depth = 0;
	receivers[0]->action = [&]() {
		if (depth++ == 0) {
			EXPECT_EQ(source->emit_signal("grand_signal", "in"), OK);
			return;
		}
		source->disconnect("grand_signal", receivers[2], "act");
		memdelete(receivers[1]);
		receivers[1] = nullptr;
	};
	const std::vector<std::string> expected = { call_of(0, "act(out)"), call_of(0, "act(in)"), call_of(2, "act(in)"), call_of(2, "act(out)") };
	EXPECT_NO_REPORT(EXPECT_EQ(source->emit_signal("grand_signal", "out"), OK));
	EXPECT_EQ(TestReceiver::log(), expected);
	EXPECT_FALSE(source->is_connected("grand_signal", receivers[2], "act"));
}

// A one-shot slot that disconnects itself: the removal after the emission
// finds it gone and says so, by the slot or by the whole entry when it was a
// class signal's last slot.
TEST_F(SignalTest, OneShotSlotDisconnectingItself) {
	struct Case {
		const char *name;
		bool second_slot;
		const char *report;
	};
	const Case cases[] = {
		{ "another slot is left", true, "Method/Function Failed." },
		{ "the class signal's last slot", false, "Condition ' !s ' is true." },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		source->connect("grand_signal", receivers[0], "act", Vector<Variant>(), Object::CONNECT_ONESHOT);
		if (c.second_slot) {
			source->connect("grand_signal", receivers[1], "act");
		}
		receivers[0]->action = [this]() { source->disconnect("grand_signal", receivers[0], "act"); };
		TestReceiver::log().clear();
		EXPECT_REPORT(EXPECT_EQ(source->emit_signal("grand_signal"), OK), c.report);
		EXPECT_EQ(TestReceiver::log().size(), c.second_slot ? 2u : 1u);
		EXPECT_FALSE(source->is_connected("grand_signal", receivers[0], "act"));
		receivers[0]->action = nullptr;
		if (c.second_slot) {
			source->disconnect("grand_signal", receivers[1], "act");
		}
	}
}

// A script signal's entry outlives its slots, unlike a class signal's; a
// reference-counted slot needs one disconnect per connect.
TEST_F(SignalTest, ScriptSignalEntriesAndReferenceCounts) {
	Ref<TestScript> scr;
	scr.instance();
	source->set_script(scr.get_ref_ptr());
	EXPECT_NO_REPORT(EXPECT_FALSE(source->is_connected("script_signal", receivers[0], "act")));
	EXPECT_EQ(source->emit_signal("script_signal"), ERR_UNAVAILABLE);

	ASSERT_EQ(source->connect("script_signal", receivers[0], "act", Vector<Variant>(), Object::CONNECT_REFERENCE_COUNTED), OK);
	ASSERT_EQ(source->connect("script_signal", receivers[0], "act", Vector<Variant>(), Object::CONNECT_REFERENCE_COUNTED), OK);
	source->disconnect("script_signal", receivers[0], "act");
	EXPECT_EQ(source->emit_signal("script_signal"), OK);
	EXPECT_EQ(TestReceiver::log().size(), 1u);
	source->disconnect("script_signal", receivers[0], "act");
	EXPECT_FALSE(source->is_connected("script_signal", receivers[0], "act"));
	EXPECT_NO_REPORT(EXPECT_EQ(source->emit_signal("script_signal"), OK));
	EXPECT_EQ(TestReceiver::log().size(), 1u);
	source->set_script(RefPtr());
}

// The keys of each dictionary that scripts and saved scenes read, in order.
TEST_F(SignalTest, ConnectionDictionariesKeepTheirKeyOrder) {
	source->call("add_user_signal", "user_signal", Array());
	source->connect("user_signal", receivers[0], "act", binds({ 1 }), Object::CONNECT_PERSIST);
	List<Object::Connection> conns;
	source->get_signal_connection_list("user_signal", &conns);
	ASSERT_EQ(conns.size(), 1);
	Array listed = source->call("get_signal_connection_list", "user_signal");
	Array incoming = receivers[0]->call("get_incoming_connections");
	ASSERT_EQ(listed.size(), 1);
	ASSERT_EQ(incoming.size(), 1);

	struct Case {
		const char *name;
		Dictionary dictionary;
		std::vector<const char *> keys;
	};
	const std::vector<Case> cases = {
		{ "a connection's own form", conns.front()->get().operator Variant(), { "source", "signal", "target", "method", "flags", "binds" } },
		{ "get_signal_connection_list", listed[0], { "signal", "method", "source", "target", "binds", "flags" } },
		{ "get_incoming_connections", incoming[0], { "source", "signal_name", "method_name" } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Array keys = c.dictionary.keys();
		ASSERT_EQ(keys.size(), int(c.keys.size()));
		for (int i = 0; i < keys.size(); i++) {
			EXPECT_EQ(String(keys[i]), String(c.keys[i]));
		}
	}
	EXPECT_EQ(Dictionary(listed[0])["signal"].get_type(), Variant::STRING);
	EXPECT_EQ(Dictionary(incoming[0])["source"].operator Object *(), source);
}

// Slots that change the slots of the signal while it is emitted: each row
// connects receivers 0-2 (and maybe a child that frees itself), sets their
// actions, emits once and checks which ran, in order, what is still connected
// and what was reported.
TEST_F(SignalTest, SlotsChangingTheSlotsDuringAnEmission) {
	struct Case {
		const char *name;
		uint32_t flags[3];
		std::function<void(TestGrand *, std::vector<TestReceiver *> &, int &)> actions;
		std::vector<int> ran;
		bool connected_after[3];
		std::vector<std::string> reports;
	};
	const std::vector<Case> cases = {
		{ "a plain slot disconnecting itself", { 0, 0, 0 },
				[](TestGrand *s, std::vector<TestReceiver *> &r, int &) { r[0]->action = [s, &r]() { s->disconnect("grand_signal", r[0], "act"); }; },
				{ 0, 1, 2 }, { false, true, true }, {} },
		{ "a slot disconnecting an earlier one", { 0, 0, 0 },
				[](TestGrand *s, std::vector<TestReceiver *> &r, int &) { r[1]->action = [s, &r]() { s->disconnect("grand_signal", r[0], "act"); }; },
				{ 0, 1, 2 }, { false, true, true }, {} },
		{ "one-shot slots among plain ones", { Object::CONNECT_ONESHOT, 0, Object::CONNECT_ONESHOT }, nullptr,
				{ 0, 1, 2 }, { false, true, false }, {} },
		{ "a one-shot slot emitting again", { Object::CONNECT_ONESHOT, 0, 0 },
				[](TestGrand *s, std::vector<TestReceiver *> &r, int &depth) {
					r[0]->action = [s, &depth]() {
						if (depth++ == 0) {
							s->emit_signal("grand_signal");
						}
					};
				},
				// The inner emission removes the slot; the outer one then
				// finds it gone.
				{ 0, 0, 1, 2, 1, 2 }, { false, true, true }, { "Method/Function Failed." } },
		{ "a one-shot slot connecting a new one", { Object::CONNECT_ONESHOT, 0, 0 },
				[](TestGrand *s, std::vector<TestReceiver *> &r, int &) {
					s->disconnect("grand_signal", r[2], "act");
					r[0]->action = [s, &r]() { s->connect("grand_signal", r[2], "act", Vector<Variant>(), Object::CONNECT_ONESHOT); };
				},
				{ 0, 1 }, { false, true, true }, {} },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		for (int i = 0; i < 3; i++) {
			ASSERT_EQ(source->connect("grand_signal", receivers[i], "act", Vector<Variant>(), c.flags[i]), OK);
		}
		int depth = 0;
		if (c.actions) {
			c.actions(source, receivers, depth);
		}
		TestReceiver::log().clear();
		ReportCapture capture;
		EXPECT_EQ(source->emit_signal("grand_signal"), OK);
		EXPECT_EQ(capture.messages(), c.reports);
		std::vector<std::string> expected;
		for (int i : c.ran) {
			expected.push_back(call_of(i, "act()"));
		}
		EXPECT_EQ(TestReceiver::log(), expected);
		for (int i = 0; i < 3; i++) {
			EXPECT_EQ(source->is_connected("grand_signal", receivers[i], "act"), c.connected_after[i]) << "receiver " << i;
			receivers[i]->action = nullptr;
			if (source->is_connected("grand_signal", receivers[i], "act")) {
				source->disconnect("grand_signal", receivers[i], "act");
			}
		}
	}
}

// A target whose own method frees it, plain and one-shot, between two other
// slots: the slots after it still run, and the one-shot removal after the
// emission finds the slot gone with its target, silently.
TEST_F(SignalTest, SlotFreeingItsOwnTarget) {
	const uint32_t flag_rows[] = { 0, Object::CONNECT_ONESHOT };
	for (uint32_t flags : flag_rows) {
		SCOPED_TRACE(flags ? "one-shot" : "plain");
		source->connect("grand_signal", receivers[0], "act");
		TestChild *child = memnew(TestChild);
		const ObjectID child_id = child->get_instance_id();
		ASSERT_EQ(source->connect("grand_signal", child, "free_self", Vector<Variant>(), flags), OK);
		TestReceiver *last = memnew(TestReceiver);
		source->connect("grand_signal", last, "act");
		TestReceiver::log().clear();
		EXPECT_NO_REPORT(EXPECT_EQ(source->emit_signal("grand_signal"), OK));
		EXPECT_EQ(ObjectDB::get_instance(child_id), nullptr);
		EXPECT_EQ(TestReceiver::log(), (std::vector<std::string>{ call_of(0, "act()"), std::to_string(last->get_instance_id()) + ":act()" }));
		List<Object::Connection> left;
		source->get_signal_connection_list("grand_signal", &left);
		EXPECT_EQ(left.size(), 2);
		memdelete(last);
		source->disconnect("grand_signal", receivers[0], "act");
	}
}

// Arguments, binds and the slot's declared ones: each row connects a child's
// bound method and emits; what the method recorded and the report of a call
// that did not fit.
TEST_F(SignalTest, SlotArgumentsThatDoNotFit) {
	struct Case {
		const char *name;
		const char *method;
		std::vector<Variant> binds;
		std::vector<Variant> args;
		Error error;
		std::vector<std::string> calls;
		std::vector<std::string> reports;
	};
	const std::vector<Case> cases = {
		{ "as many as declared", "record", {}, { "x" }, OK, { "x" }, {} },
		{ "converted to the declared type", "record", {}, { 7 }, OK, { "7" }, {} },
		{ "the binds after the arguments", "sum", { 2 }, { 1 }, OK, { "sum" }, {} },
		{ "surplus ignored", "record", { "b" }, { "x" }, OK, { "x" }, {} },
		{ "binds alone", "record", { "b" }, {}, OK, { "b" }, {} },
		{ "too few", "record", {}, {}, ERR_METHOD_NOT_FOUND, {},
				{ "Error calling method from signal 'grand_signal': 'TestChild::record': Method expected 1 arguments, but called with 0." } },
		{ "too few for the defaults", "sum", {}, { 1 }, ERR_METHOD_NOT_FOUND, {},
				{ "Error calling method from signal 'grand_signal': 'TestChild::sum': Method expected 2 arguments, but called with 1." } },
		{ "no such method", "no_such", {}, { 1 }, ERR_METHOD_NOT_FOUND, {},
				{ "Error calling method from signal 'grand_signal': 'TestChild::no_such': Method not found." } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		TestChild *child = memnew(TestChild);
		Vector<Variant> bound;
		for (const Variant &v : c.binds) {
			bound.push_back(v);
		}
		ASSERT_EQ(source->connect("grand_signal", child, c.method, bound), OK);
		std::vector<const Variant *> args;
		for (const Variant &v : c.args) {
			args.push_back(&v);
		}
		ReportCapture capture;
		EXPECT_EQ(source->emit_signal("grand_signal", args.data(), int(args.size())), c.error);
		EXPECT_EQ(capture.messages(), c.reports);
		EXPECT_EQ(child->calls, c.calls);
		memdelete(child);
	}
}

// Threads each emitting from objects of their own at once, with slots that
// change the table and emit from another object mid-walk: every thread's
// walks see only their own slots and their own changes.
TEST_F(SignalTest, EmissionsOnSeveralThreadsAtOnce) {
	const int THREADS = 4;
	const int ROUNDS = 2000;
	SlotCounter::initialize_class();
	struct Totals {
		int64_t first = 0, second = 0, toggled = 0, nested = 0;
		int errors = 0;
	};
	std::vector<Totals> totals(THREADS);
	std::atomic<int> ready{ 0 };
	std::vector<std::thread> threads;
	for (int t = 0; t < THREADS; t++) {
		threads.emplace_back([&, t]() {
			TestGrand *emitter = memnew(TestGrand);
			TestGrand *inner = memnew(TestGrand);
			SlotCounter *first = memnew(SlotCounter);
			SlotCounter *second = memnew(SlotCounter);
			SlotCounter *toggled = memnew(SlotCounter);
			SlotCounter *nested = memnew(SlotCounter);
			Totals &got = totals[t];
			got.errors += emitter->connect("grand_signal", first, "hit") != OK;
			got.errors += emitter->connect("grand_signal", second, "hit") != OK;
			got.errors += emitter->connect("grand_signal", toggled, "hit") != OK;
			got.errors += inner->connect("grand_signal", nested, "hit") != OK;
			// The toggled slot runs in every other emission: the change
			// made by the first slot shows in the next one.
			first->action = [&]() {
				if (emitter->is_connected("grand_signal", toggled, "hit")) {
					emitter->disconnect("grand_signal", toggled, "hit");
				} else {
					got.errors += emitter->connect("grand_signal", toggled, "hit") != OK;
				}
			};
			second->action = [&]() { got.errors += inner->emit_signal("grand_signal", 1) != OK; };
			ready++;
			while (ready.load() < THREADS) {
				std::this_thread::yield();
			}
			for (int i = 0; i < ROUNDS; i++) {
				got.errors += emitter->emit_signal("grand_signal", 1) != OK;
			}
			got.first = first->total;
			got.second = second->total;
			got.toggled = toggled->total;
			got.nested = nested->total;
			memdelete(emitter);
			memdelete(inner);
			memdelete(first);
			memdelete(second);
			memdelete(toggled);
			memdelete(nested);
		});
	}
	for (std::thread &thread : threads) {
		WITHIN_DEADLINE(thread.join());
	}
	for (int t = 0; t < THREADS; t++) {
		SCOPED_TRACE(t);
		EXPECT_EQ(totals[t].errors, 0);
		EXPECT_EQ(totals[t].first, ROUNDS);
		EXPECT_EQ(totals[t].second, ROUNDS);
		EXPECT_EQ(totals[t].toggled, ROUNDS / 2);
		EXPECT_EQ(totals[t].nested, ROUNDS);
	}
}

// Emissions of several signals of one source in turn, with entries leaving
// and coming back between them: each emission reaches the slots its own
// signal has then, and one whose entry went finds none.
TEST_F(SignalTest, EmissionsOfSeveralSignalsInTurn) {
	source->add_user_signal(MethodInfo("user_signal"));
	struct Step {
		const char *what;
		std::function<void()> change;
		const char *signal;
		Error error;
		std::vector<int> ran;
	};
	const std::vector<Step> steps = {
		{ "the class signal", [this]() { source->connect("grand_signal", receivers[0], "act"); }, "grand_signal", OK, { 0 } },
		{ "the user signal", [this]() { source->connect("user_signal", receivers[1], "act"); }, "user_signal", OK, { 1 } },
		{ "the class signal again", nullptr, "grand_signal", OK, { 0 } },
		{ "the class signal without its last slot", [this]() { source->disconnect("grand_signal", receivers[0], "act"); }, "grand_signal", ERR_UNAVAILABLE, {} },
		{ "the class signal connected anew", [this]() { source->connect("grand_signal", receivers[2], "act"); }, "grand_signal", OK, { 2 } },
		{ "the user signal without slots", [this]() { source->disconnect("user_signal", receivers[1], "act"); }, "user_signal", OK, {} },
		{ "a signal never connected", nullptr, "script_changed", ERR_UNAVAILABLE, {} },
		{ "the class signal once more", nullptr, "grand_signal", OK, { 2 } },
	};
	for (const Step &step : steps) {
		SCOPED_TRACE(step.what);
		if (step.change) {
			step.change();
		}
		TestReceiver::log().clear();
		EXPECT_EQ(source->emit_signal(step.signal), step.error);
		std::vector<std::string> expected;
		for (int i : step.ran) {
			expected.push_back(call_of(i, "act()"));
		}
		EXPECT_EQ(TestReceiver::log(), expected);
	}
}

// Many targets leaving one signal, the ways a level leaves a resource its
// nodes share: oldest first (a reload), newest first (a free of the level),
// every other one, at random, by freeing the targets, and with targets
// connecting again as others leave. After every step the remaining slots
// run once each, in ascending order of their targets' ids, and the listing
// holds exactly them.
TEST_F(SignalTest, SlotsKeepTheirOrderThroughManyRemovals) {
	const int count = 240;
	struct Row {
		const char *name;
		std::function<std::vector<int>(std::mt19937 &)> order; // Positions leaving, in turn.
		bool by_free;
		bool reconnect; // Every third one that left connects again at once.
	};
	auto ascending = [count](std::mt19937 &) {
		std::vector<int> o(count);
		std::iota(o.begin(), o.end(), 0);
		return o;
	};
	const Row rows[] = {
		{ "oldest first", ascending, false, false },
		{ "newest first", [&](std::mt19937 &r) { std::vector<int> o = ascending(r); std::reverse(o.begin(), o.end()); return o; }, false, false },
		{ "every other, then the rest", [&](std::mt19937 &r) {
			 std::vector<int> o;
			 for (int i = 0; i < count; i += 2) {
				 o.push_back(i);
			 }
			 for (int i = 1; i < count; i += 2) {
				 o.push_back(i);
			 }
			 return o;
		 },
				false, false },
		{ "at random", [&](std::mt19937 &r) { std::vector<int> o = ascending(r); std::shuffle(o.begin(), o.end(), r); return o; }, false, false },
		{ "at random, freed", [&](std::mt19937 &r) { std::vector<int> o = ascending(r); std::shuffle(o.begin(), o.end(), r); return o; }, true, false },
		{ "at random, some coming back", [&](std::mt19937 &r) { std::vector<int> o = ascending(r); std::shuffle(o.begin(), o.end(), r); return o; }, false, true },
	};
	std::mt19937 rng(170);
	for (const Row &row : rows) {
		SCOPED_TRACE(row.name);
		std::vector<TestReceiver *> targets;
		for (int i = 0; i < count; i++) {
			targets.push_back(memnew(TestReceiver));
		}
		// Connected in a scrambled order: the order of the calls is the ids'.
		std::vector<int> connect_order(count);
		std::iota(connect_order.begin(), connect_order.end(), 0);
		std::shuffle(connect_order.begin(), connect_order.end(), rng);
		for (int i : connect_order) {
			ASSERT_EQ(source->connect("grand_signal", targets[i], "act"), OK);
		}
		std::vector<bool> connected(count, true);
		const std::vector<int> leaving = row.order(rng);
		for (size_t step = 0; step < leaving.size(); step++) {
			const int leaves = leaving[step];
			if (row.by_free) {
				memdelete(targets[leaves]);
				targets[leaves] = nullptr;
			} else {
				source->disconnect("grand_signal", targets[leaves], "act");
			}
			connected[leaves] = false;
			if (row.reconnect && step % 3 == 0) {
				ASSERT_EQ(source->connect("grand_signal", targets[leaves], "act"), OK);
				connected[leaves] = true;
			}

			std::vector<std::string> expected;
			for (int i = 0; i < count; i++) {
				if (connected[i]) {
					expected.push_back(std::to_string(targets[i]->get_instance_id()) + ":act()");
				}
			}
			TestReceiver::log().clear();
			source->emit_signal("grand_signal");
			ASSERT_EQ(TestReceiver::log(), expected) << "step " << step;
			List<Object::Connection> listed;
			source->get_signal_connection_list("grand_signal", &listed);
			ASSERT_EQ(listed.size(), int(expected.size())) << "step " << step;
			for (int i = 0; i < count; i++) {
				if (targets[i]) {
					ASSERT_EQ(source->is_connected("grand_signal", targets[i], "act"), bool(connected[i])) << "step " << step;
				}
			}
		}
		for (TestReceiver *t : targets) {
			if (t) {
				if (source->is_connected("grand_signal", t, "act")) {
					source->disconnect("grand_signal", t, "act");
				}
				memdelete(t);
			}
		}
	}
}
