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

#include "support/headless_os.h"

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

// A headless platform object of a 1024x600 window that cannot be drawn,
// with the process's environment and clock, named "Test".
class TestOS : public HeadlessOS {
public:
	static TestOS *get_test_singleton() { return static_cast<TestOS *>(OS::get_singleton()); }
	// Makes another platform object the singleton (ScopedOS).
	static void _make_singleton(OS *p_os) { singleton = p_os; }

	TestOS();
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
