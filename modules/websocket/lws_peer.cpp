/*
 * Queues WebSocket messages in two rings between a caller and one libwebsockets connection.
 * Received fragments enter through read_wsi(), become takeable once their message is final, and
 * leave through get_packet(); put_packet() fills the other ring, which write_wsi() empties one
 * message at a time. Both directions pass through the same transfer buffer, so a taken message
 * lasts only until the next take, write or close. A non-null wsi means attached, and most calls
 * fail without it. close() detaches at once but keeps the code and reason for a later
 * send_close_status().
 */
#include "modules/websocket/lws_peer.h"

#include "modules/websocket/lws_library.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstring>

Error LWSPeer::set_wsi(struct lws *p_wsi, unsigned int p_in_buf_size, unsigned int p_in_pkt_size, unsigned int p_out_buf_size, unsigned int p_out_pkt_size) {
	FAIL_IF_V(wsi != nullptr, FAILED);
	FAIL_IF_V(p_in_buf_size > MAX_SHIFT || p_in_pkt_size > MAX_SHIFT || p_out_buf_size > MAX_SHIFT || p_out_pkt_size > MAX_SHIFT, ERR_INVALID_PARAMETER);

	const Error err = _size_buffers(p_in_buf_size, p_in_pkt_size, p_out_buf_size, p_out_pkt_size);
	if (err != OK) {
		return err;
	}
	// Set only after the buffers are sized, because a non-null wsi is what marks the peer as
	// connected and refuses a second attach.
	wsi = p_wsi;
	return OK;
}

void LWSPeer::set_write_mode(WriteMode p_mode) {
	write_mode = p_mode;
}

WebSocketPeer::WriteMode LWSPeer::get_write_mode() const {
	return write_mode;
}

Error LWSPeer::read_wsi(void *in, size_t len) {
	FAIL_IF_V(!is_connected_to_host(), FAILED);
	return _read_fragment(in, len, lws_library().lws_is_first_fragment(wsi), lws_library().lws_is_final_fragment(wsi), lws_library().lws_frame_is_binary(wsi));
}

// in_size counts the payload bytes of the unfinished message already in the ring, and -1 means the
// rest of a dropped message is being skipped. Fragments of 2 and 3 bytes take it from 0 to 2 to 5,
// and the final one then queues a single message of 5 bytes.
Error LWSPeer::_read_fragment(const void *in, size_t len, bool p_first, bool p_final, bool p_binary) {
	if (p_first) {
		// An unfinished message before it leaves no bytes behind.
		if (in_size > 0) {
			in_buffer.discard_payload(in_size);
		}
		in_size = 0;
	} else if (in_size == -1) {
		// Another piece of a message that did not fit.
		return ERR_FILE_CORRUPT;
	}

	Error err = in_buffer.write_packet((const uint8_t *)in, uint32_t(len), nullptr);
	if (err != OK) {
		// in_size does not yet include the fragment that failed, so this removes just the earlier
		// pieces. With -1 set, later pieces are refused until a first fragment starts a new
		// message.
		in_buffer.discard_payload(in_size);
		in_size = -1;
		FAIL_NOW_V(err);
	}

	in_size += int(len);

	if (p_final) {
		uint8_t is_string = p_binary ? 0 : 1;
		// The payload is in the ring already; this call adds only the record of its total length
		// and text flag, which makes it a whole message.
		err = in_buffer.write_packet(nullptr, uint32_t(in_size), &is_string);
		if (err != OK) {
			in_buffer.discard_payload(in_size);
			in_size = -1;
			FAIL_NOW_V(err);
		}
		// Queued: no bytes of it count towards the next message.
		in_size = 0;
	}

	return OK;
}

size_t LWSPeer::get_buffer_bytes() const {
	return in_buffer.get_capacity_bytes() + out_buffer.get_capacity_bytes() + size_t(transfer_buffer.size());
}

