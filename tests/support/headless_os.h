#pragma once

// The platform object of programs that run the engine without a window,
// input devices or child processes: the test binaries (TestOS builds on it),
// the benchmarks and the fuzz targets. It needs no test framework.
//
// What differs between them is set on the object: the window size the scene
// tree sees, whether frames may be drawn, whether delays really wait, where
// printed text and reports go (the logger given, or nowhere), and whether
// the environment and the calendar are the process's or blank, which keeps
// runs repeatable.

#include "core/ustring.h"
#include "support/windowless_os.h"

#include <atomic>

namespace tandu_test {

class HeadlessOS : public WindowlessOS<OS> {
	String name;
	Size2 window_size;
	bool drawing = false;
	bool delays_wait = true;
	bool process_facts = false;
	String user_data_dir = ".";
	List<String> stdin_lines;
	int64_t fixed_now = 0;
	MainLoop *test_main_loop = nullptr;
	mutable std::atomic<uint64_t> delay_count{ 0 };
	// The clock's reading while it is held, 0 while it runs.
	std::atomic<uint64_t> held_ticks{ 0 };
	// How far the clock was moved on (move_clock).
	std::atomic<uint64_t> clock_moved{ 0 };

protected:
	void initialize_core() override {}
	void finalize_core() override {}

public:
	// Printed as an error, so it reaches the logger like any other output.
	void alert(const String &p_alert, const String &p_title) override;
	// The queued lines, in order, then the end of input ("").
	String get_stdin_string(bool p_block) override;
	void push_stdin_line(const String &p_line) { stdin_lines.push_back(p_line); }
	Size2 get_window_size() const override { return window_size; }
	void set_window_size(const Size2 &p_size) { window_size = p_size; }
	Error execute(const String &p_path, const List<String> &p_arguments, bool p_blocking, ProcessID *r_child_id, String *r_pipe, int *r_exitcode, bool read_stderr) override { return ERR_UNAVAILABLE; }
	Error kill(const ProcessID &p_pid) override { return ERR_UNAVAILABLE; }

	// With process facts the environment is the process's and date and time
	// come from the clock; without, there is no environment and the date and
	// time are the zero moment (Date(), Time()). A fixed moment answers in
	// both cases.
	void set_process_facts(bool p_enabled) { process_facts = p_enabled; }
	bool has_environment(const String &p_var) const override;
	String get_environment(const String &p_var) const override;
	bool set_environment(const String &p_var, const String &p_value) const override;
	Date get_date(bool p_utc) const override;
	Time get_time(bool p_utc) const override;
	TimeZoneInfo get_time_zone_info() const override { return TimeZoneInfo(); }
	// Date and time answer this moment (seconds since 1970) instead of the
	// clock while it is not 0.
	void set_fixed_now(int64_t p_unix_time) { fixed_now = p_unix_time; }

	String get_name() const override { return name; }
	MainLoop *get_main_loop() const override { return test_main_loop; }
	// What get_main_loop answers (none by default); a caller that sets it
	// clears it again before the main loop goes.
	void set_test_main_loop(MainLoop *p_main_loop) { test_main_loop = p_main_loop; }

	// Waits the time asked, or returns at once where delays do not wait
	// (benchmarks that step frames without drawing them).
	void delay_usec(uint32_t p_usec) const override;
	void set_delays_wait(bool p_enabled) { delays_wait = p_enabled; }
	// How many waits delay_usec has begun, from any thread: a test waits
	// for another thread to reach a waiting state by watching it grow.
	uint64_t get_delay_count() const { return delay_count.load(); }
	// A steady clock from the start of the process, standing still while
	// held (HeldClockScope).
	uint64_t get_ticks_usec() const override;
	void hold_clock(bool p_held);
	// Moves the clock on by p_usec for good, as a clock reads after a quiet
	// minute (a steady clock only goes forward).
	void move_clock(uint64_t p_usec) { clock_moved += p_usec; }

	bool can_draw() const override { return drawing; }
	void set_can_draw(bool p_enabled) { drawing = p_enabled; }

	// user:// maps here; tests point it at a temporary directory.
	String get_user_data_dir() const override { return user_data_dir; }
	void set_user_data_dir(const String &p_dir) { user_data_dir = p_dir; }

	// p_logger receives printed text and reports and is owned by the object;
	// without one, nothing is printed anywhere.
	explicit HeadlessOS(const String &p_name, Logger *p_logger = nullptr);
};

// While alive, the clock of the platform object in place stands where it
// stood when the scope began. A window the engine measures by the clock (a
// triple click's 600 ms, an undo merge's 800, a slot's age) is then what
// the test sets, not what the machine's stalls make of it. Only around
// code that reads the clock on the test's thread and never waits on it: a
// wait for the clock to pass would never end.
class HeldClockScope {
	HeadlessOS *os;

public:
	HeldClockScope();
	~HeldClockScope();
	HeldClockScope(const HeldClockScope &) = delete;
	HeldClockScope &operator=(const HeldClockScope &) = delete;
};

} // namespace tandu_test
