/*
 * Runs the remote script debugger against a host in the same process, talking over loopback. A
 * typical test queues commands on the host, drives the debugger through a break, a frame poll or a
 * script line poll, then reads back the messages and compares names, order and item layout.
 * Commands go out before the call that takes them, because a break runs on the test's own thread
 * and needs a queued command, or a lost host, to end. The clock belongs to the test, so budgets
 * and intervals measured by it move when a test changes it. Fixtures build on each other: a plain
 * connected debugger, then one with an inspected object, and one with a registered language for
 * profiling.
 */
#include "core/script_debugger_remote.h"

#include "core/class_db.h"
#include "core/engine.h"
#include "core/io/marshalls.h"
#include "core/project_settings.h"
#include "core/print_string.h"

#include "support/debugger_host.h"
#include "support/test_os.h"
#include "support/test_script.h"
#include "support/wait_deadline.h"
#include "support/poll_deadline.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

using namespace tandu_test;

namespace {

// The bytes are copied into the returned string while the temporary from utf8() is still alive, so
// the result may outlive the call. Variant items can be passed too, through their conversion to
// String.
std::string script_debugger_remote_utf8(const String &p_text) {
	return p_text.utf8().get_data();
}

// A platform whose clock the test moves and whose sleeps only record.
class ClockOS : public TestOS {
public:
	// Mutable because delay_usec is const. The connection test compares the whole list, so any
	// further sleep during a connect shows up there.
	mutable std::vector<uint32_t> sleeps;
	// In microseconds. Tests that think in milliseconds multiply by 1000 before they change it.
	uint64_t now = 1000;
	uint64_t get_ticks_usec() const override { return now; }
	// Sleeping does not move the clock: code that measures time with get_ticks_usec sees none pass
	// until a test changes now.
	void delay_usec(uint32_t p_usec) const override {
		sleeps.push_back(p_usec);
		// The break loop waits for packets: give the kernel a moment.
		if (sleeps.size() > 2000) {
			// The first 2000 sleeps return at once, which keeps short breaks and the connect
			// retries fast. From the 2001st on, each call really gives up 100 microseconds, so a
			// long wait does not spin.
			std::this_thread::sleep_for(std::chrono::microseconds(100));
		}
	}
};

// Connects a fresh debugger to a fresh host for each test. The members are built before SetUp and
// destroyed after TearDown, so the debugger is deleted while the platform, host and language still
// exist.
class RemoteDebuggerTest : public ::testing::Test {
protected:
	ScopedOS<ClockOS> os;
	DebuggerHost host;
	StoppedLanguage lang;
	ScriptDebuggerRemote *debugger = nullptr;

	void SetUp() override {
		// Index 0 is the innermost frame: the stack dump lists "jump" with id 0 and "_ready" after
		// it.
		lang.frames = { { "res://player.tu", "jump", 12 }, { "res://main.tu", "_ready", 3 } };
		debugger = memnew(ScriptDebuggerRemote);
		// A fatal failure here skips the test body but not TearDown, which then still frees the
		// debugger.
		ASSERT_EQ(debugger->connect_to_host("127.0.0.1", host.port), OK);
		ASSERT_TRUE(host.accept_debugger());
	}
	void TearDown() override {
		// Null when a test has already deleted the debugger to watch what its end sends.
		if (debugger) {
			memdelete(debugger);
		}
	}

