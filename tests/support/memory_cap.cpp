#include "support/memory_cap.h"

#include <cstdio>

#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

namespace tandu_test {

void run_under_a_memory_cap(const std::function<bool()> &p_make) {
	malloc_trim(0);
	long pages = 0;
	FILE *statm = fopen("/proc/self/statm", "r");
	if (!statm || fscanf(statm, "%ld", &pages) != 1) {
		_exit(2);
	}
	fclose(statm);
	const rlim_t room = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + (256 << 10);
	const rlimit cap = { room, room };
	if (setrlimit(RLIMIT_AS, &cap) != 0) {
		_exit(3);
	}
	_exit(p_make() ? 0 : 1);
}

} // namespace tandu_test
