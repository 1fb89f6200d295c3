#include "memory_latency.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

const size_t LINE_BYTES = 64;
const size_t SLOTS_PER_LINE = LINE_BYTES / sizeof(size_t);

} // namespace

double memory_latency_ns(size_t p_bytes) {
	const size_t lines = p_bytes / LINE_BYTES;
	if (lines < 2) {
		return 0;
	}
	// A fixed shuffle (a small linear congruential generator) so runs compare.
	std::vector<size_t> order(lines);
	for (size_t i = 0; i < lines; i++) {
		order[i] = i;
	}
	uint64_t state = 0x2545F4914F6CDD1Dull;
	for (size_t i = lines - 1; i > 0; i--) {
		state = state * 6364136223846793005ull + 1442695040888963407ull;
		const size_t j = (size_t)((state >> 33) % (i + 1));
		const size_t held = order[i];
		order[i] = order[j];
		order[j] = held;
	}
	std::vector<size_t> chain(lines * SLOTS_PER_LINE);
	for (size_t i = 0; i < lines; i++) {
		chain[order[i] * SLOTS_PER_LINE] = order[(i + 1) % lines] * SLOTS_PER_LINE;
	}
	// Enough steps to go round the block a few times; the least of three.
	const size_t steps = lines * 4 < 400000 ? 400000 : lines * 4;
	size_t at = 0;
	double best = 0;
	for (int round = 0; round < 3; round++) {
		const auto start = std::chrono::steady_clock::now();
		for (size_t k = 0; k < steps; k++) {
			at = chain[at];
		}
		const double ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() / (double)steps;
		if (round == 0 || ns < best) {
			best = ns;
		}
	}
	// The chain's end is used, so the walk is not dropped as dead code.
	volatile size_t sink = at;
	(void)sink;
	return best;
}

std::string memory_latency_line() {
	static const size_t SIZES_KIB[] = { 256, 2048, 4096, 8192, 32768 };
	std::string out = "memory latency (dependent random reads):";
	for (size_t kib : SIZES_KIB) {
		const double ns = memory_latency_ns(kib * 1024);
		char part[48];
		if (kib < 1024) {
			snprintf(part, sizeof(part), " %zu KiB %.1f ns,", kib, ns);
		} else {
			snprintf(part, sizeof(part), " %zu MiB %.1f ns,", kib / 1024, ns);
		}
		out += part;
	}
	out.back() = '.';
	return out;
}
