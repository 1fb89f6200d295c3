/*
 * Lowers the process-wide soft file size limit until destruction.
 */
#include "support/file_size_limit_scope.h"

#include <csignal>

namespace tandu_test {

FileSizeLimitScope::FileSizeLimitScope(rlim_t p_bytes) {
	saved_handler = signal(SIGXFSZ, SIG_IGN);
	getrlimit(RLIMIT_FSIZE, &saved);
	struct rlimit limit = saved;
	// The hard limit stays, so restoring needs no privilege.
	limit.rlim_cur = p_bytes;
	setrlimit(RLIMIT_FSIZE, &limit);
}

FileSizeLimitScope::~FileSizeLimitScope() {
	// Lifted first, while SIGXFSZ is still ignored.
	setrlimit(RLIMIT_FSIZE, &saved);
	signal(SIGXFSZ, saved_handler);
}

} // namespace tandu_test
