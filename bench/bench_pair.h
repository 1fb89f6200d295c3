#pragma once

#include "bench_quality.h"

#include <benchmark/benchmark.h>

#include <string>

// Every engine case is registered beside what it is measured against, and the
// benchmark main prints the ratios in three groups, since they mean different
// things:
// - a peer is another library doing the same job ("<name>/engine" against
//   "<name>/peer"): a ratio above 1 says a peer does it faster;
// - a floor is the least the work can cost, a raw read or a plain loop with
//   none of the engine's services ("<name>/engine" against "<name>/floor"):
//   the ratio is the price of those services and never reaches 1;
// - two engine paths for the same result ("<name>/path_a" against
//   "<name>/path_b"), such as loading text against loading binary.
#define TANDU_BENCH_PEER(name, engine_fn, peer_fn) \
	BENCHMARK(engine_fn)->Name(#name "/engine");   \
	BENCHMARK(peer_fn)->Name(#name "/peer")

#define TANDU_BENCH_FLOOR(name, engine_fn, floor_fn) \
	BENCHMARK(engine_fn)->Name(#name "/engine");     \
	BENCHMARK(floor_fn)->Name(#name "/floor")

#define TANDU_BENCH_PATHS(name, path_a_fn, path_b_fn) \
	BENCHMARK(path_a_fn)->Name(#name "/path_a");      \
	BENCHMARK(path_b_fn)->Name(#name "/path_b")

// The older unnamed form, "<name>/engine" against "<name>/reference", printed
// in a group of its own until the case says which of the three it is.
#define TANDU_BENCH_PAIR(name, engine_fn, reference_fn) \
	BENCHMARK(engine_fn)->Name(#name "/engine");        \
	BENCHMARK(reference_fn)->Name(#name "/reference")

// A row's quality (bench_quality.h), set by each side after its timed loop
// under the same names: p_value what the work left, p_bound the most the two
// sides may differ by in it and still count as the same work.
inline void tandu_bench_quality(benchmark::State &p_state, const std::string &p_name, double p_value, double p_bound) {
	p_state.counters[BENCH_QUALITY_PREFIX + p_name] = p_value;
	p_state.counters[BENCH_QUALITY_BOUND_PREFIX + p_name] = p_bound;
}
