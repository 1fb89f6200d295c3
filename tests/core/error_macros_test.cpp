/*
 * Checks what the error macros report, in exact words, and how each form leaves the function or
 * loop it stands in. Small functions wrap the macros, because these return, continue or break in
 * their surroundings, and the tests call them while reports are captured. A pending explanation is
 * shared state: its text lies in the OS object, a global flag says it exists, and the next check
 * or report uses it up. Later tests cover the chain of handlers, forms that end the process, and
 * output with no OS object.
 */
#include "core/error_macros.h"

#include "core/os/os.h"
#include "core/print_string.h"
#include "support/test_os.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

using tandu_test::ReportCapture;

namespace {

int check_line = 0;

void fail_if(bool p_fail) {
	// Holds the line of the check that follows, so the two lines must stay next to each other with
	// nothing put between them.
	check_line = __LINE__ + 1;
	FAIL_IF(p_fail);
}

// Parameter names and the spelling of each condition go into the reports, so renaming p_ptr here
// changes the texts the tests expect. NULL appears there as __null.
int fail_if_v(int *p_ptr) {
	FAIL_IF_V(p_ptr == NULL, -1);
	return *p_ptr;
}

void fail_null(int *p_ptr) {
	FAIL_NULL(p_ptr);
}

int fail_null_v(int *p_ptr) {
	FAIL_NULL_V(p_ptr, 7);
	return 0;
}

int fail_index(int p_index, uint32_t p_size) {
	// The cast is part of the reported text, which names the size as (int)p_size.
	FAIL_INDEX_V(p_index, (int)p_size, -1);
	return p_index;
}

void fail_index_void(int64_t p_index, int64_t p_size) {
	FAIL_INDEX(p_index, p_size);
}

// The macro itself returns the value, so no return statement follows.
int fail_now() {
	FAIL_NOW_V(-3);
}

void fail_now_void() {
	FAIL_NOW();
}

// For a count of 10: 0 is counted, 1 is skipped, 2 is counted and 3 ends the loop, which gives 2.
int loop_forms(int p_count) {
	int visited = 0;
	for (int i = 0; i < p_count; i++) {
		CONTINUE_IF(i == 1);
		BREAK_IF(i == 3);
		visited++;
	}
	return visited;
}

void report_forms() {
	REPORT_ERROR("plain error");
	REPORT_WARNING("plain warning");
}

// Silent after its first report, even in a later test, so just one test can expect the message.
void report_once() {
	REPORT_ERROR_ONCE("only once");
}

void deprecated() {
	WARN_DEPRECATED_ONCE();
}

// Checks written with nullptr, in each form that names a condition or a value.
int *null_returned(bool p_fail) {
	FAIL_IF_V(p_fail, nullptr);
	return nullptr;
}

int null_condition(int *p_ptr) {
	// True for any pointer, so the check fails each time, and the text has two null pointers to
	// respell.
	FAIL_IF_V(p_ptr == nullptr || p_ptr != nullptr, 0);
	return 1;
}

int *null_returned_with_cause(bool p_fail) {
	// Only the condition and the returned value are respelled; the words of the cause stay as
	// written.
	FAIL_IF_V_MSG(p_fail, nullptr, "The cause keeps its nullptr and nullptr_t.");
	return nullptr;
}

int *null_failed() {
	FAIL_NOW_V(nullptr);
}

// The name contains nullptr inside a longer word, which the report must leave whole.
void null_fatal_free(int *p_not_nullptr) {
	FAIL_IF(p_not_nullptr == nullptr);
}

void null_in_loop() {
	for (int i = 0; i < 1; i++) {
		// True on the only pass, as i is 0, so one report is made.
		CONTINUE_IF(i != 1 || nullptr == nullptr);
	}
}

} // namespace

