// What a TLS server sends a client, any bytes from any host a game connects
// to: the client's polled handshake over them, and its reads should it get
// through, end in a status (with at most a report) once the bytes run out,
// never a crash or a step that stands still while bytes are left. The first
// byte sets how many bytes each read of the base stream hands over, so that
// records arrive whole and in pieces.
#include "fuzz_target.h"

#include "core/io/stream_peer.h"
#include "core/io/stream_peer_ssl.h"
#include "modules/mbedtls/stream_peer_mbed_tls.h"

#include <cstdlib>
#include <cstring>

namespace {

// The server's side of the connection: hands out the input, takes whatever
// the client writes.
class FuzzServerStream : public StreamPeer {
	const uint8_t *data = nullptr;
	int size = 0;
	int position = 0;
	int piece = 1;

public:
	void set(const uint8_t *p_data, int p_size, int p_piece) {
		data = p_data;
		size = p_size;
		position = 0;
		piece = p_piece;
	}
	int left() const { return size - position; }

	Error put_data(const uint8_t *p_data, int p_bytes) override { return OK; }
	Error put_partial_data(const uint8_t *p_data, int p_bytes, int &r_sent) override {
		r_sent = p_bytes;
		return OK;
	}
	Error get_partial_data(uint8_t *p_buffer, int p_bytes, int &r_received) override {
		r_received = MIN(MIN(p_bytes, piece), left());
		if (r_received > 0) {
			memcpy(p_buffer, data + position, size_t(r_received));
			position += r_received;
		}
		return OK;
	}
	Error get_data(uint8_t *p_buffer, int p_bytes) override {
		if (p_bytes > left()) {
			return ERR_FILE_EOF;
		}
		int got = 0;
		while (got < p_bytes) {
			int n = 0;
			get_partial_data(p_buffer + got, p_bytes - got, n);
			got += n;
		}
		return OK;
	}
	int get_available_bytes() const override { return left(); }
};

} // namespace

TANDU_FUZZ_TARGET(tls_records) {
	if (size < 1) {
		return 0;
	}
	if (!StreamPeerSSL::is_available()) {
		StreamPeerMbedTLS::initialize_ssl();
	}
	// 1, 5 (a record header), 64, 1,024 or all of it per read.
	const int pieces[] = { 1, 5, 64, 1024, 1 << 30 };
	Ref<FuzzServerStream> server;
	server.instance();
	server->set(data + 1, int(size - 1), pieces[data[0] % 5]);

	Ref<StreamPeerSSL> client = Ref<StreamPeerSSL>(StreamPeerSSL::create());
	if (client.is_null()) {
		return 0;
	}
	client->set_blocking_handshake_enabled(false);
	if (client->connect_to_stream(server, false, "localhost") != OK) {
		return 0;
	}
	// Each poll of a handshake still going reads what it needs, or is
	// waiting for bytes that are not there.
	while (client->get_status() == StreamPeerSSL::STATUS_HANDSHAKING && server->left() > 0) {
		const int before = server->left();
		client->poll();
		if (client->get_status() == StreamPeerSSL::STATUS_HANDSHAKING && server->left() == before) {
			abort();
		}
	}
	uint8_t buffer[4096];
	while (client->get_status() == StreamPeerSSL::STATUS_CONNECTED && server->left() > 0) {
		const int before = server->left();
		int got = 0;
		if (client->get_partial_data(buffer, sizeof(buffer), got) != OK || (got == 0 && server->left() == before)) {
			break;
		}
	}
	client->disconnect_from_stream();
	return 0;
}
