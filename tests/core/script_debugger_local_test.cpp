#include "core/script_debugger_local.h"

#include "core/class_db.h"
#include "core/os/main_loop.h"

#include "support/test_os.h"
#include "support/test_script.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace tandu_test;

namespace {

ScriptLanguage::ProfilingInfo row(const char *p_signature, uint64_t p_total, uint64_t p_self, uint64_t p_calls) {
	ScriptLanguage::ProfilingInfo info;
	info.signature = p_signature;
	info.total_time = p_total;
	info.self_time = p_self;
	info.call_count = p_calls;
	return info;
}

// A main loop that notes a quit request made by name.
class QuitLoop : public MainLoop {
	TDCLASS(QuitLoop, MainLoop);

public:
	bool quit_requested = false;
	void quit() { quit_requested = true; }
	static void _bind_methods() { ClassDB::bind_method("quit", &QuitLoop::quit); }
};

// The test platform with a clock the test moves.
class ScriptDebuggerLocalClockOS : public TestOS {
public:
	uint64_t now = 5000000;
	uint64_t get_ticks_usec() const override { return now; }
};

class LocalDebuggerTest : public ::testing::Test {
protected:
	ScopedOS<ScriptDebuggerLocalClockOS> os;
	StoppedLanguage lang;
	ScriptDebuggerLocal *debugger = nullptr;

	void SetUp() override {
		lang.frames = { { "res://player.tu", "jump", 12 }, { "res://player.tu", "_process", 40 }, { "res://main.tu", "_ready", 3 } };
		debugger = memnew(ScriptDebuggerLocal);
	}
	void TearDown() override { memdelete(debugger); }

