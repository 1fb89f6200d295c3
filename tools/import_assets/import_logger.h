#pragma once

#include "core/io/logger.h"

// The importer's output: plain text (no terminal colour codes, which a log
// or a pipe shows raw), and none of a decoder's own reports while a file is
// decoded, since the importer names each failure itself in one line.
class ImportLogger : public StdLogger {
	static int quiet_depth;

public:
	// While one lives, the engine's error and warning reports are dropped.
	struct Quiet {
		Quiet() { quiet_depth++; }
		~Quiet() { quiet_depth--; }
		Quiet(const Quiet &) = delete;
		Quiet &operator=(const Quiet &) = delete;
	};

	void log_error(const char *p_function, const char *p_file, int p_line, const char *p_code, const char *p_rationale, ErrorType p_type = ERR_ERROR) override;
};
