/*
 * Runs HTTP/1.1 requests over one connection, plain or TLS, as a state machine that the caller
 * drives by calling poll(). connect_to_host() starts a look-up or a connect, poll() carries it
 * through to STATUS_CONNECTED, a request moves it to STATUS_REQUESTING, and poll() then reads the
 * response head. The head decides how the body is framed, and read_response_body_chunk() takes the
 * body while the status is STATUS_BODY. Head and body share the read-ahead buffer, since a read
 * for the head may bring the first body bytes along. Waits are bounded by one start time,
 * restarted at certain steps, and by an optional overall deadline. close() resets the state, so a
 * failing step calls it first and sets its error status afterwards.
 */
#include "core/io/http_client.h"

#include "core/array.h"
#include "core/class_db.h"
#include "core/dictionary.h"
#include "core/io/stream_peer_ssl.h"
#include "core/list.h"
#include "core/os/os.h"
#include "core/version.h"

// The Method value is the index here, so the order must follow the enum. _request checks the index
// before using it.
const char *HTTPClient::_methods[METHOD_MAX] = {
	"GET",
	"HEAD",
	"POST",
	"PUT",
	"DELETE",
	"OPTIONS",
	"TRACE",
	"CONNECT",
	"PATCH"
};

// A zero character counts as a break too. connect_to_host refuses such a host, and _request such a
// URL or header.
bool HTTPClient::has_line_break(const String &p_text) {
	const int len = p_text.length();
	const CharType *c = p_text.ptr();
	for (int i = 0; i < len; i++) {
		if (c[i] == '\r' || c[i] == '\n' || c[i] == 0) {
			return true;
		}
	}
	return false;
}

// The limits are read once per connection: a changed setting counts from the next connect_to_host
// or set_connection, not for a wait already going on.
void HTTPClient::_start_timing() {
	timeouts = NetworkTimeouts::from_settings();
	wait_start_usec = OS::get_singleton()->get_ticks_usec();
}

// Two limits apply. The deadline is a point in time and is reached when the clock equals it, while
// p_limit_usec is a span from wait_start_usec that must be exceeded; zero switches either one off.
// With a start of 1000000 and a limit of 500000, the answer is still false at 1500000 and true at
// 1500001.
bool HTTPClient::_wait_expired(uint64_t p_limit_usec) const {
	const uint64_t now = OS::get_singleton()->get_ticks_usec();
	const uint64_t deadline = deadline_usec;
	if (deadline && now >= deadline) {
		return true;
	}
	return p_limit_usec && now - wait_start_usec > p_limit_usec;
}

// The deadline is tested first, as in _wait_expired, so when both limits have run out the message
// names the deadline and not the setting.
void HTTPClient::_report_timeout(const char *p_awaiting, const char *p_setting, uint64_t p_limit_usec) {
	const uint64_t deadline = deadline_usec;
	const String peer = conn_host.empty() ? String("HTTP timeout") : "HTTP timeout with " + conn_host + ":" + itos(conn_port);
	if (deadline && OS::get_singleton()->get_ticks_usec() >= deadline) {
		REPORT_ERROR(peer + ": the time allowed for the request ran out, with no " + p_awaiting + " yet.");
	} else {
		REPORT_ERROR(peer + ": no " + p_awaiting + " within " + itos(p_limit_usec / 1000) + " ms (" + p_setting + ").");
	}
}

Error HTTPClient::_time_out(Status p_status, const char *p_awaiting, const char *p_setting, uint64_t p_limit_usec) {
	_report_timeout(p_awaiting, p_setting, p_limit_usec);
	close();
	// This has to follow close(), which sets STATUS_DISCONNECTED and would wipe out the reason for
	// the failure.
	status = p_status;
	return ERR_TIMEOUT;
}

// One round of a blocking wait. OK means only that the caller should try its read again, not that
// data has come. The wait is short, so that the interrupt flag and the limits are looked at again
// between rounds. Nothing is closed here: on an error, the callers further up close the connection
// and set the status.
Error HTTPClient::_blocking_wait_check(const char *p_awaiting) {
	if (interrupted) {
		return ERR_CONNECTION_ERROR;
	}
	if (_wait_expired(timeouts.idle_usec)) {
		_report_timeout(p_awaiting, NetworkTimeouts::IDLE_SETTING, timeouts.idle_usec);
		return ERR_TIMEOUT;
	}
	_wait_for_data();
	return OK;
}

// Only starts the connection: OK means that the status is STATUS_RESOLVING or STATUS_CONNECTING,
// and poll() has to be called until it becomes STATUS_CONNECTED or an error.
Error HTTPClient::connect_to_host(const String &p_host, int p_port, bool p_ssl, bool p_verify_host) {
	// Drops the former connection and any look-up still pending, whose answer would otherwise
	// belong to the wrong host.
	close();
	interrupted = false;
	_start_timing();

	conn_port = p_port;
	conn_host = p_host;
	use_ssl = p_ssl;
	verify_host = p_verify_host;

	String host_lower = conn_host.to_lower();
	if (host_lower.begins_with("http://")) {
		conn_host = conn_host.substr(7, conn_host.length() - 7);
	} else if (host_lower.begins_with("https://")) {
		use_ssl = true;
		conn_host = conn_host.substr(8, conn_host.length() - 8);
	}

	FAIL_IF_V(conn_host.length() < HOST_MIN_LEN, ERR_INVALID_PARAMETER);
	// A host with a line break would split the Host line of every request.
	FAIL_IF_V(has_line_break(conn_host), ERR_INVALID_PARAMETER);

	// Comes after the scheme is read, because the default port depends on use_ssl. Only a negative
	// port asks for the default; 0 is refused by the next check.
	if (conn_port < 0) {
		conn_port = use_ssl ? 443 : 80;
	}
	FAIL_IF_V(conn_port < 1 || conn_port > 65535, ERR_INVALID_PARAMETER);

	// The plain stream is the connection until a TLS handshake puts its own stream in this place.
	// _send and _wait_for_data compare the two to know whether the socket is the client's own.
	connection = tcp_stream;

	// A literal address needs no look-up, so the connect starts at once and STATUS_RESOLVING is
	// skipped.
	if (conn_host.is_valid_ip_address()) {
		Error err = tcp_stream->connect_to_host(IP_Address(conn_host), conn_port);
		if (err) {
			status = STATUS_CANT_CONNECT;
			return err;
		}
		status = STATUS_CONNECTING;
		return OK;
	}

	IP *ip = IP::get_singleton();
	if (ip) {
		// Only queues the look-up. The id is kept so that poll() can ask for the answer and
		// close() can give the slot back.
		resolving = ip->resolve_hostname_queue_item(conn_host, IP::TYPE_ANY);
	}
	if (resolving == IP::RESOLVER_INVALID_ID) {
		// Every slot of the resolver's queue is taken (or there is no
		// resolver): waiting in STATUS_RESOLVING would never end.
		REPORT_ERROR("No resolver slot free to look up the host.");
		status = STATUS_CANT_RESOLVE;
		return ERR_CANT_RESOLVE;
	}
	status = STATUS_RESOLVING;
	return OK;
}

