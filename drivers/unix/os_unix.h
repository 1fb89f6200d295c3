#pragma once

#include "core/os/os.h"

// The POSIX layer of the platform object: the core start-up (threads and
// locks, files and directories, sockets, the monotonic clock, child
// reaping), time and dates, delays, child processes, the environment and the
// working directory, native libraries, the user data directory, the
// executable path, the locale, standard input and the debugger interrupt.
// It never touches the window system; a platform class derives from it.
//
// Children that execute starts without waiting are collected by a SIGCHLD
// handler as they end, and only those: every other wait in the process
// (blocking executions, kill, code that forks on its own) keeps its child's
// exit status.
class OS_Unix : public OS {
	// The working directory the process was started in, read before the
	// command line can change it: a relative data path in the environment
	// was written from there. Empty until initialize_core, or when unread.
	String start_dir;

protected:
	// Registers the POSIX factories in this order: threads, semaphores,
	// mutexes, read-write locks, files and directories for every access
	// kind, sockets, the name resolver; then sets the clock origin and
	// installs the child reaper.
	void initialize_core() override;
	void finalize_core() override {}

public:
	// Every factory initialize_core registers, in its order, and nothing
	// else. For programs that run the engine without a platform object of
	// this kind (the tests, the benchmarks, the fuzz targets): one list, so
	// that none of them runs a reader without a socket that start-up gives.
	static void register_core_factories();

	// Writes the text to standard error; the title is not shown.
	void alert(const String &p_alert, const String &p_title = "ALERT!") override;
	// One line of at most 1,023 bytes, its line feed kept, each byte one
	// character; "" at the end of the input or when not blocking.
	String get_stdin_string(bool p_block = true) override;

	// Looks for the library at its path when absolute, else in the
	// project's directory, then by its file name next to the executable,
	// then in the executable's ../lib; never in the working directory.
	Error open_dynamic_library(const String p_path, void *&p_library_handle, bool p_also_set_library_path = false) override;
	Error close_dynamic_library(void *p_library_handle) override;
	Error get_dynamic_library_symbol_handle(void *p_library_handle, const String p_name, void *&p_symbol_handle, bool p_optional = false) override;
	bool is_dynamic_library_own_symbol(void *p_library_handle, void *p_symbol_handle) const override;

	// The target of /proc/self/exe, or the path given at start-up when that
	// cannot be read.
	String get_executable_path() const override;
	// No command interpreter sees the path or the arguments. An exit status
	// is 0 to 255; a child ended by a signal reports 128 plus the signal. A
	// program that cannot be started fails the call with ERR_CANT_OPEN.
	Error execute(const String &p_path, const List<String> &p_arguments, bool p_blocking, ProcessID *r_child_id = nullptr, String *r_pipe = nullptr, int *r_exitcode = nullptr, bool read_stderr = false) override;
	// Sends SIGKILL and waits for the process.
	Error kill(const ProcessID &p_pid) override;
	int get_process_id() const override;
	Error set_cwd(const String &p_cwd) override;
	bool has_environment(const String &p_var) const override;
	// Each byte of the value one character; "" when unset.
	String get_environment(const String &p_var) const override;
	bool set_environment(const String &p_var, const String &p_value) const override;
	String get_name() const override { return "Unix"; }

	Date get_date(bool p_utc = false) const override;
	Time get_time(bool p_utc = false) const override;
	TimeZoneInfo get_time_zone_info() const override;
	uint64_t get_unix_time() const override;
	uint64_t get_system_time_secs() const override;
	uint64_t get_system_time_msecs() const override;
	// Sleeps the whole time even when signals interrupt it.
	void delay_usec(uint32_t p_usec) const override;
	uint64_t get_ticks_usec() const override;

	// With a script debugger, Ctrl+C makes the running script break.
	void initialize_debugging() override;
	// LANG up to its first ".", or "en" without LANG.
	String get_locale() const override;
	// The project's folder under the data path (see the algorithm in the
	// .cpp), or the project itself when it has no name. A relative data path
	// is taken from the directory the process started in.
	String get_user_data_dir() const override;
	void debug_break() override {}
	int get_processor_count() const override;

	virtual Error unix_initialize_audio(int p_audio_driver) { return OK; }

	OS_Unix();
};
