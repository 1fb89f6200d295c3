#include "support/memory_cap.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <dirent.h>
#include <malloc.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

namespace tandu_test {

// How many looks at the other threads before giving up on their settling:
// enough for a thread that a loaded machine keeps waiting for seconds.
static const int SETTLE_LOOKS = 200000;

// True when every thread of this process but the caller is asleep in the
// system. A thread the engine has just made may still be starting (freeing
// what its maker handed it, storing its id, making its share of the heap,
// which maps tens of megabytes and unmaps half of them again): the mapped
// size read meanwhile is not the one that holds, and the allocation count
// moves under the caller.
static bool _others_asleep() {
	DIR *tasks = opendir("/proc/self/task");
	if (!tasks) {
		return false;
	}
	const long self = long(gettid());
	bool asleep = true;
	while (dirent *entry = readdir(tasks)) {
		const long tid = strtol(entry->d_name, nullptr, 10);
		if (tid <= 0 || tid == self) {
			continue;
		}
		char path[64];
		snprintf(path, sizeof(path), "/proc/self/task/%ld/stat", tid);
		FILE *stat = fopen(path, "r");
		if (!stat) {
			continue; // Ended meanwhile.
		}
		char line[512] = {};
		const size_t got = fread(line, 1, sizeof(line) - 1, stat);
		fclose(stat);
		line[got] = 0;
		// The state follows the name, which is in brackets and may hold any
		// character: it is read after the last closing one.
		const char *name_end = strrchr(line, ')');
		if (name_end && name_end[1] == ' ' && name_end[2] != 'S') {
			asleep = false;
			break;
		}
	}
	closedir(tasks);
	return asleep;
}

void run_under_a_memory_cap(const std::function<bool()> &p_make) {
	int looks = 0;
	while (!_others_asleep()) {
		if (++looks == SETTLE_LOOKS) {
			fprintf(stderr, "The other threads did not settle before the memory cap.\n");
			_exit(4);
		}
		sched_yield();
	}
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
