/*
 * Passes engine reports on to the base logger unless at least one Quiet object is alive.
 */
#include "import_logger.h"

int ImportLogger::quiet_depth = 0;

void ImportLogger::log_error(const char *p_function, const char *p_file, int p_line, const char *p_code, const char *p_rationale, ErrorType p_type) {
	if (quiet_depth > 0) {
		return;
	}
	Logger::log_error(p_function, p_file, p_line, p_code, p_rationale, p_type);
}
