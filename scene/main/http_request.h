#pragma once

// A node that runs one HTTP or HTTPS request at a time for scripts: it
// connects, sends, follows redirects, takes the body into memory or a file
// and emits "request_completed". Its client is advanced by the tree's idle
// frames, or by a worker thread of its own with use_threads; either way the
// outcome reaches the main thread as a deferred call, so the signal is
// always emitted there.
//
// Every wait on the server is bounded by the client's network timeouts
// (core/io/network_timeouts.h); `timeout`, when above 0, bounds the whole
// request as well (redirects included), so a server that trickles its
// answer cannot hold the node for ever. A request that runs out of time
// ends with the result of the stage it was in: RESULT_CANT_RESOLVE,
// RESULT_CANT_CONNECT, RESULT_SSL_HANDSHAKE_ERROR or RESULT_CONNECTION_ERROR
// (scripts know no result of their own for a timeout), and a report that
// names the limit.

#include "core/io/http_client.h"
#include "scene/main/node.h"

#include <atomic>

class FileAccess;
class Thread;

class HTTPRequest : public Node {
	TDCLASS(HTTPRequest, Node);

public:
	// Published to scripts: never renumber.
	enum Result {
		RESULT_SUCCESS,
		RESULT_CHUNKED_BODY_SIZE_MISMATCH,
		RESULT_CANT_CONNECT,
		RESULT_CANT_RESOLVE,
		RESULT_CONNECTION_ERROR,
		RESULT_SSL_HANDSHAKE_ERROR,
		RESULT_NO_RESPONSE,
		RESULT_BODY_SIZE_LIMIT_EXCEEDED,
		RESULT_REQUEST_FAILED,
		RESULT_DOWNLOAD_FILE_CANT_OPEN,
		RESULT_DOWNLOAD_FILE_WRITE_ERROR,
		RESULT_REDIRECT_LIMIT_REACHED
	};

	enum {
		// Redirects a request follows with max_redirects negative ("no
		// limit"): a server that redirects for ever would otherwise hold the
		// request, reconnecting each time.
		MAX_REDIRECTS_FOLLOWED = 64,
	};

	// Where a URL leads; parsed apart so that a bad one changes nothing.
	struct Target {
		String host;
		int port = 80;
		bool use_ssl = false;
		String request_path;
	};

	// Parses an http:// or https:// URL; OK with r_target filled, else an
	// error (reported) and r_target untouched.
	static Error parse_url(const String &p_url, Target &r_target);
	// Where a redirect's Location leads from p_base: a URL of http or https
	// (never from TLS to plain HTTP), a host without scheme ("//host/x"),
	// or a path, query or fragment taken against p_base's path as a browser
	// does. False, with r_next untouched, when it is not to be followed.
	static bool resolve_location(const Target &p_base, const String &p_location, Target &r_next);

private:
	std::atomic<bool> requesting{ false };

	Target target;
	Vector<String> headers;
	bool validate_ssl = false;
	HTTPClient::Method method = HTTPClient::METHOD_GET;
	String request_data;

	bool request_sent = false;
	Ref<HTTPClient> client;
	PoolByteArray body;
	bool use_threads = false;

	bool got_response = false;
	int response_code = 0;
	PoolVector<String> response_headers;

	String download_to_file;
	// The body goes to download_to_file plus this suffix, renamed over the
	// real name only once complete, so a failed download leaves no half file
	// where the game looks for a whole one.
	static const char *DOWNLOAD_SUFFIX;
	FileAccess *file = nullptr;

	// Read by the main thread while the worker writes them.
	std::atomic<int64_t> body_len{ -1 };
	std::atomic<int64_t> downloaded{ 0 };
	int body_size_limit = -1;

	int redirections = 0;
	int max_redirects = 8;

	// Seconds; 0 for no limit beyond the client's own.
	double timeout = 0.0;
	// When the request in progress runs out of time, in OS ticks; 0 none.
	uint64_t deadline_usec = 0;
	// Ends the request if its time has run out; true when it did.
	bool _check_deadline();

	std::atomic<bool> thread_request_quit{ false };
	Thread *thread = nullptr;

	Error _parse_url(const String &p_url);
	void _reset_for_request();
	void _redirect_request(const String &p_new_url);

	bool _handle_response(bool *r_ret);
	bool _update_connection();
	// Closes the download file; with p_keep, renames it over the real name
	// when every byte was written. Otherwise, or on failure, removes it.
	Error _finish_file(bool p_keep);
	// Opens the download file; false (with the completion queued) when it
	// cannot be.
	bool _open_file();

	void _request_done(int p_status, int p_code, const PoolStringArray &p_headers, const PoolByteArray &p_data);
	void _defer_done(int p_status, int p_code, const PoolStringArray &p_headers, const PoolByteArray &p_data);
	static void _thread_func(void *p_userdata);

	Error _request_bind(const String &p_url, const PoolVector<String> &p_custom_headers, bool p_ssl_validate_domain, HTTPClient::Method p_method, const String &p_request_data);

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	Error request(const String &p_url, const Vector<String> &p_custom_headers = Vector<String>(), bool p_ssl_validate_domain = true, HTTPClient::Method p_method = HTTPClient::METHOD_GET, const String &p_request_data = "");
	void cancel_request();
	HTTPClient::Status get_http_client_status() const;

	void set_use_threads(bool p_use);
	bool is_using_threads() const { return use_threads; }

	void set_download_file(const String &p_file);
	String get_download_file() const { return download_to_file; }

	void set_body_size_limit(int p_bytes);
	int get_body_size_limit() const { return body_size_limit; }

	void set_max_redirects(int p_max) { max_redirects = p_max; }
	int get_max_redirects() const { return max_redirects; }

	// Takes effect with the next request.
	void set_timeout(double p_seconds);
	double get_timeout() const { return timeout; }

	int64_t get_downloaded_bytes() const { return downloaded; }
	int64_t get_body_size() const { return body_len; }

	HTTPRequest();
	~HTTPRequest();
};
