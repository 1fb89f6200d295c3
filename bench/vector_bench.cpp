// Vector against std::vector: a run of push_back calls (power-of-two growth,
// the capacity kept in the block's header), and copies, which share the
// block until a write where std::vector copies every element at once.
#include "bench_pair.h"

#include "core/vector.h"

#include <vector>

namespace {

constexpr int PUSH_COUNT = 10000;
constexpr int COPY_SIZE = 10000;

// Both sides start empty and neither reserves: PUSH_COUNT ints appended one
// at a time, each side growing by its own policy (the engine doubles its
// block in place where the allocator can, std::vector allocates and moves).
void vector_push_back(benchmark::State &state) {
	for (auto _ : state) {
		Vector<int> v;
		for (int i = 0; i < PUSH_COUNT; i++) {
			v.push_back(i);
		}
		benchmark::DoNotOptimize(v.ptr());
	}
}

void std_vector_push_back(benchmark::State &state) {
	for (auto _ : state) {
		std::vector<int> v;
		for (int i = 0; i < PUSH_COUNT; i++) {
			v.push_back(i);
		}
		benchmark::DoNotOptimize(v.data());
	}
}

// A copy handed around and read, the common case for engine arrays.
void vector_copy(benchmark::State &state) {
	Vector<int> source;
	FAIL_IF(source.resize(COPY_SIZE) != OK);
	for (auto _ : state) {
		Vector<int> copy = source;
		benchmark::DoNotOptimize(copy[COPY_SIZE / 2]);
	}
}

void std_vector_copy(benchmark::State &state) {
	std::vector<int> source(COPY_SIZE);
	for (auto _ : state) {
		std::vector<int> copy = source;
		benchmark::DoNotOptimize(copy[COPY_SIZE / 2]);
	}
}

// A copy that is then written: the engine pays for the copy at the write.
void vector_copy_write(benchmark::State &state) {
	Vector<int> source;
	FAIL_IF(source.resize(COPY_SIZE) != OK);
	for (auto _ : state) {
		Vector<int> copy = source;
		copy.write_proxy[0] = 1;
		benchmark::DoNotOptimize(copy.ptr());
	}
}

void std_vector_copy_write(benchmark::State &state) {
	std::vector<int> source(COPY_SIZE);
	for (auto _ : state) {
		std::vector<int> copy = source;
		copy[0] = 1;
		benchmark::DoNotOptimize(copy.data());
	}
}

} // namespace

TANDU_BENCH_PEER(vector_push_back, vector_push_back, std_vector_push_back);
TANDU_BENCH_PEER(vector_copy, vector_copy, std_vector_copy);
TANDU_BENCH_PEER(vector_copy_write, vector_copy_write, std_vector_copy_write);
