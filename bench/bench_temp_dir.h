#pragma once

#include <string>

// The run's own directory for the files cases make (fixtures, copies, a
// private data home), made at the first call and removed with everything in
// it at the run's end, so no run leaves files behind in /tmp.
std::string bench_temp_path(const char *p_name);

// Removes the run's directory and everything in it; the main calls it last.
void bench_remove_temp_dir();
