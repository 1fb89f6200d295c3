#include "core/io/packet_peer.h"

#include "core/io/marshalls.h"
#include "core/project_settings.h"

#include <cstring>

// The buffer size, as a power of two, when the setting is not there.
static const int DEFAULT_BUFFER_PO2 = 16;
// Larger would overflow the int sizes.
static const int MAX_BUFFER_PO2 = 30;

void PacketPeer::_bind_methods() {
}

Error PacketPeer::get_var(Variant &r_variant, bool p_allow_objects) {
	const uint8_t *buffer;
	int buffer_size;
	Error err = get_packet(&buffer, buffer_size);
	if (err) {
		return err;
	}
	return decode_variant(r_variant, buffer, buffer_size, nullptr, p_allow_objects || allow_object_decoding);
}

Error PacketPeer::put_var(const Variant &p_packet, bool p_full_objects) {
	const bool full_objects = p_full_objects || allow_object_decoding;
	int len;
	Error err = encode_variant(p_packet, nullptr, len, full_objects);
	if (err) {
		return err;
	}
	if (len == 0) {
		return OK;
	}
	Vector<uint8_t> buf;
	buf.resize(len);
	err = encode_variant(p_packet, buf.ptrw(), len, full_objects);
	FAIL_IF_V(err, err);
	return put_packet(buf.ptr(), len);
}

static int _next_power_of_2_size(int p_max_size) {
	FAIL_IF_V(p_max_size < 0 || p_max_size > (1 << MAX_BUFFER_PO2) - 4, 1 << DEFAULT_BUFFER_PO2);
	return int(next_power_of_2(uint32_t(p_max_size + 4)));
}

Error PacketPeerStream::_poll_buffer() const {
	FAIL_IF_V(peer.is_null(), ERR_UNCONFIGURED);
	const int space = ring.size() - 1 - ring_used;
	if (space <= 0) {
		return OK;
	}
	int read = 0;
	Error err = peer->get_partial_data(ring.ptrw() + ring_used, space, read);
	if (err) {
		return err;
	}
	ring_used += read;
	return OK;
}

void PacketPeerStream::set_stream_peer(const Ref<StreamPeer> &p_peer) {
	if (p_peer == peer) {
		return;
	}
	ring_used = 0;
	peer = p_peer;
}

static uint32_t _frame_length(const uint8_t *p_bytes) {
	return uint32_t(p_bytes[0]) | (uint32_t(p_bytes[1]) << 8) | (uint32_t(p_bytes[2]) << 16) | (uint32_t(p_bytes[3]) << 24);
}

int PacketPeerStream::get_available_packet_count() const {
	_poll_buffer();
	int count = 0;
	int offset = 0;
	// Lengths are compared with what is buffered before anything is read
	// past them.
	while (ring_used - offset >= 4) {
		const uint32_t len = _frame_length(ring.ptr() + offset);
		offset += 4;
		if (len > uint32_t(ring_used - offset)) {
			break;
		}
		offset += int(len);
		count++;
	}
	return count;
}

uint32_t PacketPeerStream::get_blocking_frame_size() const {
	if (ring_used < 4) {
		return 0;
	}
	const uint32_t len = _frame_length(ring.ptr());
	return len > uint32_t(get_input_buffer_max_size()) ? len : 0;
}

Error PacketPeerStream::get_packet(const uint8_t **r_buffer, int &r_buffer_size) {
	FAIL_IF_V(peer.is_null(), ERR_UNCONFIGURED);
	_poll_buffer();
	const int remaining = ring_used - 4;
	FAIL_IF_V(remaining < 0, ERR_UNAVAILABLE);
	const uint32_t len = _frame_length(ring.ptr());
	FAIL_IF_V(len > uint32_t(remaining), ERR_UNAVAILABLE);
	FAIL_IF_V(len > uint32_t(input_buffer.size()), ERR_UNAVAILABLE);
	uint8_t *in = input_buffer.ptrw();
	memcpy(in, ring.ptr() + 4, len);
	ring_used -= 4 + int(len);
	memmove(ring.ptrw(), ring.ptr() + 4 + len, ring_used);
	*r_buffer = in;
	r_buffer_size = int(len);
	return OK;
}

Error PacketPeerStream::put_packet(const uint8_t *p_buffer, int p_buffer_size) {
	FAIL_IF_V(peer.is_null(), ERR_UNCONFIGURED);
	Error err = _poll_buffer();
	if (err) {
		return err;
	}
	if (p_buffer_size == 0) {
		return OK;
	}
	FAIL_IF_V(p_buffer_size < 0, ERR_INVALID_PARAMETER);
	FAIL_IF_V(p_buffer_size + 4 > output_buffer.size(), ERR_INVALID_PARAMETER);
	uint8_t *out = output_buffer.ptrw();
	encode_uint32(uint32_t(p_buffer_size), out);
	memcpy(out + 4, p_buffer, p_buffer_size);
	return peer->put_data(out, p_buffer_size + 4);
}

void PacketPeerStream::set_input_buffer_max_size(int p_max_size) {
	FAIL_IF(ring_used);
	const int size = _next_power_of_2_size(p_max_size);
	ring.resize(size);
	input_buffer.resize(size);
}

void PacketPeerStream::set_output_buffer_max_size(int p_max_size) {
	output_buffer.resize(_next_power_of_2_size(p_max_size));
}

void PacketPeerStream::_bind_methods() {
}

PacketPeerStream::PacketPeerStream() {
	int po2 = DEFAULT_BUFFER_PO2;
	ProjectSettings *settings = ProjectSettings::get_singleton();
	if (settings && settings->has_setting("network/limits/packet_peer_stream/max_buffer_po2")) {
		po2 = CLAMP(int(settings->get("network/limits/packet_peer_stream/max_buffer_po2")), 2, MAX_BUFFER_PO2);
	}
	ring.resize(1 << po2);
	input_buffer.resize(1 << po2);
	output_buffer.resize(1 << po2);
}
