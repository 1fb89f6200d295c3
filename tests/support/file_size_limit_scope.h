#pragma once

#include <sys/resource.h>

namespace tandu_test {

// Files may not grow beyond a few bytes for one scope: writes beyond fail as
// on a full disk, without the signal that would end the process.
class FileSizeLimitScope {
	struct rlimit saved;
	void (*saved_handler)(int);

public:
	explicit FileSizeLimitScope(rlim_t p_bytes);
	~FileSizeLimitScope();
	FileSizeLimitScope(const FileSizeLimitScope &) = delete;
	FileSizeLimitScope &operator=(const FileSizeLimitScope &) = delete;
};

} // namespace tandu_test
