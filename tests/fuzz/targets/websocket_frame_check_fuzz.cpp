// One direction of a WebSocket connection as it arrives, any bytes split
// anywhere: the header check must stay inside what it is given, keep no
// byte after a fault, and find the same sound bytes and fault however the
// bytes are split.
//
// Layout: a byte whose low bit picks the sender (0 client, 1 server) and
// whose upper bits give the size of the pieces the rest is read in (1-128
// bytes), then the stream.
#include "fuzz_target.h"

#include "modules/websocket/websocket_frame_check.h"

#include <cstdlib>

TANDU_FUZZ_TARGET(websocket_frame_check) {
	if (size < 1) {
		return 0;
	}
	const WebSocketFrameCheck::Sender sender = (data[0] & 1) ? WebSocketFrameCheck::SENDER_SERVER : WebSocketFrameCheck::SENDER_CLIENT;
	const size_t piece = size_t(data[0] >> 1) + 1;
	const uint8_t *stream = data + 1;
	const size_t length = size - 1;

	WebSocketFrameCheck whole(sender);
	const size_t whole_sound = whole.check(stream, length);
	if (whole_sound > length || (whole.get_fault() == 0 && whole_sound != length)) {
		abort();
	}

	WebSocketFrameCheck pieces(sender);
	size_t sound = 0;
	for (size_t at = 0; at < length; at += piece) {
		const size_t n = length - at < piece ? length - at : piece;
		const bool was_failed = pieces.get_fault() != 0;
		const size_t got = pieces.check(stream + at, n);
		if (got > n || (was_failed && got != 0)) {
			abort();
		}
		sound += got;
	}
	if (sound != whole_sound || pieces.get_fault() != whole.get_fault()) {
		abort();
	}
	return 0;
}
