#pragma once

#include <cstddef>

// Heap pages the main thread's start-up touches anyway (the renderer's
// buffers and tables, the boot image, the first scene and frame), made
// resident while that thread would only wait for the driver to start. Each
// first touch of a fresh heap page is a page fault, and on the start-up's
// longest path, beside the driver's threads faulting in the same process,
// the demo's ~2,000 of them took about a quarter of the main thread's time
// from the driver's context to the first frame.
//
// The pages are left as one free block of the main heap, kept from being
// given back by a guard block allocated just above them: the main thread's
// later allocations are carved from it as from any free block. Once the
// guard goes, what is left of the block may be trimmed as usual. Main thread
// only; each call is harmless on any C library (at worst the pages are
// given back at once).
class StartUpHeap {
public:
	// About what start-up adds to the main thread's heap from the driver's
	// context to the first frame: the empty project 5 MiB, the demo 9.
	static constexpr size_t WARM_BYTES = 8 * 1024 * 1024;
	// Below the C library's least threshold for a mapping of its own
	// (128 KiB), so that each block comes from the heap.
	static constexpr size_t BLOCK_BYTES = 64 * 1024;
	// Past the sizes the C library keeps in per-thread caches without
	// merging, so that its release merges the free blocks around it.
	static constexpr size_t GUARD_BYTES = 4096;

	// Grows the heap by p_bytes of resident pages; the first call only.
	void warm(size_t p_bytes = WARM_BYTES);
	// Lets the guard go.
	void release();

	~StartUpHeap() { release(); }

private:
	void *guard = nullptr;
	bool warmed = false;
};
