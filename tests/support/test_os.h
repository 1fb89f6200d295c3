#pragma once

// The platform object of the core test binaries. It is installed before any
// test runs (a GoogleTest global environment), since reports and prints call
// through the OS without a null check.
//
// Reports and printed text made while a ReportCapture is alive are recorded
// by the newest capture and not written anywhere; without a capture they go
// to the standard streams as usual, so unexpected reports show in the log
// (and death tests can match the fatal report on standard error).

#include "core/os/os.h"
#include "core/ustring.h"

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

class TestOS : public OS {
	friend class ReportCapture;

	String user_data_dir = ".";
	int64_t fixed_now = 0;

protected:
	void vprint(const char *p_format, va_list p_list, bool p_err) override;

public:
	void print_error(const char *p_function, const char *p_file, int p_line, const char *p_code, const char *p_rationale, Logger::ErrorType p_type) override;
	void delay_usec(uint32_t p_usec) const override;
	uint64_t get_ticks_usec() const override;
	Date get_date(bool p_utc) const override;
	Time get_time(bool p_utc) const override;

	// user:// maps here; tests point it at a temporary directory.
	String get_user_data_dir() const override;
	void set_user_data_dir(const String &p_dir) { user_data_dir = p_dir; }

	// Date and time answer this moment (seconds since 1970) instead of the
	// clock while it is not 0.
	void set_fixed_now(int64_t p_unix_time) { fixed_now = p_unix_time; }

	static TestOS *get_test_singleton() { return static_cast<TestOS *>(OS::get_singleton()); }

	TestOS();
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
