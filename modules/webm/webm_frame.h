#pragma once

#include <cstdint>

// One packet of a WebM track as the demuxer read it: its bytes, its time
// stamp and whether it starts a key frame. The buffer only grows, so a frame
// object reused for packet after packet stops allocating once it has held the
// largest one.
class WebMFrame {
public:
	WebMFrame() = default;
	~WebMFrame();
	WebMFrame(const WebMFrame &) = delete;
	WebMFrame &operator=(const WebMFrame &) = delete;

	// Room for p_size bytes; the old bytes are not kept. False when out of memory.
	bool reserve(uint64_t p_size);

	bool isValid() const { return bufferSize > 0; }

	long bufferSize = 0;
	long bufferCapacity = 0;
	uint8_t *buffer = nullptr;
	double time = 0;
	bool key = false;
};