TEST(ErrorMacros, FailedChecksReportTheirExactTexts) {
	int value = 5;
	{
		ReportCapture capture;
		fail_if(true);
		ASSERT_EQ(capture.reports.size(), 1u);
		const tandu_test::ErrorReport &r = capture.reports[0];
		EXPECT_EQ(r.message, "Condition ' p_fail ' is true.");
		EXPECT_EQ(r.function, "fail_if");
		EXPECT_EQ(r.file, "tests/core/error_macros_test.cpp");
		EXPECT_EQ(r.line, check_line);
		EXPECT_EQ(r.type, Logger::ERR_ERROR);
		EXPECT_EQ(r.rationale, "");
	}
	EXPECT_NO_REPORT(fail_if(false));

	EXPECT_REPORT(EXPECT_EQ(fail_if_v(nullptr), -1), "Condition ' p_ptr == __null ' is true. returned: -1");
	EXPECT_NO_REPORT(EXPECT_EQ(fail_if_v(&value), 5));
	EXPECT_REPORT(fail_null(nullptr), "Parameter ' p_ptr ' is null.");
	EXPECT_REPORT(EXPECT_EQ(fail_null_v(nullptr), 7), "Parameter ' p_ptr ' is null.");
	EXPECT_REPORT(EXPECT_EQ(fail_now(), -3), "Method/Function Failed, returning: -3");
	EXPECT_REPORT(fail_now_void(), "Method/Function Failed.");
}

TEST(ErrorMacros, NullPointersAreSpelledAsTheirExpansion) {
	int value = 1;
	const struct {
		const char *name;
		std::function<void()> check;
		std::string message;
	} cases[] = {
		{ "returned", [] { null_returned(true); }, "Condition ' p_fail ' is true. returned: __null" },
		{ "compared, twice", [&] { null_condition(&value); }, "Condition ' p_ptr == __null || p_ptr != __null ' is true. returned: 0" },
		{ "with a cause", [] { null_returned_with_cause(true); }, "Condition ' p_fail ' is true. returned: __null The cause keeps its nullptr and nullptr_t." },
		{ "failed", [] { null_failed(); }, "Method/Function Failed, returning: __null" },
		{ "inside a longer word", [] { null_fatal_free(nullptr); }, "Condition ' p_not_nullptr == __null ' is true." },
		{ "in a loop", [] { null_in_loop(); }, "Condition ' i != 1 || __null == __null ' is true. Continuing..:" },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		EXPECT_REPORT(c.check(), c.message);
	}
	// A text made elsewhere keeps its words.
	EXPECT_REPORT(REPORT_ERROR("nullptr stays nullptr"), "nullptr stays nullptr");
}

TEST(ErrorMacros, IndexChecksNameExpressionsAndValues) {
	EXPECT_REPORT(EXPECT_EQ(fail_index(5, 3), -1), "Index p_index=5 out of size ((int)p_size=3)");
	EXPECT_REPORT(EXPECT_EQ(fail_index(-1, 0), -1), "Index p_index=-1 out of size ((int)p_size=0)");
	EXPECT_NO_REPORT(EXPECT_EQ(fail_index(2, 3), 2));
	EXPECT_REPORT(fail_index_void(INT64_MAX, 1), "Index p_index=9223372036854775807 out of size (p_size=1)");

	ReportCapture capture;
	// The last argument puts FATAL: before the text; the call only reports, so the test goes on
	// and the kind is still an ordinary error.
	_err_print_index_error("get", "./core/cowdata", 151, 7, 3, "p_index", "size()", true);
	ASSERT_EQ(capture.reports.size(), 1u);
	EXPECT_EQ(capture.reports[0].message, "FATAL: Index p_index=7 out of size (size()=3)");
	EXPECT_EQ(capture.reports[0].function, "get");
	EXPECT_EQ(capture.reports[0].line, 151);
	EXPECT_EQ(capture.reports[0].type, Logger::ERR_ERROR);
}

TEST(ErrorMacros, LongIndexExpressionsAreNotCut) {
	// Long enough to show if the message were built in a small fixed buffer.
	std::string long_expr(1000, 'x');
	ReportCapture capture;
	_err_print_index_error("f", "f.cpp", 1, 1, 0, long_expr.c_str(), "n");
	ASSERT_EQ(capture.reports.size(), 1u);
	EXPECT_EQ(capture.reports[0].message, "Index " + long_expr + "=1 out of size (n=0)");
}

TEST(ErrorMacros, LoopFormsContinueAndBreak) {
	int visited = 0;
	EXPECT_REPORTS(visited = loop_forms(10),
			"Condition ' i == 1 ' is true. Continuing..:",
			"Condition ' i == 3 ' is true. Breaking..:");
	EXPECT_EQ(visited, 2); // 0 and 2.
}

