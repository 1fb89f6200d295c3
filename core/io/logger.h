#pragma once

// The loggers that every print and error report ends in. The OS forwards its
// output to one composite logger, which forwards each message to the loggers
// it holds, in the order they were added. Two process-wide switches
// (_print_line_enabled, _print_error_enabled) silence ordinary and error
// output in every logger, the log file included.

#include "core/typedefs.h"
#include "core/ustring.h"
#include "core/vector.h"

#include <cstdarg>

class FileAccess;

#define _PRINTF_FORMAT_ATTRIBUTE_2_0 __attribute__((format(printf, 2, 0)))

class Logger {
protected:
	// Whether error output (p_err) or ordinary output is switched on.
	bool should_log(bool p_err);

public:
	// The OS passes report kinds through unchanged, so these values match
	// ErrorHandlerType.
	enum ErrorType {
		ERR_ERROR,
		ERR_WARNING,
		ERR_SCRIPT,
		ERR_SHADER,
	};

	virtual void logv(const char *p_format, va_list p_list, bool p_err) _PRINTF_FORMAT_ATTRIBUTE_2_0 = 0;
	// The plain two-line form: the kind's label and the details (the
	// rationale, else the code), then file, line, function and code.
	virtual void log_error(const char *p_function, const char *p_file, int p_line, const char *p_code, const char *p_rationale, ErrorType p_type = ERR_ERROR);

	void logf(const char *p_format, ...) _PRINTF_FORMAT_ATTRIBUTE_2_3;
	void logf_error(const char *p_format, ...) _PRINTF_FORMAT_ATTRIBUTE_2_3;

	virtual ~Logger() {}
};

// Standard output for ordinary text, standard error for error output; one
// formatted write each, never flushed here.
class StdLogger : public Logger {
public:
	void logv(const char *p_format, va_list p_list, bool p_err) override _PRINTF_FORMAT_ATTRIBUTE_2_0;
};

// Error reports in the terminal's colours (always, terminal or not): a bold
// label and function in the kind's colour, then file and line.
class UnixTerminalLogger : public StdLogger {
public:
	void log_error(const char *p_function, const char *p_file, int p_line, const char *p_code, const char *p_rationale, ErrorType p_type = ERR_ERROR) override;
};

// A log file, started afresh when the logger is made; the previous log is
// kept as a backup named with the local date and time, and only the newest
// backups are kept. Error output is flushed at once, ordinary output is not.
class RotatedFileLogger : public Logger {
	String base_path;
	int max_files;
	FileAccess *file = nullptr; // Owned; null when the log could not be opened.

	void rotate_file();
	void clear_old_backups();
	void close_file();

public:
	// Starts within one second each keep their backup up to this many.
	static constexpr int MAX_BACKUPS_IN_A_SECOND = 1000;

	// p_max_files counts the current log; below 1 means 1 (no backups).
	RotatedFileLogger(const String &p_base_path, int p_max_files = 10);

	void logv(const char *p_format, va_list p_list, bool p_err) override _PRINTF_FORMAT_ATTRIBUTE_2_0;

	~RotatedFileLogger() override;
};

// Forwards every message to its loggers in the order they were added; owns
// them and deletes them with itself.
class CompositeLogger : public Logger {
	Vector<Logger *> loggers;

public:
	explicit CompositeLogger(Vector<Logger *> p_loggers);

	void logv(const char *p_format, va_list p_list, bool p_err) override _PRINTF_FORMAT_ATTRIBUTE_2_0;
	void log_error(const char *p_function, const char *p_file, int p_line, const char *p_code, const char *p_rationale, ErrorType p_type = ERR_ERROR) override;

	void add_logger(Logger *p_logger);

	~CompositeLogger() override;
};