	// Stops the language; the commands were sent before.
	std::vector<DebuggerHost::Message> stop(bool p_can_continue = true) {
		ReportCapture quiet;
		// Blocks this thread until a command leaves the loop or the host is lost. The queue must
		// therefore hold such a command beforehand, "continue" for example, since nobody could
		// send one later.
		debugger->debug(&lang, p_can_continue);
		// The returned list ends with debug_exit itself. Whatever was sent after it stays with the
		// host for a later read_pending.
		return host.read_until("debug_exit");
	}
};

TEST_F(RemoteDebuggerTest, ABreakAnswersTheStackAndItsVariables) {
	host.command({ "get_stack_dump" });
	host.command({ "get_stack_frame_vars", 1 });
	host.command({ "continue" });
	std::vector<DebuggerHost::Message> got = stop(false);

	EXPECT_EQ(names(got), (std::vector<std::string>{ "debug_enter", "stack_dump", "stack_frame_vars", "debug_exit" }));
	// The two items are whether the stop may be continued, here the false passed to stop(), and
	// the reason for it.
	ASSERT_EQ(got[0].items.size(), 2u);
	EXPECT_EQ(bool(got[0].items[0]), false);
	EXPECT_EQ(script_debugger_remote_utf8(got[0].items[1]), "Breakpoint");

	ASSERT_EQ(got[1].items.size(), 2u);
	Dictionary level0 = got[1].items[0];
	EXPECT_EQ(script_debugger_remote_utf8(level0["file"]), "res://player.tu");
	EXPECT_EQ(int(level0["line"]), 12);
	EXPECT_EQ(script_debugger_remote_utf8(level0["function"]), "jump");
	EXPECT_EQ(int(level0["id"]), 0);
	Dictionary level1 = got[1].items[1];
	EXPECT_EQ(script_debugger_remote_utf8(level1["function"]), "_ready");

	// 3 + 2 x (2 locals + 1 member + 1 global), locals first.
	const std::vector<Variant> &vars = got[2].items;
	// Three counts each stand before their name and value pairs. With 2 locals the member count
	// lands at 1 + 2 x 2 = 5, and with 1 member the global count lands at 5 + 1 + 2 = 8.
	ASSERT_EQ(vars.size(), 11u);
	EXPECT_EQ(int(vars[0]), 2);
	EXPECT_EQ(script_debugger_remote_utf8(vars[1]), "level");
	// The language's "level" local repeats the level it was asked for, so the 1 shows that the
	// command's argument arrived unchanged.
	EXPECT_EQ(int(vars[2]), 1);
	EXPECT_EQ(script_debugger_remote_utf8(vars[3]), "text");
	EXPECT_EQ(int(vars[5]), 1);
	EXPECT_EQ(script_debugger_remote_utf8(vars[6]), "speed");
	EXPECT_EQ(double(vars[7]), 3.5);
	EXPECT_EQ(int(vars[8]), 1);
	EXPECT_EQ(script_debugger_remote_utf8(vars[9]), "PI");

	// Both counters end at -1 after "continue", which leaves no stepping behind.
	EXPECT_EQ(debugger->get_depth(), -1);
	EXPECT_EQ(debugger->get_lines_left(), -1);
}

TEST_F(RemoteDebuggerTest, TheFrameInstanceIsListedFirstAsSelf) {
	Object *owner = memnew(Object);
	class OwnedInstance : public StubScriptInstance {
	public:
		// Hides the test's local of the same name. A local class cannot use the enclosing
		// function's automatic variables, so the pointer is handed over as a field.
		Object *owner = nullptr;
		Object *get_owner() override { return owner; }
	} instance;
	instance.owner = owner;
	lang.instance = &instance;
	host.command({ "get_stack_frame_vars", 0 });
	host.command({ "continue" });
	std::vector<DebuggerHost::Message> got = stop();
	const DebuggerHost::Message *vars = find(got, "stack_frame_vars");
	ASSERT_NE(vars, nullptr);
	// Two more than the 11 items of a frame without an instance: the "self" pair. The member count
	// at index 5 rises from 1 to 2, and the pair comes directly after it.
	ASSERT_EQ(vars->items.size(), 13u);
	EXPECT_EQ(int(vars->items[5]), 2);
	EXPECT_EQ(script_debugger_remote_utf8(vars->items[6]), "self");
	// Objects travel by id.
	EncodedObjectAsID *id = Object::cast_to<EncodedObjectAsID>(vars->items[7].operator Object *());
	ASSERT_NE(id, nullptr);
	// The owner has to live until this comparison, as its id is read from the object itself.
	EXPECT_EQ(id->get_object_id(), owner->get_instance_id());
	memdelete(owner);
}

TEST_F(RemoteDebuggerTest, SteppingCommandsLeaveTheLoopWithTheirCounters) {
	const struct {
		const char *command;
		int depth;
		int lines_left;
	} cases[] = {
		{ "step", -1, 1 },
		{ "next", 0, 1 },
		{ "continue", -1, -1 },
	};
	for (const auto &c : cases) {
		// Neither counter is expected to end at 5, so a command that forgot to set one would fail
		// its row instead of passing on a leftover value.
		debugger->set_depth(5);
		debugger->set_lines_left(5);
		host.command({ c.command });
		std::vector<DebuggerHost::Message> got = stop();
		EXPECT_EQ(names(got), (std::vector<std::string>{ "debug_enter", "debug_exit" })) << c.command;
		EXPECT_EQ(got.back().items.size(), 0u);
		EXPECT_EQ(debugger->get_depth(), c.depth) << c.command;
		EXPECT_EQ(debugger->get_lines_left(), c.lines_left) << c.command;
	}
}

// One bad packet must not spoil the next, so they are all queued together and the reports are
// compared in order. Three of them fail on their shape, one in the decoder, and the rest on their
// arguments or on being sent during a break.
TEST_F(RemoteDebuggerTest, MalformedCommandsAreReportedAndDropped) {
	host.send_value("not an array");
	host.command({});
	host.command({ 5 });
	// The type check masks the first word with 0xFF, which gives 255, past the last Variant type.
	// The packet is framed correctly, so the commands behind it can still be read.
	host.send_raw({ 0xff, 0xff, 0xff, 0xff });
	host.command({ "get_stack_frame_vars" });
	host.command({ "get_stack_frame_vars", 1, 2 });
	host.command({ "breakpoint", "res://a.tu" }); // Too short: nothing read past its end.
	host.command({ "start_profiling", 3 }); // Not taken in a break.
	// This also leaves the loop: no "continue" is queued, yet stop() reaches debug_exit.
	host.command({ "break" });
	std::vector<DebuggerHost::Message> got = stop();
	got.push_back(DebuggerHost::Message());
	std::vector<DebuggerHost::Message> rest = host.read_pending();
	got.insert(got.end(), rest.begin(), rest.end());
	{
		ReportCapture quiet;
		// Reports raised near the end of the break may still be queued in the debugger. A frame
		// poll sends them, and the read after it completes the list.
		debugger->idle_poll();
	}
	rest = host.read_pending();
	got.insert(got.end(), rest.begin(), rest.end());

	EXPECT_EQ(error_texts(got), (std::vector<std::string>{
										"Condition ' var.get_type() != Variant::ARRAY ' is true. Continuing..:",
										"Condition ' cmd.size() == 0 ' is true. Continuing..:",
										"Condition ' cmd[0].get_type() != Variant::STRING ' is true. Continuing..:",
										// The decoder's report, then the loop's.
										"Condition ' (type & 0xFF) >= Variant::VARIANT_MAX ' is true. returned: ERR_INVALID_DATA",
										"Condition ' err != OK ' is true. Continuing..:",
										// Without a level, and with two.
										"Condition ' cmd.size() != 1 ' is true. Continuing..:",
										"Condition ' cmd.size() != 1 ' is true. Continuing..:",
										"Debugger command 'breakpoint' needs 3 arguments, got 1.",
										"Got break when already broke!",
								}));
	// Neither of the two requests with a wrong argument count was answered, and the dropped
	// profiling and breakpoint commands left no state behind.
	EXPECT_EQ(find(got, "stack_frame_vars"), nullptr);
	EXPECT_FALSE(debugger->is_profiling());
	EXPECT_EQ(debugger->get_breakpoints().size(), 0);
}

TEST_F(RemoteDebuggerTest, ObjectsFromTheHostAreRefused) {
	Object *obj = memnew(Object);
	obj->set_meta("secret", 1);
	int len = 0;
	// With a null buffer the encoder just measures. The second call writes into a buffer of
	// exactly that size. The last argument asks for the whole object instead of its id.
	encode_variant(obj, nullptr, len, true);
	std::vector<uint8_t> whole(len);
	encode_variant(obj, whole.data(), len, true);
	memdelete(obj);
	// An array of one whole object.
	std::vector<uint8_t> payload(8);
	// Builds the array header by hand: four bytes of type, four bytes holding the count 1, then
	// the encoded object as the single element.
	encode_uint32(Variant::ARRAY, payload.data());
	encode_uint32(1, payload.data() + 4);
	payload.insert(payload.end(), whole.begin(), whole.end());
	host.send_raw(payload);
	host.command({ "continue" });
	std::vector<DebuggerHost::Message> got = stop();
	std::vector<std::string> errors = error_texts(got);
	ASSERT_FALSE(errors.empty());
	// The loop's own report comes last, whatever the decoder reported before it. The "continue"
	// behind the packet still works, so the refused bytes were consumed to their end.
	EXPECT_EQ(errors.back(), "Condition ' err != OK ' is true. Continuing..:");
}

// The length prefix is little-endian: 0, 0, 0x10, 0 reads as 0x00100000 = 1048576. The limit named
// in the report is 65536 less the 4 bytes of the prefix itself, 65532. A frame beyond that could
// not fit in the stream at once, and waiting for it would never finish.
TEST_F(RemoteDebuggerTest, AFrameTooLongToEverArriveHangsUpOnTheHost) {
	// Claims a megabyte; the stream takes 64 KiB at most.
	host.send_bytes({ 0, 0, 0x10, 0 });
	ReportCapture capture;
	// No command to leave the loop was sent. The call returns because the debugger drops the
	// connection.
	debugger->debug(&lang, true);
	EXPECT_EQ(capture.messages(), std::vector<std::string>{ "Remote Debugger: the host sent a packet of 1048576 bytes, more than the 65532 it may; disconnecting." });
}

TEST_F(RemoteDebuggerTest, ALostHostReleasesTheBreak) {
	host.command({ "get_stack_dump" });
	// The host goes away with a command still queued and no "continue", so the loss alone has to
	// end the first break.
	host.hang_up();
	ReportCapture quiet;
	debugger->debug(&lang, true);
	// The next stop finds nobody to ask.
	debugger->debug(&lang, true);
	EXPECT_EQ(quiet.messages().back(), "Method/Function Failed.");
}

TEST_F(RemoteDebuggerTest, CommandsWhileRunningAreTakenByTheFramePoll) {
	host.command({ "breakpoint", "res://a.tu", 10, true });
	host.command({ "breakpoint", "res://b.tu", 4, true });
	host.command({ "breakpoint", "res://b.tu", 4, false });
	host.command({ "save_node", 1, "user://x.tscn" }); // Only in a break.
	host.command({ "get_stack_dump" }); // Only in a break.
	host.command({ "reload_scripts" });
	// Registered so that the script reload has a language to reach. It is a member of the fixture
	// and has to leave the server before the fixture is destroyed.
	ScriptServer::register_language(&lang);
	{
		ReportCapture quiet;
		debugger->idle_poll();
		debugger->idle_poll(); // Reloads, asked by the first.
	}
	ScriptServer::unregister_language(&lang);
	EXPECT_TRUE(debugger->is_breakpoint(10, "res://a.tu"));
	EXPECT_FALSE(debugger->is_breakpoint_line(4));
	EXPECT_TRUE(host.read_pending().empty());
}

TEST_F(RemoteDebuggerTest, IntegerItemsPastTheIntRangeAreHeldToItsEnds) {
	// 2^32 + 10 and 2^32 + 1: their low bits name line 10 and level 1.
	const int64_t past = int64_t(1) << 32;
	host.command({ "breakpoint", "res://a.tu", past + 10, true });
	host.command({ "breakpoint", "res://a.tu", -past, true });
	{
		ReportCapture quiet;
		debugger->idle_poll();
	}
	EXPECT_FALSE(debugger->is_breakpoint_line(10));
	EXPECT_TRUE(debugger->is_breakpoint(INT32_MAX, "res://a.tu"));
	EXPECT_TRUE(debugger->is_breakpoint(INT32_MIN, "res://a.tu"));

	// The language is asked for the level held to the int's end, not 1, and
	// tells what it has of it (the stand-in lists the level it was given).
	host.command({ "get_stack_frame_vars", past + 1 });
	host.command({ "continue" });
	std::vector<DebuggerHost::Message> got = stop();
	const DebuggerHost::Message *vars = find(got, "stack_frame_vars");
	ASSERT_NE(vars, nullptr);
	ASSERT_GE(vars->items.size(), 3u);
	EXPECT_EQ(script_debugger_remote_utf8(vars->items[1]), "level");
	EXPECT_EQ(int(vars->items[2]), INT32_MAX);
	EXPECT_TRUE(error_texts(got).empty());
}

// A level outside the stack is the language's to tell: the host still gets
// a reply, with what the language gave for that level.
TEST_F(RemoteDebuggerTest, ALevelOutsideTheStackIsAnsweredWithWhatTheLanguageGives) {
	// One past the last of the two frames, far past it, and negative. A single "continue" after
	// the three requests is enough, as the loop answers them in the order sent.
	for (const int level : { 2, 99, -1 }) {
		host.command({ "get_stack_frame_vars", level });
	}
	host.command({ "continue" });
	std::vector<DebuggerHost::Message> got = stop();
	// Each reply lists what the language gave for the level as asked (its
	// "level" local echoes it), then the globals.
	std::vector<int> answered;
	for (const DebuggerHost::Message &m : got) {
		if (m.name != "stack_frame_vars") {
			continue;
		}
		ASSERT_EQ(m.items.size(), 11u);
		EXPECT_EQ(int(m.items[0]), 2);
		EXPECT_EQ(script_debugger_remote_utf8(m.items[1]), "level");
		answered.push_back(int(m.items[2]));
		EXPECT_EQ(script_debugger_remote_utf8(m.items[6]), "speed");
		EXPECT_EQ(int(m.items[8]), 1);
		EXPECT_EQ(script_debugger_remote_utf8(m.items[9]), "PI");
	}
	EXPECT_EQ(answered, (std::vector<int>{ 2, 99, -1 }));
}

// Script lines are far more frequent than frames, so line_poll looks at the connection once in
// 2048 calls. Counting from 1, calls 1 and 2049 poll here and calls 2 to 2048 do not.
TEST_F(RemoteDebuggerTest, ScriptLinesPollEvery2048thLine) {
	host.command({ "breakpoint", "res://a.tu", 1, true });
	debugger->line_poll(); // The first polls.
	EXPECT_TRUE(debugger->is_breakpoint(1, "res://a.tu"));
	host.command({ "breakpoint", "res://a.tu", 2, true });
	for (int i = 0; i < 2047; i++) {
		debugger->line_poll();
	}
	EXPECT_FALSE(debugger->is_breakpoint_line(2));
	debugger->line_poll();
	EXPECT_TRUE(debugger->is_breakpoint(2, "res://a.tu"));
}

TEST_F(RemoteDebuggerTest, ABreakRequestEntersTheBreakLanguage) {
	host.command({ "break" });
	// The request is used up as well as ignored: once a language is set, a new "break" has to be
	// sent.
	debugger->line_poll(); // No break language: ignored.
	EXPECT_TRUE(host.read_pending().empty());
	debugger->set_break_language(&lang);
	host.command({ "break" });
	host.command({ "continue" });
	{
		ReportCapture quiet;
		// The poll enters the break and comes back from it in the same call, because "continue" is
		// already waiting behind "break".
		debugger->idle_poll();
	}
	std::vector<DebuggerHost::Message> got = host.read_until("debug_exit");
	EXPECT_EQ(names(got), (std::vector<std::string>{ "debug_enter", "debug_exit" }));
}

// The request is remembered until a poll sends it and is cleared by that, so the second poll adds
// nothing.
TEST_F(RemoteDebuggerTest, AQuitRequestIsSentOnce) {
	debugger->request_quit();
	debugger->idle_poll();
	debugger->idle_poll();
	EXPECT_EQ(names(host.read_pending()), (std::vector<std::string>{ "kill_me" }));
}

// Inspection.

// A script with members and constants, optionally on a base script.
class InspectedScript : public StubScript {
	TDCLASS(InspectedScript, StubScript);

public:
	Ref<Script> base;
	Set<StringName> members;
	Map<StringName, Variant> constants;

