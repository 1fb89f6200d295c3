/*
 * Builds byte-array packets and encoded values on the raw packet operations, and implements those
 * operations over a byte stream. On the way in, _poll_buffer moves bytes from the stream to
 * ring_buffer, and get_packet copies the first whole frame to input_buffer and closes the gap. On
 * the way out, put_packet assembles length and bytes in output_buffer and hands them to the
 * stream. The next frame's length is therefore always at the start of ring_buffer, which the
 * counting and checking methods rely on.
 */
#include "core/io/packet_peer.h"

#include "core/class_db.h"
#include "core/io/marshalls.h"
#include "core/project_settings.h"

#include <cstring>

// The buffer size, as a power of two, when the setting is not there.
static const int DEFAULT_BUFFER_PO2 = 16;
// Larger would overflow the int sizes.
static const int MAX_BUFFER_PO2 = 30;

// Copies the packet into the caller's own array, because the pointer from get_packet lasts only
// until the peer's next operation.
Error PacketPeer::get_packet_buffer(PoolVector<uint8_t> &r_buffer) {
	const uint8_t *buffer;
	int buffer_size;
	Error err = get_packet(&buffer, buffer_size);
	if (err) {
		return err;
	}
	err = r_buffer.resize(buffer_size);
	if (err) {
		return err;
	}
	// An empty packet gives an empty array and OK; there is nothing to copy.
	if (buffer_size > 0) {
		PoolVector<uint8_t>::Write w = r_buffer.write();
		memcpy(w.ptr(), buffer, buffer_size);
	}
	return OK;
}

Error PacketPeer::put_packet_buffer(const PoolVector<uint8_t> &p_buffer) {
	int len = p_buffer.size();
	// An empty array succeeds without reaching put_packet, so no empty packet is sent this way.
	if (len == 0) {
		return OK;
	}
	PoolVector<uint8_t>::Read r = p_buffer.read();
	return put_packet(r.ptr(), len);
}

PoolVector<uint8_t> PacketPeer::_get_packet() {
	PoolVector<uint8_t> raw;
	// A script receives only the array, so the error is kept for get_packet_error. That is how it
	// tells an empty packet (OK) from a failed read.
	last_packet_error = get_packet_buffer(raw);
	if (last_packet_error != OK) {
		raw.clear();
	}
	return raw;
}

Error PacketPeer::_put_packet(const PoolVector<uint8_t> &p_buffer) {
	return put_packet_buffer(p_buffer);
}

Variant PacketPeer::_bnd_get_var(bool p_allow_objects) {
	Variant var;
	// The error is not passed on: when there is no packet, var is left untouched and the script
	// gets null.
	get_var(var, p_allow_objects);
	return var;
}

void PacketPeer::_bind_methods() {
	ClassDB::bind_method("get_var", &PacketPeer::_bnd_get_var, false);
	ClassDB::bind_method("put_var", &PacketPeer::put_var, false);
	ClassDB::bind_method("get_packet", &PacketPeer::_get_packet);
	ClassDB::bind_method("put_packet", &PacketPeer::_put_packet);
	ClassDB::bind_method("get_packet_error", &PacketPeer::_get_packet_error);
	ClassDB::bind_method("get_available_packet_count", &PacketPeer::get_available_packet_count);
	ClassDB::bind_method("set_allow_object_decoding", &PacketPeer::set_allow_object_decoding);
	ClassDB::bind_method("is_object_decoding_allowed", &PacketPeer::is_object_decoding_allowed);

	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "allow_object_decoding"), "set_allow_object_decoding", "is_object_decoding_allowed");
}

Error PacketPeer::get_var(Variant &r_variant, bool p_allow_objects) {
	const uint8_t *buffer;
	int buffer_size;
	Error err = get_packet(&buffer, buffer_size);
	if (err) {
		return err;
	}
	// The peer's switch widens what the argument allows and cannot narrow it: either one is enough
	// to accept whole objects.
	return decode_variant(r_variant, buffer, buffer_size, nullptr, p_allow_objects || allow_object_decoding);
}

Error PacketPeer::put_var(const Variant &p_var, bool p_full_objects) {
	const bool full_objects = p_full_objects || allow_object_decoding;
	int len;
	// Encodes twice: with a null buffer only to learn the length, then into a buffer of that
	// length. Both passes need the same full_objects, or the second could write a different number
	// of bytes than was measured.
	Error err = encode_variant(p_var, nullptr, len, full_objects);
	if (err) {
		return err;
	}
	if (len == 0) {
		return OK;
	}
	Vector<uint8_t> buf;
	FAIL_IF_V(buf.resize(len) != OK, ERR_OUT_OF_MEMORY);
	err = encode_variant(p_var, buf.ptrw(), len, full_objects);
	FAIL_IF_V(err, err);
	return put_packet(buf.ptr(), len);
}