// The caller's stream is taken as connected already, so look-up, connect and handshake are all
// skipped. A null stream is accepted here, but _request then refuses with ERR_INVALID_DATA.
void HTTPClient::set_connection(const Ref<StreamPeer> &p_connection) {
	close();
	interrupted = false;
	_start_timing();
	connection = p_connection;
	status = STATUS_CONNECTED;
}

// May be called in any state, also twice in a row. Host, port and the TLS choice are kept, as is
// the interrupt flag, which the two connecting methods clear.
void HTTPClient::close() {
	if (tcp_stream->get_status() != StreamPeerTCP::STATUS_NONE) {
		tcp_stream->disconnect_from_host();
	}

	connection.unref();
	status = STATUS_DISCONNECTED;
	// A pending look-up holds a slot of the resolver's queue until it is erased. Clearing the id
	// afterwards keeps a second close() from erasing an item that is no longer this client's.
	if (resolving != IP::RESOLVER_INVALID_ID) {
		if (IP::get_singleton()) {
			IP::get_singleton()->erase_resolve_item(resolving);
		}
		resolving = IP::RESOLVER_INVALID_ID;
	}

	// Bytes read ahead and a half-read head or chunk belong to the old stream; left in place, they
	// would be taken as the start of the next response.
	response_headers.clear();
	head_buffer.clear();
	read_ahead_len = 0;
	read_ahead_pos = 0;
	read_ahead_eof = false;
	chunk_buffer.clear();
	// -1 stands for a length that is not known, as 0 is a valid length.
	response_body_length = -1;
	body_bytes_left = 0;
	chunk_bytes_left = 0;
	response_code = 0;
	in_chunk_trailer = false;
	read_until_close = false;
	tls_handshaking = false;
}

// Sends everything or fails, in non-blocking mode too. On the client's own streams it writes piece
// by piece, so that its limits and the interrupt flag count; any other stream does the whole write
// itself in put_data.
Error HTTPClient::_send(const uint8_t *p_data, int p_size) {
	const bool own_stream = connection == tcp_stream || (use_ssl && Ref<StreamPeerSSL>(connection).is_valid());
	if (!own_stream) {
		return connection->put_data(p_data, p_size);
	}
	wait_start_usec = OS::get_singleton()->get_ticks_usec();
	while (p_size > 0) {
		int sent = 0;
		Error err = connection->put_partial_data(p_data, p_size, sent);
		if (err != OK) {
			return err;
		}
		// Each bit of progress restarts the idle limit, so a large body may take longer than the
		// limit as long as bytes keep going out. The deadline does not move. If 4 of 10 bytes are
		// taken, the next try starts at the fifth byte with 6 left.
		if (sent > 0) {
			p_data += sent;
			p_size -= sent;
			wait_start_usec = OS::get_singleton()->get_ticks_usec();
			continue;
		}
		if (interrupted) {
			return ERR_CONNECTION_ERROR;
		}
		if (_wait_expired(timeouts.idle_usec)) {
			_report_timeout("progress sending the request", NetworkTimeouts::IDLE_SETTING, timeouts.idle_usec);
			return ERR_TIMEOUT;
		}
		// A TLS write that took nothing waits on the socket under it too.
		tcp_stream->wait_writable(BLOCKING_WAIT_MSEC);
	}
	return OK;
}

// Checks the parts, puts head and body into one buffer and sends it. It needs STATUS_CONNECTED, so
// a response body must be read to its end before the next request on the same connection. OK means
// that the request went out; the answer comes through poll().
Error HTTPClient::_request(Method p_method, const String &p_url, const Vector<String> &p_headers, const uint8_t *p_body, int p_body_size) {
	FAIL_INDEX_V(p_method, METHOD_MAX, ERR_INVALID_PARAMETER);
	FAIL_IF_V(!p_url.begins_with("/"), ERR_INVALID_PARAMETER);
	FAIL_IF_V(status != STATUS_CONNECTED, ERR_INVALID_PARAMETER);
	FAIL_IF_V(connection.is_null(), ERR_INVALID_DATA);
	// A line break in the URL or a header would let the text end the line
	// and write lines of its own (another header, another request).
	FAIL_IF_V(has_line_break(p_url), ERR_INVALID_PARAMETER);
	for (int i = 0; i < p_headers.size(); i++) {
		FAIL_IF_V(has_line_break(p_headers[i]), ERR_INVALID_PARAMETER);
	}

	String request = String(_methods[p_method]) + " " + p_url + " HTTP/1.1\r\n";
	// The port is named only when it is not the default of the scheme: plain HTTP on 80 gives
	// "Host: name", on 8080 "Host: name:8080".
	if ((use_ssl && conn_port == 443) || (!use_ssl && conn_port == 80)) {
		request += "Host: " + conn_host + "\r\n";
	} else {
		request += "Host: " + conn_host + ":" + itos(conn_port) + "\r\n";
	}
	bool add_length = true;
	bool add_user_agent = true;
	bool add_accept = true;
	// A header given by the caller replaces the client's own line. findn ignores case and 0 means
	// a match at the very start, so "user-agent: x" counts while "X-User-Agent: x" does not.
	for (int i = 0; i < p_headers.size(); i++) {
		request += p_headers[i] + "\r\n";
		if (add_length && p_headers[i].findn("Content-Length:") == 0) {
			add_length = false;
		}
		if (add_user_agent && p_headers[i].findn("User-Agent:") == 0) {
			add_user_agent = false;
		}
		if (add_accept && p_headers[i].findn("Accept:") == 0) {
			add_accept = false;
		}
	}
	if (add_length && p_body_size > 0) {
		request += "Content-Length: " + itos(p_body_size) + "\r\n";
	}
	if (add_user_agent) {
		request += "User-Agent: TanduEngine/" + String(VERSION_FULL_CONFIG) + " (" + OS::get_singleton()->get_name() + ")\r\n";
	}
	if (add_accept) {
		request += "Accept: */*\r\n";
	}
	// The empty line ends the head; whatever follows it is the body.
	request += "\r\n";

	// Sizes are counted in UTF-8 bytes from here on, since a character outside ASCII takes more
	// than one. The length leaves out the closing zero, which must not be sent.
	CharString head = request.utf8();
	Vector<uint8_t> data;
	FAIL_IF_V(data.resize(head.length() + p_body_size) != OK, ERR_OUT_OF_MEMORY);
	memcpy(data.ptrw(), head.get_data(), head.length());
	if (p_body_size > 0) {
		memcpy(data.ptrw() + head.length(), p_body, p_body_size);
	}

	Error err = _send(data.ptr(), data.size());
	// Part of the request may have gone out already, so the connection cannot carry another one
	// and is given up.
	if (err) {
		close();
		status = STATUS_CONNECTION_ERROR;
		return err;
	}
	// Kept for _parse_head: the answer to HEAD may announce a length but brings no body.
	request_method = p_method;
	interim_heads = 0;
	// The whole head must come within the idle limit of the request.
	wait_start_usec = OS::get_singleton()->get_ticks_usec();
	status = STATUS_REQUESTING;
	return OK;
}

// The read access r has to live until _request returns, as the body pointer comes from it.
Error HTTPClient::request_raw(Method p_method, const String &p_url, const Vector<String> &p_headers, const PoolVector<uint8_t> &p_body) {
	PoolVector<uint8_t>::Read r = p_body.read();
	return _request(p_method, p_url, p_headers, r.ptr(), p_body.size());
}

