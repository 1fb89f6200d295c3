#pragma once

// A client of HTTP/1.1 servers over one stream: a TCP stream, a TLS stream
// over it, or any stream the caller hands in. It has no thread of its own:
// the caller drives it with poll() and read_response_body_chunk() and looks
// at get_status() after each call.
//
// Everything a server sends is bounded before it is kept: a head or a
// trailer past MAX_HEAD_SIZE, more than MAX_INTERIM_HEADS interim heads, a
// chunk past MAX_CHUNK_SIZE, a length that is not a plain number and a head
// without a valid status line are connection errors, never an allocation of
// what the peer claims.
//
// Every wait on the server is bounded in time by the network timeouts
// (core/io/network_timeouts.h), taken from the settings when a connection
// starts: the connect (and the name look-up), the TLS handshake, each
// pause in sending a request, the response head after a request, and each
// silence within a body. A wait
// that runs out is reported, closes the client and leaves the nearest
// failure status (STATUS_CANT_RESOLVE, STATUS_CANT_CONNECT,
// STATUS_SSL_HANDSHAKE_ERROR or STATUS_CONNECTION_ERROR); the call that
// noticed it returns ERR_TIMEOUT.

#include "core/error_list.h"
#include "core/io/ip.h"
#include "core/io/network_timeouts.h"
#include "core/io/stream_peer.h"
#include "core/io/stream_peer_tcp.h"
#include "core/reference.h"
#include "core/vector.h"

#include <atomic>

class Dictionary;

class HTTPClient : public Reference {
	TDCLASS(HTTPClient, Reference);

public:
	// Published to scripts: never renumber.
	enum ResponseCode {
		RESPONSE_CONTINUE = 100,
		RESPONSE_SWITCHING_PROTOCOLS = 101,
		RESPONSE_PROCESSING = 102,
		RESPONSE_OK = 200,
		RESPONSE_CREATED = 201,
		RESPONSE_ACCEPTED = 202,
		RESPONSE_NON_AUTHORITATIVE_INFORMATION = 203,
		RESPONSE_NO_CONTENT = 204,
		RESPONSE_RESET_CONTENT = 205,
		RESPONSE_PARTIAL_CONTENT = 206,
		RESPONSE_MULTI_STATUS = 207,
		RESPONSE_ALREADY_REPORTED = 208,
		RESPONSE_IM_USED = 226,
		RESPONSE_MULTIPLE_CHOICES = 300,
		RESPONSE_MOVED_PERMANENTLY = 301,
		RESPONSE_FOUND = 302,
		RESPONSE_SEE_OTHER = 303,
		RESPONSE_NOT_MODIFIED = 304,
		RESPONSE_USE_PROXY = 305,
		RESPONSE_SWITCH_PROXY = 306,
		RESPONSE_TEMPORARY_REDIRECT = 307,
		RESPONSE_PERMANENT_REDIRECT = 308,
		RESPONSE_BAD_REQUEST = 400,
		RESPONSE_UNAUTHORIZED = 401,
		RESPONSE_PAYMENT_REQUIRED = 402,
		RESPONSE_FORBIDDEN = 403,
		RESPONSE_NOT_FOUND = 404,
		RESPONSE_METHOD_NOT_ALLOWED = 405,
		RESPONSE_NOT_ACCEPTABLE = 406,
		RESPONSE_PROXY_AUTHENTICATION_REQUIRED = 407,
		RESPONSE_REQUEST_TIMEOUT = 408,
		RESPONSE_CONFLICT = 409,
		RESPONSE_GONE = 410,
		RESPONSE_LENGTH_REQUIRED = 411,
		RESPONSE_PRECONDITION_FAILED = 412,
		RESPONSE_REQUEST_ENTITY_TOO_LARGE = 413,
		RESPONSE_REQUEST_URI_TOO_LONG = 414,
		RESPONSE_UNSUPPORTED_MEDIA_TYPE = 415,
		RESPONSE_REQUESTED_RANGE_NOT_SATISFIABLE = 416,
		RESPONSE_EXPECTATION_FAILED = 417,
		RESPONSE_IM_A_TEAPOT = 418,
		RESPONSE_MISDIRECTED_REQUEST = 421,
		RESPONSE_UNPROCESSABLE_ENTITY = 422,
		RESPONSE_LOCKED = 423,
		RESPONSE_FAILED_DEPENDENCY = 424,
		RESPONSE_UPGRADE_REQUIRED = 426,
		RESPONSE_PRECONDITION_REQUIRED = 428,
		RESPONSE_TOO_MANY_REQUESTS = 429,
		RESPONSE_REQUEST_HEADER_FIELDS_TOO_LARGE = 431,
		RESPONSE_UNAVAILABLE_FOR_LEGAL_REASONS = 451,
		RESPONSE_INTERNAL_SERVER_ERROR = 500,
		RESPONSE_NOT_IMPLEMENTED = 501,
		RESPONSE_BAD_GATEWAY = 502,
		RESPONSE_SERVICE_UNAVAILABLE = 503,
		RESPONSE_GATEWAY_TIMEOUT = 504,
		RESPONSE_HTTP_VERSION_NOT_SUPPORTED = 505,
		RESPONSE_VARIANT_ALSO_NEGOTIATES = 506,
		RESPONSE_INSUFFICIENT_STORAGE = 507,
		RESPONSE_LOOP_DETECTED = 508,
		RESPONSE_NOT_EXTENDED = 510,
		RESPONSE_NETWORK_AUTH_REQUIRED = 511,
	};

