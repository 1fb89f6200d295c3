#pragma once

// The platform object of the core test binaries. It is installed before any
// test runs (a GoogleTest global environment), since reports and prints call
// through the OS without a null check.
//
// Reports and printed text made while a ReportCapture is alive are recorded
// by the newest capture and not written anywhere (output switched off is
// not made at all); without a capture they go
// to the standard streams as usual, so unexpected reports show in the log
// (and death tests can match the fatal report on standard error).

#include "core/os/os.h"
#include "core/ustring.h"

#include <atomic>
#include <string>
#include <vector>

namespace tandu_test {

struct ErrorReport {
	std::string function;
	std::string file;
	int line = 0;
	std::string message;
	std::string rationale;
	Logger::ErrorType type = Logger::ERR_ERROR;
};

class ReportCapture;

// The window operations answer as a platform without a window would: a
// 1024x600 window that cannot be drawn, no main loop, no processes.
class TestOS : public OS {
	friend class ReportCapture;

	String user_data_dir = ".";
	List<String> stdin_lines;
	int64_t fixed_now = 0;
	MainLoop *test_main_loop = nullptr;

protected:
	void initialize_core() override {}
	Error initialize(const VideoMode &p_desired, int p_video_driver, int p_audio_driver) override { return OK; }
	void set_main_loop(MainLoop *p_main_loop) override {}
	void delete_main_loop() override {}
	void finalize() override {}
	void finalize_core() override {}
	bool _check_internal_feature_support(const String &p_feature) override { return false; }

public:
	void alert(const String &p_alert, const String &p_title) override;
	// The queued lines, in order, then the end of input ("").
	String get_stdin_string(bool p_block) override;
	void push_stdin_line(const String &p_line) { stdin_lines.push_back(p_line); }
	Point2 get_mouse_position() const override { return Point2(); }
	int get_mouse_button_state() const override { return 0; }
	void set_window_title(const String &p_title) override {}
	void set_video_mode(const VideoMode &p_video_mode, int p_screen) override {}
	VideoMode get_video_mode(int p_screen) const override { return VideoMode(); }
	void get_fullscreen_mode_list(List<VideoMode> *p_list, int p_screen) const override {}
	int get_current_video_driver() const override { return 0; }
	Size2 get_window_size() const override { return Size2(1024, 600); }
	Error execute(const String &p_path, const List<String> &p_arguments, bool p_blocking, ProcessID *r_child_id, String *r_pipe, int *r_exitcode, bool read_stderr) override { return ERR_UNAVAILABLE; }
	Error kill(const ProcessID &p_pid) override { return ERR_UNAVAILABLE; }
	bool has_environment(const String &p_var) const override;
	String get_environment(const String &p_var) const override;
	bool set_environment(const String &p_var, const String &p_value) const override;
	String get_name() const override { return "Test"; }
	MainLoop *get_main_loop() const override { return test_main_loop; }
	// What get_main_loop answers (none by default); a test that sets it
	// clears it again before the main loop goes.
	void set_test_main_loop(MainLoop *p_main_loop) { test_main_loop = p_main_loop; }
	Date get_date(bool p_utc) const override;
	Time get_time(bool p_utc) const override;
	TimeZoneInfo get_time_zone_info() const override { return TimeZoneInfo(); }
	void delay_usec(uint32_t p_usec) const override;
	// How many waits delay_usec has begun, from any thread: a test waits
	// for another thread to reach a waiting state by watching it grow.
	uint64_t get_delay_count() const { return delay_count.load(); }
	uint64_t get_ticks_usec() const override;
	bool can_draw() const override { return false; }
	void set_cursor_shape(CursorShape p_shape) override {}
	void set_custom_mouse_cursor(const Ref<Resource> &p_cursor, CursorShape p_shape, const Vector2 &p_hotspot) override {}

	// user:// maps here; tests point it at a temporary directory.
	String get_user_data_dir() const override { return user_data_dir; }
	void set_user_data_dir(const String &p_dir) { user_data_dir = p_dir; }

	// Date and time answer this moment (seconds since 1970) instead of the
	// clock while it is not 0.
	void set_fixed_now(int64_t p_unix_time) { fixed_now = p_unix_time; }

	static TestOS *get_test_singleton() { return static_cast<TestOS *>(OS::get_singleton()); }
	// Makes another platform object the singleton (ScopedOS).
	static void _make_singleton(OS *p_os) { singleton = p_os; }

	TestOS();

private:
	mutable std::atomic<uint64_t> delay_count{ 0 };
};

// The logger of the test OS: reports and printed text go to the newest
// ReportCapture, or to the terminal without one. For platform objects of
// tests that do not derive from TestOS.
Logger *make_capture_logger();

// A platform object of its own for one test: the singleton while it lives;
// the one before it is the singleton again after.
template <class T>
class ScopedOS {
	struct Restore {
		OS *previous = OS::get_singleton();
		~Restore() { TestOS::_make_singleton(previous); }
	} restore;

public:
	T os;
};

// While alive, records every report and printed text (of any thread).
// Captures nest; the newest one records.
class ReportCapture {
	ReportCapture *previous = nullptr;

public:
	std::vector<ErrorReport> reports;
	std::string printed; // Ordinary output.
	std::string printed_errors; // Error output other than reports.

	// The messages of the reports, in order.
	std::vector<std::string> messages() const;

	ReportCapture();
	~ReportCapture();
	ReportCapture(const ReportCapture &) = delete;
	ReportCapture &operator=(const ReportCapture &) = delete;
};

} // namespace tandu_test

// Runs the statement and expects exactly the given report messages from it.
#define EXPECT_REPORTS(m_statement, ...)                                               \
	do {                                                                               \
		::tandu_test::ReportCapture _capture;                                          \
		m_statement;                                                                   \
		EXPECT_EQ(_capture.messages(), (std::vector<std::string>{ __VA_ARGS__ })); \
	} while (0)

#define EXPECT_REPORT(m_statement, m_message) EXPECT_REPORTS(m_statement, m_message)

#define EXPECT_NO_REPORT(m_statement)                                 \
	do {                                                              \
		::tandu_test::ReportCapture _capture;                         \
		m_statement;                                                  \
		EXPECT_EQ(_capture.messages(), std::vector<std::string>{}); \
	} while (0)