Error HTTPClient::request(Method p_method, const String &p_url, const Vector<String> &p_headers, const String &p_body) {
	CharString body = p_body.utf8();
	// The body's length is its count of UTF-8 bytes, which is also what Content-Length announces.
	return _request(p_method, p_url, p_headers, (const uint8_t *)body.get_data(), body.length());
}

// Hands the headers out once: they are appended to the caller's list and cleared here, so a second
// call for the same response gets ERR_INVALID_PARAMETER.
Error HTTPClient::get_response_headers(List<String> *r_response) {
	if (!response_headers.size()) {
		return ERR_INVALID_PARAMETER;
	}
	for (int i = 0; i < response_headers.size(); i++) {
		r_response->push_back(response_headers[i]);
	}
	response_headers.clear();
	return OK;
}

// One step of the handshake, called by poll() while the status is still STATUS_CONNECTING. The
// first call creates the TLS stream over the connected socket and later ones move it on;
// tls_handshaking tells them apart.
Error HTTPClient::_poll_tls_handshake() {
	Ref<StreamPeerSSL> ssl;
	if (!tls_handshaking) {
		ssl = Ref<StreamPeerSSL>(StreamPeerSSL::create());
		if (ssl.is_null()) {
			REPORT_ERROR("No TLS back end is installed.");
			close();
			status = STATUS_SSL_HANDSHAKE_ERROR;
			return ERR_CANT_CONNECT;
		}
		// Without this, starting the handshake could hold up poll() until the server has answered.
		ssl->set_blocking_handshake_enabled(false);
		// The handshake's limit counts from here, before the stream's own
		// (the same limit), so the client is the one that reports it.
		wait_start_usec = OS::get_singleton()->get_ticks_usec();
		Error err = ssl->connect_to_stream(tcp_stream, verify_host, conn_host);
		if (err != OK) {
			close();
			status = STATUS_SSL_HANDSHAKE_ERROR;
			return ERR_CANT_CONNECT;
		}
		// From here on reads and writes go through TLS. tcp_stream stays in use beneath it for
		// waiting and for closing.
		connection = ssl;
		tls_handshaking = true;
	} else {
		ssl = connection;
		if (ssl.is_null()) {
			close();
			status = STATUS_SSL_HANDSHAKE_ERROR;
			return ERR_CANT_CONNECT;
		}
		if (_wait_expired(timeouts.handshake_usec)) {
			return _time_out(STATUS_SSL_HANDSHAKE_ERROR, "TLS handshake", NetworkTimeouts::HANDSHAKE_SETTING, timeouts.handshake_usec);
		}
		ssl->poll();
	}

	switch (ssl->get_status()) {
		case StreamPeerSSL::STATUS_CONNECTED:
			tls_handshaking = false;
			status = STATUS_CONNECTED;
			return OK;
		// Not done yet: the status stays STATUS_CONNECTING, so the next poll() comes back here.
		case StreamPeerSSL::STATUS_HANDSHAKING:
			return OK;
		default:
			close();
			status = STATUS_SSL_HANDSHAKE_ERROR;
			return ERR_CANT_CONNECT;
	}
}

// Returns after BLOCKING_WAIT_MSEC at the latest, or at once when the client has no connected
// socket of its own. The callers therefore treat a return as a reason to read again, not as a sign
// of data.
void HTTPClient::_wait_for_data() {
	// Waiting on the TCP socket serves a TLS stream over it too: a TLS read
	// that gave nothing has used up every byte the socket had.
	if (tcp_stream->is_connected_to_host() && connection.is_valid() && (connection == tcp_stream || use_ssl)) {
		tcp_stream->wait_readable(BLOCKING_WAIT_MSEC);
	}
}

// Refills the buffer that _poll_head has used up; bytes still unread in it would be lost. OK with
// read_ahead_len at 0 means that nothing has come yet, which happens only in non-blocking mode.
Error HTTPClient::_fill_read_ahead() {
	read_ahead_pos = 0;
	read_ahead_len = 0;
	if (read_ahead_eof) {
		return ERR_FILE_EOF;
	}
	int rec = 0;
	Error err = connection->get_partial_data(read_ahead, READ_AHEAD_SIZE, rec);
	while (blocking_mode && err == OK && rec == 0) {
		Error wait = _blocking_wait_check("response head");
		if (wait != OK) {
			return wait;
		}
		err = connection->get_partial_data(read_ahead, READ_AHEAD_SIZE, rec);
	}
	read_ahead_len = rec;
	if (err == ERR_FILE_EOF && rec > 0) {
		// The bytes that came with the close are used first.
		read_ahead_eof = true;
		return OK;
	}
	return err;
}

// Serves what the head's reads left over before it touches the stream, which keeps the bytes in
// order. If a read brought 300 bytes and the head took 120, a request for 500 gets the remaining
// 180, and the next call reads from the stream.
Error HTTPClient::_read_connection(uint8_t *p_buffer, int p_bytes, int &r_received) {
	if (read_ahead_pos < read_ahead_len) {
		r_received = MIN(p_bytes, read_ahead_len - read_ahead_pos);
		memcpy(p_buffer, read_ahead + read_ahead_pos, r_received);
		read_ahead_pos += r_received;
		return OK;
	}
	// The close was seen while reading ahead. It is reported only now, after the bytes that came
	// before it have been handed out.
	if (read_ahead_eof) {
		r_received = 0;
		return ERR_FILE_EOF;
	}
	Error err = connection->get_partial_data(p_buffer, p_bytes, r_received);
	if (r_received > 0 && status == STATUS_BODY) {
		// The body's idle limit counts from its last bytes.
		wait_start_usec = OS::get_singleton()->get_ticks_usec();
	}
	return err;
}

// Takes the head byte by byte from the read-ahead buffer and stops right behind its empty line, so
// that the rest is left for the body. OK does not mean that the head is complete: until it is, the
// status stays STATUS_REQUESTING and the next poll() goes on from head_buffer.
Error HTTPClient::_poll_head() {
	while (true) {
		if (read_ahead_pos >= read_ahead_len) {
			Error err = _fill_read_ahead();
			if (err != OK) {
				close();
				status = STATUS_CONNECTION_ERROR;
				// A timeout keeps its own code, as it has been reported as such; other failures
				// become a plain connection error.
				return err == ERR_TIMEOUT ? err : ERR_CONNECTION_ERROR;
			}
			if (read_ahead_len == 0) {
				if (_wait_expired(timeouts.idle_usec)) {
					return _time_out(STATUS_CONNECTION_ERROR, "response head", NetworkTimeouts::IDLE_SETTING, timeouts.idle_usec);
				}
				return OK;
			}
		}
		const uint8_t byte = read_ahead[read_ahead_pos++];

		head_buffer.push_back(byte);
		const int hs = head_buffer.size();
		const uint8_t *h = head_buffer.ptr();
		// The head ends with an empty line, written with bare line feeds or with CR LF. One byte
		// is added per round, so looking at the last two or four is enough.
		const bool complete = (hs >= 2 && h[hs - 2] == '\n' && h[hs - 1] == '\n') ||
				(hs >= 4 && h[hs - 4] == '\r' && h[hs - 3] == '\n' && h[hs - 2] == '\r' && h[hs - 1] == '\n');
		if (!complete) {
			// Bounds the memory a server can make the client use by never sending the empty line.
			if (hs > MAX_HEAD_SIZE) {
				REPORT_ERROR("HTTP response head longer than " + itos(MAX_HEAD_SIZE) + " bytes.");
				close();
				status = STATUS_CONNECTION_ERROR;
				return ERR_CONNECTION_ERROR;
			}
			continue;
		}

		if (!_parse_head()) {
			close();
			status = STATUS_CONNECTION_ERROR;
			return ERR_CONNECTION_ERROR;
		}
		if (status == STATUS_REQUESTING) {
			// An interim (1xx) head: the final one follows.
			continue;
		}
		// The body's idle limit starts with the body.
		wait_start_usec = OS::get_singleton()->get_ticks_usec();
		return OK;
	}
}

