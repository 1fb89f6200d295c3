#pragma once

#include "core/error_list.h"
#include "core/io/stream_peer.h"
#include "core/reference.h"
#include "core/variant.h"
#include "core/vector.h"

// A peer that exchanges whole packets.
//
// Least form: the raw packet operations (a peer that has none answers
// ERR_UNAVAILABLE) and the packets that carry one value in the binary
// encoding; the byte-array packets and the script interface join with the
// networking core.
class PacketPeer : public Reference {
	TDCLASS(PacketPeer, Reference);

	bool allow_object_decoding = false;

protected:
	static void _bind_methods();

public:
	virtual int get_available_packet_count() const { return 0; }
	// The bytes stay the peer's, valid until its next operation.
	virtual Error get_packet(const uint8_t **r_buffer, int &r_buffer_size) { return ERR_UNAVAILABLE; }
	virtual Error put_packet(const uint8_t *p_buffer, int p_buffer_size) { return ERR_UNAVAILABLE; }
	virtual int get_max_packet_size() const { return 0; }

	// One value per packet. Objects travel whole only when the flag or the
	// peer's switch allows it; otherwise they go out as ids and a whole
	// object arriving is refused.
	virtual Error get_var(Variant &r_variant, bool p_allow_objects = false);
	virtual Error put_var(const Variant &p_packet, bool p_full_objects = false);

	void set_allow_object_decoding(bool p_enable) { allow_object_decoding = p_enable; }
	bool is_object_decoding_allowed() const { return allow_object_decoding; }
};

// Packets framed over a stream peer: each a 4-byte little-endian length and
// then the bytes.
//
// Least form: framing with fixed buffers sized from the setting
// "network/limits/packet_peer_stream/max_buffer_po2"; the script interface
// joins with the networking core. The input side never grows: a frame is
// taken only once it is whole inside the fixed buffer, so what a peer
// claims as a length cannot make this side allocate.
class PacketPeerStream : public PacketPeer {
	TDCLASS(PacketPeerStream, PacketPeer);

	mutable Ref<StreamPeer> peer;
	// Bytes received and not yet taken as packets, from the start.
	mutable Vector<uint8_t> ring;
	mutable int ring_used = 0;
	// A taken packet is handed out from here.
	Vector<uint8_t> input_buffer;
	// Where an outgoing frame is assembled.
	Vector<uint8_t> output_buffer;

	Error _poll_buffer() const;

protected:
	static void _bind_methods();

public:
	// Drops what was buffered from the previous stream.
	void set_stream_peer(const Ref<StreamPeer> &p_peer);
	Ref<StreamPeer> get_stream_peer() const { return peer; }

	int get_available_packet_count() const override;
	// The length the next frame claims when it can never arrive (longer
	// than the input buffer takes), else 0: such a frame blocks every frame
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