TEST(ErrorMacros, ReportFormsCarryTheirKinds) {
	ReportCapture capture;
	report_forms();
	ASSERT_EQ(capture.reports.size(), 2u);
	EXPECT_EQ(capture.reports[0].message, "plain error");
	EXPECT_EQ(capture.reports[0].type, Logger::ERR_ERROR);
	EXPECT_EQ(capture.reports[1].message, "plain warning");
	EXPECT_EQ(capture.reports[1].type, Logger::ERR_WARNING);
}

TEST(ErrorMacros, OnceFormsReportOnlyTheFirstTime) {
	EXPECT_REPORT(report_once(), "only once");
	EXPECT_NO_REPORT(report_once());
	{
		ReportCapture capture;
		deprecated();
		deprecated();
		ASSERT_EQ(capture.reports.size(), 1u);
		EXPECT_EQ(capture.reports[0].message, "This method has been deprecated and will be removed in the future");
		EXPECT_EQ(capture.reports[0].type, Logger::ERR_WARNING);
	}
}

TEST(ErrorMacros, ExplanationIsAttachedToTheNextReportOnly) {
	ReportCapture capture;
	// Text and flag are set together: the flag makes the next report take the text. The first
	// failure uses both up, so the second carries no explanation.
	_err_set_last_error("because");
	_err_error_exists = true;
	fail_if(true);
	fail_if(true);
	ASSERT_EQ(capture.reports.size(), 2u);
	EXPECT_EQ(capture.reports[0].rationale, "because");
	EXPECT_EQ(capture.reports[1].rationale, "");
	EXPECT_FALSE(_err_error_exists);
	EXPECT_STREQ(OS::get_singleton()->get_last_error(), "");
}

TEST(ErrorMacros, PassedCheckClearsThePendingExplanation) {
	// A passed check must drop the flag, or an explanation meant for it would be attached to some
	// later, unrelated failure.
	_err_error_exists = true;
	fail_if(false);
	EXPECT_FALSE(_err_error_exists);
}

namespace {

struct HandlerLog {
	std::vector<std::string> calls;
};

// Logs the explanation while handler_b logs the function name, so together they show that both
// arguments arrive.
void handler_a(void *p_user, const char *p_function, const char *p_file, int p_line, const char *p_message, const char *p_explanation, ErrorHandlerType p_type) {
	static_cast<HandlerLog *>(p_user)->calls.push_back(std::string("A:") + p_message + ":" + p_explanation);
}

void handler_b(void *p_user, const char *p_function, const char *p_file, int p_line, const char *p_message, const char *p_explanation, ErrorHandlerType p_type) {
	static_cast<HandlerLog *>(p_user)->calls.push_back(std::string("B:") + p_message + ":" + p_function);
}

} // namespace

TEST(ErrorMacros, HandlersAreCalledNewestFirst) {
	HandlerLog log;
	// The entries live in this function, so both must be removed from the list before it returns.
	ErrorHandlerList a, b;
	a.function = handler_a;
	a.user_data = &log;
	b.function = handler_b;
	b.user_data = &log;
	add_error_handler(&a);
	add_error_handler(&b);
	{
		ReportCapture capture;
		_err_set_last_error("why");
		_err_error_exists = true;
		_err_print_error("func", "file", 3, "msg");
		EXPECT_EQ(capture.messages(), std::vector<std::string>{ "msg" });
	}
	EXPECT_EQ(log.calls, (std::vector<std::string>{ "B:msg:func", "A:msg:why" }));

	remove_error_handler(&b);
	remove_error_handler(&b); // Absent: silently nothing.
	log.calls.clear();
	EXPECT_REPORT(_err_print_error("func", "file", 3, "second"), "second");
	// The text ends in an empty explanation because "why" went with the first report.
	EXPECT_EQ(log.calls, (std::vector<std::string>{ "A:second:" }));
	remove_error_handler(&a);
}

namespace {

void fatal_if(bool p_fail) {
	FATAL_IF(p_fail);
}

void fatal_index(int p_index, int p_size) {
	FATAL_INDEX(p_index, p_size);
}

void fatal_now() {
	FATAL_NOW();
}

} // namespace