// Digits only, and few enough to fit: to_int would read "1x2" as 12 and
// "-5" as a negative length.
static bool _parse_content_length(const String &p_text, int64_t &r_length) {
	// 18 digits make at most 999999999999999999, which fits in 64 bits, so the sum below cannot
	// overflow. On failure r_length is left as it was.
	const int len = p_text.length();
	if (len == 0 || len > 18) {
		return false;
	}
	int64_t value = 0;
	for (int i = 0; i < len; i++) {
		const CharType c = p_text[i];
		if (c < '0' || c > '9') {
			return false;
		}
		// "120" gives 1, then 12, then 120.
		value = value * 10 + (c - '0');
	}
	r_length = value;
	return true;
}

// "HTTP/" digit "." digit, a space, three digits (1xx to 5xx), then the end
// or a space and a reason text: to_int would take a missing code as 0 and
// twenty digits as a wrapped number.
static bool _parse_status_line(const String &p_line, int &r_code, bool &r_closes) {
	// "HTTP/1.1 200" is the shortest form with exactly 12 characters: version digits at 5 and 7,
	// the space at 8 and the code at 9 to 11. "HTTP/1.1 2000" is refused, because character 12 is
	// neither the end nor a space.
	const int len = p_line.length();
	if (len < 12 || !p_line.begins_with("HTTP/")) {
		return false;
	}
	const CharType *c = p_line.ptr();
	auto digit = [](CharType p_c) { return p_c >= '0' && p_c <= '9'; };
	if (!digit(c[5]) || c[6] != '.' || !digit(c[7]) || c[8] != ' ') {
		return false;
	}
	if (c[9] < '1' || c[9] > '5' || !digit(c[10]) || !digit(c[11])) {
		return false;
	}
	if (len > 12 && c[12] != ' ') {
		return false;
	}
	r_code = (c[9] - '0') * 100 + (c[10] - '0') * 10 + (c[11] - '0');
	// Before HTTP/1.1 a connection closes after each answer unless kept
	// alive.
	r_closes = c[5] == '0' || (c[5] == '1' && c[7] == '0');
	return true;
}

// Turns the collected bytes into response code, headers and body framing. False means that the
// head cannot be used, and the caller closes. True means that the status tells what follows: a
// body, none, or another head if it is still STATUS_REQUESTING.
bool HTTPClient::_parse_head() {
	// parse_utf8 is given text that ends in a zero, which the bytes from the network do not have.
	head_buffer.push_back(0);
	String response;
	const bool bad_text = response.parse_utf8((const char *)head_buffer.ptr(), head_buffer.size());
	head_buffer.clear();
	if (bad_text) {
		REPORT_ERROR("HTTP response head is not UTF-8 text.");
		return false;
	}
	// Splitting at the line feed serves both kinds of line end, as strip_edges removes the CR that
	// is left.
	Vector<String> lines = response.split("\n");

	// The connection may have carried a response before this one, and its framing must not leak
	// into the new one.
	response_body_length = -1;
	chunked = false;
	in_chunk_trailer = false;
	read_until_close = false;
	body_bytes_left = 0;
	chunk_bytes_left = 0;
	response_headers.clear();
	// A head without a status line still answers: it is taken as a plain
	// success whose lines are all headers.
	response_code = 200;
	bool closes_by_default = false;
	bool close_token = false;
	bool keep_alive_token = false;
	String last_coding;

	for (int i = 0; i < lines.size(); i++) {
		const String header = lines[i].strip_edges();
		if (header.empty()) {
			continue;
		}
		if (i == 0 && lines[i].begins_with("HTTP")) {
			if (!_parse_status_line(header, response_code, closes_by_default)) {
				REPORT_ERROR("HTTP response without a valid status line: \"" + header.substr(0, MAX_REPORTED_LINE) + "\".");
				return false;
			}
			continue;
		}
		const String s = header.to_lower();
		if (s.begins_with("content-length:")) {
			int64_t length = 0;
			if (!_parse_content_length(header.substr(header.find(":") + 1, header.length()).strip_edges(), length)) {
				REPORT_ERROR("HTTP Content-Length is not a length: " + header);
				return false;
			}
			// The same length given twice does no harm, but with 10 and 12 there is no telling
			// where the body ends and the next response starts.
			if (response_body_length != -1 && response_body_length != length) {
				REPORT_ERROR("HTTP response with two different Content-Length values.");
				return false;
			}
			response_body_length = length;
			body_bytes_left = length;
		} else if (s.begins_with("transfer-encoding:")) {
			// A list of codings, applied in order; the last one frames the
			// body when it is "chunked", written so. Identity is no coding.
			const String codings = header.substr(header.find(":") + 1, header.length());
			const int count = codings.get_slice_count(",");
			// last_coding carries over from line to line. "gzip, chunked" ends as "chunked", so
			// the chunks are taken apart here while the gzip data goes to the caller as it is;
			// "chunked, gzip" ends as "gzip" and is not read as chunks.
			for (int j = 0; j < count; j++) {
				const String coding = codings.get_slicec(',', j).strip_edges();
				if (!coding.empty() && coding != "identity") {
					last_coding = coding;
				}
			}
		} else if (s.begins_with("connection:")) {
			// Only "connection: close", with its one space, ends the
			// connection after the body.
			close_token = close_token || s.begins_with("connection: close");
			const String tokens = s.substr(s.find(":") + 1, s.length());
			const int count = tokens.get_slice_count(",");
			for (int j = 0; j < count; j++) {
				keep_alive_token = keep_alive_token || tokens.get_slicec(',', j).strip_edges() == "keep-alive";
			}
		}
		// Stored with its case as sent. The status line never gets here, so the list holds header
		// lines only.
		response_headers.push_back(header);
	}

	chunked = last_coding == "chunked";
	// A close token wins over keep-alive. Without either, the version decides: HTTP/1.1 stays open
	// and HTTP/1.0 closes.
	const bool keep_alive = !close_token && (keep_alive_token || !closes_by_default);

	if (response_code >= 100 && response_code < 200 && response_code != RESPONSE_SWITCHING_PROTOCOLS) {
		// Interim answers (100 Continue, 102 Processing, 103 hints) precede
		// the real one: drop them and keep reading.
		if (++interim_heads > MAX_INTERIM_HEADS) {
			REPORT_ERROR("HTTP response with more than " + itos(MAX_INTERIM_HEADS) + " interim heads.");
			return false;
		}
		// The status is left at STATUS_REQUESTING, which is how _poll_head knows that it has to
		// read another head.
		response_headers.clear();
		response_body_length = -1;
		body_bytes_left = 0;
		chunked = false;
		return true;
	}

	if (request_method == METHOD_HEAD || response_code == RESPONSE_NOT_MODIFIED || response_code == RESPONSE_SWITCHING_PROTOCOLS) {
		// These answers never carry a body, whatever their length line says:
		// it tells the size a GET would bring, and waiting for those bytes
		// would only time out.
		chunked = false;
		// response_body_length keeps the announced number, so the caller of a HEAD request can
		// still ask for it.
		body_bytes_left = 0;
		status = STATUS_CONNECTED;
		return true;
	}

	if (chunked) {
		// Chunked coding frames the body whatever a length beside it says.
		response_body_length = -1;
		body_bytes_left = 0;
		status = STATUS_BODY;
	} else if (response_body_length != -1) {
		// Holds for a length of 0 too: the first read_response_body_chunk() then returns nothing
		// and sets STATUS_CONNECTED.
		status = STATUS_BODY;
	} else if (!keep_alive) {
		// With no length and no chunks, the server's close is the only mark of the body's end, so
		// it counts as normal here.
		read_until_close = true;
		status = STATUS_BODY;
	} else {
		// On a connection that stays open, a response without a length and without chunks is taken
		// to have no body.
		status = STATUS_CONNECTED;
	}
	return true;
}