Error LWSPeer::_size_buffers(unsigned int p_in_buf_size, unsigned int p_in_pkt_size, unsigned int p_out_buf_size, unsigned int p_out_pkt_size) {
	Error err = in_buffer.resize(int(p_in_pkt_size), int(p_in_buf_size));
	if (err == OK) {
		err = out_buffer.resize(int(p_out_pkt_size), int(p_out_buf_size));
	}
	if (err == OK) {
		// Room for the larger ring's content in either direction, plus the LWS_PRE bytes that
		// lws_write() needs in front of a payload. Exponents 16 and 14 give 65536 + LWS_PRE.
		err = transfer_buffer.resize((1 << MAX(p_in_buf_size, p_out_buf_size)) + LWS_PRE);
	}
	if (err != OK) {
		// Rings of one slot hold nothing: nothing can be written past them.
		in_buffer.clear();
		out_buffer.clear();
		transfer_buffer.clear();
		REPORT_ERROR("Refused a WebSocket connection: its buffers of 2^" + itos(p_in_buf_size) + " and 2^" + itos(p_out_buf_size) + " bytes for 2^" + itos(p_in_pkt_size) +
				" and 2^" + itos(p_out_pkt_size) + " messages cannot be had (the limits under network/limits/websocket_client and websocket_server).");
	}
	return err;
}

Error LWSPeer::_take_received(const uint8_t **r_buffer, int &r_size) {
	r_size = 0;
	if (in_buffer.packets_left() == 0) {
		return ERR_UNAVAILABLE;
	}
	int read = 0;
	PoolVector<uint8_t>::Write rw = transfer_buffer.write();
	uint8_t is_string = 0;
	in_buffer.read_packet(rw.ptr(), transfer_buffer.size(), &is_string, read);
	was_string = is_string != 0;
	*r_buffer = rw.ptr();
	r_size = read;
	return OK;
}

Error LWSPeer::write_wsi() {
	FAIL_IF_V(!is_connected_to_host(), FAILED);

	PoolVector<uint8_t> tmp;
	int count = out_buffer.packets_left();
	if (count == 0) {
		return OK;
	}

	int read = 0;
	uint8_t is_string = 0;
	PoolVector<uint8_t>::Write rw = transfer_buffer.write();
	out_buffer.read_packet(&(rw[LWS_PRE]), transfer_buffer.size() - LWS_PRE, &is_string, read);

	enum lws_write_protocol mode = is_string ? LWS_WRITE_TEXT : LWS_WRITE_BINARY;
	lws_library().lws_write(wsi, &(rw[LWS_PRE]), size_t(read), mode);

	// count was taken before the read, so above 1 means messages remain. Each call writes one and
	// asks for another writable callback: with 3 queued, the first two calls ask again and the
	// third does not.
	if (count > 1) {
		lws_library().lws_callback_on_writable(wsi);
	}
	return OK;
}

Error LWSPeer::put_packet(const uint8_t *p_buffer, int p_buffer_size) {
	FAIL_IF_V(!is_connected_to_host(), FAILED);

	// The mode is stored with each message, so changing it later leaves queued messages as they
	// were.
	uint8_t is_string = write_mode == WRITE_MODE_TEXT;
	Error err = out_buffer.write_packet(p_buffer, uint32_t(p_buffer_size), &is_string);
	lws_library().lws_callback_on_writable(wsi);
	// A packet that did not fit is lost: the caller hears of it.
	return err == OK ? OK : ERR_OUT_OF_MEMORY;
}

Error LWSPeer::get_packet(const uint8_t **r_buffer, int &r_buffer_size) {
	r_buffer_size = 0;
	FAIL_IF_V(!is_connected_to_host(), FAILED);
	return _take_received(r_buffer, r_buffer_size);
}

int LWSPeer::get_available_packet_count() const {
	if (!is_connected_to_host()) {
		return 0;
	}
	return in_buffer.packets_left();
}

bool LWSPeer::was_string_packet() const {
	return was_string;
}

bool LWSPeer::is_connected_to_host() const {
	return wsi != nullptr;
}

// The codes a close frame may carry (RFC 6455, 7.4): the rest wrap past
// 16 bits, or are kept for the protocol's own use, and fail the close at
// the other end.
static bool _is_sendable_close_code(int p_code) {
	return (p_code >= 1000 && p_code <= 1003) || (p_code >= 1007 && p_code <= 1014) || (p_code >= 3000 && p_code <= 4999);
}