TEST(ErrorMacrosDeathTest, FatalFormsStopTheProcess) {
	// EXPECT_DEATH runs the call in a child process and matches its standard error against a
	// regular expression, hence the escaped dots and brackets. The two plain calls at the end must
	// return: 3 is the last valid index for size 4.
	EXPECT_DEATH(fatal_if(true), "FATAL: Condition ' p_fail ' is true\\.");
	EXPECT_DEATH(fatal_index(4, 4), "FATAL: Index p_index=4 out of size \\(p_size=4\\)");
	EXPECT_DEATH(fatal_now(), "FATAL: Method/Function Failed\\.");
	fatal_if(false);
	fatal_index(3, 4);
}

TEST(OS, TerminalFormOfReports) {
	// Without a capture the report goes to standard error in the coloured form.
	testing::internal::CaptureStderr();
	// The kind picks the label and the colour: red (31) for errors, yellow (33) for warnings.
	_err_print_error("func", "core/a.cpp", 12, "the code");
	_err_print_error("func", "core/a.cpp", 13, "warned", ERR_HANDLER_WARNING);
	std::string err = testing::internal::GetCapturedStderr();
	EXPECT_EQ(err,
			"\x1b[1;31mERROR: func: \x1b[0m\x1b[1mthe code\n"
			"\x1b[0;31m   At: core/a.cpp:12.\x1b[0m\n"
			"\x1b[1;33mWARNING: func: \x1b[0m\x1b[1mwarned\n"
			"\x1b[0;33m   At: core/a.cpp:13.\x1b[0m\n");
}

TEST(OS, LastErrorText) {
	OS *os = OS::get_singleton();
	EXPECT_STREQ(os->get_last_error(), "");
	// A null text is replaced by a fixed one, and a new text replaces the one before it.
	os->set_last_error(nullptr);
	EXPECT_STREQ(os->get_last_error(), "Unknown Error");
	os->set_last_error("first");
	os->set_last_error("second");
	EXPECT_STREQ(os->get_last_error(), "second");
	os->clear_last_error();
	EXPECT_STREQ(os->get_last_error(), "");
}

// Without an OS object (before the platform made one, after it went) reports
// and prints go to the standard streams instead of crashing.
TEST(ErrorMacros, ReportsWithoutAnOSGoToStandardError) {
	OS *previous = OS::get_singleton();
	// Puts the OS back even when the test is left early.
	struct Restore {
		OS *os;
		~Restore() { tandu_test::TestOS::_make_singleton(os); }
	} restore{ previous };
	struct Case {
		const char *name;
		void (*report)();
		// A part that standard error must contain; empty means nothing may be written there. The
		// text for standard output is compared whole.
		const char *err;
		const char *out;
	};
	const Case cases[] = {
		{ "a report", [] { _err_print_error("func", "core/a.cpp", 12, "no os here"); }, "**ERROR**: no os here\n   At: core/a.cpp:12:func() - no os here\n", "" },
		{ "a warning", [] { _err_print_error("func", "core/a.cpp", 13, "warned", ERR_HANDLER_WARNING); }, "**WARNING**: warned\n   At: core/a.cpp:13:func() - warned\n", "" },
		{ "a failed check", [] { fail_if(true); }, "Condition ' p_fail ' is true.", "" },
		{ "an explained report", [] {
			 _err_set_last_error("why");
			 _err_print_error("func", "core/a.cpp", 14, "explained");
		 },
				"**ERROR**: explained\n", "" },
		{ "a printed line", [] { print_line("line without os"); }, "", "line without os\n" },
		{ "a printed error", [] { print_error("error without os"); }, "error without os\n", "" },
		{ "a verbose line", [] { print_verbose("never"); }, "", "" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		testing::internal::CaptureStderr();
		testing::internal::CaptureStdout();
		// The OS is away only for the report itself, so the captures and checks around it run with
		// it in place.
		tandu_test::TestOS::_make_singleton(nullptr);
		c.report();
		tandu_test::TestOS::_make_singleton(previous);
		const std::string out = testing::internal::GetCapturedStdout();
		const std::string err = testing::internal::GetCapturedStderr();
		EXPECT_NE(err.find(c.err), std::string::npos) << err;
		// An empty text is found in any string, so the line above cannot tell that nothing was
		// written; this one does.
		EXPECT_EQ(err.empty(), std::string(c.err).empty()) << err;
		EXPECT_EQ(out, c.out);
	}
}