	// Members and constants are reported for this script alone. A caller that wants the inherited
	// ones has to follow the base scripts, which is what the names with "base.tu" in them check.
	Ref<Script> get_base_script() const override { return base; }
	void get_members(Set<StringName> *p_members) override {
		for (Set<StringName>::Element *E = members.front(); E; E = E->next()) {
			p_members->insert(E->get());
		}
	}
	void get_constants(Map<StringName, Variant> *p_constants) override {
		for (Map<StringName, Variant>::Element *E = constants.front(); E; E = E->next()) {
			(*p_constants)[E->key()] = E->get();
		}
	}
};

// Answers just for the names already in values. The false for other names tells the caller that
// the property is not here, so "missing" gets no row although the script declares it.
class InspectedInstance : public StubScriptInstance {
public:
	Ref<Script> script;
	Map<StringName, Variant> values;

	bool set(const StringName &p_name, const Variant &p_value) override {
		if (!values.has(p_name)) {
			return false;
		}
		values[p_name] = p_value;
		return true;
	}
	bool get(const StringName &p_name, Variant &r_ret) const override {
		if (!values.has(p_name)) {
			return false;
		}
		r_ret = values[p_name];
		return true;
	}
	Ref<Script> get_script() const override { return script; }
};

class RemoteInspectionTest : public RemoteDebuggerTest {
protected:
	Object *obj = nullptr;
	Object *held = nullptr;
	// Belongs to obj once it is installed there, so TearDown does not free it. Tests keep the
	// pointer to read the values directly.
	InspectedInstance *si = nullptr;

	void SetUp() override {
		RemoteDebuggerTest::SetUp();
		Ref<InspectedScript> base = memnew(InspectedScript);
		base->set_path("res://actors/base.tu");
		base->members.insert("speed");
		base->constants["GRAVITY"] = 9.8;
		held = memnew(Object);
		// An object as a constant has to go out as its id. The test owns the object and frees it
		// in TearDown.
		base->constants["HELD"] = held;
		Ref<InspectedScript> own = memnew(InspectedScript);
		own->set_path("res://actors/player.tu");
		own->base = base;
		own->members.insert("hp");
		own->members.insert("missing"); // The instance does not answer it.
		own->constants["MAX_HP"] = 100;

		obj = memnew(Object);
		si = memnew(InspectedInstance);
		si->script = own;
		si->values["hp"] = 7;
		si->values["speed"] = 2.5;
		obj->set_script_instance(si);
	}
	void TearDown() override {
		memdelete(obj);
		memdelete(held);
		RemoteDebuggerTest::TearDown();
	}

