#pragma once

#include "core/os/os.h"

// The POSIX layer of the OS: what any Unix system offers, below the
// platform's window system. This is its least form, as much as the platform
// object needs to run: the core start-up (thread and lock factories, file and
// directory access, the clock origin, child reaping), processes, the
// environment, time and delays. Native libraries, the locale, the user data
// directory by project name and the debugger interrupt join with the Unix
// layer itself, which also owns these files.
class OS_Unix : public OS {
protected:
	void initialize_core() override;
	void finalize_core() override;

	// Makes the user data directory when it is missing.
	void _ensure_user_data_dir();

public:
	void alert(const String &p_alert, const String &p_title = "ALERT!") override;
	String get_stdin_string(bool p_block = true) override;

	Error execute(const String &p_path, const List<String> &p_arguments, bool p_blocking, ProcessID *r_child_id = nullptr, String *r_pipe = nullptr, int *r_exitcode = nullptr, bool read_stderr = false) override;
	Error kill(const ProcessID &p_pid) override;
	int get_process_id() const override;
	Error set_cwd(const String &p_cwd) override;

	bool has_environment(const String &p_var) const override;
	String get_environment(const String &p_var) const override;
	bool set_environment(const String &p_var, const String &p_value) const override;

	String get_name() const override;

	Date get_date(bool p_utc = false) const override;
	Time get_time(bool p_utc = false) const override;
	TimeZoneInfo get_time_zone_info() const override;
	uint64_t get_unix_time() const override;
	uint64_t get_system_time_secs() const override;
	uint64_t get_system_time_msecs() const override;
	void delay_usec(uint32_t p_usec) const override;
	uint64_t get_ticks_usec() const override;

	int get_processor_count() const override;
};
