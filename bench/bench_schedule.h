#pragma once

#include <string>
#include <vector>

// The order the benchmark main runs the cases in. An engine case and what it
// is measured against ("<name>/engine" and "<name>/peer", "/floor",
// "/reference"; "<name>/path_a" and "<name>/path_b") run in rounds: in each
// round the engine side once, then the other, so both sample the same
// moments of a shared machine. Run one after the other, all of one side's
// repetitions before the other's, a row's ratio followed what the machine's
// neighbours did in between.

// One call of the benchmark library: the cases it runs, by their full names
// as the library lists them, and the round their times count in.
struct BenchCall {
	// Each round's times count in that round; a call that runs a case more
	// than once in its own order (a case that sets its own repetitions, or a
	// name registered more than once) counts each name's runs in turn:
	// the first run of each name in round 0, the second in round 1, and so on.
	static const int ROUND_PER_RUN = -1;

	std::vector<std::string> names;
	int round = 0;
};

// The calls that run the picked cases (p_picked: the names the filter
// matched, a subset of p_all, both in the library's order) in p_rounds
// rounds. A picked case brings the other side of its pair even when the
// filter did not match it. A case without a counterpart runs p_rounds times
// in a row; a pair whose cases set their own repetitions runs once, in the
// order they were registered.
std::vector<BenchCall> schedule_bench_calls(const std::vector<std::string> &p_all, const std::vector<std::string> &p_picked, int p_rounds);

// A filter (an extended regular expression) that matches exactly p_names.
std::string bench_names_filter(const std::vector<std::string> &p_names);
