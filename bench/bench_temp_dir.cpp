/*
 * Keeps one lazily made temporary directory in run_dir, where empty means none is made yet.
 */
#include "bench_temp_dir.h"

#include <ftw.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace {

std::string run_dir;

int remove_entry(const char *p_path, const struct stat *, int, struct FTW *) {
	return ::remove(p_path);
}

} // namespace

std::string bench_temp_path(const char *p_name) {
	if (run_dir.empty()) {
		const char *base = getenv("TMPDIR");
		std::string pattern = std::string(base && *base ? base : "/tmp") + "/tandu-bench-XXXXXX";
		// Overwrites the X's in place, so pattern then holds the real path.
		if (!mkdtemp(&pattern[0])) {
			perror("tandu_bench: cannot create the run's temporary directory");
			abort();
		}
		run_dir = pattern;
	}
	return run_dir + "/" + p_name;
}

void bench_remove_temp_dir() {
	if (!run_dir.empty()) {
		// Contents go before their directory, which remove needs empty; symbolic links are not
		// followed.
		nftw(run_dir.c_str(), remove_entry, 16, FTW_DEPTH | FTW_PHYS);
		run_dir.clear();
	}
}
