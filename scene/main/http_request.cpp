#include "scene/main/http_request.h"

#include "core/class_db.h"
#include "core/io/stream_peer_ssl.h"
#include "core/list.h"
#include "core/os/dir_access.h"
#include "core/os/file_access.h"
#include "core/os/os.h"
#include "core/os/thread.h"

const char *HTTPRequest::DOWNLOAD_SUFFIX = ".part";

// A body kept in memory is one byte array, whose size is an int: past this
// it could only be cut short. A file takes any length.
static const int64_t MAX_MEMORY_BODY_BYTES = INT32_MAX;

static void _report_body_past_memory(int64_t p_bytes) {
	REPORT_ERROR("HTTPRequest: a body of " + itos(p_bytes) + " bytes can't be kept in memory, which takes at most " + itos(MAX_MEMORY_BODY_BYTES) + "; download it to a file instead.");
}

// Digits only, at most five: to_int skips other characters and wraps past
// 32 bits, so "80abc" or a twelve-digit number would name some other port.
static bool _port_from_text(const String &p_text, int &r_port) {
	const int len = p_text.length();
	if (len < 1 || len > 5) {
		return false;
	}
	int value = 0;
	for (int i = 0; i < len; i++) {
		const CharType c = p_text[i];
		if (c < '0' || c > '9') {
			return false;
		}
		value = value * 10 + (c - '0');
	}
	r_port = value;
	return true;
}

Error HTTPRequest::parse_url(const String &p_url, Target &r_target) {
	FAIL_IF_V(HTTPClient::has_line_break(p_url), ERR_INVALID_PARAMETER);

	Target t;
	String url_lower = p_url.to_lower();
	if (url_lower.begins_with("http://")) {
		t.host = p_url.substr(7, p_url.length() - 7);
	} else if (url_lower.begins_with("https://")) {
		t.host = p_url.substr(8, p_url.length() - 8);
		t.use_ssl = true;
		t.port = 443;
	} else {
		FAIL_NOW_V(ERR_INVALID_PARAMETER);
	}
	if (t.host.length() < 1) {
		FAIL_NOW_V(ERR_INVALID_PARAMETER);
	}

	int slash_pos = t.host.find("/");
	if (slash_pos == -1) {
		t.request_path = "/";
	} else {
		t.request_path = t.host.substr(slash_pos, t.host.length() - slash_pos);
		t.host = t.host.substr(0, slash_pos);
	}

	int colon_pos = t.host.find(":");
	if (colon_pos != -1) {
		int port = 0;
		FAIL_IF_V(!_port_from_text(t.host.substr(colon_pos + 1, t.host.length() - colon_pos - 1), port), ERR_INVALID_PARAMETER);
		t.host = t.host.substr(0, colon_pos);
		FAIL_IF_V(port < 1 || port > 65535, ERR_INVALID_PARAMETER);
		t.port = port;
	}

	r_target = t;
	return OK;
}

