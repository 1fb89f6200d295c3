// The distant players' joins through forged floods at 100,000 requests a
// second, whole: the rows of the ENet test that runs in a network namespace
// of its own (tests/modules/enet/enet_half_open_test.cpp,
// DistantPlayersJoinThroughForgedFloods), over IPv4 and IPv6, eight players
// 100-300 ms away joining a default server at 60 frames a second while a
// raw socket forges the flood's sources. `make test` runs those rows beside
// the rest of a run and weighs them at whatever rate the rig reached there;
// here each row must reach 95% of its rate and every outcome of the test
// holds, or the row fails. The time is the longest join of the two rows;
// the floor is the same joins with no flood. The engine side also prints
// the slowest rate its rows reached and the datagrams the socket lost.
//
// The test binary does the work (the rig is its own), started once a round
// for each side; a build without the tests, or a machine without network
// namespaces, leaves the row with the reason.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

struct DistantFloodRun {
	bool passed = false;
	std::string failure;
	double longest_join_msec = 0;
	double slowest_rate = -1;
	long long lost = 0;
	int rows = 0;
};

// Runs the test's rows picked by p_rows ("full" or "none") and reads their
// lines: "forged flood at N a second over A reached R a second; joins in
// ms: t t t; ...; L lost in the socket; ...".
DistantFloodRun run_distant_rows(const char *p_rows) {
	DistantFloodRun run;
#ifndef TANDU_BENCH_TEST_MODULES
	run.failure = "built without the tests (TANDU_TESTS), whose rig this row runs";
	return run;
#else
	const std::string command = std::string("TANDU_ENET_DISTANT_FLOOD_ROWS=") + p_rows +
			" TANDU_ENET_NAMESPACE_CASES=ENetInNamespace.DistantPlayersJoinThroughForgedFloods '" TANDU_BENCH_TEST_MODULES
			"' --gtest_filter=ENetHalfOpen.RunsInANetworkOfItsOwn 2>&1";
	FILE *out = popen(command.c_str(), "r");
	if (!out) {
		run.failure = "could not start the test binary";
		return run;
	}
	std::string text;
	char buffer[4096];
	size_t n;
	while ((n = fread(buffer, 1, sizeof(buffer), out)) > 0) {
		text.append(buffer, n);
	}
	const int status = pclose(out);
	size_t at = 0;
	while ((at = text.find("forged flood at ", at)) != std::string::npos) {
		const size_t end = text.find('\n', at);
		const std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
		at += 1;
		int asked = 0;
		int reached = 0;
		if (sscanf(line.c_str(), "forged flood at %d a second over %*s reached %d a second", &asked, &reached) != 2) {
			continue;
		}
		run.rows++;
		if (asked > 0) {
			run.slowest_rate = run.slowest_rate < 0 ? reached : std::min(run.slowest_rate, double(reached));
		}
		const size_t joins = line.find("joins in ms:");
		const size_t joins_end = line.find(';', joins);
		if (joins != std::string::npos && joins_end != std::string::npos) {
			const std::string times = line.substr(joins + 12, joins_end - joins - 12);
			const char *p = times.c_str();
			char *next = nullptr;
			for (double t = strtod(p, &next); next != p; t = strtod(p, &next)) {
				run.longest_join_msec = std::max(run.longest_join_msec, t);
				p = next;
			}
		}
		const size_t lost = line.find(" lost in the socket");
		if (lost != std::string::npos) {
			const size_t from = line.rfind(';', lost);
			run.lost += atoll(line.c_str() + (from == std::string::npos ? 0 : from + 1));
		}
	}
	if (status != 0 || text.find("[  PASSED  ] 1 test") == std::string::npos || text.find("SKIPPED") != std::string::npos) {
		const size_t failure = text.find("Failure");
		run.failure = failure == std::string::npos ? "the rows did not run (no network namespaces here?)" : text.substr(failure, 400);
		return run;
	}
	if (run.rows != 2) {
		run.failure = "the test printed " + std::to_string(run.rows) + " rows, not the two asked for";
		return run;
	}
	run.passed = true;
	return run;
#endif
}

void run_side(benchmark::State &state, const char *p_rows) {
	double slowest = -1;
	long long lost = 0;
	for (auto _ : state) {
		const DistantFloodRun run = run_distant_rows(p_rows);
		if (!run.passed) {
			state.SkipWithError(run.failure.c_str());
			break;
		}
		state.SetIterationTime(run.longest_join_msec / 1000.0);
		slowest = slowest < 0 ? run.slowest_rate : std::min(slowest, run.slowest_rate);
		lost += run.lost;
	}
	if (slowest >= 0) {
		state.counters["flood_per_s"] = slowest;
		state.counters["lost"] = double(lost);
	}
}

void BM_ENetDistantJoinsUnderFlood(benchmark::State &state) {
	run_side(state, "full");
}

void BM_ENetDistantJoinsUnderFloodFloor(benchmark::State &state) {
	run_side(state, "none");
}

} // namespace

BENCHMARK(BM_ENetDistantJoinsUnderFlood)->Name("enet_distant_joins_under_flood/engine")->UseManualTime()->Iterations(1);
BENCHMARK(BM_ENetDistantJoinsUnderFloodFloor)->Name("enet_distant_joins_under_flood/floor")->UseManualTime()->Iterations(1);
