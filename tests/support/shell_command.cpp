/*
 * Collects a shell command's standard output through a pipe and reports how it exited.
 */
#include "support/shell_command.h"

#include <cstdio>

namespace tandu_test {

bool run_command(const std::string &p_command, std::string *r_output) {
	FILE *pipe = popen(p_command.c_str(), "r");
	if (!pipe) {
		return false;
	}
	std::string out;
	char buffer[65536];
	size_t n;
	// Reading to the end before pclose keeps a command with much output from stalling on a full
	// pipe.
	while ((n = fread(buffer, 1, sizeof(buffer), pipe)) > 0) {
		out.append(buffer, n);
	}
	if (r_output) {
		*r_output = out;
	}
	return pclose(pipe) == 0;
}

} // namespace tandu_test
