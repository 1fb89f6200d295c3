#pragma once

#include <benchmark/benchmark.h>

// Registers an engine case and its reference as "<name>/engine" and
// "<name>/reference"; the benchmark main prints engine time / reference time.
#define TANDU_BENCH_PAIR(name, engine_fn, reference_fn) \
	BENCHMARK(engine_fn)->Name(#name "/engine");        \
	BENCHMARK(reference_fn)->Name(#name "/reference")
