#pragma once

#include <cstddef>
#include <string>

// How long one dependent read takes at random over a block of p_bytes, in
// nanoseconds: a chain of pointers through the block's 64-byte lines in a
// shuffled order, so neither the prefetcher nor overlapping reads help. A
// block past what the caches hold reads at the memory's latency; where that
// step lies tells how much of a shared cache this machine had at the time.
double memory_latency_ns(size_t p_bytes);

// One line for a report: the latency at a few block sizes.
std::string memory_latency_line();
