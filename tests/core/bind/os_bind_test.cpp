/*
 * Exercises the script-facing _OS object in two halves. The date tests convert between seconds and
 * dictionaries in both directions and compare with known calendar dates. The others put a
 * recording platform in place through ScopedOS, call _OS mostly by method name as a script would,
 * and then read what reached the platform. The recorder keeps its fields between calls, so a loop
 * over cases has to reset them before each call.
 */
#include "core/bind/os_bind.h"

#include "core/dictionary.h"
#include "core/class_db.h"
#include "core/object.h"
#include "support/file_test_util.h"
#include "support/test_os.h"

#include <gtest/gtest.h>

#include <string>

using namespace tandu_test;

namespace {

// Nothing is checked here, so the refusal tests can build impossible dates with it. There is no
// weekday key, which the conversion to seconds does without.
Dictionary date_of(int64_t p_year, int64_t p_month, int64_t p_day, int64_t p_hour = 0, int64_t p_minute = 0, int64_t p_second = 0) {
	Dictionary d;
	d["year"] = p_year;
	d["month"] = p_month;
	d["day"] = p_day;
	d["hour"] = p_hour;
	d["minute"] = p_minute;
	d["second"] = p_second;
	return d;
}

// Months and days count from 1 and weekdays from 0 for Sunday: second 0 fell on a Thursday, hence
// 4.
struct UnixTimeCase {
	int64_t unix_time;
	int64_t year, month, day, hour, minute, second, weekday;
};

TEST(OSBindDateTime, SecondsSince1970BecomeCalendarDates) {
	const UnixTimeCase cases[] = {
		{ 0, 1970, 1, 1, 0, 0, 0, 4 },
		{ -1, 1969, 12, 31, 23, 59, 59, 3 },
		{ -86400, 1969, 12, 31, 0, 0, 0, 3 },
		{ -345600, 1969, 12, 28, 0, 0, 0, 0 },
		{ 951782400, 2000, 2, 29, 0, 0, 0, 2 },
		{ -62167219200, 0, 1, 1, 0, 0, 0, 6 },
		{ -62135596800, 1, 1, 1, 0, 0, 0, 1 },
		{ 2147483648, 2038, 1, 19, 3, 14, 8, 2 },
		{ -11670998400, 1600, 2, 29, 0, 0, 0, 2 },
	};
	_OS os;
	for (const UnixTimeCase &c : cases) {
		SCOPED_TRACE(c.unix_time);
		// Times before 1970 must round down to the day, not toward zero: -1 is 23:59:59 on the day
		// before, while -86400 is exactly that day's midnight.
		Dictionary d = os.get_datetime_from_unix_time(c.unix_time);
		// Key order is part of what scripts see.
		Array keys = d.keys();
		// Seven keys, with no "dst". An added or moved key that changes the size or either end is
		// caught here.
		ASSERT_EQ(keys.size(), 7);
		EXPECT_EQ(String(keys[0]), "hour");
		EXPECT_EQ(String(keys[6]), "weekday");
		EXPECT_EQ(int64_t(d["year"]), c.year);
		EXPECT_EQ(int64_t(d["month"]), c.month);
		EXPECT_EQ(int64_t(d["day"]), c.day);
		EXPECT_EQ(int64_t(d["hour"]), c.hour);
		EXPECT_EQ(int64_t(d["minute"]), c.minute);
		EXPECT_EQ(int64_t(d["second"]), c.second);
		// The remainder must be brought back into 0 to 6 for early days. Year 0 starts 719528 days
		// before 1970, and (4 - 719528) % 7 is -1 in C++, which has to come out as 6, a Saturday.
		EXPECT_EQ(int64_t(d["weekday"]), c.weekday);
		// And back.
		EXPECT_EQ(os.get_unix_time_from_datetime(d), c.unix_time);
	}
}

TEST(OSBindDateTime, CalendarDatesBecomeSecondsAndBadFieldsAreRefused) {
	_OS os;
	// Years that divide by 400 keep their leap day: 10957 days up to 2000, 31 for January and 28
	// more make 11016 days, or 951782400 seconds.
	EXPECT_EQ(os.get_unix_time_from_datetime(date_of(2000, 2, 29)), 951782400);
	EXPECT_EQ(os.get_unix_time_from_datetime(date_of(1600, 2, 29)), -11670998400);
	EXPECT_EQ(os.get_unix_time_from_datetime(date_of(2038, 1, 19, 3, 14, 8)), 2147483648);
	// Missing fields fall back to midnight on 1 January of year 0, so an empty dictionary is a
	// valid date and gives no report.
	EXPECT_EQ(os.get_unix_time_from_datetime(Dictionary()), -62167219200);
	Dictionary only_year;
	only_year["year"] = 1969;
	// With just the year given, 1969 begins 365 days before the epoch: -365 * 86400.
	EXPECT_EQ(os.get_unix_time_from_datetime(only_year), -31536000);

	// The report quotes the text of the condition, so rewording that check, even with the same
	// outcome, means changing this string too.
	const char *day_message = "Condition ' day > MONTH_DAYS_TABLE[(!((year) % 4) && (((year) % 100) || !((year) % 400)))][month - 1] || day == 0 ' is true. returned: 0";
	struct BadCase {
		Dictionary date;
		const char *message;
	};
	const BadCase bad[] = {
		{ date_of(2001, 2, 29), day_message },
		{ date_of(1900, 2, 29), day_message },
		{ date_of(2000, 1, 0), day_message },
		{ date_of(2000, 1, 1, 0, 0, -1), "Condition ' second > 59 ' is true. returned: 0" },
		{ date_of(2000, 1, 1, 0, 0, 60), "Condition ' second > 59 ' is true. returned: 0" },
		{ date_of(2000, 1, 1, 0, 60), "Condition ' minute > 59 ' is true. returned: 0" },
		{ date_of(2000, 1, 1, 24), "Condition ' hour > 23 ' is true. returned: 0" },
		{ date_of(2000, 0, 1), "Condition ' month > 12 || month == 0 ' is true. returned: 0" },
		{ date_of(2000, 13, 1), "Condition ' month > 12 || month == 0 ' is true. returned: 0" },
	};
	for (const BadCase &c : bad) {
		// A refusal returns 0, which is also the valid answer for the start of 1970; the report is
		// what tells them apart. Starting from -1 shows that the 0 came from the call. A second of
		// -1 trips "second > 59" because the field is compared as unsigned.
		int64_t result = -1;
		EXPECT_REPORT(result = os.get_unix_time_from_datetime(c.date), c.message);
		EXPECT_EQ(result, 0);
	}
}

TEST(OSBindDateTime, NegativeAndHugeYearsAnswerAtOnce) {
	// A negative year reads as an unsigned one, billions of years out: the
	// count of days comes in closed form, not one year at a time.
	_OS os;
	int64_t t = os.get_unix_time_from_datetime(date_of(-1, 1, 1));
	// Year -1 becomes 4294967295. At about 31.56 million seconds a year that is roughly 1.355e17
	// seconds, just above this bound.
	EXPECT_GT(t, int64_t(135000000000000000));
	// Counting 366 days for each year overshoots the real average, so the date lands some ten
	// thousand years past 5,000,000. The cast comes first so that the product is computed in 64
	// bits.
	Dictionary far = os.get_datetime_from_unix_time(int64_t(5000000) * 366 * 86400);
	EXPECT_GT(int64_t(far["year"]), 5000000);
	// Every year from 0 to 5,000,000 comes back as it went in.
	for (int64_t year : { 0, 4, 100, 399, 400, 1969, 1970, 2400, 99999, 5000000 }) {
		// The last second of a year is the most sensitive spot: one leap day too many or too few
		// in the count would move the date to another day, and possibly another year.
		Dictionary d = os.get_datetime_from_unix_time(os.get_unix_time_from_datetime(date_of(year, 12, 31, 23, 59, 59)));
		EXPECT_EQ(int64_t(d["year"]), year);
		EXPECT_EQ(int64_t(d["month"]), 12);
		EXPECT_EQ(int64_t(d["day"]), 31);
	}
}

TEST(OSBindDateTime, ClockReadingsAreDictionariesInTheirOrder) {
	// 18061 seconds past midnight on 29 February 2000, which is 05:01:01.
	TestOS::get_test_singleton()->set_fixed_now(951782400 + 3600 * 5 + 61);
	_OS os;
	Dictionary d = os.get_datetime(true);
	// The clock belongs to the shared TestOS, so it is put back before the first ASSERT could
	// leave the test early.
	TestOS::get_test_singleton()->set_fixed_now(0);
	Array keys = d.keys();
	const char *expected[] = { "year", "month", "day", "weekday", "dst", "hour", "minute", "second" };
	// Eight keys in an order of their own: the conversion from Unix time starts with "hour", ends
	// with "weekday" and has no "dst".
	ASSERT_EQ(keys.size(), 8);
	for (int i = 0; i < 8; i++) {
		EXPECT_EQ(String(keys[i]), expected[i]);
	}
	EXPECT_EQ(int64_t(d["year"]), 2000);
	EXPECT_EQ(int64_t(d["day"]), 29);
	EXPECT_EQ(int64_t(d["hour"]), 5);
	EXPECT_EQ(int64_t(d["minute"]), 1);
	EXPECT_EQ(int64_t(d["second"]), 1);
	EXPECT_EQ(os.get_time_zone_info().keys().size(), 2);
}

// A platform that records what the script object hands it.
class RecordingOS : public TestOS {
public:
	// Mutable because the platform's delay_usec is const and still has to record its call.
	mutable uint32_t last_delay = 0;
	mutable int delays = 0;
	String alert_title;
	// A plain int, so that a loop can step through the layouts and past the last named one.
	int variant = 0;
	Size2 window_size;
	Error execute_result = OK;
	String execute_output;
	mutable List<String> execute_args;

