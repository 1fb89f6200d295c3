/*
 * Checks how a list of benchmark names becomes an ordered list of calls, and how a set of names
 * becomes a filter. schedule_bench_calls gets the full list, the picked names and a round count;
 * describe flattens its calls to text so that a table row can state the whole order. The last test
 * compiles the text from bench_names_filter as an extended regular expression and tries it on the
 * names themselves and on near misses.
 */
#include "bench/bench_schedule.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

namespace {

// A call written "round: name, name", "*" for a round counted per run.
std::vector<std::string> describe(const std::vector<BenchCall> &p_calls) {
	std::vector<std::string> out;
	for (const BenchCall &call : p_calls) {
		// ROUND_PER_RUN marks a call that is not repeated per round, so it must not be printed as
		// a number.
		std::string line = call.round == BenchCall::ROUND_PER_RUN ? "*" : std::to_string(call.round);
		line += ":";
		for (size_t i = 0; i < call.names.size(); i++) {
			// The first name follows the colon after a space and later ones after a comma, so two
			// names in round 0 read "0: k/engine/1, k/engine/2".
			line += (i > 0 ? ", " : " ") + call.names[i];
		}
		out.push_back(line);
	}
	return out;
}

// One row: the names registered, the names picked, the rounds asked for and the calls expected, in
// order.
struct ScheduleCase {
	const char *what;
	std::vector<std::string> all;
	std::vector<std::string> picked; // Empty: all of them.
	int rounds;
	std::vector<std::string> calls;
};

TEST(BenchSchedule, PairsRunInRoundsAndTheRestAsBefore) {
	// A pair is the same name with different sides, where /engine, /peer, /floor, /path_a and
	// /path_b act as sides. With two rounds the pair alternates, 0: engine, 0: floor, 1: engine,
	// 1: floor, while a lone case finishes its rounds 0 and 1 before the next case starts.
	const std::vector<ScheduleCase> cases = {
		{ "each round runs the engine side, then its peer; markers after the side differ",
				{ "fib/engine", "fib/peer/manual_time" }, {}, 3,
				{ "0: fib/engine", "0: fib/peer/manual_time", "1: fib/engine", "1: fib/peer/manual_time", "2: fib/engine", "2: fib/peer/manual_time" } },
		{ "a case without a counterpart runs its rounds in a row, in the list's order",
				{ "alone", "emit/engine", "emit/floor", "solo/engine" }, {}, 2,
				{ "0: alone", "1: alone", "0: emit/engine", "0: emit/floor", "1: emit/engine", "1: emit/floor", "0: solo/engine", "1: solo/engine" } },
		{ "the filter picks a pair by either side, and both run",
				{ "a/engine", "a/peer", "b/engine", "b/floor", "c/path_a", "c/path_b" }, { "b/floor", "c/path_a" }, 1,
				{ "0: b/engine", "0: b/floor", "0: c/path_a", "0: c/path_b" } },
		{ "the engine side runs first whatever the order registered",
				{ "x/peer", "x/engine/iterations:3/real_time" }, {}, 1,
				{ "0: x/engine/iterations:3/real_time", "0: x/peer" } },
		{ "one case per argument on each side: each argument's sides run together",
				{ "weld/engine/10", "weld/engine/1000", "weld/peer/10", "weld/peer/1000" }, {}, 2,
				{ "0: weld/engine/10", "0: weld/peer/10", "0: weld/engine/1000", "0: weld/peer/1000",
						"1: weld/engine/10", "1: weld/peer/10", "1: weld/engine/1000", "1: weld/peer/1000" } },
		{ "uneven sides run side by side whole",
				{ "k/engine/1", "k/engine/2", "k/floor" }, {}, 1,
				{ "0: k/engine/1, k/engine/2", "0: k/floor" } },
		{ "an engine case against a peer and a floor: the engine side, then each",
				{ "m/engine", "m/peer", "m/floor" }, {}, 1,
				{ "0: m/engine", "0: m/peer", "0: m/floor" } },
		{ "a pair that sets its own repetitions, registered more than once, runs once as registered",
				{ "s/engine/iterations:12/repeats:1", "s/floor/iterations:12/repeats:1", "s/engine/iterations:12/repeats:1", "s/floor/iterations:12/repeats:1" }, {}, 3,
				{ "*: s/engine/iterations:12/repeats:1, s/floor/iterations:12/repeats:1" } },
		{ "a name without a side is its own case, apart from the pair of the same name",
				{ "q", "q/engine", "q/peer" }, { "q" }, 1,
				{ "0: q" } },
		{ "a side needs a name before it",
				{ "engine", "engine/peer" }, {}, 1,
				{ "0: engine", "0: engine/peer" } },
		{ "the last side in the name decides",
				{ "floor/engine", "floor/peer" }, {}, 1,
				{ "0: floor/engine", "0: floor/peer" } },
	};
	for (const ScheduleCase &c : cases) {
		SCOPED_TRACE(c.what);
		// An empty pick is replaced by the full list here, so this table cannot express "nothing
		// picked"; the next test calls the scheduler directly for that.
		EXPECT_EQ(describe(schedule_bench_calls(c.all, c.picked.empty() ? c.all : c.picked, c.rounds)), c.calls);
	}
}

TEST(BenchSchedule, NothingPickedRunsNothing) {
	EXPECT_TRUE(schedule_bench_calls({ "a/engine", "a/peer", "b" }, {}, 3).empty());
}

TEST(BenchSchedule, FilterMatchesExactlyTheNames) {
	// The names hold characters that mean something in a regular expression: parentheses, a dot, a
	// plus and a bar. Unescaped, they would match other text or miss their own name.
	const std::vector<std::string> names = { "queued_setter/direct call (scale)", "a.b/engine/iterations:3", "x+y|z/peer" };
	const std::regex filter(bench_names_filter(names), std::regex::extended);
	for (const std::string &name : names) {
		// regex_search accepts a match anywhere in the text, so an exact match depends on the
		// filter anchoring both ends.
		EXPECT_TRUE(std::regex_search(name, filter)) << name;
	}
	// Each near miss targets one slip: "aXb" an unescaped dot, "iterations:33" and "/real_time" a
	// missing end anchor, "xx+y|z/peer" a missing start anchor, and "x+y" and "z/peer" a bar read
	// as a choice.
	const char *const others[] = { "queued_setter/direct call scale", "queued_setter/direct call (scale)/real_time", "aXb/engine/iterations:3", "a.b/engine/iterations:33", "xx+y|z/peer", "x+y", "z/peer" };
	for (const char *other : others) {
		EXPECT_FALSE(std::regex_search(other, filter)) << other;
	}
}

} // namespace