	// Name to row.
	std::map<std::string, Array> inspect(ObjectID p_id) {
		// Sends one request, runs one frame and returns the rows. An empty map means that no reply
		// came, which is how an unknown id shows up.
		host.command({ "inspect_object", p_id });
		{
			ReportCapture quiet;
			debugger->idle_poll();
		}
		std::map<std::string, Array> rows;
		std::vector<DebuggerHost::Message> got = host.read_pending();
		// What goes through send_message reaches the host with "message:" before its name.
		const DebuggerHost::Message *m = find(got, "message:inspect_object");
		if (!m) {
			return rows;
		}
		EXPECT_EQ(m->items.size(), 3u);
		EXPECT_EQ(uint64_t(m->items[0]), p_id);
		EXPECT_EQ(script_debugger_remote_utf8(m->items[1]), "Object");
		Array list = m->items[2];
		for (int i = 0; i < list.size(); i++) {
			Array row = list[i];
			// The fields are name, type, hint, hint string, usage and value, in that order.
			EXPECT_EQ(row.size(), 6);
			rows[script_debugger_remote_utf8(row[0])] = row;
		}
		return rows;
	}
};

TEST_F(RemoteInspectionTest, MembersAndConstantsAreNamedByTheirScript) {
	std::map<std::string, Array> rows = inspect(obj->get_instance_id());
	const struct {
		const char *name;
		int type;
		int hint;
		const char *hint_string;
		Variant value;
	} cases[] = {
		{ "Members/hp", Variant::INT, 0, "", 7 },
		{ "Members/base.tu/speed", Variant::REAL, 0, "", 2.5 },
		{ "Constants/MAX_HP", Variant::INT, 0, "", 100 },
		{ "Constants/base.tu/GRAVITY", Variant::REAL, 0, "", 9.8 },
		{ "Constants/HELD", Variant::INT, 23, "Object", held->get_instance_id() },
	};
	for (const auto &c : cases) {
		ASSERT_EQ(rows.count(c.name), 1u) << c.name;
		const Array &row = rows[c.name];
		EXPECT_EQ(int(row[1]), c.type) << c.name;
		EXPECT_EQ(int(row[2]), c.hint) << c.name;
		EXPECT_EQ(script_debugger_remote_utf8(row[3]), c.hint_string) << c.name;
		EXPECT_EQ(int(row[4]), int(PROPERTY_USAGE_DEFAULT)) << c.name;
		EXPECT_TRUE(row[5] == c.value) << c.name;
	}
	EXPECT_EQ(rows.count("Members/missing"), 0u);
	EXPECT_EQ(rows.count("Script Variables"), 1u); // A category row of the object's own list.

	EXPECT_TRUE(inspect(999999999).empty()); // No such object: nothing sent.
}

TEST_F(RemoteInspectionTest, PropertyEditsReachTheScriptByTheirLastName) {
	// The part after the last slash names the member, so the host can send back the name it was
	// given in a row: "Members/base.tu/speed" sets "speed". A bare name works the same way.
	const struct {
		const char *property;
		const char *member;
		int value;
	} cases[] = {
		{ "Members/base.tu/speed", "speed", 5 },
		{ "Members/hp", "hp", 9 },
		{ "hp", "hp", 11 },
	};
	for (const auto &c : cases) {
		host.command({ "set_object_property", obj->get_instance_id(), c.property, c.value });
		debugger->idle_poll();
		EXPECT_EQ(int(si->values[c.member]), c.value) << c.property;
	}
	// Constants and unknown ids stay as they are, silently.
	host.command({ "set_object_property", obj->get_instance_id(), "Constants/MAX_HP", 1 });
	// The id belongs to no object, so "hp" must keep the 11 from the last row of the table.
	host.command({ "set_object_property", 999999999, "hp", 1 });
	EXPECT_NO_REPORT(debugger->idle_poll());
	EXPECT_EQ(int(si->values["hp"]), 11);
}

TEST_F(RemoteInspectionTest, ScriptLinesOfACommandLeaveTheNextCommandsToTheBreak) {
	// A setter that runs a poll's worth of script lines.
	class RunningSetter : public InspectedInstance {
	public:
		bool set(const StringName &p_name, const Variant &p_value) override {
			// One call in 2048 polls, so this many in a row must include one that does, wherever
			// the counter stood. That poll runs while the debugger is still inside the set
			// command. If it took the queued commands, they would run as if no break were on.
			for (int i = 0; i < 2048; i++) {
				ScriptDebugger::get_singleton()->line_poll();
			}
			return InspectedInstance::set(p_name, p_value);
		}
	};
	RunningSetter *setter = memnew(RunningSetter);
	// Taken from the old instance before it is replaced on the object. Moving si to the new one
	// afterwards keeps the later checks on the live instance.
	setter->script = si->get_script();
	setter->values["hp"] = 7;
	obj->set_script_instance(setter);
	si = setter;

	host.command({ "set_object_property", obj->get_instance_id(), "hp", 8 });
	host.command({ "get_stack_dump" });
	host.command({ "next" });
	// Had the nested poll taken "get_stack_dump" and "next", the dump would be absent and the loop
	// would wait for a command that had already been used up.
	std::vector<DebuggerHost::Message> got = stop();
	EXPECT_EQ(names(got), (std::vector<std::string>{ "debug_enter", "stack_dump", "debug_exit" }));
	EXPECT_EQ(int(si->values["hp"]), 8);
	EXPECT_EQ(debugger->get_depth(), 0);
	EXPECT_EQ(debugger->get_lines_left(), 1);

	// While running, the commands after it are still taken, in order.
	host.command({ "set_object_property", obj->get_instance_id(), "hp", 9 });
	host.command({ "breakpoint", "res://a.tu", 3, true });
	EXPECT_NO_REPORT(debugger->idle_poll());
	EXPECT_EQ(int(si->values["hp"]), 9);
	EXPECT_TRUE(debugger->is_breakpoint(3, "res://a.tu"));
}

TEST_F(RemoteInspectionTest, ABreakKeepsTheScriptsOfTheStoppedFrames) {
	const std::string refused = "Remote Debugger: the script of an object that the stopped code runs in is not changed during a break; continue first.";
	// The stopped frames run in the object's instance.
	lang.instance = si;
	// The second row reaches the same property through a path, since the last name counts there
	// too. A check on the full text would let it through. The third shows that other edits of the
	// same object stay allowed during the break.
	const struct {
		const char *property;
		Variant value;
		bool refused;
	} cases[] = {
		{ "script", Variant(), true },
		{ "Members/base.tu/script", Variant(), true },
		{ "hp", 3, false },
	};
	for (const auto &c : cases) {
		host.command({ "set_object_property", obj->get_instance_id(), c.property, c.value });
		host.command({ "continue" });
		std::vector<DebuggerHost::Message> got = stop();
		std::vector<std::string> errors = error_texts(got);
		EXPECT_EQ(errors.size(), c.refused ? 1u : 0u) << c.property;
		if (c.refused && !errors.empty()) {
			EXPECT_EQ(errors[0], refused);
		}
		// The same pointer means that the instance the stopped frame runs in was neither removed
		// nor rebuilt.
		EXPECT_EQ(obj->get_script_instance(), si) << c.property;
	}
	EXPECT_EQ(int(si->values["hp"]), 3);

	// An object no frame runs in may lose its script.
	lang.instance = nullptr;
	// A null value takes the script away, and the instance goes with it. From here on si must not
	// be read.
	host.command({ "set_object_property", obj->get_instance_id(), "script", Variant() });
	host.command({ "continue" });
	EXPECT_TRUE(error_texts(stop()).empty());
	EXPECT_EQ(obj->get_script_instance(), nullptr);
}

TEST_F(RemoteInspectionTest, ValuesTooBigToSendAreLeftOut) {
	// Larger than the 16 MiB output buffer.
	PoolVector<uint8_t> big;
	ASSERT_EQ(big.resize(17 * 1024 * 1024), OK);
	si->values["hp"] = big;
	std::map<std::string, Array> rows = inspect(obj->get_instance_id());
	ASSERT_EQ(rows.count("Members/hp"), 1u);
	// The row is kept so the host still sees that the member exists. It has hint 34 where an
	// ordinary value has 0, and null in place of the value.
	EXPECT_EQ(int(rows["Members/hp"][2]), 34);
	EXPECT_EQ(script_debugger_remote_utf8(rows["Members/hp"][3]), "");
	EXPECT_EQ(rows["Members/hp"][5].get_type(), Variant::NIL);
}

// Output and errors.

TEST_F(RemoteDebuggerTest, PrintedTextIsCutToTheBudgetOfASecond) {
	{
		// All three prints happen at one clock reading, so they share a budget of 2048 characters.
		// The first uses it up, and "more" is replaced by the overflow notice.
		ReportCapture quiet;
		print_line(String(std::string(3000, 'x').c_str()));
		print_line("more");
		print_line(""); // Nothing at all.
	}
	debugger->idle_poll();
	std::vector<DebuggerHost::Message> got = host.read_pending();
	ASSERT_EQ(names(got), (std::vector<std::string>{ "output" }));
	ASSERT_EQ(got[0].items.size(), 2u);
	// 2048 of the 3000 characters are kept and the mark is added on top of the budget.
	EXPECT_EQ(script_debugger_remote_utf8(got[0].items[0]), std::string(2048, 'x') + "[...]");
	EXPECT_EQ(script_debugger_remote_utf8(got[0].items[1]), "[output overflow, print less text!]");

	// A second later the budget is back.
	os.os.now += 1001000;
	{
		ReportCapture quiet;
		print_line("again");
	}
	debugger->idle_poll();
	got = host.read_pending();
	ASSERT_EQ(names(got), (std::vector<std::string>{ "output" }));
	EXPECT_EQ(script_debugger_remote_utf8(got[0].items[0]), "again");
}

// Ten of each kind pass between two polls, and the other two become a count in one notice. The
// kinds are limited apart and messages go out first: indexes 0 to 9 are messages, 10 is their
// notice, 11 to 20 are errors and 21 is theirs.
TEST_F(RemoteDebuggerTest, MessagesAndErrorsPastTheirLimitBecomeOneNotice) {
	for (int i = 0; i < 12; i++) {
		Array data;
		data.push_back(i);
		debugger->send_message("scene_tree", data);
	}
	Vector<ScriptLanguage::StackInfo> stack;
	ScriptLanguage::StackInfo frame;
	frame.file = "res://a.tu";
	frame.function = "f";
	frame.line = 3;
	stack.push_back(frame);
	for (int i = 0; i < 12; i++) {
		debugger->send_error("func", "file.cpp", i, "err", "descr", ERR_HANDLER_ERROR, stack);
	}
	debugger->idle_poll();
	std::vector<DebuggerHost::Message> got = host.read_pending();
	ASSERT_EQ(got.size(), 11u + 11u);
	for (int i = 0; i < 10; i++) {
		EXPECT_EQ(got[i].name, "message:scene_tree");
		EXPECT_EQ(int(got[i].items[0]), i);
	}
	EXPECT_EQ(got[10].name, "message:Too many messages! 2 messages were dropped.");
	EXPECT_EQ(got[10].items.size(), 0u);

	const DebuggerHost::Message &first = got[11];
	EXPECT_EQ(first.name, "error");
	// The record, the number of stack values, then file, function and line for each frame: 2 + 3 x
	// 1 = 5. The second item counts values, not frames, which is why it is 3 for a single frame.
	ASSERT_EQ(first.items.size(), 5u);
	Array record = first.items[0];
	// Hours, minutes, seconds and milliseconds come first, then function, file, line, error,
	// description and the warning flag.
	ASSERT_EQ(record.size(), 10);
	EXPECT_EQ(script_debugger_remote_utf8(record[4]), "func");
	EXPECT_EQ(script_debugger_remote_utf8(record[5]), "file.cpp");
	EXPECT_EQ(int(record[6]), 0);
	EXPECT_EQ(script_debugger_remote_utf8(record[8]), "descr");
	EXPECT_EQ(int(first.items[1]), 3);
	EXPECT_EQ(script_debugger_remote_utf8(first.items[2]), "res://a.tu");
	EXPECT_EQ(int(first.items[4]), 3);

	const DebuggerHost::Message &notice = got[21];
	Array notice_record = notice.items[0];
	EXPECT_EQ(script_debugger_remote_utf8(notice_record[7]), "TOO_MANY_ERRORS");
	EXPECT_EQ(script_debugger_remote_utf8(notice_record[8]), "Too many errors! 2 errors were dropped.");
	EXPECT_EQ(bool(notice_record[9]), false);
	// A notice stands for several errors, so it carries no stack.
	EXPECT_EQ(int(notice.items[1]), 0);
}

TEST_F(RemoteDebuggerTest, AValueTooBigToSendKeepsTheMessageWhole) {
	PoolVector<uint8_t> big;
	ASSERT_EQ(big.resize(17 * 1024 * 1024), OK);
	Array data;
	data.push_back(1);
	data.push_back(big);
	data.push_back(3);
	debugger->send_message("huge", data);
	debugger->send_message("after", Array());
	{
		ReportCapture quiet;
		debugger->idle_poll();
	}
	std::vector<DebuggerHost::Message> got = host.read_pending();
	ASSERT_GE(got.size(), 2u);
	EXPECT_EQ(got[0].name, "message:huge");
	ASSERT_EQ(got[0].items.size(), 3u);
	// Null takes the place of the 17 MiB value, so the item after it keeps its index and the
	// message behind it starts where the host expects it.
	EXPECT_EQ(got[0].items[1].get_type(), Variant::NIL);
	EXPECT_EQ(int(got[0].items[2]), 3);
	EXPECT_EQ(got[1].name, "message:after");
}

// Bytes whose every position says which message and where they came from.
PoolVector<uint8_t> marked_bytes(int p_size, uint8_t p_mark) {
	PoolVector<uint8_t> bytes;
	FAIL_IF_V(bytes.resize(p_size) != OK, PoolVector<uint8_t>());
	PoolVector<uint8_t>::Write w = bytes.write();
	for (int i = 0; i < p_size; i++) {
		// The pattern repeats every 251 bytes, which is no power of two, so data shifted by a
		// usual block size does not match. Position 65536 holds the mark plus 25, position 0 the
		// mark itself.
		w[i] = uint8_t(p_mark + i % 251);
	}
	return bytes;
}

bool has_marks(const Variant &p_value, int p_size, uint8_t p_mark) {
	PoolVector<uint8_t> bytes = p_value;
	// The size is compared first, which also keeps the loop below inside the bytes received.
	if (bytes.size() != p_size) {
		return false;
	}
	PoolVector<uint8_t>::Read r = bytes.read();
	for (int i = 0; i < p_size; i++) {
		if (r[i] != uint8_t(p_mark + i % 251)) {
			return false;
		}
	}
	return true;
}

TEST_F(RemoteDebuggerTest, AHostThatReadsLateGetsEverythingWholeAndInOrder) {
	// Far more than the sockets hold: the game must not wait for the host,
	// which reads only after the frame.
	const int size = 6 * 1024 * 1024;
	for (int i = 0; i < 3; i++) {
		Array data;
		data.push_back(marked_bytes(size, uint8_t(i)));
		debugger->send_message("part", data);
	}
	debugger->send_message("after", Array());
	// No one reads yet and this thread is the one that later starts the reader. A poll that waited
	// for the host would hold up the test itself.
	EXPECT_NO_REPORT(debugger->idle_poll());

	// What the sockets did not take goes out on the next frames.
	std::atomic<bool> read_all{ false };
	std::vector<DebuggerHost::Message> got;
	// Reads on a second thread because the rest of the data leaves the debugger just when this
	// thread polls. Reading and polling have to go on side by side.
	std::thread reader([&]() {
		// The vector is written by the reader and not touched here until after the join. The
		// atomic flag is what both threads use in the meantime, and it is set once the vector is
		// complete.
		got = host.read_until("message:after");
		read_all = true;
	});
	// The deadline ends the loop if the last message never arrives, so a broken transfer shows as
	// a failure and not as an endless test.
	for (tandu_test::PollDeadline deadline(20000); deadline.running() && !read_all;) {
		debugger->idle_poll();
		std::this_thread::sleep_for(std::chrono::microseconds(200));
	}
	WITHIN_DEADLINE(reader.join());
	ASSERT_EQ(names(got), (std::vector<std::string>{ "message:part", "message:part", "message:part", "message:after" }));
	for (int i = 0; i < 3; i++) {
		ASSERT_EQ(got[i].items.size(), 1u);
		EXPECT_TRUE(has_marks(got[i].items[0], size, uint8_t(i))) << i;
	}

	// The last words before the debugger ends still reach the host.
	Array last;
	last.push_back(marked_bytes(size, 7));
	debugger->send_message("last", last);
	debugger->idle_poll();
	// Has to be running before the debugger is deleted: the destructor sends what is left, and 6
	// MiB needs a host that takes it.
	reader = std::thread([&]() { got = host.read_to_end(); });
	memdelete(debugger);
	// TearDown would otherwise delete it a second time.
	debugger = nullptr;
	WITHIN_DEADLINE(reader.join());
	ASSERT_EQ(names(got), std::vector<std::string>{ "message:last" });
	EXPECT_TRUE(has_marks(got[0].items[0], size, 7));
}

TEST_F(RemoteDebuggerTest, AHostThatStopsReadingIsHungUpOn) {
	// The host never reads: once far behind, the game waits a few seconds
	// for it, then hangs up and drops what was kept for it.
	Array data;
	data.push_back(marked_bytes(8 * 1024 * 1024, 0));
	ReportCapture capture;
	for (int frame = 0; frame < 3; frame++) {
		// Ten messages a frame is as many as pass without a notice, so all 80 MiB of each frame
		// count towards the backlog.
		for (int i = 0; i < 10; i++) {
			debugger->send_message("flood", data);
		}
		debugger->idle_poll();
	}
	std::vector<std::string> reports = capture.messages();
	// Hanging up is reported once. The frames after it go on without a host and without another
	// report.
	ASSERT_EQ(reports.size(), 1u);
	// The byte count depends on how much the sockets took, so the text is checked around it. A
	// find at position 0 tests the start of the report.
	EXPECT_EQ(reports[0].rfind("Remote Debugger: the host took nothing for 5 seconds with ", 0), 0u) << reports[0];
	EXPECT_NE(reports[0].find(" bytes waiting for it; disconnecting."), std::string::npos) << reports[0];

	// Nobody is left: a stop goes on at once.
	debugger->debug(&lang, true);
	EXPECT_EQ(capture.messages().back(), "Method/Function Failed.");
}

TEST_F(RemoteDebuggerTest, ErrorsCarryTheirKindAndTime) {
	// 1 h, 2 min, 3 s and 4 ms after start, then 25 hours.
	const struct {
		uint64_t msec;
		ErrorHandlerType type;
		int hr, min, sec, ms;
		bool warning;
	} cases[] = {
		{ 3723004, ERR_HANDLER_WARNING, 1, 2, 3, 4, true },
		{ 90000000, ERR_HANDLER_SHADER, 25, 0, 0, 0, false },
	};
	// 3723004 ms is 3600000 + 120000 + 3000 + 4. In the second row 90000000 / 3600000 = 25, so
	// hours run on past a day instead of starting again at zero.
	for (const auto &c : cases) {
		os.os.now = c.msec * 1000;
		debugger->send_error("f", "x.cpp", 1, "e", "", c.type, Vector<ScriptLanguage::StackInfo>());
		debugger->idle_poll();
		std::vector<DebuggerHost::Message> got = host.read_pending();
		ASSERT_EQ(got.size(), 1u);
		Array r = got[0].items[0];
		EXPECT_EQ(int(r[0]), c.hr);
		EXPECT_EQ(int(r[1]), c.min);
		EXPECT_EQ(int(r[2]), c.sec);
		EXPECT_EQ(int(r[3]), c.ms);
		EXPECT_EQ(bool(r[9]), c.warning);
	}
	// Script errors reach the host through the break loop, not here.
	_err_print_error("f", "x.cpp", 1, "script error", ERR_HANDLER_SCRIPT);
	debugger->idle_poll();
	EXPECT_TRUE(host.read_pending().empty());
}

// Live editing.

struct LiveLog {
	// In the order of the calls, one line of text for each, so a single comparison checks targets,
	// arguments and order.
	std::vector<std::string> calls;
};

TEST_F(RemoteDebuggerTest, LiveEditsReachTheInstalledCallbacks) {
	LiveLog log;
	ScriptDebugger::LiveEditFuncs funcs;
	// The callbacks are plain function pointers, which a lambda can become if it captures nothing.
	// The log therefore reaches them through this pointer.
	funcs.user_data = &log;
	funcs.node_path_func = [](void *ud, const NodePath &p_path, int p_id) {
		((LiveLog *)ud)->calls.push_back("path " + script_debugger_remote_utf8(String(p_path)) + " " + std::to_string(p_id));
	};
	funcs.node_call_func = [](void *ud, int p_id, const StringName &p_method, const Variant &a, const Variant &b, const Variant &c, const Variant &d, const Variant &e) {
		((LiveLog *)ud)->calls.push_back("call " + std::to_string(p_id) + " " + script_debugger_remote_utf8(p_method) + " " + script_debugger_remote_utf8(a) + script_debugger_remote_utf8(b) + script_debugger_remote_utf8(c) + script_debugger_remote_utf8(d) + script_debugger_remote_utf8(e));
	};
	funcs.reparent_node_func = [](void *ud, const NodePath &p_at, const NodePath &p_new_parent, const String &p_name, int p_pos) {
		((LiveLog *)ud)->calls.push_back("reparent " + script_debugger_remote_utf8(String(p_at)) + " " + script_debugger_remote_utf8(String(p_new_parent)) + " " + script_debugger_remote_utf8(p_name) + " " + std::to_string(p_pos));
	};

	// Nothing installed: every live command is ignored.
	host.command({ "live_node_path", "/root/a", 4 });
	EXPECT_NO_REPORT(debugger->idle_poll());

	debugger->set_live_edit_funcs(&funcs);
	host.command({ "live_node_path", "/root/a", 4 });
	host.command({ "live_node_prop", 4, "x", 5 }); // Its callback is null.
	// Five arguments, each a different digit. Joined together as "12345" they show that none was
	// swapped or lost.
	host.command({ "live_node_call", 4, "hit", 1, 2, 3, 4, 5 });
	host.command({ "live_whatever", 1 });
	host.command({ "not_live", 1 });
	host.command({ "live_reparent_node", "/root/a", "/root/b", "c", 2 });
	EXPECT_NO_REPORT(debugger->idle_poll());
	host.command({ "live_node_call", 4, "hit", 1 }); // Too short.
	// The id, the method and five call arguments make 7. The host has to send all five even when
	// the method takes fewer, and a short command is reported before any callback runs.
	EXPECT_REPORT(debugger->idle_poll(), "Debugger command 'live_node_call' needs 7 arguments, got 3.");
	// In a break too.
	host.command({ "live_node_path", "/root/z", 1 });
	host.command({ "continue" });
	stop();

	// Four entries: the first "live_node_path" came before the callbacks were installed and has no
	// line here.
	EXPECT_EQ(log.calls, (std::vector<std::string>{ "path /root/a 4", "call 4 hit 12345", "reparent /root/a /root/b c 2", "path /root/z 1" }));
	// Taken out before the log and the callbacks go out of scope, because the debugger lives on
	// until TearDown.
	debugger->set_live_edit_funcs(nullptr);
}

// Profiler.

class RemoteProfilerTest : public RemoteDebuggerTest {
protected:
	void SetUp() override {
		RemoteDebuggerTest::SetUp();
		// The profiler asks the registered languages for their rows, so a language that is merely
		// stopped in a break would not be enough here.
		ScriptServer::register_language(&lang);
	}
	void TearDown() override {
		ScriptServer::unregister_language(&lang);
		RemoteDebuggerTest::TearDown();
	}

