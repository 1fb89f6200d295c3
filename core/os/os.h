#pragma once

// The platform object: the one instance exists from the start of the program
// to its shutdown, and reports and prints call through it without testing
// for null.
//
// Only the services the core needs are here so far: printing, error reports,
// the last-error text, sleeping, the monotonic clock, the calendar date and
// time and the user data directory. Output goes straight to the standard
// streams in the terminal's coloured form; a platform may override how text
// and reports are written.

#include "core/io/logger.h"
#include "core/typedefs.h"

#include <cstdarg>

class String;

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
	enum Weekday {
		DAY_SUNDAY,
		DAY_MONDAY,
		DAY_TUESDAY,
		DAY_WEDNESDAY,
		DAY_THURSDAY,
		DAY_FRIDAY,
		DAY_SATURDAY,
	};

	enum Month {
		// Starts at 1, as a calendar does.
		MONTH_JANUARY = 1,
		MONTH_FEBRUARY,
		MONTH_MARCH,
		MONTH_APRIL,
		MONTH_MAY,
		MONTH_JUNE,
		MONTH_JULY,
		MONTH_AUGUST,
		MONTH_SEPTEMBER,
		MONTH_OCTOBER,
		MONTH_NOVEMBER,
		MONTH_DECEMBER,
	};

	struct Date {
		int year = 0; // The full year, such as 2024.
		Month month = MONTH_JANUARY;
		int day = 1;
		Weekday weekday = DAY_SUNDAY;
		bool dst = false;
	};

	struct Time {
		int hour = 0;
		int min = 0;
		int sec = 0;
	};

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

	// The calendar date and time of day now, in UTC or in local time.
	virtual Date get_date(bool p_utc = false) const = 0;
	virtual Time get_time(bool p_utc = false) const = 0;

	// The directory that user:// stands for; "." until a platform knows better.
	virtual String get_user_data_dir() const;

	OS();
	virtual ~OS();
};