// Takes one step from the current status. The error statuses are final: each call repeats the
// error until the client is closed or connected anew.
Error HTTPClient::poll() {
	switch (status) {
		case STATUS_RESOLVING: {
			FAIL_IF_V(resolving == IP::RESOLVER_INVALID_ID, ERR_BUG);
			IP *ip = IP::get_singleton();
			IP::ResolverStatus rstatus = ip ? ip->get_resolve_item_status(resolving) : IP::RESOLVER_STATUS_ERROR;
			switch (rstatus) {
				case IP::RESOLVER_STATUS_WAITING:
					// Look-up and connect share one limit, since the start time is not renewed
					// between them: with 30 seconds allowed, a look-up of 10 leaves 20 for the
					// connect.
					if (_wait_expired(timeouts.connect_usec)) {
						return _time_out(STATUS_CANT_RESOLVE, "answer to the host name look-up", NetworkTimeouts::CONNECT_SETTING, timeouts.connect_usec);
					}
					return OK;
				case IP::RESOLVER_STATUS_DONE: {
					IP_Address host = ip->get_resolve_item_address(resolving);
					Error err = tcp_stream->connect_to_host(host, (uint16_t)conn_port);
					// The address has been read by now, so the slot can be freed. The id is
					// cleared with it, or close() would erase the item again.
					ip->erase_resolve_item(resolving);
					resolving = IP::RESOLVER_INVALID_ID;
					if (err) {
						status = STATUS_CANT_CONNECT;
						return err;
					}
					status = STATUS_CONNECTING;
					return OK;
				}
				default: {
					if (ip) {
						ip->erase_resolve_item(resolving);
					}
					resolving = IP::RESOLVER_INVALID_ID;
					close();
					status = STATUS_CANT_RESOLVE;
					return ERR_CANT_RESOLVE;
				}
			}
		} break;
		case STATUS_CONNECTING: {
			switch (tcp_stream->get_status()) {
				case StreamPeerTCP::STATUS_CONNECTING:
					if (_wait_expired(timeouts.connect_usec)) {
						return _time_out(STATUS_CANT_CONNECT, "connection", NetworkTimeouts::CONNECT_SETTING, timeouts.connect_usec);
					}
					return OK;
				case StreamPeerTCP::STATUS_CONNECTED:
					// The status stays STATUS_CONNECTING for the whole handshake, so every poll()
					// during it comes through here and is held to the handshake's limit, not the
					// connect limit.
					if (use_ssl) {
						return _poll_tls_handshake();
					}
					status = STATUS_CONNECTED;
					return OK;
				default:
					close();
					status = STATUS_CANT_CONNECT;
					return ERR_CANT_CONNECT;
			}
		} break;
		case STATUS_BODY:
		case STATUS_CONNECTED: {
			if (status == STATUS_BODY || read_ahead_pos < read_ahead_len) {
				// During a body the reader finds a closed connection itself
				// and tells a whole body (one that runs until the close) from
				// one cut short; bytes sent before a close are still to be
				// handed out. Either way the reader must see it, not this
				// check, or a cut-short body would read as a plain
				// connection error depending on which call came first.
				return OK;
			}
			// Only checks the connection is alive; nothing is read.
			Ref<StreamPeerSSL> ssl = connection;
			bool alive;
			if (use_ssl && ssl.is_valid()) {
				ssl->poll();
				alive = ssl->get_status() == StreamPeerSSL::STATUS_CONNECTED;
			} else {
				alive = tcp_stream->get_status() == StreamPeerTCP::STATUS_CONNECTED;
			}
			if (!alive) {
				// close() is not called here, so the code and headers of the last response can
				// still be read.
				status = STATUS_CONNECTION_ERROR;
				return ERR_CONNECTION_ERROR;
			}
			return OK;
		} break;
		case STATUS_REQUESTING:
			return _poll_head();
		case STATUS_DISCONNECTED:
			return ERR_UNCONFIGURED;
		case STATUS_CANT_RESOLVE:
			return ERR_CANT_RESOLVE;
		case STATUS_CANT_CONNECT:
			return ERR_CANT_CONNECT;
		case STATUS_CONNECTION_ERROR:
		case STATUS_SSL_HANDSHAKE_ERROR:
			return ERR_CONNECTION_ERROR;
	}
	return OK;
}

// Non-blocking mode returns what is there, which may be nothing. Blocking mode fills the whole
// request or returns an error, and r_received then still counts the bytes placed before it. The
// callers never ask for 0 bytes, which blocking mode would answer with ERR_FILE_EOF.
Error HTTPClient::_get_http_data(uint8_t *p_buffer, int p_bytes, int &r_received) {
	if (!blocking_mode) {
		return _read_connection(p_buffer, p_bytes, r_received);
	}
	r_received = 0;
	if (p_bytes <= 0) {
		return ERR_FILE_EOF;
	}
	int left = p_bytes;
	while (left > 0) {
		int read = 0;
		Error err = _read_connection(p_buffer + r_received, left, read);
		if (err == ERR_FILE_EOF) {
			r_received += read;
			return err;
		}
		if (err != OK) {
			return err;
		}
		r_received += read;
		left -= read;
		if (read == 0 && left > 0) {
			Error wait = _blocking_wait_check("more of the response body");
			if (wait != OK) {
				return wait;
			}
		}
	}
	return OK;
}

