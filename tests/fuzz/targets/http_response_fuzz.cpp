// A server's answer read by the HTTP client over a stream that hands the
// bytes out in pieces (the first input byte picks the piece size, blocking
// mode and the request method): the head is parsed or refused, the body is
// read to its end within the client's bounds, and every Location the answer
// names goes through the request node's URL parser. A head that is taken
// has a status code. Nothing may stall: each call either moves the stream on
// or ends the answer.
#include "fuzz_target.h"

#include "core/io/http_client.h"
#include "core/list.h"
#include "scene/main/http_request.h"

#include <cstdlib>
#include <cstring>

namespace {

class PieceStream : public StreamPeer {
	const uint8_t *data;
	int size;
	int piece;

public:
	int pos = 0;

	Error get_partial_data(uint8_t *p_buffer, int p_bytes, int &r_received) override {
		if (pos >= size) {
			r_received = 0;
			return ERR_FILE_EOF;
		}
		r_received = MIN(MIN(p_bytes, size - pos), piece);
		if (r_received > 0) {
			memcpy(p_buffer, data + pos, r_received);
		}
		pos += r_received;
		return OK;
	}
	Error put_data(const uint8_t *p_data, int p_bytes) override { return OK; }

	PieceStream(const uint8_t *p_data, size_t p_size, int p_piece) :
			data(p_data),
			size(int(p_size)),
			piece(p_piece) {}
};

} // namespace

TANDU_FUZZ_TARGET(http_response) {
	if (size < 1) {
		return 0;
	}
	const uint8_t flags = data[0];
	Ref<PieceStream> stream = memnew(PieceStream(data + 1, size - 1, 1 + (flags & 31)));
	Ref<HTTPClient> client;
	client.instance();
	client->set_blocking_mode(flags & 32);
	client->set_connection(stream);
	if (client->request((flags & 64) ? HTTPClient::METHOD_HEAD : HTTPClient::METHOD_GET, "/", Vector<String>()) != OK) {
		abort();
	}
	// The stream never holds back, so one poll reads the whole head.
	client->poll();
	if (client->get_status() == HTTPClient::STATUS_REQUESTING) {
		abort();
	}
	// A head that was taken has a status line, and so a code.
	const HTTPClient::Status after_head = client->get_status();
	const int code = client->get_response_code();
	if ((after_head == HTTPClient::STATUS_BODY || after_head == HTTPClient::STATUS_CONNECTED) && (code < 100 || code > 599)) {
		abort();
	}

	List<String> headers;
	client->get_response_headers(&headers);
	for (const List<String>::Element *E = headers.front(); E; E = E->next()) {
		if (E->get().findn("Location: ") == 0) {
			HTTPRequest::Target target;
			if (HTTPRequest::parse_url(E->get().substr(9, E->get().length()).strip_edges(), target) == OK) {
				if (target.port < 1 || target.port > 65535 || !target.request_path.begins_with("/")) {
					abort();
				}
			}
		}
	}

	// Each call uses at least one byte (read now or read ahead with the
	// head) or ends the body.
	size_t calls = 0;
	while (client->get_status() == HTTPClient::STATUS_BODY) {
		PoolVector<uint8_t> piece = client->read_response_body_chunk();
		if (piece.size() > HTTPClient::MAX_CHUNK_SIZE || ++calls > size + 2) {
			abort();
		}
	}
	return 0;
}