// The smallest power of two that holds a frame of p_max_size bytes and its
// length; the setters refuse sizes past MAX_BUFFER_PO2 before asking.
static int _next_power_of_2_size(int p_max_size) {
	// For 1000 bytes the frame takes 1004, so the result is 1024.
	return int(next_power_of_2(uint32_t(p_max_size + 4)));
}

Error PacketPeerStream::_poll_buffer() const {
	FAIL_IF_V(peer.is_null(), ERR_UNCONFIGURED);
	// One byte stays free: with 65,536 bytes and 65,000 used, at most 535 are asked for. When
	// nothing is free the rest waits in the stream, and that counts as OK.
	const int space = ring_buffer.bytes.size() - 1 - ring_buffer.used;
	if (space <= 0) {
		return OK;
	}
	int read = 0;
	Error err = peer->get_partial_data(ring_buffer.bytes.ptrw() + ring_buffer.used, space, read);
	if (err) {
		return err;
	}
	ring_buffer.used += read;
	return OK;
}

void PacketPeerStream::set_stream_peer(const Ref<StreamPeer> &p_peer) {
	// Setting the same stream again keeps the buffered bytes. Dropping them could lose the start
	// of a frame, and the middle of it would then be read as a length.
	if (p_peer == peer) {
		return;
	}
	ring_buffer.used = 0;
	peer = p_peer;
}

// Needs four readable bytes at p_bytes. The shifts give the same result on a machine of either
// byte order: 0, 1, 0, 0 is 256.
static uint32_t _frame_length(const uint8_t *p_bytes) {
	return uint32_t(p_bytes[0]) | (uint32_t(p_bytes[1]) << 8) | (uint32_t(p_bytes[2]) << 16) | (uint32_t(p_bytes[3]) << 24);
}

// Walks the frames without taking them. With 20 bytes buffered and a first length of 6, the second
// frame starts at 10; if it claims 8, only 6 bytes follow its length, so the count is 1. A failed
// poll is ignored, so that frames received earlier still count.
int PacketPeerStream::get_available_packet_count() const {
	_poll_buffer();
	int count = 0;
	int offset = 0;
	// Lengths are compared with what is buffered before anything is read
	// past them.
	while (ring_buffer.used - offset >= 4) {
		const uint32_t len = _frame_length(ring_buffer.bytes.ptr() + offset);
		offset += 4;
		// Compared unsigned: as an int, a length of 0xFFFFFFFF would be -1 and pass for one that
		// fits.
		if (len > uint32_t(ring_buffer.used - offset)) {
			break;
		}
		offset += int(len);
		count++;
	}
	return count;
}

// Judges only what is already buffered and does not read the stream, so call it after a method
// that polls, such as get_available_packet_count.
uint32_t PacketPeerStream::get_blocking_frame_size() const {
	if (ring_buffer.used < 4) {
		return 0;
	}
	const uint32_t len = _frame_length(ring_buffer.bytes.ptr());
	return len > uint32_t(_max_frame_length()) ? len : 0;
}

Error PacketPeerStream::get_packet(const uint8_t **r_buffer, int &r_buffer_size) {
	FAIL_IF_V(peer.is_null(), ERR_UNCONFIGURED);
	// The result is left aside on purpose of order: a frame already whole in the buffer can still
	// be taken after the stream has failed.
	_poll_buffer();
	int remaining = ring_buffer.used;
	FAIL_IF_V(remaining < 4, ERR_UNAVAILABLE);
	const uint32_t len = _frame_length(ring_buffer.bytes.ptr());
	// A frame that can never fit would otherwise wait for ever.
	if (len > uint32_t(_max_frame_length())) {
		REPORT_ERROR("A frame of " + String::num_uint64(len) + " bytes is longer than the " + itos(_max_frame_length()) + " this peer can take; the stream is of no further use.");
		// Nothing is removed from the buffer, so each later call meets the same length and gives
		// the same answer until another stream is set.
		return ERR_INVALID_DATA;
	}
	remaining -= 4;
	// The length fits an int here: it is within the longest frame.
	FAIL_IF_V(remaining < (int)len, ERR_UNAVAILABLE);
	FAIL_IF_V(input_buffer.size() < (int)len, ERR_UNAVAILABLE);
	uint8_t *in = input_buffer.ptrw();
	memcpy(in, ring_buffer.bytes.ptr() + 4, len);
	ring_buffer.used -= 4 + int(len);
	// Moves the rest to the front, where the next length is expected. The ranges may overlap,
	// hence memmove. With 20 bytes used and a length of 6, the last 10 bytes move from offset 10
	// to 0; used was lowered first and is their count.
	memmove(ring_buffer.bytes.ptrw(), ring_buffer.bytes.ptr() + 4 + len, ring_buffer.used);
	*r_buffer = in;
	r_buffer_size = int(len);
	return OK;
}