// Reads a size line, then the data, then after the last chunk the trailer, each gathered in
// chunk_buffer. The state is kept in members, so a call that runs out of bytes is continued by the
// next. It returns one whole chunk at most; an empty result can mean waiting, the end or broken
// framing, which the status tells apart.
PoolVector<uint8_t> HTTPClient::_read_chunked(Error &r_err) {
	PoolVector<uint8_t> ret;
	r_err = OK;
	while (true) {
		if (in_chunk_trailer) {
			uint8_t b;
			int rec = 0;
			r_err = _get_http_data(&b, 1, rec);
			if (rec == 0) {
				break;
			}
			// The trailer's field lines are kept until its empty line and
			// then dropped, so its bound holds for all of them together: one
			// call cannot read field lines for as long as a server sends them.
			chunk_buffer.push_back(b);
			const uint8_t *t = chunk_buffer.ptr();
			const int cs = chunk_buffer.size();
			// The trailer is over at an empty line: just CR LF when there are no fields, or CR LF
			// twice after them. "X: 1" with its line end and the empty line is complete at the
			// eighth byte.
			const bool line_end = cs >= 2 && t[cs - 2] == '\r' && t[cs - 1] == '\n';
			if (line_end && (cs == 2 || (cs >= 4 && t[cs - 4] == '\r' && t[cs - 3] == '\n'))) {
				in_chunk_trailer = false;
				// The body was read to its last byte, so the connection is ready for another
				// request.
				status = STATUS_CONNECTED;
				chunk_buffer.clear();
				break;
			}
			if (cs > MAX_HEAD_SIZE) {
				REPORT_ERROR("HTTP trailer longer than " + itos(MAX_HEAD_SIZE) + " bytes.");
				status = STATUS_CONNECTION_ERROR;
				break;
			}
		} else if (chunk_bytes_left == 0) {
			uint8_t b;
			int rec = 0;
			r_err = _get_http_data(&b, 1, rec);
			if (rec == 0) {
				break;
			}
			chunk_buffer.push_back(b);
			const int cs = chunk_buffer.size();
			// Stops a server that sends a size line without end.
			if (cs > MAX_CHUNK_LINE) {
				REPORT_ERROR("HTTP Invalid chunk hex len");
				status = STATUS_CONNECTION_ERROR;
				break;
			}
			if (cs < 3 || chunk_buffer[cs - 2] != '\r' || chunk_buffer[cs - 1] != '\n') {
				continue;
			}
			int len = 0;
			for (int i = 0; i < cs - 2; i++) {
				const uint8_t c = chunk_buffer[i];
				int v;
				if (c >= '0' && c <= '9') {
					v = c - '0';
				} else if (c >= 'a' && c <= 'f') {
					v = c - 'a' + 10;
				} else if (c >= 'A' && c <= 'F') {
					v = c - 'A' + 10;
				} else {
					REPORT_ERROR("HTTP Chunk len not in hex!!");
					status = STATUS_CONNECTION_ERROR;
					return ret;
				}
				// "1a" gives 1, then 1 * 16 + 10 = 26.
				len = len * 16 + v;
				// Tested after every digit and not once at the end, so that a long row of digits
				// is stopped before it can overflow the int.
				if (len > MAX_CHUNK_SIZE) {
					REPORT_ERROR("HTTP Chunk too big!! >16mb");
					status = STATUS_CONNECTION_ERROR;
					return ret;
				}
			}
			// A chunk of size 0 marks the end of the data. The trailer is left to the next call,
			// so this one returns nothing while the status is still STATUS_BODY.
			if (len == 0) {
				in_chunk_trailer = true;
				chunk_buffer.clear();
				break;
			}
			// The CR LF behind the data is read along with it: a size of 26 means 28 bytes to
			// come.
			chunk_bytes_left = len + 2;
			if (chunk_buffer.resize(chunk_bytes_left) != OK) {
				r_err = ERR_OUT_OF_MEMORY;
				break;
			}
		} else {
			int rec = 0;
			// Writes behind what has arrived already. With a buffer of 28 and 18 bytes still
			// missing, the data goes to position 10.
			r_err = _get_http_data(chunk_buffer.ptrw() + chunk_buffer.size() - chunk_bytes_left, chunk_bytes_left, rec);
			if (rec == 0) {
				break;
			}
			chunk_bytes_left -= rec;
			// A chunk is handed out only when it is whole, so this call returns nothing and the
			// next one reads on.
			if (chunk_bytes_left > 0) {
				break;
			}
			const int cs = chunk_buffer.size();
			// Anything but CR LF here means that the announced size and the data do not agree, and
			// no later size line could be found reliably.
			if (chunk_buffer[cs - 2] != '\r' || chunk_buffer[cs - 1] != '\n') {
				REPORT_ERROR("HTTP Invalid chunk terminator (not \\r\\n)");
				status = STATUS_CONNECTION_ERROR;
				break;
			}
			if (ret.resize(cs - 2) != OK) {
				r_err = ERR_OUT_OF_MEMORY;
				return PoolVector<uint8_t>();
			}
			{
				PoolVector<uint8_t>::Write w = ret.write();
				memcpy(w.ptr(), chunk_buffer.ptr(), cs - 2);
			}
			chunk_buffer.clear();
			break;
		}
		if (r_err != OK) {
			break;
		}
	}
	return ret;
}

// Reads a body framed by its length or by the server's close, at most read_chunk_size bytes per
// call. In non-blocking mode the result may be shorter or empty.
PoolVector<uint8_t> HTTPClient::_read_plain(Error &r_err) {
	PoolVector<uint8_t> ret;
	r_err = OK;
	// The smaller value is picked in 64 bits and only then cut to int, as a body may be larger
	// than an int can hold. With 10000 bytes left and a read size of 4096, full reads give 4096,
	// 4096 and 1808.
	const int to_read = read_until_close ? read_chunk_size : (int)MIN(body_bytes_left, (int64_t)read_chunk_size);
	if (to_read <= 0) {
		return ret;
	}
	if (ret.resize(to_read) != OK) {
		r_err = ERR_OUT_OF_MEMORY;
		return PoolVector<uint8_t>();
	}
	int placed = 0;
	{
		// The write access ends with this block, before the array is shrunk below.
		PoolVector<uint8_t>::Write w = ret.write();
		while (placed < to_read) {
			int rec = 0;
			r_err = _get_http_data(w.ptr() + placed, to_read - placed, rec);
			if (rec <= 0) {
				break;
			}
			placed += rec;
			// A body that runs until the close has no count to bring down; body_bytes_left stays 0
			// for it.
			if (!read_until_close) {
				body_bytes_left -= rec;
			}
			if (r_err != OK) {
				break;
			}
		}
	}
	if (placed < to_read) {
		ret.resize_shrink(placed);
	}
	return ret;
}

