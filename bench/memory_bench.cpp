// Allocation from many threads at once: through Memory (with its live-block
// count) against plain malloc and free. The count must not make the threads
// wait on each other.
#include "bench_pair.h"

#include "core/os/memory.h"

#include <cstdlib>
#include <thread>
#include <vector>

namespace {

constexpr int THREAD_COUNT = 8;
constexpr int ROUNDS = 20000;
constexpr int LIVE = 16; // Blocks each thread holds at a time.

template <class Alloc, class Free>
void run_threads(Alloc p_alloc, Free p_free) {
	std::vector<std::thread> threads;
	for (int t = 0; t < THREAD_COUNT; t++) {
		threads.emplace_back([&] {
			void *blocks[LIVE] = {};
			for (int i = 0; i < ROUNDS; i++) {
				int slot = i % LIVE;
				if (blocks[slot]) {
					p_free(blocks[slot]);
				}
				blocks[slot] = p_alloc((size_t)(16 + (i % 7) * 24));
				benchmark::DoNotOptimize(blocks[slot]);
			}
			for (void *b : blocks) {
				if (b) {
					p_free(b);
				}
			}
		});
	}
	for (std::thread &t : threads) {
		t.join();
	}
}

void memory_threads(benchmark::State &state) {
	for (auto _ : state) {
		run_threads([](size_t s) { return Memory::alloc_static(s); }, [](void *p) { Memory::free_static(p); });
	}
}

void malloc_threads(benchmark::State &state) {
	for (auto _ : state) {
		run_threads([](size_t s) { return malloc(s); }, [](void *p) { free(p); });
	}
}

} // namespace

BENCHMARK(memory_threads)->Name("alloc_8_threads/engine")->UseRealTime();
BENCHMARK(malloc_threads)->Name("alloc_8_threads/peer")->UseRealTime();