	// Feeds the lines to standard input (each with its line end, as typed),
	// stops the language and returns what was printed.
	std::string stop(const std::vector<std::string> &p_lines) {
		for (const std::string &l : p_lines) {
			os.os.push_stdin_line(String::utf8((l + "\n").c_str()));
		}
		ReportCapture capture;
		debugger->debug(&lang, true);
		return capture.printed;
	}
};

const char *REPORT = "\nDebugger Break, Reason: 'Breakpoint'\n*Frame 0 - res://player.tu:12 in function 'jump'\nEnter \"help\" for assistance.\n";

TEST_F(LocalDebuggerTest, CommandsAnswerAsTheyShould) {
	const struct {
		std::vector<std::string> lines;
		const char *output; // Between the break report and the final "debug> c".
	} cases[] = {
		{ { "" }, "debug> \nDebugger Break, Reason: 'Breakpoint'\n*Frame 0 - res://player.tu:12 in function 'jump'\nEnter \"help\" for assistance.\n" },
		{ { "bt" }, "debug> *Frame 0 - res://player.tu:12 in function 'jump'\n Frame 1 - res://player.tu:40 in function '_process'\n Frame 2 - res://main.tu:3 in function '_ready'\n" },
		{ { "fr 1", "breakpoint" }, "debug> *Frame 1 - res://player.tu:40 in function '_process'\ndebug>  Frame 0 - res://player.tu:12 in function 'jump'\n*Frame 1 - res://player.tu:40 in function '_process'\n Frame 2 - res://main.tu:3 in function '_ready'\n" },
		{ { "fr" }, "debug> *Frame 0 - res://player.tu:12 in function 'jump'\n" },
		{ { "fr 3", "frame -1", "fr x" }, "debug> Error: Invalid frame.\ndebug> Error: Invalid frame.\ndebug> *Frame 0 - res://player.tu:12 in function 'jump'\n" },
		{ { "lv" }, "debug> level: 0\ntext: a\nb\n" },
		{ { "fr 2", "locals" }, "debug> *Frame 2 - res://main.tu:3 in function '_ready'\ndebug> level: 2\ntext: a\nb\n" },
		{ { "mv", "gv" }, "debug> speed: 3.5\ndebug> PI: 3\n" },
		{ { "p speed*2", "p", "pause" }, "debug> eval(speed*2)@0\ndebug> Usage: print <expre>\ndebug> Usage: print <expre>\n" },
		{ { "set" }, "debug> \tvariable_prefix=\n" },
		{ { "set variable_prefix=\\t", "lv" }, "debug> debug> level:\n\t0\ntext:\n\ta\n\tb\n" },
		{ { "set color=red", "set variable_prefix" }, "debug> Error: Unknown option color\ndebug> Error: Invalid set format. Use: set key=value\n" },
		{ { "backtrace", "xyz" }, "debug> Error: Invalid command, enter \"help\" for assistance.\ndebug> Error: Invalid command, enter \"help\" for assistance.\n" },
		{ { "br" }, "debug> No Breakpoints.\n" },
		{ { "br nocolon" }, "debug> Error: Invalid breakpoint format. Expected [source:line]\n" },
		{ { "br :10" }, "debug> " },
	};
	for (const auto &c : cases) {
		std::vector<std::string> lines = c.lines;
		lines.push_back("c");
		EXPECT_EQ(stop(lines), std::string(REPORT) + c.output + "debug> ") << c.lines[0];
		debugger->clear_breakpoints();
	}
	EXPECT_EQ(debugger->get_breakpoints().size(), 0);
}

TEST_F(LocalDebuggerTest, OptionsHoldFromOneStopToTheNext) {
	stop({ "set variable_prefix=>", "c" });
	EXPECT_EQ(stop({ "gv", "c" }), std::string(REPORT) + "debug> PI:\n>3\ndebug> ");
}

TEST_F(LocalDebuggerTest, BreakpointsAreAddedListedAndRemoved) {
	std::string out = stop({ "br res://a.tu:10", "break res://b.tu: 4 ", "br res://c.tu:12", "br", "delete res://a.tu:10", "br", "delete", "br", "c" });
	EXPECT_EQ(out, std::string(REPORT) +
						   "debug> Added breakpoint at res://a.tu:10\n"
						   "debug> Added breakpoint at res://b.tu:0\n" // Only piece 1 counts: " 4" is cut off.
						   "debug> Added breakpoint at res://c.tu:12\n"
						   "debug> Breakpoint(s): 3\n\tres://b.tu:0\n\tres://a.tu:10\n\tres://c.tu:12\n"
						   "debug> Removed breakpoint at res://a.tu:10\n"
						   "debug> Breakpoint(s): 2\n\tres://b.tu:0\n\tres://c.tu:12\n"
						   "debug> debug> No Breakpoints.\n"
						   "debug> ");
	// Two sources on one line list as one entry.
	debugger->insert_breakpoint(5, "res://x.tu");
	debugger->insert_breakpoint(5, "res://y.tu");
	EXPECT_EQ(stop({ "br", "c" }).substr(strlen(REPORT)).substr(0, 31), "debug> Breakpoint(s): 1\n\tres://");
}

// Line and frame numbers past the int range are refused, not wrapped onto
// another line or frame (4294967306 was line 10, 4294967297 frame 1).
TEST_F(LocalDebuggerTest, NumbersPastTheIntRangeAreRefused) {
	debugger->insert_breakpoint(10, "res://a.tu");
	const std::string out = stop({ "fr 4294967297", "br res://a.tu:4294967306", "delete res://a.tu:4294967306", "br res://b.tu:-2147483649", "br", "c" });
	EXPECT_EQ(out, std::string(REPORT) +
						   "debug> Error: Invalid frame.\n"
						   "debug> Error: Invalid breakpoint line 4294967306. Expected a number from -2147483648 to 2147483647\n"
						   "debug> Error: Invalid breakpoint line 4294967306. Expected a number from -2147483648 to 2147483647\n"
						   "debug> Error: Invalid breakpoint line -2147483649. Expected a number from -2147483648 to 2147483647\n"
						   "debug> Breakpoint(s): 1\n\tres://a.tu:10\n"
						   "debug> ");
	EXPECT_TRUE(debugger->is_breakpoint(10, "res://a.tu"));
	// The ends of the range are lines like any other.
	EXPECT_EQ(stop({ "br res://a.tu:2147483647", "c" }), std::string(REPORT) + "debug> Added breakpoint at res://a.tu:2147483647\ndebug> ");
	EXPECT_TRUE(debugger->is_breakpoint(INT32_MAX, "res://a.tu"));
}

TEST_F(LocalDebuggerTest, SteppingCommandsSetTheCounters) {
	const struct {
		const char *command;
		int depth;
		int lines_left;
	} cases[] = {
		{ "s", -1, 1 },
		{ "step", -1, 1 },
		{ "n", 0, 1 },
		{ "next", 0, 1 },
		{ "c", 7, 7 }, // Continue changes nothing.
	};
	for (const auto &c : cases) {
		debugger->set_depth(7);
		debugger->set_lines_left(7);
		EXPECT_EQ(stop({ c.command }), std::string(REPORT) + "debug> ") << c.command;
		EXPECT_EQ(debugger->get_depth(), c.depth) << c.command;
		EXPECT_EQ(debugger->get_lines_left(), c.lines_left) << c.command;
	}
}

TEST_F(LocalDebuggerTest, FinishRunsOnUntilTheCallerStops) {
	EXPECT_EQ(stop({ "fin" }), std::string(REPORT) + "debug> ");
	EXPECT_EQ(debugger->get_depth(), 0);
	EXPECT_EQ(debugger->get_lines_left(), 1);

	// Still inside "jump": one more line, silently.
	debugger->set_lines_left(-1);
	EXPECT_EQ(stop({}), "");
	EXPECT_EQ(debugger->get_lines_left(), 1);

	// In "_process", the caller: a normal stop again.
	lang.frames.erase(lang.frames.begin());
	EXPECT_EQ(stop({ "c" }), "\nDebugger Break, Reason: 'Breakpoint'\n*Frame 0 - res://player.tu:40 in function '_process'\nEnter \"help\" for assistance.\ndebug> ");

	// Every frame in one function: nowhere to go.
	lang.frames = { { "res://a.tu", "f", 1 }, { "res://a.tu", "f", 2 } };
	EXPECT_EQ(stop({ "finish", "c" }), "\nDebugger Break, Reason: 'Breakpoint'\n*Frame 0 - res://a.tu:1 in function 'f'\nEnter \"help\" for assistance.\ndebug> Error: Reached last frame.\ndebug> ");
	EXPECT_EQ(stop({ "c" }).substr(0, 24), "\nDebugger Break, Reason:");
}

TEST_F(LocalDebuggerTest, QuitClearsBreakpointsAndAsksTheMainLoopToQuit) {
	ClassDB::register_class<QuitLoop>();
	QuitLoop *loop = memnew(QuitLoop);
	os.os.set_test_main_loop(loop);
	debugger->insert_breakpoint(3, "res://a.tu");
	stop({ "q" });
	EXPECT_TRUE(loop->quit_requested);
	EXPECT_EQ(debugger->get_breakpoints().size(), 0);
	EXPECT_EQ(debugger->get_depth(), -1);
	EXPECT_EQ(debugger->get_lines_left(), -1);
	os.os.set_test_main_loop(nullptr);
	memdelete(loop);
}

TEST_F(LocalDebuggerTest, TheEndOfInputLetsTheScriptGoOn) {
	// Nothing queued: the platform answers the end of input at once.
	EXPECT_EQ(stop({}), std::string(REPORT) + "debug> ");
}

TEST_F(LocalDebuggerTest, HelpListsTheCommands) {
	std::string out = stop({ "h", "c" });
	EXPECT_NE(out.find("debug> Built-In Debugger command list:\n\n\tc,continue\t\t Continue execution.\n"), std::string::npos);
	EXPECT_NE(out.find("\tq,quit\t\t\t Quit application.\ndebug> "), std::string::npos);
	size_t lines = 0;
	for (char ch : out) {
		lines += ch == '\n';
	}
	EXPECT_EQ(lines, 4u + 16u);
}

TEST_F(LocalDebuggerTest, ErrorsPrintTheDescriptionOrElseTheError) {
	const struct {
		const char *err;
		const char *descr;
		const char *printed;
	} cases[] = {
		{ "Condition failed", "Node not found", "ERROR: 'Node not found'\n" },
		{ "Condition failed", "", "ERROR: 'Condition failed'\n" },
	};
	for (const auto &c : cases) {
		ReportCapture capture;
		debugger->send_error("f", "a.cpp", 1, c.err, c.descr, ERR_HANDLER_ERROR, Vector<ScriptLanguage::StackInfo>());
		EXPECT_EQ(capture.printed, c.printed);
	}
}

class LocalProfilerTest : public LocalDebuggerTest {
protected:
	StoppedLanguage second;

