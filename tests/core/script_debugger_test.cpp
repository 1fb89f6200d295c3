/*
 * Exercises the script debugger's breakpoint table, its number reader and its singleton through a
 * stub debugger made afresh where one is needed. Breakpoints go in and out as pairs of line and
 * source text, and the checks ask both for the exact pair and for the line alone. The singleton
 * follows the lifetime of the stub object, so a test here needs no other debugger alive while it
 * runs.
 */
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

// Typed line and frame numbers read as String::to_int reads them, but a
// number outside the int range is refused instead of wrapping onto another
// (4294967306 was line 10).
TEST(ScriptDebugger, TypedNumbersReadAsToIntButNeverWrap) {
	// A refused row has taken set to false and its number is not compared. The text
	// 18446744073709551626 is 2^64 + 10, which would also come out as 10 if it wrapped at 64 bits.
	const struct {
		const char *text;
		bool taken;
		int number;
	} cases[] = {
		{ "10", true, 10 },
		{ "-5", true, -5 },
		{ "", true, 0 },
		{ "x", true, 0 },
		{ "1x2", true, 12 },
		{ "7.9", true, 7 },
		{ "--3", true, 3 },
		{ "4-2", true, 42 },
		{ "00000000000000000000042", true, 42 },
		{ "2147483647", true, 2147483647 },
		{ "-2147483648", true, INT32_MIN },
		{ "3.99999999999999999999", true, 3 },
		{ "2147483648", false, 0 },
		{ "-2147483649", false, 0 },
		{ "4294967306", false, 0 },
		{ "-4294967306", false, 0 },
		{ "18446744073709551626", false, 0 },
		{ "99999999999999999999999999999999", false, 0 },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.text);
		// An unlikely start value shows that a refused text leaves the output argument as it was,
		// while the empty text is taken and does write 0.
		int number = -77;
		EXPECT_EQ(ScriptDebugger::read_number(String(c.text), number), c.taken);
		if (c.taken) {
			EXPECT_EQ(number, c.number);
			EXPECT_EQ(number, String(c.text).to_int());
		} else {
			EXPECT_EQ(number, -77);
		}
	}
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

	// The source text comes back unchanged, leading space included, which fits the exact matching
	// of sources above.
	EXPECT_EQ(debugger.breakpoint_find_source(""), "");
	EXPECT_EQ(debugger.breakpoint_find_source(" res://a.tu"), " res://a.tu");
}

} // namespace
