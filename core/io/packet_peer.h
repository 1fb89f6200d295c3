#pragma once

#include "core/error_list.h"
#include "core/io/stream_peer.h"
#include "core/pool_vector.h"
#include "core/reference.h"
#include "core/variant.h"
#include "core/vector.h"

// A peer that exchanges whole packets. Each kind of peer implements the
// four raw operations (a peer that lacks one answers ERR_UNAVAILABLE); the
// byte-array packets, the packets that carry one encoded value and the
// script interface are built on them here.
class PacketPeer : public Reference {
	TDCLASS(PacketPeer, Reference);

	Error last_packet_error = OK;
	bool allow_object_decoding = false;

	PoolVector<uint8_t> _get_packet();
	Error _put_packet(const PoolVector<uint8_t> &p_buffer);
	Error _get_packet_error() const { return last_packet_error; }
	Variant _bnd_get_var(bool p_allow_objects = false);

protected:
	static void _bind_methods();

public:
	virtual int get_available_packet_count() const { return 0; }
	// The bytes stay the peer's, valid until its next operation.
	virtual Error get_packet(const uint8_t **r_buffer, int &r_buffer_size) { return ERR_UNAVAILABLE; }
	virtual Error put_packet(const uint8_t *p_buffer, int p_buffer_size) { return ERR_UNAVAILABLE; }
	virtual int get_max_packet_size() const { return 0; }

	virtual Error get_packet_buffer(PoolVector<uint8_t> &r_buffer);
	virtual Error put_packet_buffer(const PoolVector<uint8_t> &p_buffer);

	// One value per packet. Objects travel whole only when the flag or the
	// peer's switch allows it; otherwise they go out as ids and a whole
	// object arriving is refused.
	virtual Error get_var(Variant &r_variant, bool p_allow_objects = false);
	virtual Error put_var(const Variant &p_var, bool p_full_objects = false);

	void set_allow_object_decoding(bool p_enable) { allow_object_decoding = p_enable; }
	bool is_object_decoding_allowed() const { return allow_object_decoding; }
};

// Packets framed over a stream peer: each a 4-byte little-endian length and
// then the bytes.
//
// The input side never grows: bytes are drained from the stream only as far
// as the ring has room, and a frame is taken only once it is whole inside
// it, so what a peer claims as a length cannot make this side allocate. A
// frame longer than the ring can ever hold is an error (see
// get_blocking_frame_size), not a silent stall.
class PacketPeerStream : public PacketPeer {
	TDCLASS(PacketPeerStream, PacketPeer);

	mutable Ref<StreamPeer> peer;
	// Bytes received and not yet taken as packets, from the start. Holds at
	// most its size less one, as a ring of that capacity would.
	struct ReceivedBytes {
		Vector<uint8_t> bytes;
		int used = 0;
		int data_left() const { return used; }
	};
	mutable ReceivedBytes ring_buffer;
	// A taken packet is handed out from here.
	Vector<uint8_t> input_buffer;
	// Where an outgoing frame is assembled.
	Vector<uint8_t> output_buffer;

	Error _poll_buffer() const;
	// The longest packet the ring can ever deliver: its usable bytes less
	// the 4-byte length.
	int _max_frame_length() const { return ring_buffer.bytes.size() - 5; }

protected:
	static void _bind_methods();

public:
	// Drops what was buffered from the previous stream.
	void set_stream_peer(const Ref<StreamPeer> &p_peer);
	Ref<StreamPeer> get_stream_peer() const { return peer; }

	int get_available_packet_count() const override;
	// The length the next frame claims when it can never arrive (longer
	// than the ring can hold), else 0: such a frame blocks every frame
	// behind it, and the stream is of no further use.
	uint32_t get_blocking_frame_size() const;
	Error get_packet(const uint8_t **r_buffer, int &r_buffer_size) override;
	Error put_packet(const uint8_t *p_buffer, int p_buffer_size) override;
	int get_max_packet_size() const override { return output_buffer.size() - 4; }

	// The largest packet each side allows; the buffers become the next
	// power of two of the size plus the 4-byte length.
	void set_input_buffer_max_size(int p_max_size);
	int get_input_buffer_max_size() const { return input_buffer.size() - 4; }
	void set_output_buffer_max_size(int p_max_size);
	int get_output_buffer_max_size() const { return output_buffer.size() - 4; }

	PacketPeerStream();
};