void LWSPeer::close(int p_code, String p_reason) {
	if (wsi != nullptr && !_is_sendable_close_code(p_code)) {
		// Still a close, and a clean one: the library sends no frame without
		// a code.
		REPORT_ERROR("Close code " + itos(p_code) + " can't go in a close frame: the connection closes with 1000 instead.");
		p_code = 1000;
	}
	if (wsi != nullptr) {
		// These outlive the detaching below. send_close_status() reads them when wsi is already
		// null, which is why it is handed the connection.
		close_code = p_code;
		close_reason = p_reason;
		PeerSessionData *data = ((PeerSessionData *)lws_library().lws_wsi_user(wsi));
		if (data) {
			data->close_requested = true;
			data->was_clean_close = true;
		}
		lws_library().lws_callback_on_writable(wsi);
		lws_library().lws_set_timeout(wsi, PENDING_TIMEOUT_CLOSE_SEND, CLOSE_SEND_SEC);
	} else {
		close_code = -1;
		close_reason = "";
	}
	wsi = nullptr;
	address_fd = -1;
	address_host = IP_Address();
	address_port = 0;
	in_buffer.clear();
	out_buffer.clear();
	in_size = 0;
	was_string = false;
	transfer_buffer.clear();
}

void LWSPeer::detach() {
	// Clearing wsi first sends close() down the branch that makes no library call and drops any
	// stored code.
	wsi = nullptr;
	close(1000, "");
}

void LWSPeer::send_close_status(struct lws *p_wsi) {
	if (close_code == -1) {
		return;
	}

	CharString reason = close_reason.utf8();
	// The size of a non-empty CharString counts its terminating zero: "bye" has size 4 and length
	// 3.
	int len = reason.size() > 0 ? reason.size() - 1 : 0;
	// A control frame carries at most 125 bytes, and the code takes 2 of them.
	FAIL_IF(len > 123);

	lws_library().lws_close_reason(p_wsi, (enum lws_close_status)close_code, (unsigned char *)reason.get_data(), size_t(len));
	close_code = -1;
	close_reason = "";
}

String LWSPeer::get_close_reason(void *in, size_t len, int &r_code) {
	String s;
	r_code = 0;
	if (len < 2) {
		return s;
	}

	const uint8_t *b = (const uint8_t *)in;
	// The code comes high byte first: 0x03 0xE8 gives 1000. A payload under 2 bytes has none and
	// reports 0.
	r_code = b[0] << 8 | b[1];

	if (len > 2) {
		s.parse_utf8((const char *)(b + 2), int(len - 2));
	}
	return s;
}

int LWSPeer::_address_socket() const {
	return address_fd >= 0 ? address_fd : lws_library().lws_get_socket_fd(wsi);
}

IP_Address LWSPeer::get_connected_host() const {
	FAIL_IF_V(!is_connected_to_host(), IP_Address());
	// An address given by set_address() wins, since no socket here would then lead to the peer.
	if (address_host.is_valid()) {
		return address_host;
	}

	int fd = _address_socket();
	FAIL_IF_V(fd == -1, IP_Address());

	struct sockaddr_storage addr;
	socklen_t len = sizeof(addr);
	int ret = getpeername(fd, (struct sockaddr *)&addr, &len);
	FAIL_IF_V(ret != 0, IP_Address());

	IP_Address ip;
	if (addr.ss_family == AF_INET) {
		struct sockaddr_in *a = (struct sockaddr_in *)&addr;
		ip.set_ipv4((const uint8_t *)&a->sin_addr.s_addr);
	} else if (addr.ss_family == AF_INET6) {
		struct sockaddr_in6 *a = (struct sockaddr_in6 *)&addr;
		ip.set_ipv6(a->sin6_addr.s6_addr);
	}
	return ip;
}

uint16_t LWSPeer::get_connected_port() const {
	FAIL_IF_V(!is_connected_to_host(), 0);
	if (address_host.is_valid()) {
		return address_port;
	}

	int fd = _address_socket();
	FAIL_IF_V(fd == -1, 0);

	struct sockaddr_storage addr;
	socklen_t len = sizeof(addr);
	int ret = getpeername(fd, (struct sockaddr *)&addr, &len);
	FAIL_IF_V(ret != 0, 0);

	if (addr.ss_family == AF_INET) {
		// Ports are in network byte order: bytes 0x1F 0x90 mean 8080 on any host.
		return ntohs(((struct sockaddr_in *)&addr)->sin_port);
	} else if (addr.ss_family == AF_INET6) {
		return ntohs(((struct sockaddr_in6 *)&addr)->sin6_port);
	}
	return 0;
}

int LWSPeer::get_max_packet_size() const {
	return transfer_buffer.size();
}

LWSPeer::LWSPeer() {
	// wsi is null here, so close() only resets fields and a peer can be made before the library is
	// opened.
	close();
}

LWSPeer::~LWSPeer() {
	close();
}