	// One poll stands for one game frame. It profiles first and takes commands afterwards, so the
	// effect of a command on the profile shows in the next call.
	std::vector<DebuggerHost::Message> frame() {
		{
			ReportCapture quiet;
			debugger->idle_poll();
		}
		return host.read_pending();
	}
};

ScriptLanguage::ProfilingInfo profile_row(const char *p_signature, uint64_t p_total) {
	ScriptLanguage::ProfilingInfo info;
	info.signature = p_signature;
	info.total_time = p_total;
	// Half the total in whole microseconds, so the two times can be told apart in a message. A
	// total of 1000 gives 500, and 5 gives 2.
	info.self_time = p_total / 2;
	info.call_count = 1;
	return info;
}

TEST_F(RemoteProfilerTest, FramesSendTheFunctionsWithTheSmallestTotalTimes) {
	host.command({ "start_profiling", 3 });
	EXPECT_TRUE(frame().empty()); // The command comes after this frame's profile.
	EXPECT_TRUE(debugger->is_profiling());
	EXPECT_EQ(lang.log, std::vector<std::string>{ "start" });

	for (int i = 0; i < 10; i++) {
		// Totals fall from 10000 for f0 to 1000 for f9, so the three smallest are f9, f8 and f7,
		// the reverse of the order in which the language lists them.
		lang.frame_rows.push_back(profile_row(("f" + std::to_string(i)).c_str(), 1000 * (10 - i)));
	}
	debugger->add_profiling_frame_data("physics", Array());
	Array second;
	second.push_back(1);
	// Replaces the empty array added under this name before it. The length of 1 in the frame
	// message tells which of the two was kept.
	debugger->add_profiling_frame_data("physics", second);
	// All four are powers of two, which float holds exactly, so they can be compared with == after
	// the change to double.
	debugger->profiling_set_frame_times(0.5f, 0.25f, 0.125f, 0.0625f);
	std::vector<DebuggerHost::Message> got = frame();

	// Signatures go out before the frame that refers to their ids. The output is the text printed
	// on start, which waited for this poll.
	EXPECT_EQ(names(got), (std::vector<std::string>{ "output", "profile_sig", "profile_sig", "profile_sig", "profile_frame" }));
	EXPECT_EQ(script_debugger_remote_utf8(got[0].items[0]), "PROFILING ALRIGHT!");
	got.erase(got.begin());
	EXPECT_EQ(script_debugger_remote_utf8(got[0].items[0]), "f9");
	EXPECT_EQ(int(got[0].items[1]), 0);
	EXPECT_EQ(script_debugger_remote_utf8(got[2].items[0]), "f7");
	const std::vector<Variant> &f = got[3].items;
	// Eight leading values, then a name and an array for the one named entry, then id, calls,
	// total and self time for each of three functions.
	ASSERT_EQ(f.size(), 8u + 2u + 12u);
	EXPECT_EQ(double(f[1]), 0.5);
	EXPECT_EQ(double(f[4]), 0.0625);
	// The self times of the three functions sent, in seconds: 500 + 1000 + 1500 microseconds are
	// 0.003.
	EXPECT_DOUBLE_EQ(double(f[5]), (500 + 1000 + 1500) * 0.000001);
	EXPECT_EQ(int(f[6]), 1); // One named array: two calls under one name.
	EXPECT_EQ(int(f[7]), 3);
	EXPECT_EQ(script_debugger_remote_utf8(f[8]), "physics");
	EXPECT_EQ(Array(f[9]).size(), 1);
	EXPECT_EQ(int(f[10]), 0); // f9's id, then its calls and times.
	EXPECT_DOUBLE_EQ(double(f[12]), 0.001);

	// The same functions again are not announced again.
	got = frame();
	// Known ids are reused without a new signature. The named data was used up by the last frame,
	// so its two items are gone as well.
	EXPECT_EQ(names(got), (std::vector<std::string>{ "profile_frame" }));
	EXPECT_EQ(got[0].items.size(), 8u + 12u);

	// The frame of a break is skipped.
	host.command({ "continue" });
	stop();
	// One poll after the break sends no profile, and the next one does again.
	EXPECT_TRUE(frame().empty());
	EXPECT_EQ(names(frame()), (std::vector<std::string>{ "profile_frame" }));

	// Stopping sends the totals after this frame's profile.
	lang.total_rows = { profile_row("g", 5) };
	host.command({ "stop_profiling" });
	got = frame();
	EXPECT_EQ(names(got), (std::vector<std::string>{ "profile_frame", "profile_sig", "profile_total" }));
	const DebuggerHost::Message *total = find(got, "profile_total");
	ASSERT_NE(total, nullptr);
	EXPECT_EQ(total->items.size(), 8u + 4u);
	EXPECT_EQ(int(total->items[6]), 0);
	EXPECT_EQ(int(total->items[7]), 1);
	// Ids continue over the whole run: f9, f8 and f7 took 0 to 2.
	EXPECT_EQ(int(total->items[8]), 3); // "g" is the fourth signature.
	EXPECT_FALSE(debugger->is_profiling());
	EXPECT_EQ(lang.log, (std::vector<std::string>{ "start", "stop" }));

	// A new start announces again from id 0.
	host.command({ "start_profiling", 1 });
	EXPECT_EQ(names(frame()), std::vector<std::string>{ "output" }); // "PROFILING END!"
	got = frame();
	EXPECT_EQ(names(got), (std::vector<std::string>{ "output", "profile_sig", "profile_frame" }));
	EXPECT_EQ(script_debugger_remote_utf8(got[1].items[0]), "f9");
	EXPECT_EQ(int(got[1].items[1]), 0);
	EXPECT_EQ(got[2].items.size(), 8u + 4u);

	// A count past the int range asks for every row, not for its low bits.
	host.command({ "start_profiling", (int64_t(1) << 32) + 1 });
	// The command is taken at the end of this frame, which still profiles with the old count. The
	// frame after it shows the new one.
	frame();
	got = frame();
	const DebuggerHost::Message *all = find(got, "profile_frame");
	ASSERT_NE(all, nullptr);
	EXPECT_EQ(all->items.size(), 8u + 4u * 10u);

	// None asked for: no rows at all.
	host.command({ "start_profiling", -5 });
	frame();
	got = frame();
	const DebuggerHost::Message *empty = find(got, "profile_frame");
	ASSERT_NE(empty, nullptr);
	EXPECT_EQ(empty->items.size(), 8u);
}

// The hook is static and outlives the test. It is put back right after the read, before the first
// ASSERT that could leave the test early.
TEST_F(RemoteDebuggerTest, VideoMemoryIsListedLargestFirst) {
	ScriptDebuggerRemote::ResourceUsageFunc previous = ScriptDebuggerRemote::resource_usage_func;
	ScriptDebuggerRemote::resource_usage_func = [](List<ScriptDebuggerRemote::ResourceUsage> *r_usage) {
		ScriptDebuggerRemote::ResourceUsage small;
		small.path = "res://small.png";
		small.vram = 1024;
		small.type = "Texture";
		small.format = "64x64 RGBA8";
		r_usage->push_back(small);
		// Starts as a copy, so path and size are all that differ. It is pushed second, which means
		// that the order in the message can come only from sorting.
		ScriptDebuggerRemote::ResourceUsage large = small;
		large.path = "res://large.png";
		large.vram = 4096;
		r_usage->push_back(large);
	};
	host.command({ "request_video_mem" });
	debugger->idle_poll();
	std::vector<DebuggerHost::Message> got = host.read_pending();
	ScriptDebuggerRemote::resource_usage_func = previous;
	ASSERT_EQ(names(got), (std::vector<std::string>{ "message:video_mem" }));
	// Four items for each resource: path, type, format and size in bytes.
	ASSERT_EQ(got[0].items.size(), 8u);
	EXPECT_EQ(script_debugger_remote_utf8(got[0].items[0]), "res://large.png");
	EXPECT_EQ(script_debugger_remote_utf8(got[0].items[1]), "Texture");
	EXPECT_EQ(script_debugger_remote_utf8(got[0].items[2]), "64x64 RGBA8");
	EXPECT_EQ(int(got[0].items[3]), 4096);
	EXPECT_EQ(script_debugger_remote_utf8(got[0].items[4]), "res://small.png") << script_debugger_remote_utf8(got[0].items[0]) << script_debugger_remote_utf8(got[0].items[4]) << int(got[0].items[3]) << " " << int(got[0].items[7]);
}

// Three monitors whose values are their index times ten.
class FakePerformance : public Object {
	TDCLASS(FakePerformance, Object);

public:
	enum Monitor {
		TIME_FPS,
		TIME_PROCESS,
		MEMORY_STATIC,
		MONITOR_MAX,
	};
	float get_monitor(int p_monitor) const { return p_monitor * 10.0f; }
	static void _bind_methods() {
		// Binding makes the method and the number of monitors available by name, so the values can
		// be read through a plain Object pointer. The enum constant gives 3, the length of the
		// array checked below.
		ClassDB::bind_method("get_monitor", &FakePerformance::get_monitor);
		BIND_ENUM_CONSTANT(MONITOR_MAX);
	}
};

TEST(RemoteDebuggerMonitors, MonitorsGoOutAboutOnceASecond) {
	ScopedOS<ClockOS> os;
	ClassDB::register_class<FakePerformance>();
	Engine *engine = memnew(Engine);
	FakePerformance *performance = memnew(FakePerformance);
	engine->add_singleton(Engine::Singleton("Performance", performance));
	DebuggerHost host;
	ScriptDebuggerRemote *debugger = memnew(ScriptDebuggerRemote);
	ASSERT_EQ(debugger->connect_to_host("127.0.0.1", host.port), OK);
	ASSERT_TRUE(host.accept_debugger());

	// The interval must be exceeded, not just reached, and counts from the last send. After the
	// first send, 1000 ms are not enough, 1 ms more makes 1001, and 500 ms after that nothing is
	// due.
	const struct {
		uint64_t advance_msec;
		bool sent;
	} steps[] = {
		{ 1001, true }, // More than a second since the start.
		{ 1000, false }, // Exactly a second: not yet.
		{ 1, true },
		{ 500, false },
	};
	for (const auto &step : steps) {
		os.os.now += step.advance_msec * 1000;
		debugger->idle_poll();
		std::vector<DebuggerHost::Message> got = host.read_pending();
		ASSERT_EQ(got.size(), step.sent ? 1u : 0u) << step.advance_msec;
		if (step.sent) {
			EXPECT_EQ(got[0].name, "performance");
			ASSERT_EQ(got[0].items.size(), 1u);
			Array values = got[0].items[0];
			ASSERT_EQ(values.size(), 3);
			EXPECT_EQ(double(values[2]), 20.0);
		}
	}
	// The debugger goes first, while the engine and the monitor object it reads still exist.
	memdelete(debugger);
	memdelete(engine);
	memdelete(performance);
}

TEST(RemoteDebuggerProfileBuffer, LanguagesFillOnlyTheConfiguredRows) {
	ScopedOS<ClockOS> os;
	ProjectSettings *settings = memnew(ProjectSettings);
	// Both settings are in place before the debugger is created, which is when it sizes its
	// buffer.
	settings->set_setting("debug/settings/profiler/max_functions", 128);
	settings->set_setting("network/limits/debugger_stdout/max_chars_per_second", 0);
	StoppedLanguage first;
	StoppedLanguage second;
	for (int i = 0; i < 100; i++) {
		first.frame_rows.push_back(profile_row("a", 100 + i));
		second.frame_rows.push_back(profile_row("b", 100 + i));
	}
	ScriptServer::register_language(&first);
	ScriptServer::register_language(&second);
	DebuggerHost host;
	ScriptDebuggerRemote *debugger = memnew(ScriptDebuggerRemote);
	ASSERT_EQ(debugger->connect_to_host("127.0.0.1", host.port), OK);
	ASSERT_TRUE(host.accept_debugger());

	// Asks for more than the buffer can hold, so the buffer and not the command sets the limit.
	host.command({ "start_profiling", 1000 });
	debugger->idle_poll();
	debugger->idle_poll();
	std::vector<DebuggerHost::Message> got = host.read_pending();
	const DebuggerHost::Message *frame = find(got, "profile_frame");
	ASSERT_NE(frame, nullptr);
	// 100 rows of the first language and the 28 that fit of the second.
	EXPECT_EQ(int(frame->items[7]), 128);
	EXPECT_EQ(frame->items.size(), 8u + 4u * 128u);
	// No character budget: nothing printed reaches the host.
	EXPECT_EQ(find(got, "output"), nullptr);

	memdelete(debugger);
	// Both languages are locals and have to be off the server before they go out of scope.
	ScriptServer::unregister_language(&second);
	ScriptServer::unregister_language(&first);
	memdelete(settings);
}

// A language that tells how many rows the profile buffer gave it.
class RoomLanguage : public StoppedLanguage {
public:
	int room = -1;
	int profiling_get_frame_data(ProfilingInfo *p_info_arr, int p_info_max) override {
		room = p_info_max;
		// Reports no rows: the test is about the room offered, not what fills it.
		return 0;
	}
};

// "debug/settings/profiler/max_functions" is held to its hint's 128..65535,
// read whole, with a report: a huge number asked for a buffer of its size
// at start, and one past 32 bits wrapped into the range.
TEST(RemoteDebuggerProfileBuffer, TheSettingIsHeldToItsRange) {
	struct Row {
		Variant setting;
		int rows;
		const char *report;
	};
	// The row with 2^32 + 200 catches truncation, as its low 32 bits give 200, a value inside the
	// range. The one with 1e300 is beyond any 64-bit integer and is held to the largest one,
	// 9223372036854775807, before the range is applied.
	const Row rows[] = {
		{ 128, 128, nullptr },
		{ 16384, 16384, nullptr },
		{ 65535, 65535, nullptr },
		{ 65536, 65535, "Setting \"debug/settings/profiler/max_functions\" is 65536, outside 128 to 65535; the profiler keeps 65535 functions." },
		{ int64_t(1) << 40, 65535, "Setting \"debug/settings/profiler/max_functions\" is 1099511627776, outside 128 to 65535; the profiler keeps 65535 functions." },
		{ (int64_t(1) << 32) + 200, 65535, "Setting \"debug/settings/profiler/max_functions\" is 4294967496, outside 128 to 65535; the profiler keeps 65535 functions." },
		{ 1e300, 65535, "Setting \"debug/settings/profiler/max_functions\" is 9223372036854775807, outside 128 to 65535; the profiler keeps 65535 functions." },
		{ 127, 128, "Setting \"debug/settings/profiler/max_functions\" is 127, outside 128 to 65535; the profiler keeps 128 functions." },
		{ -1, 128, "Setting \"debug/settings/profiler/max_functions\" is -1, outside 128 to 65535; the profiler keeps 128 functions." },
	};
	ScopedOS<ClockOS> os;
	ProjectSettings *settings = memnew(ProjectSettings);
	settings->set_setting("network/limits/debugger_stdout/max_chars_per_second", 0);
	RoomLanguage language;
	ScriptServer::register_language(&language);
	for (const Row &row : rows) {
		SCOPED_TRACE(row.setting.operator String().utf8().get_data());
		settings->set_setting("debug/settings/profiler/max_functions", row.setting);
		ScriptDebuggerRemote *debugger = nullptr;
		std::vector<std::string> reports;
		{
			// Covers just the construction, so the comparison proves that the report is made there
			// and that values in range make none.
			ReportCapture capture;
			debugger = memnew(ScriptDebuggerRemote);
			reports = capture.messages();
		}
		EXPECT_EQ(reports, row.report ? std::vector<std::string>{ row.report } : std::vector<std::string>{});

		DebuggerHost host;
		ASSERT_EQ(debugger->connect_to_host("127.0.0.1", host.port), OK);
		ASSERT_TRUE(host.accept_debugger());
		// Cleared for each row, so that a debugger that never asked the language cannot pass on
		// the number from the row before.
		language.room = -1;
		host.command({ "start_profiling", 1000 });
		// The first poll takes the command and the second one profiles, which is when the language
		// sees its room.
		debugger->idle_poll();
		debugger->idle_poll();
		EXPECT_EQ(language.room, row.rows);
		memdelete(debugger);
	}
	ScriptServer::unregister_language(&language);
	memdelete(settings);
}

TEST(RemoteDebuggerConnect, WithNoHostItTriesSixTimesThenFails) {
	ScopedOS<ClockOS> os;
	// A port nobody listens on: bound, then closed.
	uint16_t port = 0;
	// Binding fills in a port number that was free a moment ago, and closing the socket leaves it
	// with no listener.
	close(DebuggerHost::bind_loopback(port));

	ScriptDebuggerRemote *debugger = memnew(ScriptDebuggerRemote);
	ReportCapture capture;
	EXPECT_EQ(debugger->connect_to_host("127.0.0.1", port), FAILED);
	// One wait for each try: 1, 10 and 100 ms, then one second three times, 3.111 seconds in all.
	// The test does not spend them, as the clock platform just notes them.
	EXPECT_EQ(os.os.sleeps, (std::vector<uint32_t>{ 1000, 10000, 100000, 1000000, 1000000, 1000000 }));
	ASSERT_FALSE(capture.messages().empty());
	// The status after the prefix is left open, since it may differ between systems.
	EXPECT_EQ(capture.messages().back().rfind("Remote Debugger: Unable to connect. Status: ", 0), 0u);
	memdelete(debugger);
	// The destructor also clears the global pointer, even for a debugger that never connected, so
	// that the next test can create its own.
	EXPECT_EQ(ScriptDebugger::get_singleton(), nullptr);
}

TEST(RemoteDebuggerConnect, PortsOutsideTheirRangeAreRefusedNotCut) {
	ScopedOS<ClockOS> os;
	DebuggerHost host;
	// Cut to 16 bits, the last would reach the host.
	for (int port : { 0, -1, 65536, 65536 + int(host.port) }) {
		// For a host on port 40000 the last value is 105536, whose low 16 bits are 40000 again. A
		// cut port would therefore connect, and the call would return OK.
		SCOPED_TRACE(port);
		ScriptDebuggerRemote *debugger = memnew(ScriptDebuggerRemote);
		EXPECT_REPORT(EXPECT_EQ(debugger->connect_to_host("127.0.0.1", port), ERR_INVALID_PARAMETER), "Condition ' p_port < 1 || p_port > 65535 ' is true. returned: ERR_INVALID_PARAMETER");
		// No wait was recorded, so the port is refused before the first try to connect.
		EXPECT_TRUE(os.os.sleeps.empty());
		memdelete(debugger);
	}
}

} // namespace