	void SetUp() override {
		LocalDebuggerTest::SetUp();
		ScriptServer::register_language(&lang);
		ScriptServer::register_language(&second);
	}
	void TearDown() override {
		ScriptServer::unregister_language(&second);
		ScriptServer::unregister_language(&lang);
		LocalDebuggerTest::TearDown();
	}

	void start() {
		ReportCapture quiet;
		debugger->profiling_start();
	}

	std::string poll() {
		ReportCapture capture;
		debugger->idle_poll();
		return capture.printed;
	}
};

TEST_F(LocalProfilerTest, FrameReportsComeAtMostOnceASecond) {
	EXPECT_EQ(poll(), ""); // Not profiling.
	{
		ReportCapture capture;
		debugger->profiling_start();
		EXPECT_EQ(capture.printed, "BEGIN PROFILING\n");
	}
	EXPECT_TRUE(debugger->is_profiling());
	EXPECT_EQ(lang.log, std::vector<std::string>{ "start" });

	lang.frame_rows = { row("res://a.tu::f", 4000, 1000, 3), row("res://a.tu::g", 1000, 1000, 1), row("res://a.tu::h", 3000, 1000, 2) };
	second.frame_rows = { row("other::x", 2000, 1000, 1), row("other::y", 5000, 1000, 9) };
	debugger->profiling_set_frame_times(0.02f, 0.01f, 0.005f, 0.016f);

	EXPECT_EQ(poll(), ""); // Less than a second since construction.
	os.os.now += 1000000;
	const std::string report = poll();
	EXPECT_EQ(report,
			"FRAME: total: 0.02 script: 0.005/25 %\n"
			"0:other::y\n\ttotal: 0.005/25 % \tself: 0.001/5 % tcalls: 9\n"
			"1:res://a.tu::f\n\ttotal: 0.004/20 % \tself: 0.001/5 % tcalls: 3\n"
			"2:res://a.tu::h\n\ttotal: 0.003/15 % \tself: 0.001/5 % tcalls: 2\n"
			"3:other::x\n\ttotal: 0.002/10 % \tself: 0.001/5 % tcalls: 1\n"
			"4:res://a.tu::g\n\ttotal: 0.001/5 % \tself: 0.001/5 % tcalls: 1\n");
	os.os.now += 500000;
	EXPECT_EQ(poll(), "");
	os.os.now += 500000;
	EXPECT_NE(poll(), "");

	// No rows and no frame time: the frame line alone, at 0 %.
	lang.frame_rows.clear();
	second.frame_rows.clear();
	debugger->profiling_set_frame_times(0, 0, 0, 0);
	os.os.now += 1000000;
	EXPECT_EQ(poll(), "FRAME: total: 0 script: 0/0 %\n");
}

TEST_F(LocalProfilerTest, TheFinalReportRelatesRowsToAllSelfTime) {
	start();
	lang.total_rows = { row("f", 900000, 500000, 2), row("g", 2000000, 1500000, 1) };
	{
		ReportCapture capture;
		debugger->profiling_end();
		EXPECT_EQ(capture.printed,
				"0:g\n\ttotal_ms: 2\tself_ms: 1.5total%: 100\tself%: 75\tcalls: 1\n"
				"1:f\n\ttotal_ms: 0.9\tself_ms: 0.5total%: 45\tself%: 25\tcalls: 2\n");
	}
	EXPECT_FALSE(debugger->is_profiling());
	EXPECT_EQ(lang.log, (std::vector<std::string>{ "start", "stop" }));
	EXPECT_EQ(second.log, (std::vector<std::string>{ "start", "stop" }));
}

TEST_F(LocalProfilerTest, LanguagesNeverWritePastTheBuffer) {
	start();
	lang.total_rows.assign(32760, row("f", 1, 1, 1));
	second.total_rows.assign(100, row("g", 2, 1, 1));
	ReportCapture capture;
	debugger->profiling_end();
	EXPECT_NE(capture.printed.find("32767:"), std::string::npos);
	EXPECT_EQ(capture.printed.find("32768:"), std::string::npos);
}

} // namespace
