#pragma once

// The platform object: the one instance exists from the start of the program
// to its shutdown, and reports and prints call through it without testing
// for null.
//
// Only the services the core needs are here so far: printing, error reports,
// the last-error text, sleeping and the monotonic clock. Output goes straight
// to the standard streams in the terminal's coloured form; a platform may
// override how text and reports are written.

#include "core/io/logger.h"
#include "core/typedefs.h"

#include <cstdarg>

class OS {
	static OS *singleton;

	// Heap copy owned here, guarded by the global lock.
	char *last_error = nullptr;
	bool _verbose_stdout = false;

protected:
	// Writes formatted output to standard output, or to standard error when
	// p_err is set, if that kind of output is enabled.
	virtual void vprint(const char *p_format, va_list p_list, bool p_err);

public:
	static OS *get_singleton();

	// Hands one report to the loggers: the kind's label, the function and the
	// rationale (the code when the rationale is empty), then file and line.
	virtual void print_error(const char *p_function, const char *p_file, int p_line, const char *p_code, const char *p_rationale, Logger::ErrorType p_type = Logger::ERR_ERROR);

	void print(const char *p_format, ...) _PRINTF_FORMAT_ATTRIBUTE_2_3;
	void printerr(const char *p_format, ...) _PRINTF_FORMAT_ATTRIBUTE_2_3;

	bool is_stdout_verbose() const;
	void set_stdout_verbose(bool p_verbose);

	// The explanation attached to the next error report. A null text stores
	// "Unknown Error"; get_last_error answers "" when there is none.
	void set_last_error(const char *p_error);
	const char *get_last_error() const;
	void clear_last_error();

	// Sleeps about that long; a signal may end the sleep early.
	virtual void delay_usec(uint32_t p_usec) const = 0;
	// Microseconds since the platform layer recorded its start.
	virtual uint64_t get_ticks_usec() const = 0;

	OS();
	virtual ~OS();
};