	enum Method : uint32_t {
		METHOD_GET,
		METHOD_HEAD,
		METHOD_POST,
		METHOD_PUT,
		METHOD_DELETE,
		METHOD_OPTIONS,
		METHOD_TRACE,
		METHOD_CONNECT,
		METHOD_PATCH,
		METHOD_MAX
	};

	enum Status {
		STATUS_DISCONNECTED,
		STATUS_RESOLVING,
		STATUS_CANT_RESOLVE,
		STATUS_CONNECTING,
		STATUS_CANT_CONNECT,
		STATUS_CONNECTED,
		STATUS_REQUESTING,
		STATUS_BODY,
		STATUS_CONNECTION_ERROR,
		STATUS_SSL_HANDSHAKE_ERROR,
	};

	enum {
		// Shortest host text connect_to_host accepts.
		HOST_MIN_LEN = 4,
		// A response head (and a chunked body's trailer) past 64 KiB is not HTTP a
		// game talks to; servers commonly refuse heads of 8-64 KiB themselves.
		MAX_HEAD_SIZE = 64 * 1024,
		// A chunk is held whole before it is handed out, so its size is capped.
		MAX_CHUNK_SIZE = 16 * 1024 * 1024,
		// A chunk-size line with its CR LF: 16 MiB is 7 hex digits, the rest
		// is room for leading zeros.
		MAX_CHUNK_LINE = 32,
		// Bounds of set_read_chunk_size.
		MIN_READ_CHUNK_SIZE = 256,
		MAX_READ_CHUNK_SIZE = 1 << 24,
		// How long a blocking read sleeps on the socket between checks of
		// interrupt(); short enough that a cancel is seen at once.
		BLOCKING_WAIT_MSEC = 10,
		// Heads are read from the stream in pieces of this size rather than a
		// byte per read (a system call each on a socket); what comes after
		// the head is handed to the body reader from here first.
		READ_AHEAD_SIZE = 4096,
		// How much of a refused line a report quotes.
		MAX_REPORTED_LINE = 80,
		// Interim (1xx) heads one request may draw before its answer: a
		// server sends one 100 Continue or a few 102 and 103; a stream of
		// them that never ends would hold poll() for as long as it lasts.
		MAX_INTERIM_HEADS = 16,
	};

private:
	static const char *_methods[METHOD_MAX];

	// Atomic: the HTTP request node's main thread reads it while its worker
	// drives the client.
	std::atomic<Status> status{ STATUS_DISCONNECTED };
	IP::ResolverID resolving = IP::RESOLVER_INVALID_ID;
	int conn_port = -1;
	String conn_host;
	bool use_ssl = false;
	bool verify_host = true;
	bool blocking_mode = false;
	bool tls_handshaking = false;

	Vector<uint8_t> head_buffer;
	// Bytes read from the connection and not yet used; the stream's end,
	// when a read met it, is told only once they are used up.
	uint8_t read_ahead[READ_AHEAD_SIZE];
	int read_ahead_len = 0;
	int read_ahead_pos = 0;
	bool read_ahead_eof = false;
	// The method of the request in flight: answers to HEAD carry no body.
	Method request_method = METHOD_GET;
	// Interim heads read for the request in flight.
	int interim_heads = 0;

	bool chunked = false;
	Vector<uint8_t> chunk_buffer;
	int chunk_bytes_left = 0;
	bool in_chunk_trailer = false;

	int64_t response_body_length = -1;
	int64_t body_bytes_left = 0;
	bool read_until_close = false;

	Ref<StreamPeerTCP> tcp_stream;
	Ref<StreamPeer> connection;

	int response_code = 0;
	Vector<String> response_headers;
	int read_chunk_size = 4096;

	// Set from another thread to end a blocking wait (see interrupt()).
	std::atomic<bool> interrupted{ false };

