#pragma once

// The fuzz input written to a file of its own, for readers that are handed a
// path rather than an open file (packs and zip archives are offered to the
// pack registry by path). One file per process and name, rewritten for
// every input and removed at exit.

#include "core/ustring.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace tandu_fuzz {

class TempInputFile {
	std::string path;

public:
	explicit TempInputFile(const char *p_name) {
		// Memory-backed when the system offers it: thousands of inputs are
		// written per run, and a disk makes that ten times slower.
		std::string base = "/dev/shm";
		if (access(base.c_str(), W_OK) != 0) {
			const char *tmp = getenv("TMPDIR");
			base = tmp && *tmp ? tmp : "/tmp";
		}
		path = base + "/tandu-fuzz-" + std::to_string(getpid()) + "-" + p_name;
	}
	~TempInputFile() { unlink(path.c_str()); }

	// Writes the input and answers the file's path; empty when it cannot.
	String write(const uint8_t *p_data, size_t p_size) {
		FILE *f = fopen(path.c_str(), "wb");
		if (!f) {
			return String();
		}
		bool ok = p_size == 0 || fwrite(p_data, 1, p_size, f) == p_size;
		ok = fclose(f) == 0 && ok;
		return ok ? String::utf8(path.c_str()) : String();
	}
};

} // namespace tandu_fuzz
