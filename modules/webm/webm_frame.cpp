/*
 * Manages a packet's byte buffer, replacing it only when more room is needed.
 */
#include "modules/webm/webm_frame.h"

#include "core/os/memory.h"

WebMFrame::~WebMFrame() {
	if (buffer) {
		Memory::free_static(buffer);
	}
}

bool WebMFrame::reserve(uint64_t p_size) {
	if (p_size <= uint64_t(bufferCapacity)) {
		return true;
	}
	// The old buffer is freed only after this succeeds, so a failure leaves the frame unchanged.
	uint8_t *grown = static_cast<uint8_t *>(Memory::alloc_static(p_size));
	if (!grown) {
		return false;
	}
	if (buffer) {
		Memory::free_static(buffer);
	}
	buffer = grown;
	bufferCapacity = long(p_size);
	return true;
}
