/*
 * Checks what a compiled script function offers a debugger: the locals in scope at a line, and
 * whether reaching a line stops. The fixture registers the module once for the suite and makes the
 * test's thread the main one. Each test then compiles the same source and questions its "run"
 * directly, without executing it. A RecordingDebugger is the global debugger while it is in scope,
 * so building it before or after the compile decides whether the function carries a scope log.
 */
#include "core/os/thread.h"
#include "core/script_debugger.h"
#include "modules/rovozazu/register_types.h"
#include "modules/rovozazu/rovozazu.h"
#include "modules/rovozazu/rovozazu_function.h"
#include "modules/rovozazu/rovozazu_language.h"

#include "support/test_os.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A debugger that records what the language hands it instead of talking to
// anyone.
class RecordingDebugger : public ScriptDebugger {
public:
	int breaks = 0;
	int polls = 0;
	String last_error;

	void debug(ScriptLanguage *p_script, bool p_can_continue) override {
		breaks++;
		last_error = p_script->debug_get_error();
	}
	void line_poll() override { polls++; }
	void send_message(const String &, const Array &) override {}
	void send_error(const String &, const String &, int, const String &, const String &, ErrorHandlerType, const Vector<ScriptLanguage::StackInfo> &) override {}
	bool is_profiling() const override { return false; }
	void add_profiling_frame_data(const StringName &, const Array &) override {}
	void profiling_start() override {}
	void profiling_end() override {}
	void profiling_set_frame_times(float, float, float, float) override {}
};

// Breaks are taken on the main thread only; the test's thread plays it.
struct MainThreadAccess : Thread {
	// Deriving from Thread gives access to its static main thread id. The change is process-wide,
	// so the old id is returned for restore().
	static ID make_caller_main() {
		ID previous = _main_thread_id;
		_main_thread_id = Thread::get_caller_id();
		return previous;
	}
	static void restore(ID p_previous) { _main_thread_id = p_previous; }
};

class ROVozazuDebuggerHooks : public ::testing::Test {
protected:
	static void SetUpTestSuite() {
		register_rovozazu_types();
		ROVozazuLanguage::get_singleton()->init();
		previous_main = MainThreadAccess::make_caller_main();
	}
	static void TearDownTestSuite() {
		MainThreadAccess::restore(previous_main);
		unregister_rovozazu_types();
	}

	// Compiles the source under the given path and hands back its "run".
	const ROVozazuFunction *compile_run(const char *p_source) {
		// Each call starts a new script. The function handed back comes from that script's map, so
		// use it only while the fixture still holds the script.
		script.instance();
		script->set_path("res://hooks.tu", true);
		script->set_source_code(String::utf8(p_source));
		// EXPECT, not ASSERT: a fatal gtest assertion returns without a value, which this function
		// cannot do. Callers check for null instead.
		EXPECT_EQ(script->reload(), OK);
		const Map<StringName, ROVozazuFunction *> &functions = script->debug_get_member_functions();
		const Map<StringName, ROVozazuFunction *>::Element *E = functions.find("run");
		return E ? E->get() : nullptr;
	}

	Ref<ROVozazu> script;
	static Thread::ID previous_main;
};

Thread::ID ROVozazuDebuggerHooks::previous_main = 0;

typedef std::vector<std::pair<std::string, int>> Locals;

Locals locals_at(const ROVozazuFunction *p_function, int p_line) {
	List<Pair<StringName, int>> state;
	p_function->debug_get_stack_member_state(p_line, &state);
	Locals out;
	for (const List<Pair<StringName, int>>::Element *E = state.front(); E; E = E->next()) {
		out.emplace_back(String(E->get().first).utf8().get_data(), E->get().second);
	}
	return out;
}

const char *const kScopes =
		"func run(arg):\n"
		"\tvar b = 1\n"
		"\tvar a = 2\n"
		"\tif arg:\n"
		"\t\tvar d = 3\n"
		"\tvar c = a\n"
		"\tfor i in range(2):\n"
		"\t\tvar d = 4\n";