	NetworkTimeouts timeouts;
	// When the wait that the current timeout measures began: the connect,
	// the handshake, the request (for the whole head), the last body bytes.
	uint64_t wait_start_usec = 0;
	// The owner's end for every wait, in OS ticks; 0 for none.
	std::atomic<uint64_t> deadline_usec{ 0 };

	// Starts the timeouts of a new connection.
	void _start_timing();
	// True when the wait begun at wait_start_usec has run past p_limit_usec
	// (0: no limit), or the owner's deadline has passed.
	bool _wait_expired(uint64_t p_limit_usec) const;
	// Reports a wait that ran out: what was awaited and which limit ended it.
	void _report_timeout(const char *p_awaiting, const char *p_setting, uint64_t p_limit_usec);
	// Gives up a wait that ran out: reports, closes, sets p_status and
	// returns ERR_TIMEOUT.
	Error _time_out(Status p_status, const char *p_awaiting, const char *p_setting, uint64_t p_limit_usec);
	// Between two reads of a blocking wait: OK to go on waiting,
	// ERR_CONNECTION_ERROR when interrupted, ERR_TIMEOUT (reported; the
	// caller closes) when the idle limit or the deadline ran out.
	Error _blocking_wait_check(const char *p_awaiting);

	Error _request(Method p_method, const String &p_url, const Vector<String> &p_headers, const uint8_t *p_body, int p_body_size);
	// Sends a whole request. Over the client's own TCP connection (or TLS
	// over it) the bytes go out as the server takes them, each pause bounded
	// by the idle limit, so a server that stops reading cannot hold the
	// caller; a stream handed in with set_connection bounds its own writes.
	Error _send(const uint8_t *p_data, int p_size);
	Error _poll_tls_handshake();
	Error _poll_head();
	// Parses head_buffer; false when the head is malformed.
	bool _parse_head();
	// One partial read: buffered bytes first, else the connection.
	Error _read_connection(uint8_t *p_buffer, int p_bytes, int &r_received);
	// Refills the read-ahead buffer (waiting in blocking mode).
	Error _fill_read_ahead();
	Error _get_http_data(uint8_t *p_buffer, int p_bytes, int &r_received);
	// With blocking mode, waits briefly for the stream to have bytes.
	void _wait_for_data();
	PoolVector<uint8_t> _read_chunked(Error &r_err);
	PoolVector<uint8_t> _read_plain(Error &r_err);

	Error _request_raw_bind(Method p_method, const String &p_url, const PoolVector<String> &p_headers, const PoolVector<uint8_t> &p_body);
	Error _request_bind(Method p_method, const String &p_url, const PoolVector<String> &p_headers, const String &p_body);
	PoolVector<String> _get_response_headers();
	Dictionary _get_response_headers_as_dictionary();

protected:
	static void _bind_methods();

public:
	Error connect_to_host(const String &p_host, int p_port = -1, bool p_ssl = false, bool p_verify_host = true);
	void set_connection(const Ref<StreamPeer> &p_connection);
	Ref<StreamPeer> get_connection() const { return connection; }

	Error request_raw(Method p_method, const String &p_url, const Vector<String> &p_headers, const PoolVector<uint8_t> &p_body);
	Error request(Method p_method, const String &p_url, const Vector<String> &p_headers, const String &p_body = String());

	void close();

	bool has_response() const { return response_headers.size() != 0; }
	bool is_response_chunked() const { return chunked; }
	int get_response_code() const { return response_code; }
	Error get_response_headers(List<String> *r_response);
	int64_t get_response_body_length() const { return response_body_length; }

	PoolVector<uint8_t> read_response_body_chunk();
	void set_read_chunk_size(int p_size);

	void set_blocking_mode(bool p_enable) { blocking_mode = p_enable; }
	bool is_blocking_mode_enabled() const { return blocking_mode; }

	Status get_status() const { return status; }
	Error poll();

	// Thread-safe: makes a blocking wait in another thread's poll() or body
	// read give up as a connection error within BLOCKING_WAIT_MSEC. Stays in
	// force until the next connect_to_host or set_connection.
	void interrupt() { interrupted = true; }

	// Thread-safe: an end, in OS ticks (microseconds), for every wait of
	// this client, on top of the network timeouts; 0 for none. For an owner
	// that bounds a whole exchange (the HTTP request node's timeout): it
	// stays across connect_to_host until set again.
	void set_deadline_usec(uint64_t p_ticks_usec) { deadline_usec = p_ticks_usec; }

	// True when the text holds a byte that would end or split a line of a
	// request (CR, LF, NUL): such a URL, header or host is refused.
	static bool has_line_break(const String &p_text);

	String query_string_from_dict(const Dictionary &p_dict);

	HTTPClient();
	~HTTPClient();
};