Error PacketPeerStream::put_packet(const uint8_t *p_buffer, int p_buffer_size) {
	FAIL_IF_V(peer.is_null(), ERR_UNCONFIGURED);
	// Polling first reports a failed stream before anything is written to it.
	Error err = _poll_buffer();
	if (err) {
		return err;
	}
	if (p_buffer_size == 0) {
		return OK;
	}
	FAIL_IF_V(p_buffer_size < 0, ERR_INVALID_PARAMETER);
	// The length shares the buffer with the packet: 65,536 bytes take a packet of at most 65,532.
	FAIL_IF_V(p_buffer_size + 4 > output_buffer.size(), ERR_INVALID_PARAMETER);
	uint8_t *out = output_buffer.ptrw();
	encode_uint32(uint32_t(p_buffer_size), out);
	memcpy(out + 4, p_buffer, p_buffer_size);
	return peer->put_data(out, p_buffer_size + 4);
}

void PacketPeerStream::set_input_buffer_max_size(int p_max_size) {
	// The new ring starts without the old one's contents, so the size can change only while
	// nothing is buffered.
	FAIL_IF(ring_buffer.data_left());
	FAIL_IF(p_max_size < 0 || p_max_size > (1 << MAX_BUFFER_PO2) - 4);
	const int size = _next_power_of_2_size(p_max_size);
	// Both or neither: the two are made aside and taken together, so a peer
	// that cannot have the second keeps the buffers it had, of one size.
	Vector<uint8_t> new_ring;
	FAIL_IF(new_ring.resize(size) != OK);
	Vector<uint8_t> new_input;
	FAIL_IF(new_input.resize(size) != OK);
	ring_buffer.bytes = new_ring;
	input_buffer = new_input;
}

void PacketPeerStream::set_output_buffer_max_size(int p_max_size) {
	FAIL_IF(p_max_size < 0 || p_max_size > (1 << MAX_BUFFER_PO2) - 4);
	// Unlike the input side this needs no check for waiting data: a frame is built and handed on
	// within one put_packet.
	FAIL_IF(output_buffer.resize(_next_power_of_2_size(p_max_size)) != OK);
}

void PacketPeerStream::_bind_methods() {
	ClassDB::bind_method("set_stream_peer", &PacketPeerStream::set_stream_peer);
	ClassDB::bind_method("get_stream_peer", &PacketPeerStream::get_stream_peer);
	ClassDB::bind_method("set_input_buffer_max_size", &PacketPeerStream::set_input_buffer_max_size);
	ClassDB::bind_method("set_output_buffer_max_size", &PacketPeerStream::set_output_buffer_max_size);
	ClassDB::bind_method("get_input_buffer_max_size", &PacketPeerStream::get_input_buffer_max_size);
	ClassDB::bind_method("get_output_buffer_max_size", &PacketPeerStream::get_output_buffer_max_size);

	ADD_PROPERTY(PropertyInfo(Variant::INT, "input_buffer_max_size"), "set_input_buffer_max_size", "get_input_buffer_max_size");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "output_buffer_max_size"), "set_output_buffer_max_size", "get_output_buffer_max_size");
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "stream_peer", PROPERTY_HINT_RESOURCE_TYPE, "StreamPeer", 0), "set_stream_peer", "get_stream_peer");
}

PacketPeerStream::PacketPeerStream() {
	int po2 = DEFAULT_BUFFER_PO2;
	ProjectSettings *settings = ProjectSettings::get_singleton();
	if (settings && settings->has_setting("network/limits/packet_peer_stream/max_buffer_po2")) {
		// The setting is an exponent: 16 makes each of the three buffers 1 << 16 = 65,536 bytes.
		po2 = CLAMP(int(settings->get("network/limits/packet_peer_stream/max_buffer_po2")), 2, MAX_BUFFER_PO2);
	}
	FAIL_IF(ring_buffer.bytes.resize(1 << po2) != OK);
	FAIL_IF(input_buffer.resize(1 << po2) != OK);
	FAIL_IF(output_buffer.resize(1 << po2) != OK);
}