// Call it until the status is no longer STATUS_BODY. An empty array alone does not mean the end,
// as it also comes back while data is still on its way.
PoolVector<uint8_t> HTTPClient::read_response_body_chunk() {
	FAIL_IF_V(status != STATUS_BODY, PoolByteArray());

	Error err = OK;
	PoolVector<uint8_t> ret = chunked ? _read_chunked(err) : _read_plain(err);

	// Has to be reported before close() below, which resets the two counts printed in the message.
	if (err == ERR_FILE_EOF && !read_until_close) {
		// The server's close ends only a body that runs until it; any other
		// body it cuts short, which the caller must not take as whole.
		if (chunked) {
			REPORT_ERROR("HTTP body cut short: the server closed the connection before the last chunk.");
		} else {
			REPORT_ERROR("HTTP body cut short: the server closed the connection with " + itos(body_bytes_left) + " of " + itos(response_body_length) + " bytes still to come.");
		}
	}
	// Bytes that arrived before the error are still returned. STATUS_DISCONNECTED after the
	// server's close is the regular end of a body that runs until then; other errors give
	// STATUS_CONNECTION_ERROR.
	if (err != OK) {
		close();
		status = err == ERR_FILE_EOF ? STATUS_DISCONNECTED : STATUS_CONNECTION_ERROR;
	} else if (body_bytes_left == 0 && !chunked && !read_until_close) {
		status = STATUS_CONNECTED;
	} else if (ret.size() == 0 && status == STATUS_BODY && _wait_expired(timeouts.idle_usec)) {
		_time_out(STATUS_CONNECTION_ERROR, "more of the response body", NetworkTimeouts::IDLE_SETTING, timeouts.idle_usec);
	}
	return ret;
}

// Sizes from 256 to 16777216 bytes are taken; any other leaves the old one in force. Chunked
// bodies are not affected, as they come in the server's own chunks.
void HTTPClient::set_read_chunk_size(int p_size) {
	FAIL_IF(p_size < 256 || p_size > (1 << 24));
	read_chunk_size = p_size;
}

// An array repeats its key for each value, and null gives the key alone: a = [1, 2], b = null, c =
// 3 becomes "a=1&a=2&b&c=3". An empty array adds nothing. Keys and values are escaped one by one,
// so that the "&" and "=" between them keep their meaning.
String HTTPClient::query_string_from_dict(const Dictionary &p_dict) {
	String query = "";
	Array keys = p_dict.keys();
	for (int i = 0; i < keys.size(); ++i) {
		String encoded_key = String(keys[i]).http_escape();
		Variant value = p_dict[keys[i]];
		switch (value.get_type()) {
			case Variant::ARRAY: {
				Array values = value;
				for (int j = 0; j < values.size(); ++j) {
					query += "&" + encoded_key + "=" + String(values[j]).http_escape();
				}
			} break;
			case Variant::NIL: {
				query += "&" + encoded_key;
			} break;
			default: {
				query += "&" + encoded_key + "=" + String(value).http_escape();
			}
		}
	}
	// Every part was added with a leading "&", so the first one has to go; an empty query has
	// none.
	if (!query.empty()) {
		query.erase(0, 1);
	}
	return query;
}

// Scripts pass their headers as a PoolVector, which is copied here into the Vector that the C++
// method takes.
Error HTTPClient::_request_raw_bind(Method p_method, const String &p_url, const PoolVector<String> &p_headers, const PoolVector<uint8_t> &p_body) {
	Vector<String> headers;
	for (int i = 0; i < p_headers.size(); i++) {
		headers.push_back(p_headers[i]);
	}
	return request_raw(p_method, p_url, headers, p_body);
}

Error HTTPClient::_request_bind(Method p_method, const String &p_url, const PoolVector<String> &p_headers, const String &p_body) {
	Vector<String> headers;
	for (int i = 0; i < p_headers.size(); i++) {
		headers.push_back(p_headers[i]);
	}
	return request(p_method, p_url, headers, p_body);
}

// Empties the stored headers, as get_response_headers does. With none stored that call fails and
// the result is an empty array.
PoolVector<String> HTTPClient::_get_response_headers() {
	List<String> rh;
	get_response_headers(&rh);
	PoolVector<String> ret;
	FAIL_IF_V(ret.resize(rh.size()) != OK, PoolVector<String>());
	int idx = 0;
	for (const List<String>::Element *E = rh.front(); E; E = E->next()) {
		ret.set(idx++, E->get());
	}
	return ret;
}

// Empties the stored headers too, so only the first of the two script getters called gets them.
// Names keep the case the server used, and when a name comes twice, the last value stays.
Dictionary HTTPClient::_get_response_headers_as_dictionary() {
	List<String> rh;
	get_response_headers(&rh);
	Dictionary ret;
	for (const List<String>::Element *E = rh.front(); E; E = E->next()) {
		const String &s = E->get();
		// Splits at the first colon only, so a value such as "host:8080" stays whole. Lines
		// without a colon are left out.
		int sp = s.find(":");
		if (sp == -1) {
			continue;
		}
		String key = s.substr(0, sp).strip_edges();
		String value = s.substr(sp + 1, s.length()).strip_edges();
		ret[key] = value;
	}
	return ret;
}

