#include "test_os.h"

#include "core/os/held_locks.h"
#include "core/os/memory.h"
#include "support/headless_core.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace tandu_test {

// Reports may come from any thread; the capture stack and its records are
// guarded by one lock.
static std::mutex capture_mutex;
static ReportCapture *current_capture = nullptr;

// The logger of the test OS: records into the newest capture when there is
// one, else writes as the terminal logger does.
class CaptureLogger : public Logger {
	UnixTerminalLogger terminal;

public:
	void logv(const char *p_format, va_list p_list, bool p_err) override {
		{
			std::lock_guard<std::mutex> lock(capture_mutex);
			if (current_capture) {
				va_list copy;
				va_copy(copy, p_list);
				int len = vsnprintf(nullptr, 0, p_format, copy);
				va_end(copy);
				if (len > 0) {
					std::string text((size_t)len, '\0');
					vsnprintf(&text[0], (size_t)len + 1, p_format, p_list);
					(p_err ? current_capture->printed_errors : current_capture->printed) += text;
				}
				return;
			}
		}
		terminal.logv(p_format, p_list, p_err);
	}

	void log_error(const char *p_function, const char *p_file, int p_line, const char *p_code, const char *p_rationale, ErrorType p_type) override {
		{
			std::lock_guard<std::mutex> lock(capture_mutex);
			if (current_capture) {
				ErrorReport report;
				report.function = p_function ? p_function : "";
				report.file = p_file ? p_file : "";
				report.line = p_line;
				report.message = p_code ? p_code : "";
				report.rationale = p_rationale ? p_rationale : "";
				report.type = p_type;
				current_capture->reports.push_back(report);
				return;
			}
		}
		terminal.log_error(p_function, p_file, p_line, p_code, p_rationale, p_type);
		// A lock held across a wait for another thread is a hang waiting for
		// its day: the test that meets it fails, whatever it checks. A test
		// of the check itself captures the report.
		if (p_code && strncmp(p_code, HeldLocks::REPORT_START, strlen(HeldLocks::REPORT_START)) == 0) {
			ADD_FAILURE() << p_code;
		}
	}
};

Logger *make_capture_logger() {
	return memnew(CaptureLogger);
}

TestOS::TestOS() :
		HeadlessOS("Test", make_capture_logger()) {
	set_window_size(Size2(1024, 600));
	set_process_facts(true);
}

std::vector<std::string> ReportCapture::messages() const {
	std::lock_guard<std::mutex> lock(capture_mutex);
	std::vector<std::string> result;
	for (const ErrorReport &r : reports) {
		result.push_back(r.message);
	}
	return result;
}

ReportCapture::ReportCapture() {
	std::lock_guard<std::mutex> lock(capture_mutex);
	previous = current_capture;
	current_capture = this;
}

ReportCapture::~ReportCapture() {
	std::lock_guard<std::mutex> lock(capture_mutex);
	current_capture = previous;
}

namespace {

// Installs the test OS before the first test and keeps it to the end, and
// brings the core up around the tests. A test process that leaves by exit()
// (a death test's child, a forked run) takes the core down at exit, so that
// the leak checker finds nothing left behind; one that leaves by _exit()
// skips it.
class TestOSEnvironment : public ::testing::Environment {
	TestOS *os = nullptr;

public:
	void SetUp() override {
		// An area run in shares (ctest) tells each process its share through
		// these; by now this process has chosen its tests, and a child it
		// starts (a test run again inside a network of its own, say) must
		// run the tests it is asked for, not a share of them.
		unsetenv("GTEST_TOTAL_SHARDS");
		unsetenv("GTEST_SHARD_INDEX");
		if (!OS::get_singleton()) {
			os = new TestOS;
		}
		// Every build keeps the engine locks each thread holds while the
		// tests run, as the debug builds always do: a lock held across a
		// wait for another thread is reported in the test that meets it,
		// not only under a sanitizer.
		HeldLocks::set_kept(true);
		start_headless_core();
		atexit(stop_headless_core);
	}
	void TearDown() override {
		stop_headless_core();
		delete os;
		os = nullptr;
	}
};

::testing::Environment *const test_os_environment = ::testing::AddGlobalTestEnvironment(new TestOSEnvironment);

} // namespace

} // namespace tandu_test
