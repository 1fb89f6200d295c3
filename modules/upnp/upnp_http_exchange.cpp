#include "modules/upnp/upnp_http_exchange.h"

#include "core/io/http_client.h"
#include "core/os/os.h"
#include "scene/main/http_request.h"

// The operating-system field names the engine; the rest says which UPnP the
// control point speaks, as devices expect to read it.
const char *const UPNPHttpExchange::USER_AGENT = "Tandu Engine/1.0, UPnP/1.1, MiniUPnPc/2.1";

// How long the exchange sleeps between polls of the client: short beside the
// few milliseconds a device takes.
static const int POLL_PAUSE_USEC = 1000;

static UPNPHttpExchange::Outcome _exchange(HTTPClient::Method p_method, const String &p_url, const Vector<String> &p_headers,
		const String &p_body, int &r_status, PoolVector<uint8_t> &r_body, uint64_t p_deadline_usec) {
	r_status = -1;
	r_body = PoolVector<uint8_t>();
	HTTPRequest::Target target;
	if (HTTPRequest::parse_url(p_url, target) != OK) {
		return UPNPHttpExchange::OUTCOME_FAILED;
	}

	Ref<HTTPClient> client;
	client.instance();
	const uint64_t own_deadline = OS::get_singleton()->get_ticks_usec() + uint64_t(UPNPHttpExchange::TIMEOUT_MSEC) * 1000;
	const bool cut_short = p_deadline_usec != 0 && p_deadline_usec < own_deadline;
	const uint64_t deadline = cut_short ? p_deadline_usec : own_deadline;
	// The client's own deadline comes half a second after the exchange's, so
	// a device too slow to answer is always seen here, and reported by the
	// caller with what it asked for; the client's still bounds a poll that
	// blocks.
	client->set_deadline_usec(deadline + 500000);
	client->set_blocking_mode(false);
	if (client->connect_to_host(target.host, target.port, target.use_ssl, true) != OK) {
		return UPNPHttpExchange::OUTCOME_FAILED;
	}

	Vector<String> headers = p_headers;
	headers.push_back(String("User-Agent: ") + UPNPHttpExchange::USER_AGENT);
	headers.push_back("Connection: close");

	bool sent = false;
	// Kept apart: a body that runs to the end of the connection leaves the
	// client disconnected.
	int response_code = 0;
	for (;;) {
		const HTTPClient::Status status = client->get_status();
		if (client->has_response()) {
			response_code = client->get_response_code();
		}
		const bool waiting = status == HTTPClient::STATUS_RESOLVING || status == HTTPClient::STATUS_CONNECTING ||
				status == HTTPClient::STATUS_REQUESTING || status == HTTPClient::STATUS_BODY || (status == HTTPClient::STATUS_CONNECTED && !sent);
		if (waiting && OS::get_singleton()->get_ticks_usec() >= deadline) {
			client->close();
			return cut_short ? UPNPHttpExchange::OUTCOME_CUT_SHORT : UPNPHttpExchange::OUTCOME_TIMED_OUT;
		}
		switch (status) {
			case HTTPClient::STATUS_RESOLVING:
			case HTTPClient::STATUS_CONNECTING:
			case HTTPClient::STATUS_REQUESTING:
				client->poll();
				break;
			case HTTPClient::STATUS_CONNECTED:
				if (sent) {
					// The answer is complete.
					r_status = response_code;
					return UPNPHttpExchange::OUTCOME_ANSWERED;
				}
				if (client->request(p_method, target.request_path, headers, p_body) != OK) {
					return UPNPHttpExchange::OUTCOME_FAILED;
				}
				sent = true;
				break;
			case HTTPClient::STATUS_BODY: {
				client->poll();
				PoolVector<uint8_t> chunk = client->read_response_body_chunk();
				if (r_body.size() + chunk.size() > UPNPHttpExchange::MAX_ANSWER_BYTES) {
					client->close();
					r_body = PoolVector<uint8_t>();
					return UPNPHttpExchange::OUTCOME_TOO_LARGE;
				}
				r_body.append_array(chunk);
			} break;
			case HTTPClient::STATUS_DISCONNECTED:
				if (sent && response_code != 0) {
					// A body that ran to the end of the connection.
					r_status = response_code;
					return UPNPHttpExchange::OUTCOME_ANSWERED;
				}
				return UPNPHttpExchange::OUTCOME_FAILED;
			default:
				// Cannot resolve or connect, or the connection failed.
				return UPNPHttpExchange::OUTCOME_FAILED;
		}
		if (client->get_status() != HTTPClient::STATUS_CONNECTED || !sent) {
			OS::get_singleton()->delay_usec(POLL_PAUSE_USEC);
		}
	}
}

UPNPHttpExchange::Outcome UPNPHttpExchange::get(const String &p_url, int &r_status, PoolVector<uint8_t> &r_body, uint64_t p_deadline_usec) {
	return _exchange(HTTPClient::METHOD_GET, p_url, Vector<String>(), String(), r_status, r_body, p_deadline_usec);
}

UPNPHttpExchange::Outcome UPNPHttpExchange::post(const String &p_url, const Vector<String> &p_headers, const String &p_body,
		int &r_status, PoolVector<uint8_t> &r_body, uint64_t p_deadline_usec) {
	return _exchange(HTTPClient::METHOD_POST, p_url, p_headers, p_body, r_status, r_body, p_deadline_usec);
}
