#pragma once

#include <cstddef>
#include <cstdint>

// Reads one direction of a WebSocket connection as it arrives, the opening
// HTTP head first and then frame after frame, for the faults of its frame
// headers that libwebsockets lets through: a client's frame must be masked
// and a server's must not be, a control frame carries at most 125 bytes, a
// close's body is empty or starts with its 2-byte code, and a frame's length
// fits 31 bits (no buffer of ours holds more, and on a 32-bit build the
// library keeps only the low half of a 64-bit length: 2^62 read as 0).
// Each such fault fails the connection with close code 1002. The bytes may
// come split anywhere, down to one at a time; nothing is buffered, so the
// check costs a few bytes of state however long a frame is.
class WebSocketFrameCheck {
public:
	enum Sender {
		SENDER_CLIENT,
		SENDER_SERVER,
	};

	// The close code of a protocol error.
	static const int CLOSE_PROTOCOL_ERROR = 1002;
	// The most a control frame may carry, so that it fits one short header.
	static const int MAX_CONTROL_PAYLOAD = 125;
	// The most any frame may carry.
	static const uint64_t MAX_PAYLOAD = 0x7fffffff;
	static const int OPCODE_CLOSE = 8;

	explicit WebSocketFrameCheck(Sender p_sender);

	// Reads the next bytes of the direction. Returns how many of them are
	// sound: all, or those before the byte that shows a fault (the fault is
	// then kept, and nothing more is read).
	size_t check(const uint8_t *p_bytes, size_t p_size);

	// 0 while sound, else the close code the fault calls for.
	int get_fault() const { return fault; }
	// True once the opening head has ended and no frame is under way: a
	// frame of one's own may go in here.
	bool is_between_frames() const { return state == STATE_FRAME_START; }
	// True once the opening head has ended (or the direction failed).
	bool has_head_ended() const { return state != STATE_HEAD; }

private:
	enum State {
		STATE_HEAD,
		STATE_FRAME_START,
		STATE_LENGTH,
		STATE_EXTENDED_LENGTH,
		STATE_MASK,
		STATE_PAYLOAD,
		STATE_FAULT,
	};

	Sender sender;
	State state = STATE_HEAD;
	int fault = 0;
	// How much of the head's closing CR LF CR LF the last bytes matched.
	int head_end_matched = 0;
	bool control = false;
	bool close = false;
	// Bytes still to come of the current field.
	int field_left = 0;
	uint64_t payload_left = 0;

	size_t _fail(size_t p_sound);
};
