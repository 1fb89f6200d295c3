#include "test_os.h"

#include "core/class_db.h"
#include "core/message_queue.h"
#include "core/os/memory.h"
#include "core/register_core_types.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <thread>

namespace tandu_test {

// Reports may come from any thread; the capture stack and its records are
// guarded by one lock.
static std::mutex capture_mutex;
static ReportCapture *current_capture = nullptr;

static const std::chrono::steady_clock::time_point start_time = std::chrono::steady_clock::now();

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
	}
};

void TestOS::delay_usec(uint32_t p_usec) const {
	delay_count++;
	std::this_thread::sleep_for(std::chrono::microseconds(p_usec));
}

uint64_t TestOS::get_ticks_usec() const {
	return (uint64_t)std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start_time).count();
}

String TestOS::get_stdin_string(bool p_block) {
	if (!p_block || stdin_lines.empty()) {
		return String();
	}
	String line = stdin_lines.front()->get();
	stdin_lines.pop_front();
	return line;
}

void TestOS::alert(const String &p_alert, const String &p_title) {
	printerr("ALERT: %s: %s\n", p_title.utf8().get_data(), p_alert.utf8().get_data());
}

bool TestOS::has_environment(const String &p_var) const {
	return getenv(p_var.utf8().get_data()) != nullptr;
}

String TestOS::get_environment(const String &p_var) const {
	const char *value = getenv(p_var.utf8().get_data());
	return value ? String(value) : String();
}

bool TestOS::set_environment(const String &p_var, const String &p_value) const {
	return setenv(p_var.utf8().get_data(), p_value.utf8().get_data(), 1) == 0;
}

static struct tm broken_down_now(bool p_utc, int64_t p_fixed_now) {
	time_t now = p_fixed_now ? (time_t)p_fixed_now : time(nullptr);
	struct tm parts = {};
	if (p_utc) {
		gmtime_r(&now, &parts);
	} else {
		localtime_r(&now, &parts);
	}
	return parts;
}

OS::Date TestOS::get_date(bool p_utc) const {
	struct tm parts = broken_down_now(p_utc, fixed_now);
	Date date;
	date.year = parts.tm_year + 1900;
	date.month = (Month)(parts.tm_mon + 1);
	date.day = parts.tm_mday;
	date.weekday = (Weekday)parts.tm_wday;
	date.dst = parts.tm_isdst > 0;
	return date;
}

OS::Time TestOS::get_time(bool p_utc) const {
	struct tm parts = broken_down_now(p_utc, fixed_now);
	Time t;
	t.hour = parts.tm_hour;
	t.min = parts.tm_min;
	t.sec = parts.tm_sec;
	return t;
}

Logger *make_capture_logger() {
	return memnew(CaptureLogger);
}

TestOS::TestOS() {
	Vector<Logger *> loggers;
	loggers.push_back(make_capture_logger());
	_set_logger(memnew(CompositeLogger(loggers)));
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

// The core start-up and shutdown of the test binary, as start-up and
// shutdown do them: the class registry, the core types and the message
// queue, taken down again in the reverse order.
static bool core_up = false;

static void start_core() {
	ClassDB::init();
	register_core_types();
	memnew(MessageQueue);
	core_up = true;
}

static void stop_core() {
	if (!core_up) {
		return;
	}
	core_up = false;
	MessageQueue *queue = MessageQueue::get_singleton();
	if (queue) {
		queue->flush();
		memdelete(queue);
	}
	unregister_core_types();
}

// Installs the test OS before the first test and keeps it to the end, and
// brings the core up around the tests. A test process that leaves by exit()
// (a death test's child, a forked run) takes the core down at exit, so that
// the leak checker finds nothing left behind; one that leaves by _exit()
// skips it.
class TestOSEnvironment : public ::testing::Environment {
	TestOS *os = nullptr;

public:
	void SetUp() override {
		if (!OS::get_singleton()) {
			os = new TestOS;
		}
		start_core();
		atexit(stop_core);
	}
	void TearDown() override {
		stop_core();
		delete os;
		os = nullptr;
	}
};

::testing::Environment *const test_os_environment = ::testing::AddGlobalTestEnvironment(new TestOSEnvironment);

} // namespace

} // namespace tandu_test
