#pragma once

// What the platform tests share: the engine singleton,
// and a recorder of error reports that works whatever the platform object is
// (it listens as an error handler, after the OS has printed the report).

#include "core/error_macros.h"

#include <string>
#include <vector>

namespace sailfish_test {

// The engine singleton, as start-up makes it; idempotent.
void setup_object_model();

class ReportRecorder {
	ErrorHandlerList handler;

	static void record(void *p_user_data, const char *p_function, const char *p_file, int p_line, const char *p_message, const char *p_explanation, ErrorHandlerType p_type);

public:
	std::vector<std::string> messages;

	ReportRecorder();
	~ReportRecorder();
	ReportRecorder(const ReportRecorder &) = delete;
	ReportRecorder &operator=(const ReportRecorder &) = delete;
};

} // namespace sailfish_test