	void delay_usec(uint32_t p_usec) const override {
		last_delay = p_usec;
		delays++;
	}
	void alert(const String &p_alert, const String &p_title) override { alert_title = p_title; }
	LatinKeyboardVariant get_latin_keyboard_variant() const override { return (LatinKeyboardVariant)variant; }
	void set_window_size(const Size2 p_size) override { window_size = p_size; }
	Point2 window_position;
	void set_window_position(const Point2 &p_position) override { window_position = p_position; }
	Error execute(const String &p_path, const List<String> &p_arguments, bool p_blocking, ProcessID *r_child_id, String *r_pipe, int *r_exitcode, bool read_stderr) override {
		// Arguments are recorded whatever the outcome. The child id is written just for a
		// successful start without waiting, and the output just for a successful blocking run;
		// otherwise the caller's variables keep what they held.
		execute_args = p_arguments;
		if (!p_blocking && r_child_id && execute_result == OK) {
			*r_child_id = 4242;
		}
		if (p_blocking && r_pipe && execute_result == OK) {
			*r_pipe = execute_output;
		}
		return execute_result;
	}
};

// The count of delays tells a refused wait from a wait of zero: both leave usec at 0, but a zero
// wait still reaches the platform once. A null report means the call must be silent.
struct DelayCase {
	const char *method;
	int64_t argument;
	int delays;
	uint32_t usec;
	const char *report;
};

// A negative wait has no meaning; taken as unsigned it slept 71 minutes.
TEST(OSBind, NegativeDelaysAreRefusedAndOthersWrapAsBefore) {
	const DelayCase cases[] = {
		{ "delay_msec", -1, 0, 0, "OS.delay_msec: a negative wait (-1 ms) is refused." },
		{ "delay_msec", -2147483648LL, 0, 0, "OS.delay_msec: a negative wait (-2147483648 ms) is refused." },
		{ "delay_usec", -5, 0, 0, "OS.delay_usec: a negative wait (-5 us) is refused." },
		{ "delay_msec", 0, 1, 0, nullptr },
		{ "delay_msec", 5000000, 1, 705032704u, nullptr },
		{ "delay_usec", 4294967295LL, 1, 4294967295u, nullptr },
		// Past 32 bits the argument is cut as it always was.
		{ "delay_usec", 4294967296LL + 7, 1, 7, nullptr },
	};
	ScopedOS<RecordingOS> scoped;
	RecordingOS &platform = scoped.os;
	_OS os;
	for (const DelayCase &c : cases) {
		SCOPED_TRACE(std::string(c.method) + " " + std::to_string(c.argument));
		// One recorder serves all rows, so without this reset a refused row would show the numbers
		// of the row before.
		platform.delays = 0;
		platform.last_delay = 0;
		if (c.report) {
			EXPECT_REPORT(os.call(c.method, c.argument), c.report);
		} else {
			EXPECT_NO_REPORT(os.call(c.method, c.argument));
		}
		EXPECT_EQ(platform.delays, c.delays);
		// 5000000 ms is 5000000000 us; less 4294967296 that leaves 705032704.
		EXPECT_EQ(platform.last_delay, c.usec);
	}
}

TEST(OSBind, ScriptCallsReachThePlatformWithTheirDefaults) {
	ScopedOS<RecordingOS> scoped;
	RecordingOS &platform = scoped.os;
	_OS os;

	os.call("alert", "text");
	// The call passes just the text, so this title is the default argument of the binding.
	EXPECT_EQ(platform.alert_title, "Alert!");
	// The product wraps in unsigned 32-bit arithmetic.
	os.call("delay_msec", 5000000);
	EXPECT_EQ(platform.last_delay, 705032704u);
	EXPECT_FALSE(bool(os.call("is_debug_build")));

	const char *variants[] = { "QWERTY", "QWERTZ", "AZERTY", "QZERTY", "DVORAK", "NEO", "COLEMAK", "ERROR" };
	for (int i = 0; i < 8; i++) {
		platform.variant = i;
		// The position in the list is the platform's value; 7 is past the last layout and reads as
		// "ERROR".
		EXPECT_EQ(String(os.call("get_latin_keyboard_variant")), variants[i]);
	}

	bool valid = false;
	// Sets by property name, so this also checks that the property is bound to its setter; valid
	// would stay false for an unknown name.
	os.set("window_size", Vector2(320, 200), &valid);
	EXPECT_TRUE(valid);
	EXPECT_EQ(platform.window_size, Size2(320, 200));
	EXPECT_EQ(ClassDB::get_integer_constant("_OS", "MONTH_DECEMBER"), 12);
}

// The platform takes window sizes and positions as whole pixels: a side
// that is no number or past the int range had an undefined conversion, and
// a size below one pixel has no window.
TEST(OSBind, WindowSizesAndPositionsOutsideWholePixelsAreRefused) {
	ScopedOS<RecordingOS> scoped;
	RecordingOS &platform = scoped.os;
	_OS os;
	// Negative positions pass, while a size must be at least one pixel. The reports print the
	// vector's stored value: 1e30 shows as the nearest 32-bit float, hence its long tail of
	// digits.
	const struct {
		const char *method;
		Vector2 value;
		const char *report; // null: passed on
	} cases[] = {
		{ "set_window_size", { 320, 200 }, nullptr },
		{ "set_window_size", { NAN, 200 }, "OS.set_window_size: (nan, 200) is refused: each side must be a number of pixels from 1 to 2147483647." },
		{ "set_window_size", { 320, INFINITY }, "OS.set_window_size: (320, inf) is refused: each side must be a number of pixels from 1 to 2147483647." },
		{ "set_window_size", { -100, 200 }, "OS.set_window_size: (-100, 200) is refused: each side must be a number of pixels from 1 to 2147483647." },
		{ "set_window_size", { 320, 0.5 }, "OS.set_window_size: (320, 0.5) is refused: each side must be a number of pixels from 1 to 2147483647." },
		{ "set_window_size", { 1e30, 200 }, "OS.set_window_size: (1000000015047466219876688855040, 200) is refused: each side must be a number of pixels from 1 to 2147483647." },
		{ "set_window_position", { -50, 30 }, nullptr },
		{ "set_window_position", { NAN, 30 }, "OS.set_window_position: (nan, 30) is refused: each coordinate must be a number of pixels in the int range." },
		{ "set_window_position", { -1e10, 30 }, "OS.set_window_position: (-10000000000, 30) is refused: each coordinate must be a number of pixels in the int range." },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(std::string(c.method) + " " + String(Variant(c.value)).utf8().get_data());
		platform.window_size = Size2(7, 7);
		platform.window_position = Point2(7, 7);
		// Starts as the marker value set above, so a refused call must leave the platform's field
		// untouched; an accepted one must deliver the value itself.
		Vector2 passed(7, 7);
		if (c.report) {
			EXPECT_REPORT(os.call(c.method, c.value), c.report);
		} else {
			EXPECT_NO_REPORT(os.call(c.method, c.value));
			passed = c.value;
		}
		EXPECT_EQ(String(c.method) == "set_window_size" ? platform.window_size : platform.window_position, passed);
	}
}

TEST(OSBind, ExecuteLeavesOneOutputStringWhateverHappens) {
	ScopedOS<RecordingOS> scoped;
	RecordingOS &platform = scoped.os;
	_OS os;
	Vector<String> args;
	args.push_back("-c");
	args.push_back("echo hi");

	// Blocking and successful: -2 and everything the program printed.
	platform.execute_output = "hi\n";
	Array output;
	// Two old entries show that the caller's own array is emptied first and not appended to.
	output.push_back("old");
	output.push_back("older");
	EXPECT_EQ(int64_t(os.call("execute", "/bin/sh", args, true, output)), -2);
	ASSERT_EQ(output.size(), 1);
	EXPECT_EQ(u8(output[0]), "hi\n");
	ASSERT_EQ(platform.execute_args.size(), 2);
	EXPECT_EQ(platform.execute_args.front()->get(), "-c");

	// Not waiting: the child's id, and an empty string.
	EXPECT_EQ(int64_t(os.call("execute", "/bin/sh", args, false, output)), 4242);
	ASSERT_EQ(output.size(), 1);
	// The recorder still holds "hi\n" as its output but hands it over for blocking runs only, so
	// neither that text nor the earlier entry may appear here.
	EXPECT_EQ(u8(output[0]), "");

	// A failure: -1, and still one empty string.
	platform.execute_result = ERR_CANT_OPEN;
	// Makes the array two entries long again, so that the size check below proves the clearing on
	// the failure path as well.
	output.push_back("x");
	EXPECT_EQ(int64_t(os.call("execute", "/nonexistent", Vector<String>(), true, output)), -1);
	ASSERT_EQ(output.size(), 1);
	EXPECT_EQ(u8(output[0]), "");

	// Without an output array each call writes an array of its own.
	platform.execute_result = OK;
	EXPECT_EQ(int64_t(os.call("execute", "/bin/sh", args, true)), -2);
	EXPECT_EQ(int64_t(os.call("execute", "/bin/sh", args, true)), -2);
}

} // namespace
