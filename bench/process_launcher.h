#pragma once

// Runs whole programs for the start-up benchmarks from a small process forked
// before any benchmark runs. A program forked from the benchmark process itself
// pays for copying that process's page tables, and its peak resident size
// (ru_maxrss) starts at the size the benchmark process had grown to by then,
// so a whole `make bench` measured the earlier benchmarks' heap, not the
// program's start-up.

#include <cstdint>
#include <string>
#include <vector>

class ProcessLauncher {
public:
	// Forks the launcher; call it first in main, while the process is small.
	// Without it, run() forks from the caller.
	static void start();

	// The first presents a run reports (more are counted, not kept): enough
	// for the whole-frame cases' warm-up and timed frames.
	static constexpr int KEPT_PRESENTS = 128;

	struct Outcome {
		// The exit status, or -1 when the program could not run or ended by a signal.
		int status = -1;
		// The largest resident size it reached.
		long peak_kib = 0;
		// With a present shim: how many frames it presented, and when each of the
		// first KEPT_PRESENTS was (nanoseconds from just before its fork).
		int presents = 0;
		int64_t present_ns[KEPT_PRESENTS] = {};
	};

	// Runs p_argv (the program's path first) to its end with its standard
	// streams on /dev/null, in the environment this process started with
	// (benchmarks change theirs: a shader cache turned off, a test sound
	// server), with p_defaults ("NAME=VALUE") where that environment has no
	// such variable and p_settings over it. A non-empty p_present_shim
	// (bench/floor/present_stamp.c, built as a library) is preloaded into the
	// program to stamp each frame it presents. A program still running
	// p_deadline_seconds after its start is killed and counts as one that did
	// not run (0: no deadline, the wait as the start-up cases time it).
	// "XDG_DATA_HOME=" a folder of this run's own (made once), so the programs
	// run keep their user data out of the home directory; empty when the
	// folder cannot be made.
	static const std::vector<std::string> &private_data_home();

	static Outcome run(const std::vector<std::string> &p_argv, const std::vector<std::string> &p_defaults, const std::vector<std::string> &p_settings, const std::string &p_present_shim, int p_deadline_seconds = 0);
};