void HTTPClient::_bind_methods() {
	// The defaults belong to the last three parameters: port -1, which picks 80 or 443, no TLS,
	// and host verification on.
	ClassDB::bind_method("connect_to_host", &HTTPClient::connect_to_host, -1, false, true);
	ClassDB::bind_method("set_connection", &HTTPClient::set_connection);
	ClassDB::bind_method("get_connection", &HTTPClient::get_connection);
	ClassDB::bind_method("request_raw", &HTTPClient::_request_raw_bind);
	ClassDB::bind_method("request", &HTTPClient::_request_bind, String());
	ClassDB::bind_method("close", &HTTPClient::close);

	ClassDB::bind_method("has_response", &HTTPClient::has_response);
	ClassDB::bind_method("is_response_chunked", &HTTPClient::is_response_chunked);
	ClassDB::bind_method("get_response_code", &HTTPClient::get_response_code);
	ClassDB::bind_method("get_response_headers", &HTTPClient::_get_response_headers);
	ClassDB::bind_method("get_response_headers_as_dictionary", &HTTPClient::_get_response_headers_as_dictionary);
	ClassDB::bind_method("get_response_body_length", &HTTPClient::get_response_body_length);
	ClassDB::bind_method("read_response_body_chunk", &HTTPClient::read_response_body_chunk);
	ClassDB::bind_method("set_read_chunk_size", &HTTPClient::set_read_chunk_size);

	ClassDB::bind_method("set_blocking_mode", &HTTPClient::set_blocking_mode);
	ClassDB::bind_method("is_blocking_mode_enabled", &HTTPClient::is_blocking_mode_enabled);

	ClassDB::bind_method("get_status", &HTTPClient::get_status);
	ClassDB::bind_method("poll", &HTTPClient::poll);

	ClassDB::bind_method("query_string_from_dict", &HTTPClient::query_string_from_dict);

	// The accessors are given by name, so these strings must match the names bound above.
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "blocking_mode_enabled"), "set_blocking_mode", "is_blocking_mode_enabled");
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "connection", PROPERTY_HINT_RESOURCE_TYPE, "StreamPeer", 0), "set_connection", "get_connection");

	BIND_ENUM_CONSTANT(METHOD_GET);
	BIND_ENUM_CONSTANT(METHOD_HEAD);
	BIND_ENUM_CONSTANT(METHOD_POST);
	BIND_ENUM_CONSTANT(METHOD_PUT);
	BIND_ENUM_CONSTANT(METHOD_DELETE);
	BIND_ENUM_CONSTANT(METHOD_OPTIONS);
	BIND_ENUM_CONSTANT(METHOD_TRACE);
	BIND_ENUM_CONSTANT(METHOD_CONNECT);
	BIND_ENUM_CONSTANT(METHOD_PATCH);
	// The number of methods, not a method: _request refuses it through its index check.
	BIND_ENUM_CONSTANT(METHOD_MAX);

	BIND_ENUM_CONSTANT(STATUS_DISCONNECTED);
	BIND_ENUM_CONSTANT(STATUS_RESOLVING);
	BIND_ENUM_CONSTANT(STATUS_CANT_RESOLVE);
	BIND_ENUM_CONSTANT(STATUS_CONNECTING);
	BIND_ENUM_CONSTANT(STATUS_CANT_CONNECT);
	BIND_ENUM_CONSTANT(STATUS_CONNECTED);
	BIND_ENUM_CONSTANT(STATUS_REQUESTING);
	BIND_ENUM_CONSTANT(STATUS_BODY);
	BIND_ENUM_CONSTANT(STATUS_CONNECTION_ERROR);
	BIND_ENUM_CONSTANT(STATUS_SSL_HANDSHAKE_ERROR);

	BIND_ENUM_CONSTANT(RESPONSE_CONTINUE);
	BIND_ENUM_CONSTANT(RESPONSE_SWITCHING_PROTOCOLS);
	BIND_ENUM_CONSTANT(RESPONSE_PROCESSING);
	BIND_ENUM_CONSTANT(RESPONSE_OK);
	BIND_ENUM_CONSTANT(RESPONSE_CREATED);
	BIND_ENUM_CONSTANT(RESPONSE_ACCEPTED);
	BIND_ENUM_CONSTANT(RESPONSE_NON_AUTHORITATIVE_INFORMATION);
	BIND_ENUM_CONSTANT(RESPONSE_NO_CONTENT);
	BIND_ENUM_CONSTANT(RESPONSE_RESET_CONTENT);
	BIND_ENUM_CONSTANT(RESPONSE_PARTIAL_CONTENT);
	BIND_ENUM_CONSTANT(RESPONSE_MULTI_STATUS);
	BIND_ENUM_CONSTANT(RESPONSE_ALREADY_REPORTED);
	BIND_ENUM_CONSTANT(RESPONSE_IM_USED);
	BIND_ENUM_CONSTANT(RESPONSE_MULTIPLE_CHOICES);
	BIND_ENUM_CONSTANT(RESPONSE_MOVED_PERMANENTLY);
	BIND_ENUM_CONSTANT(RESPONSE_FOUND);
	BIND_ENUM_CONSTANT(RESPONSE_SEE_OTHER);
	BIND_ENUM_CONSTANT(RESPONSE_NOT_MODIFIED);
	BIND_ENUM_CONSTANT(RESPONSE_USE_PROXY);
	BIND_ENUM_CONSTANT(RESPONSE_SWITCH_PROXY);
	BIND_ENUM_CONSTANT(RESPONSE_TEMPORARY_REDIRECT);
	BIND_ENUM_CONSTANT(RESPONSE_PERMANENT_REDIRECT);
	BIND_ENUM_CONSTANT(RESPONSE_BAD_REQUEST);
	BIND_ENUM_CONSTANT(RESPONSE_UNAUTHORIZED);
	BIND_ENUM_CONSTANT(RESPONSE_PAYMENT_REQUIRED);
	BIND_ENUM_CONSTANT(RESPONSE_FORBIDDEN);
	BIND_ENUM_CONSTANT(RESPONSE_NOT_FOUND);
	BIND_ENUM_CONSTANT(RESPONSE_METHOD_NOT_ALLOWED);
	BIND_ENUM_CONSTANT(RESPONSE_NOT_ACCEPTABLE);
	BIND_ENUM_CONSTANT(RESPONSE_PROXY_AUTHENTICATION_REQUIRED);
	BIND_ENUM_CONSTANT(RESPONSE_REQUEST_TIMEOUT);
	BIND_ENUM_CONSTANT(RESPONSE_CONFLICT);
	BIND_ENUM_CONSTANT(RESPONSE_GONE);
	BIND_ENUM_CONSTANT(RESPONSE_LENGTH_REQUIRED);
	BIND_ENUM_CONSTANT(RESPONSE_PRECONDITION_FAILED);
	BIND_ENUM_CONSTANT(RESPONSE_REQUEST_ENTITY_TOO_LARGE);
	BIND_ENUM_CONSTANT(RESPONSE_REQUEST_URI_TOO_LONG);
	BIND_ENUM_CONSTANT(RESPONSE_UNSUPPORTED_MEDIA_TYPE);
	BIND_ENUM_CONSTANT(RESPONSE_REQUESTED_RANGE_NOT_SATISFIABLE);
	BIND_ENUM_CONSTANT(RESPONSE_EXPECTATION_FAILED);
	BIND_ENUM_CONSTANT(RESPONSE_IM_A_TEAPOT);
	BIND_ENUM_CONSTANT(RESPONSE_MISDIRECTED_REQUEST);
	BIND_ENUM_CONSTANT(RESPONSE_UNPROCESSABLE_ENTITY);
	BIND_ENUM_CONSTANT(RESPONSE_LOCKED);
	BIND_ENUM_CONSTANT(RESPONSE_FAILED_DEPENDENCY);
	BIND_ENUM_CONSTANT(RESPONSE_UPGRADE_REQUIRED);
	BIND_ENUM_CONSTANT(RESPONSE_PRECONDITION_REQUIRED);
	BIND_ENUM_CONSTANT(RESPONSE_TOO_MANY_REQUESTS);
	BIND_ENUM_CONSTANT(RESPONSE_REQUEST_HEADER_FIELDS_TOO_LARGE);
	BIND_ENUM_CONSTANT(RESPONSE_UNAVAILABLE_FOR_LEGAL_REASONS);
	BIND_ENUM_CONSTANT(RESPONSE_INTERNAL_SERVER_ERROR);
	BIND_ENUM_CONSTANT(RESPONSE_NOT_IMPLEMENTED);
	BIND_ENUM_CONSTANT(RESPONSE_BAD_GATEWAY);
	BIND_ENUM_CONSTANT(RESPONSE_SERVICE_UNAVAILABLE);
	BIND_ENUM_CONSTANT(RESPONSE_GATEWAY_TIMEOUT);
	BIND_ENUM_CONSTANT(RESPONSE_HTTP_VERSION_NOT_SUPPORTED);
	BIND_ENUM_CONSTANT(RESPONSE_VARIANT_ALSO_NEGOTIATES);
	BIND_ENUM_CONSTANT(RESPONSE_INSUFFICIENT_STORAGE);
	BIND_ENUM_CONSTANT(RESPONSE_LOOP_DETECTED);
	BIND_ENUM_CONSTANT(RESPONSE_NOT_EXTENDED);
	BIND_ENUM_CONSTANT(RESPONSE_NETWORK_AUTH_REQUIRED);
}

// The TCP stream is made once and used again for every connection; close() and poll() rely on it
// never being null.
HTTPClient::HTTPClient() :
		tcp_stream(Ref<StreamPeerTCP>(memnew(StreamPeerTCP))) {
}

HTTPClient::~HTTPClient() {
	// Frees a pending look-up's slot as well as the connection.
	close();
}
