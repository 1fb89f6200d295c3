#pragma once

// Runs whole programs for the start-up benchmarks from a small process forked
// before any benchmark runs. A program forked from the benchmark process itself
// pays for copying that process's page tables, and its peak resident size
// (ru_maxrss) starts at the size the benchmark process had grown to by then,
// so a whole `make bench` measured the earlier benchmarks' heap, not the
// program's start-up.

#include <string>
#include <vector>

class ProcessLauncher {
public:
	// Forks the launcher; call it first in main, while the process is small.
	// Without it, run() forks from the caller.
	static void start();

	// Runs p_argv (the program's path first) to its end with its standard
	// streams on /dev/null, in the environment this process started with
	// (benchmarks change theirs: a shader cache turned off, a test sound
	// server), with p_defaults ("NAME=VALUE") where that environment has no
	// such variable and p_settings over it. Its exit status, or -1 when it
	// could not run or ended by a signal. r_peak_kib is the largest resident
	// size it reached.
	static int run(const std::vector<std::string> &p_argv, const std::vector<std::string> &p_defaults, const std::vector<std::string> &p_settings, long &r_peak_kib);
};
