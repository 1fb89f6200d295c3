/*
 * Printed text goes to the platform's output, caught here by ReportCapture, and then to registered
 * handlers, which log what they receive in a PrintLog. A handler is registered by the address of a
 * PrintHandlerList the caller owns, so a local one must be removed before it goes out of scope.
 * The switches for lines, errors and verbose output are global, so each test sets them back after
 * use.
 */
#include "core/print_string.h"

#include "core/os/os.h"
#include "core/ustring.h"
#include "support/test_os.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using tandu_test::ReportCapture;

namespace {

struct PrintLog {
	std::vector<std::string> calls;
};

void print_a(void *p_user, const String &p_text, bool p_error) {
	static_cast<PrintLog *>(p_user)->calls.push_back(std::string("A:") + p_text.utf8().get_data() + (p_error ? ":err" : ""));
}

void print_b(void *p_user, const String &p_text, bool p_error) {
	static_cast<PrintLog *>(p_user)->calls.push_back(std::string("B:") + p_text.utf8().get_data() + (p_error ? ":err" : ""));
}

} // namespace

TEST(PrintString, LinesGoToThePlatformThenHandlersNewestFirst) {
	PrintLog log;
	PrintHandlerList a, b;
	a.function = print_a;
	a.user_data = &log;
	b.function = print_b;
	b.user_data = &log;
	add_print_handler(&a);
	add_print_handler(&b);
	{
		ReportCapture capture;
		print_line(String::utf8("h\xC3\xA9llo"));
		print_error("bad");
		// The platform's text ends in a newline; the handlers get the text without it.
		EXPECT_EQ(capture.printed, "h\xC3\xA9llo\n");
		EXPECT_EQ(capture.printed_errors, "bad\n");
	}
	EXPECT_EQ(log.calls, (std::vector<std::string>{ "B:h\xC3\xA9llo", "A:h\xC3\xA9llo", "B:bad:err", "A:bad:err" }));

	log.calls.clear();
	{
		ReportCapture capture;
		_print_line_enabled = false;
		print_line("silent");
		_print_line_enabled = true;
		_print_error_enabled = false;
		print_error("silent");
		_print_error_enabled = true;
		EXPECT_EQ(capture.printed, "");
		EXPECT_EQ(capture.printed_errors, "");
	}
	EXPECT_TRUE(log.calls.empty());

	remove_print_handler(&a);
	remove_print_handler(&b);
	{
		ReportCapture capture;
		// a has already left the list, so the search ends at null and the second removal is
		// reported.
		remove_print_handler(&a);
		ASSERT_EQ(capture.reports.size(), 1u);
		EXPECT_EQ(capture.reports[0].message, "Condition ' l == __null ' is true.");
		EXPECT_EQ(capture.reports[0].function, "remove_print_handler");
	}
}

TEST(PrintString, VerboseOnlyWhenAsked) {
	ReportCapture capture;
	print_verbose("hidden");
	OS::get_singleton()->set_stdout_verbose(true);
	print_verbose("shown");
	OS::get_singleton()->set_stdout_verbose(false);
	EXPECT_EQ(capture.printed, "shown\n");
}
