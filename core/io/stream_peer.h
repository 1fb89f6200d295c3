#pragma once

#include "core/reference.h"

#include "core/error_list.h"

// A stream of bytes to and from a peer.
//
// Least form: the four data operations each kind of stream implements (a
// stream that has none answers ERR_UNAVAILABLE); the operations built on
// them and the script interface join with the networking core.
class StreamPeer : public Reference {
	TDCLASS(StreamPeer, Reference);

protected:
	static void _bind_methods();

public:
	// Blocking: every byte, or an error.
	virtual Error put_data(const uint8_t *p_data, int p_bytes) { return ERR_UNAVAILABLE; }
	virtual Error get_data(uint8_t *p_buffer, int p_bytes) { return ERR_UNAVAILABLE; }
	// Non-blocking: what the stream takes or holds right now.
	virtual Error put_partial_data(const uint8_t *p_data, int p_bytes, int &r_sent) { return ERR_UNAVAILABLE; }
	virtual Error get_partial_data(uint8_t *p_buffer, int p_bytes, int &r_received) { return ERR_UNAVAILABLE; }
	virtual int get_available_bytes() const { return 0; }
};

// A stream over a byte buffer in memory.
class StreamPeerBuffer : public StreamPeer {
	TDCLASS(StreamPeerBuffer, StreamPeer);

protected:
	static void _bind_methods();
};
