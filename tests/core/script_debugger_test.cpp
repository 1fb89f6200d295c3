#include "core/script_debugger.h"

#include "support/test_os.h"
#include "support/test_script.h"

#include <gtest/gtest.h>

using namespace tandu_test;

namespace {

TEST(ScriptDebugger, StartsWithNothingPendingAndIsTheSingletonWhileItLives) {
	EXPECT_EQ(ScriptDebugger::get_singleton(), nullptr);
	{
		StubScriptDebugger debugger;
		EXPECT_EQ(ScriptDebugger::get_singleton(), &debugger);
		EXPECT_EQ(debugger.get_lines_left(), -1);
		EXPECT_EQ(debugger.get_depth(), -1);
		EXPECT_EQ(debugger.get_break_language(), nullptr);
		EXPECT_FALSE(debugger.is_remote());
		for (int line = -1; line < 100; line++) {
			EXPECT_FALSE(debugger.is_breakpoint_line(line));
		}
	}
	EXPECT_EQ(ScriptDebugger::get_singleton(), nullptr);
}

TEST(ScriptDebugger, BreakpointsAreKeptPerLineAndExactSource) {
	StubScriptDebugger debugger;
	debugger.insert_breakpoint(10, "res://a.tu");
	debugger.insert_breakpoint(10, "res://a.tu");
	debugger.insert_breakpoint(10, "res://b.tu");

	const struct {
		int line;
		const char *source;
		bool hit;
	} cases[] = {
		{ 10, "res://a.tu", true },
		{ 10, "res://b.tu", true },
		{ 11, "res://a.tu", false },
		{ 10, "res://c.tu", false },
		{ 10, "res://./a.tu", false }, // The same file by another text.
	};
	for (const auto &c : cases) {
		EXPECT_EQ(debugger.is_breakpoint(c.line, c.source), c.hit) << c.line << " " << c.source;
	}

	// One removal takes a pair inserted twice; absent pairs change nothing.
	debugger.remove_breakpoint(10, "res://a.tu");
	debugger.remove_breakpoint(10, "res://c.tu");
	debugger.remove_breakpoint(12, "res://a.tu");
	EXPECT_FALSE(debugger.is_breakpoint(10, "res://a.tu"));
	EXPECT_TRUE(debugger.is_breakpoint_line(10));
	debugger.remove_breakpoint(10, "res://b.tu");
	EXPECT_FALSE(debugger.is_breakpoint_line(10));
	EXPECT_EQ(debugger.get_breakpoints().size(), 0);

	debugger.insert_breakpoint(3, "x");
	debugger.insert_breakpoint(4, "y");
	debugger.clear_breakpoints();
	EXPECT_FALSE(debugger.is_breakpoint_line(3));
	EXPECT_FALSE(debugger.is_breakpoint_line(4));

	EXPECT_EQ(debugger.breakpoint_find_source(""), "");
	EXPECT_EQ(debugger.breakpoint_find_source(" res://a.tu"), " res://a.tu");
}

} // namespace