// Whether the reference begins with a scheme ("name:", RFC 3986 3.1), given
// in lower case: "next:x" is one, "next/x:y" and "./a:b" are paths.
static bool _reference_scheme(const String &p_reference, String &r_scheme) {
	for (int i = 0; i < p_reference.length(); i++) {
		const CharType c = p_reference[i];
		if (c == ':') {
			if (i == 0) {
				return false;
			}
			r_scheme = p_reference.substr(0, i).to_lower();
			return true;
		}
		const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
		const bool later = (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
		if (!letter && (i == 0 || !later)) {
			return false;
		}
	}
	return false;
}

// An absolute path without its "." and ".." segments (RFC 3986 5.2.4): a
// ".." at the root stays there, and a last "." or ".." leaves the path
// ending in "/".
static String _remove_dot_segments(const String &p_path) {
	Vector<String> kept;
	const Vector<String> segments = p_path.split("/");
	// The first piece is what comes before the leading "/": nothing.
	for (int i = 1; i < segments.size(); i++) {
		const String &segment = segments[i];
		const bool last = i == segments.size() - 1;
		if (segment == "." || segment == "..") {
			if (segment == ".." && kept.size()) {
				kept.remove(kept.size() - 1);
			}
			if (last) {
				kept.push_back(String());
			}
			continue;
		}
		kept.push_back(segment);
	}
	String path;
	for (int i = 0; i < kept.size(); i++) {
		path += "/" + kept[i];
	}
	return path.empty() ? String("/") : path;
}

// A request path (path and query) split at its query: the query keeps its
// "?", and is empty when there is none.
static void _split_query(const String &p_request_path, String &r_path, String &r_query) {
	const int question = p_request_path.find("?");
	r_path = question == -1 ? p_request_path : p_request_path.substr(0, question);
	r_query = question == -1 ? String() : p_request_path.substr(question, p_request_path.length() - question);
}

bool HTTPRequest::resolve_location(const Target &p_base, const String &p_location, Target &r_next) {
	if (p_location.empty() || HTTPClient::has_line_break(p_location)) {
		return false;
	}
	// A fragment belongs to the client: it is never sent.
	String reference = p_location;
	const int hash = reference.find("#");
	if (hash != -1) {
		reference = reference.substr(0, hash);
	}
	if (reference.begins_with("//")) {
		// Without its scheme the location still names a host: it keeps the
		// request's scheme, it is no path on this host.
		reference = (p_base.use_ssl ? "https:" : "http:") + reference;
	}

	String path;
	String query;
	Target next = p_base;
	String scheme;
	if (_reference_scheme(reference, scheme)) {
		// Only what this node speaks, and never from TLS to plain HTTP.
		if ((scheme != "http" && scheme != "https") || parse_url(reference, next) != OK || (p_base.use_ssl && !next.use_ssl)) {
			return false;
		}
		_split_query(next.request_path, path, query);
		path = _remove_dot_segments(path);
	} else {
		// The first URL's own fragment, if it had one, is no part of it.
		String base = p_base.request_path;
		const int base_hash = base.find("#");
		if (base_hash != -1) {
			base = base.substr(0, base_hash);
		}
		String base_path;
		String base_query;
		_split_query(base, base_path, base_query);
		_split_query(reference, path, query);
		if (path.empty()) {
			// "?page=2" changes the query alone; "#part" asks the same again.
			path = base_path;
			if (query.empty()) {
				query = base_query;
			}
		} else if (path.begins_with("/")) {
			path = _remove_dot_segments(path);
		} else {
			// Relative to the folder of the request's path.
			path = _remove_dot_segments(base_path.substr(0, base_path.rfind("/") + 1) + path);
		}
	}
	next.request_path = path + query;
	r_next = next;
	return true;
}

void HTTPRequest::_reset_for_request() {
	request_sent = false;
	got_response = false;
	body_len = -1;
	body.clear();
	downloaded = 0;
	redirections = 0;
}

Error HTTPRequest::_parse_url(const String &p_url) {
	_reset_for_request();
	return parse_url(p_url, target);
}

Error HTTPRequest::request(const String &p_url, const Vector<String> &p_custom_headers, bool p_ssl_validate_domain, HTTPClient::Method p_method, const String &p_request_data) {
	FAIL_IF_V(!is_inside_tree(), ERR_UNCONFIGURED);
	if (requesting) {
		FAIL_NOW_V(ERR_BUSY);
	}

	// Refused here like a bad URL: the client would refuse them only once
	// connected, and the request would end as a connection error.
	FAIL_INDEX_V(p_method, HTTPClient::METHOD_MAX, ERR_INVALID_PARAMETER);
	for (int i = 0; i < p_custom_headers.size(); i++) {
		FAIL_IF_V(HTTPClient::has_line_break(p_custom_headers[i]), ERR_INVALID_PARAMETER);
	}

	method = p_method;
	Error err = _parse_url(p_url);
	if (err) {
		return err;
	}

	validate_ssl = p_ssl_validate_domain;
	headers = p_custom_headers;
	request_data = p_request_data;
	requesting = true;
	deadline_usec = timeout > 0.0 ? OS::get_singleton()->get_ticks_usec() + (uint64_t)(timeout * 1000000.0) : 0;
	client->set_deadline_usec(deadline_usec);

	if (use_threads) {
		thread_request_quit = false;
		client->set_blocking_mode(true);
		thread = Thread::create(_thread_func, this);
		if (!thread) {
			// No thread factory: run on the tree's frames instead.
			client->set_blocking_mode(false);
		} else {
			return OK;
		}
	}

	client->set_blocking_mode(false);
	err = client->connect_to_host(target.host, target.port, target.use_ssl, validate_ssl);
	if (err != OK) {
		_defer_done(RESULT_CANT_CONNECT, 0, PoolStringArray(), PoolByteArray());
		return ERR_CANT_CONNECT;
	}
	set_process_internal(true);
	return OK;
}

void HTTPRequest::_thread_func(void *p_userdata) {
	HTTPRequest *hr = (HTTPRequest *)p_userdata;

	Error err = hr->client->connect_to_host(hr->target.host, hr->target.port, hr->target.use_ssl, hr->validate_ssl);
	if (err != OK) {
		hr->_defer_done(RESULT_CANT_CONNECT, 0, PoolStringArray(), PoolByteArray());
		return;
	}
	while (!hr->thread_request_quit) {
		if (hr->_update_connection()) {
			break;
		}
		OS::get_singleton()->delay_usec(1);
	}
}

void HTTPRequest::cancel_request() {
	if (!requesting) {
		return;
	}

	if (thread) {
		thread_request_quit = true;
		// A worker waiting inside the client for a stalled server gives up
		// at once instead of holding this call until the server speaks.
		client->interrupt();
		Thread::wait_to_finish(thread);
		memdelete(thread);
		thread = nullptr;
	} else {
		set_process_internal(false);
	}

	_finish_file(false);
	client->close();
	body.clear();
	got_response = false;
	response_code = -1;
	request_sent = false;
	requesting = false;
}

Error HTTPRequest::_finish_file(bool p_keep) {
	if (!file) {
		return OK;
	}
	// Written bytes are buffered: a full disk may show only as they are
	// flushed, when the file closes.
	file->close();
	const bool written = file->get_error() == OK;
	memdelete(file);
	file = nullptr;

	const String part = download_to_file + DOWNLOAD_SUFFIX;
	DirAccess *da = DirAccess::create_for_path(download_to_file);
	if (!da) {
		return ERR_CANT_CREATE;
	}
	Error err = OK;
	if (p_keep) {
		err = written ? da->rename(part, download_to_file) : ERR_FILE_CANT_WRITE;
	}
	if (!p_keep || err != OK) {
		// Whatever was at the download path stays as it was.
		da->remove(part);
	}
	memdelete(da);
	return err;
}

bool HTTPRequest::_open_file() {
	file = FileAccess::open(download_to_file + DOWNLOAD_SUFFIX, FileAccess::WRITE);
	if (!file) {
		_defer_done(RESULT_DOWNLOAD_FILE_CANT_OPEN, response_code, response_headers, PoolByteArray());
		return false;
	}
	return true;
}

bool HTTPRequest::_handle_response(bool *r_ret) {
	if (!client->has_response()) {
		_defer_done(RESULT_NO_RESPONSE, 0, PoolStringArray(), PoolByteArray());
		*r_ret = true;
		return true;
	}

	got_response = true;
	response_code = client->get_response_code();
	List<String> rheaders;
	client->get_response_headers(&rheaders);
	response_headers.clear();
	downloaded = 0;
	for (List<String>::Element *E = rheaders.front(); E; E = E->next()) {
		response_headers.push_back(E->get());
	}

	if (response_code == 301 || response_code == 302) {
		const int limit = max_redirects >= 0 ? max_redirects : (int)MAX_REDIRECTS_FOLLOWED;
		if (redirections >= limit) {
			if (max_redirects < 0) {
				REPORT_ERROR("HTTPRequest: " + target.host + " still redirects after " + itos(MAX_REDIRECTS_FOLLOWED) + " redirects; the request ends there.");
			}
			_defer_done(RESULT_REDIRECT_LIMIT_REACHED, response_code, response_headers, PoolByteArray());
			*r_ret = true;
			return true;
		}

		String new_request;
		for (List<String>::Element *E = rheaders.front(); E; E = E->next()) {
			// The space after the colon is optional.
			if (E->get().findn("Location:") == 0) {
				new_request = E->get().substr(9, E->get().length() - 9).strip_edges();
			}
		}

		// A Location that does not parse, that names another scheme, or
		// that would leave TLS for plain HTTP, is not followed: the answer
		// is taken as it is.
		Target next;
		if (resolve_location(target, new_request, next)) {
			const bool same_host = next.host.to_lower() == target.host.to_lower() && next.port == target.port;
			Error err = client->connect_to_host(next.host, next.port, next.use_ssl, validate_ssl);
			if (err != OK) {
				_defer_done(RESULT_CANT_CONNECT, response_code, response_headers, PoolByteArray());
				*r_ret = true;
				return true;
			}
			if (!same_host) {
				// Credentials were meant for the first host only.
				for (int i = headers.size() - 1; i >= 0; i--) {
					if (headers[i].findn("Authorization:") == 0 || headers[i].findn("Cookie:") == 0) {
						headers.remove(i);
					}
				}
			}
			target = next;
			request_sent = false;
			got_response = false;
			body_len = -1;
			body.clear();
			downloaded = 0;
			redirections++;
			*r_ret = false;
			return true;
		}
	}

	return false;
}

bool HTTPRequest::_check_deadline() {
	if (!deadline_usec || OS::get_singleton()->get_ticks_usec() < deadline_usec) {
		return false;
	}
	int result;
	switch (client->get_status()) {
		case HTTPClient::STATUS_DISCONNECTED:
		case HTTPClient::STATUS_CANT_RESOLVE:
		case HTTPClient::STATUS_CANT_CONNECT:
		case HTTPClient::STATUS_CONNECTION_ERROR:
		case HTTPClient::STATUS_SSL_HANDSHAKE_ERROR:
			// Over already (the client's own wait may have hit the same
			// deadline); its status gives the result.
			return false;
		case HTTPClient::STATUS_RESOLVING:
			result = RESULT_CANT_RESOLVE;
			break;
		case HTTPClient::STATUS_CONNECTING:
			// The client's connection is the TLS stream once its handshake
			// has begun.
			result = Ref<StreamPeerSSL>(client->get_connection()).is_valid() ? RESULT_SSL_HANDSHAKE_ERROR : RESULT_CANT_CONNECT;
			break;
		default:
			result = RESULT_CONNECTION_ERROR;
	}
	REPORT_ERROR("HTTPRequest timeout: the request to " + target.host + ":" + itos(target.port) + " did not finish within " + rtos(timeout) + " s.");
	client->close();
	_defer_done(result, 0, PoolStringArray(), PoolByteArray());
	return true;
}

bool HTTPRequest::_update_connection() {
	if (_check_deadline()) {
		return true;
	}
	switch (client->get_status()) {
		case HTTPClient::STATUS_DISCONNECTED: {
			_defer_done(RESULT_CANT_CONNECT, 0, PoolStringArray(), PoolByteArray());
			return true;
		}
		case HTTPClient::STATUS_RESOLVING:
		case HTTPClient::STATUS_CONNECTING:
		case HTTPClient::STATUS_REQUESTING: {
			client->poll();
			return false;
		}
		case HTTPClient::STATUS_CANT_RESOLVE: {
			_defer_done(RESULT_CANT_RESOLVE, 0, PoolStringArray(), PoolByteArray());
			return true;
		}
		case HTTPClient::STATUS_CANT_CONNECT: {
			_defer_done(RESULT_CANT_CONNECT, 0, PoolStringArray(), PoolByteArray());
			return true;
		}
		case HTTPClient::STATUS_CONNECTED: {
			if (request_sent) {
				if (!got_response) {
					// A response without a body.
					bool ret_value;
					if (_handle_response(&ret_value)) {
						return ret_value;
					}
					_defer_done(RESULT_SUCCESS, response_code, response_headers, PoolByteArray());
					return true;
				}
				if (body_len < 0) {
					// A chunked body has ended.
					_defer_done(RESULT_SUCCESS, response_code, response_headers, body);
					return true;
				}
				_defer_done(RESULT_CHUNKED_BODY_SIZE_MISMATCH, response_code, response_headers, PoolByteArray());
				return true;
			}
			Error err = client->request(method, target.request_path, headers, request_data);
			if (err != OK) {
				_defer_done(RESULT_CONNECTION_ERROR, 0, PoolStringArray(), PoolByteArray());
				return true;
			}
			request_sent = true;
			return false;
		}
		case HTTPClient::STATUS_BODY: {
			if (!got_response) {
				bool ret_value;
				if (_handle_response(&ret_value)) {
					return ret_value;
				}
				if (!client->is_response_chunked() && client->get_response_body_length() == 0) {
					// The download file holds this empty body, not an older one.
					if (!download_to_file.empty()) {
						if (!_open_file()) {
							return true;
						}
						if (_finish_file(true) != OK) {
							_defer_done(RESULT_DOWNLOAD_FILE_WRITE_ERROR, response_code, response_headers, PoolByteArray());
							return true;
						}
					}
					_defer_done(RESULT_SUCCESS, response_code, response_headers, PoolByteArray());
					return true;
				}
				body_len = client->is_response_chunked() ? -1 : client->get_response_body_length();
				if (body_size_limit >= 0 && body_len > body_size_limit) {
					_defer_done(RESULT_BODY_SIZE_LIMIT_EXCEEDED, response_code, response_headers, PoolByteArray());
					return true;
				}
				if (download_to_file.empty() && body_len > MAX_MEMORY_BODY_BYTES) {
					_report_body_past_memory(body_len);
					_defer_done(RESULT_BODY_SIZE_LIMIT_EXCEEDED, response_code, response_headers, PoolByteArray());
					return true;
				}
				if (!download_to_file.empty() && !_open_file()) {
					return true;
				}
			}

			client->poll();
			PoolByteArray chunk = client->read_response_body_chunk();
			downloaded += chunk.size();

			if (file) {
				PoolByteArray::Read r = chunk.read();
				file->store_buffer(r.ptr(), chunk.size());
				if (file->get_error() != OK) {
					_defer_done(RESULT_DOWNLOAD_FILE_WRITE_ERROR, response_code, response_headers, PoolByteArray());
					return true;
				}
			} else if (chunk.size()) {
				if (int64_t(body.size()) + chunk.size() > MAX_MEMORY_BODY_BYTES) {
					_report_body_past_memory(int64_t(body.size()) + chunk.size());
					body = PoolByteArray();
					_defer_done(RESULT_BODY_SIZE_LIMIT_EXCEEDED, response_code, response_headers, PoolByteArray());
					return true;
				}
				body.append_array(chunk);
			}

			if (body_size_limit >= 0 && downloaded > body_size_limit) {
				_defer_done(RESULT_BODY_SIZE_LIMIT_EXCEEDED, response_code, response_headers, PoolByteArray());
				return true;
			}

			bool complete;
			const HTTPClient::Status after = client->get_status();
			if (body_len >= 0) {
				complete = downloaded == body_len;
			} else if (client->is_response_chunked()) {
				// The last chunk brings the client back to idle.
				complete = after == HTTPClient::STATUS_CONNECTED;
			} else {
				// No announced length: the server's close ends the body.
				complete = after == HTTPClient::STATUS_DISCONNECTED;
			}
			if (!complete && after == HTTPClient::STATUS_DISCONNECTED) {
				// Closed before the announced length or the last chunk: a
				// short body, not a connection that never was.
				_defer_done(RESULT_CHUNKED_BODY_SIZE_MISMATCH, response_code, response_headers, PoolByteArray());
				return true;
			}
			if (!complete) {
				return false;
			}
			if (_finish_file(true) != OK) {
				_defer_done(RESULT_DOWNLOAD_FILE_WRITE_ERROR, response_code, response_headers, PoolByteArray());
				return true;
			}
			_defer_done(RESULT_SUCCESS, response_code, response_headers, body);
			return true;
		}
		case HTTPClient::STATUS_CONNECTION_ERROR: {
			_defer_done(RESULT_CONNECTION_ERROR, 0, PoolStringArray(), PoolByteArray());
			return true;
		}
		case HTTPClient::STATUS_SSL_HANDSHAKE_ERROR: {
			_defer_done(RESULT_SSL_HANDSHAKE_ERROR, 0, PoolStringArray(), PoolByteArray());
			return true;
		}
	}
	FAIL_NOW_V(false);
}

void HTTPRequest::_defer_done(int p_status, int p_code, const PoolStringArray &p_headers, const PoolByteArray &p_data) {
	call_deferred("_request_done", p_status, p_code, p_headers, p_data);
}

void HTTPRequest::_request_done(int p_status, int p_code, const PoolStringArray &p_headers, const PoolByteArray &p_data) {
	cancel_request();
	emit_signal("request_completed", p_status, p_code, p_headers, p_data);
}

void HTTPRequest::_notification(int p_what) {
	if (p_what == NOTIFICATION_INTERNAL_PROCESS) {
		if (thread) {
			return;
		}
		if (_update_connection()) {
			set_process_internal(false);
		}
	}
	if (p_what == NOTIFICATION_EXIT_TREE) {
		if (requesting) {
			cancel_request();
		}
	}
}

HTTPClient::Status HTTPRequest::get_http_client_status() const {
	return client->get_status();
}

void HTTPRequest::set_use_threads(bool p_use) {
	const HTTPClient::Status status = get_http_client_status();
	FAIL_IF(status != HTTPClient::STATUS_DISCONNECTED);
	use_threads = p_use;
}

void HTTPRequest::set_download_file(const String &p_file) {
	const HTTPClient::Status status = get_http_client_status();
	FAIL_IF(status != HTTPClient::STATUS_DISCONNECTED);
	download_to_file = p_file;
}

void HTTPRequest::set_body_size_limit(int p_bytes) {
	const HTTPClient::Status status = get_http_client_status();
	FAIL_IF(status != HTTPClient::STATUS_DISCONNECTED);
	body_size_limit = p_bytes;
}

void HTTPRequest::set_timeout(double p_seconds) {
	FAIL_IF(!(p_seconds >= 0.0));
	timeout = p_seconds;
}

void HTTPRequest::_redirect_request(const String &p_new_url) {
}

Error HTTPRequest::_request_bind(const String &p_url, const PoolVector<String> &p_custom_headers, bool p_ssl_validate_domain, HTTPClient::Method p_method, const String &p_request_data) {
	Vector<String> h;
	for (int i = 0; i < p_custom_headers.size(); i++) {
		h.push_back(p_custom_headers[i]);
	}
	return request(p_url, h, p_ssl_validate_domain, p_method, p_request_data);
}

void HTTPRequest::_bind_methods() {
	ClassDB::bind_method("request", &HTTPRequest::_request_bind, PoolStringArray(), true, 0, String());
	ClassDB::bind_method("cancel_request", &HTTPRequest::cancel_request);
	ClassDB::bind_method("get_http_client_status", &HTTPRequest::get_http_client_status);

	ClassDB::bind_method("set_use_threads", &HTTPRequest::set_use_threads);
	ClassDB::bind_method("is_using_threads", &HTTPRequest::is_using_threads);
	ClassDB::bind_method("set_body_size_limit", &HTTPRequest::set_body_size_limit);
	ClassDB::bind_method("get_body_size_limit", &HTTPRequest::get_body_size_limit);
	ClassDB::bind_method("set_max_redirects", &HTTPRequest::set_max_redirects);
	ClassDB::bind_method("get_max_redirects", &HTTPRequest::get_max_redirects);
	ClassDB::bind_method("set_download_file", &HTTPRequest::set_download_file);
	ClassDB::bind_method("get_download_file", &HTTPRequest::get_download_file);
	ClassDB::bind_method("get_downloaded_bytes", &HTTPRequest::get_downloaded_bytes);
	ClassDB::bind_method("get_body_size", &HTTPRequest::get_body_size);
	ClassDB::bind_method("set_timeout", &HTTPRequest::set_timeout);
	ClassDB::bind_method("get_timeout", &HTTPRequest::get_timeout);

	ClassDB::bind_method("_redirect_request", &HTTPRequest::_redirect_request);
	ClassDB::bind_method("_request_done", &HTTPRequest::_request_done);

	ADD_PROPERTY(PropertyInfo(Variant::STRING, "download_file", PROPERTY_HINT_FILE), "set_download_file", "get_download_file");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "use_threads"), "set_use_threads", "is_using_threads");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "body_size_limit", PROPERTY_HINT_RANGE, "-1,2000000000"), "set_body_size_limit", "get_body_size_limit");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "max_redirects", PROPERTY_HINT_RANGE, "-1,64"), "set_max_redirects", "get_max_redirects");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "timeout", PROPERTY_HINT_RANGE, "0,3600,0.1,or_greater"), "set_timeout", "get_timeout");

	ADD_SIGNAL(MethodInfo("request_completed", PropertyInfo(Variant::INT, "result"), PropertyInfo(Variant::INT, "response_code"), PropertyInfo(Variant::POOL_STRING_ARRAY, "headers"), PropertyInfo(Variant::POOL_BYTE_ARRAY, "body")));

	BIND_CONSTANT(RESULT_SUCCESS);
	BIND_CONSTANT(RESULT_CHUNKED_BODY_SIZE_MISMATCH);
	BIND_CONSTANT(RESULT_CANT_CONNECT);
	BIND_CONSTANT(RESULT_CANT_RESOLVE);
	BIND_CONSTANT(RESULT_CONNECTION_ERROR);
	BIND_CONSTANT(RESULT_SSL_HANDSHAKE_ERROR);
	BIND_CONSTANT(RESULT_NO_RESPONSE);
	BIND_CONSTANT(RESULT_BODY_SIZE_LIMIT_EXCEEDED);
	BIND_CONSTANT(RESULT_REQUEST_FAILED);
	BIND_CONSTANT(RESULT_DOWNLOAD_FILE_CANT_OPEN);
	BIND_CONSTANT(RESULT_DOWNLOAD_FILE_WRITE_ERROR);
	BIND_CONSTANT(RESULT_REDIRECT_LIMIT_REACHED);
}

HTTPRequest::HTTPRequest() :
		client(Ref<HTTPClient>(memnew(HTTPClient))) {
}

HTTPRequest::~HTTPRequest() {
	// A node freed outside the tree may still run a worker.
	cancel_request();
}
