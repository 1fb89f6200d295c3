/*
 * Runs a byte stream through a state machine whose place is kept in members, so a call may end at
 * any byte. After the HTTP head, each frame goes from its first byte to the length, the extended
 * length and mask if it has them, and the payload, then back to the next frame. A fault is final:
 * later calls accept nothing.
 */
#include "modules/websocket/websocket_frame_check.h"

WebSocketFrameCheck::WebSocketFrameCheck(Sender p_sender) :
		sender(p_sender) {}

// The index of the faulty byte is also the count of sound bytes before it.
size_t WebSocketFrameCheck::_fail(size_t p_sound) {
	state = STATE_FAULT;
	fault = CLOSE_PROTOCOL_ERROR;
	return p_sound;
}

size_t WebSocketFrameCheck::check(const uint8_t *p_bytes, size_t p_size) {
	static const char HEAD_END[] = "\r\n\r\n";
	size_t i = 0;
	while (i < p_size) {
		const uint8_t b = p_bytes[i];
		switch (state) {
			case STATE_HEAD:
				if (b == uint8_t(HEAD_END[head_end_matched])) {
					head_end_matched++;
				} else {
					// A CR that breaks the match may itself start the real ending.
					head_end_matched = b == '\r' ? 1 : 0;
				}
				if (head_end_matched == 4) {
					state = STATE_FRAME_START;
				}
				i++;
				break;
			case STATE_FRAME_START:
				control = (b & 0x08) != 0;
				close = (b & 0x0f) == OPCODE_CLOSE;
				state = STATE_LENGTH;
				i++;
				break;
			case STATE_LENGTH: {
				const bool masked = (b & 0x80) != 0;
				const int length = b & 0x7f;
				if (masked != (sender == SENDER_CLIENT)) {
					return _fail(i);
				}
				if (control && length > MAX_CONTROL_PAYLOAD) {
					return _fail(i);
				}
				// A close's body starts with its 2-byte code, or is empty.
				if (close && length == 1) {
					return _fail(i);
				}
				payload_left = uint64_t(length);
				field_left = length == 126 ? 2 : length == 127 ? 8 : 0;
				if (length >= 126) {
					// 126 and 127 only mark a 2- or 8-byte length that follows, so the sum starts
					// from zero: bytes 1, 0 give 256.
					payload_left = 0;
					state = STATE_EXTENDED_LENGTH;
				} else {
					field_left = masked ? 4 : 0;
					state = masked ? STATE_MASK : STATE_PAYLOAD;
				}
				i++;
			} break;
			case STATE_EXTENDED_LENGTH:
				payload_left = (payload_left << 8) | b;
				if (field_left == 1 && payload_left > MAX_PAYLOAD) {
					return _fail(i);
				}
				i++;
				if (--field_left == 0) {
					const bool masked = sender == SENDER_CLIENT;
					field_left = masked ? 4 : 0;
					state = masked ? STATE_MASK : STATE_PAYLOAD;
				}
				break;
			case STATE_MASK:
				i++;
				if (--field_left == 0) {
					state = STATE_PAYLOAD;
				}
				break;
			case STATE_PAYLOAD: {
				// Skipped whole: the payload is the library's to read.
				const uint64_t skip = payload_left < uint64_t(p_size - i) ? payload_left : uint64_t(p_size - i);
				i += size_t(skip);
				payload_left -= skip;
				break;
			}
			case STATE_FAULT:
				return 0;
		}
		// Checked after every step, so a frame with no payload ends with its header, even when
		// that is the call's last byte.
		if (state == STATE_PAYLOAD && payload_left == 0) {
			state = STATE_FRAME_START;
		}
	}
	return p_size;
}
