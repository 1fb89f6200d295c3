#pragma once

#include <string>

namespace tandu_test {

// Runs a shell command; true when it exits with 0. r_output gets what it
// printed on standard output (binary safe), even when it fails.
bool run_command(const std::string &p_command, std::string *r_output = nullptr);

} // namespace tandu_test