// Markers carry the line of the block being compiled when the name entered
// or left, and that line is not restored when an inner block ends: d enters
// and leaves at the if's block line, and c and i are stamped with it too.
TEST_F(ROVozazuDebuggerHooks, ScopeLogFollowsDeclarationsWhileADebuggerExists) {
	RecordingDebugger debugger;
	const ROVozazuFunction *run = compile_run(kScopes);
	ASSERT_NE(run, nullptr);

	// The numbers run on in order of declaration. c gets 3, right after a's 2, because the if's d
	// has left by then and holds no number back.
	const Locals arg_only = { { "arg", 0 } };
	const Locals body = { { "arg", 0 }, { "b", 1 }, { "a", 2 } };
	const Locals after_if = { { "arg", 0 }, { "b", 1 }, { "a", 2 }, { "c", 3 }, { "i", 4 } };
	struct Case {
		int line;
		Locals expected;
	};
	// An answer is the running total of the markers up to the line asked: 3, 6 and 100 add nothing
	// and repeat the results of 1, 4 and 7.
	const Case cases[] = {
		{ -1, {} },
		{ 0, arg_only },
		{ 1, body },
		{ 3, body },
		{ 4, after_if },
		{ 6, after_if },
		// The for body's block line: its markers and the body's removals.
		{ 7, arg_only },
		{ 100, arg_only },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(locals_at(run, c.line), c.expected) << "line " << c.line;
	}
}

TEST_F(ROVozazuDebuggerHooks, WithoutADebuggerNoScopeLogIsKept) {
	ASSERT_EQ(ScriptDebugger::get_singleton(), nullptr);
	const ROVozazuFunction *run = compile_run(kScopes);
	ASSERT_NE(run, nullptr);
	EXPECT_TRUE(locals_at(run, 100).empty());
}

TEST_F(ROVozazuDebuggerHooks, LineHookStopsAtBreakpointsAndAfterSteps) {
	const ROVozazuFunction *run = compile_run(kScopes);
	ASSERT_NE(run, nullptr);
	EXPECT_FALSE(run->debug_line_hook(3)) << "no debugger, no stop";

	RecordingDebugger debugger;
	debugger.insert_breakpoint(3, StringName("res://hooks.tu"));

	struct Case {
		const char *name;
		int lines_left;
		int depth;
		int line;
		bool stops;
		int lines_left_after;
	};
	// At -1 lines left no step is under way and the count stays put. At depth 0 a line takes one
	// off and stops on reaching 0: 1 becomes 0 and stops, 2 becomes 1 and runs on. In a deeper
	// call the count is untouched and only the breakpoint stops.
	const Case cases[] = {
		{ "breakpoint line", -1, 0, 3, true, -1 },
		{ "other line", -1, 0, 4, false, -1 },
		{ "last step at depth 0", 1, 0, 4, true, 0 },
		{ "steps left at depth 0", 2, 0, 4, false, 1 },
		{ "step inside a deeper call", 1, 1, 4, false, 1 },
		{ "breakpoint while stepping in a deeper call", 1, 1, 3, true, 1 },
	};
	for (const Case &c : cases) {
		debugger.set_lines_left(c.lines_left);
		debugger.set_depth(c.depth);
		int breaks = debugger.breaks;
		int polls = debugger.polls;
		EXPECT_EQ(run->debug_line_hook(c.line), c.stops) << c.name;
		EXPECT_EQ(debugger.breaks - breaks, c.stops ? 1 : 0) << c.name;
		EXPECT_EQ(debugger.polls - polls, 1) << c.name << ": polled every line";
		EXPECT_EQ(debugger.get_lines_left(), c.lines_left_after) << c.name;
		// last_error outlives the stop that set it, so it is compared only in rows that stop. A
		// finished step gives the same text as a breakpoint.
		if (c.stops) {
			EXPECT_EQ(debugger.last_error, "Breakpoint") << c.name;
		}
	}
}

} // namespace
