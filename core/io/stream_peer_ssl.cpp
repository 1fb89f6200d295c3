/*
 * Connects TLS streams to the back end that implements them and finds the root certificates they
 * trust. install_backend stores a factory and a certificate loader in static pointers, which
 * create and load_certs_from_memory then call. Reading the project's roots can be put off:
 * load_project_certs_on_first_use records the path, and the next stream constructor loads it
 * through _load_pending_certs. The roots come from the project's file or, when none is set, from
 * the inflated built-in bundle. The loader has to be installed before that stream is constructed,
 * since a pending load is used up by one attempt.
 */
#include "core/io/stream_peer_ssl.h"

#include "core/class_db.h"
#include "core/io/compression.h"
#include "core/os/file_access.h"
#include "core/project_settings.h"

#include <mutex>

// The built-in bundle of public roots (generated at build time from the
// system's root store): PEM text, deflated.
extern const int _certs_compressed_size;
extern const int _certs_uncompressed_size;
extern const uint8_t _certs_compressed[];

namespace {

// The project's roots waiting for the first stream (see
// load_project_certs_on_first_use), and the file they come from.
std::mutex pending_certs_mutex;
bool certs_pending = false;
String pending_certs_path;

} // namespace

StreamPeerSSL *(*StreamPeerSSL::_create)() = nullptr;
StreamPeerSSL::LoadCertsFunc StreamPeerSSL::load_certs_func = nullptr;
bool StreamPeerSSL::available = false;


StreamPeerSSL *StreamPeerSSL::create() {
	if (!_create) {
		return nullptr;
	}
	return _create();
}

// The setting is read before the lock is taken, so the mutex guards only the path and the flag. A
// second call before any stream replaces the path; a call after the load arms another one.
void StreamPeerSSL::load_project_certs_on_first_use() {
	const String certs_path = _project_certs_path();
	std::lock_guard<std::mutex> lock(pending_certs_mutex);
	pending_certs_path = certs_path;
	certs_pending = true;
}

// Runs in the constructor of every stream; once the load is done it costs a lock and a flag test.
// The mutex is not recursive, so the loader must not construct a StreamPeerSSL itself.
void StreamPeerSSL::_load_pending_certs() {
	// Held while loading: a second thread's first stream waits for the roots.
	std::lock_guard<std::mutex> lock(pending_certs_mutex);
	if (!certs_pending) {
		return;
	}
	certs_pending = false;
	load_certs_from_memory(_cert_array_for(pending_certs_path));
	pending_certs_path = String();
}

void StreamPeerSSL::install_backend(StreamPeerSSL *(*p_create)(), LoadCertsFunc p_load_certs) {
	_create = p_create;
	load_certs_func = p_load_certs;
	available = true;
}

// A load still pending is dropped as well, so after a new install_backend the roots have to be
// requested again.
void StreamPeerSSL::remove_backend() {
	available = false;
	_create = nullptr;
	load_certs_func = nullptr;
	std::lock_guard<std::mutex> lock(pending_certs_mutex);
	certs_pending = false;
	pending_certs_path = String();
}

void StreamPeerSSL::load_certs_from_memory(const PoolVector<uint8_t> &p_memory) {
	if (load_certs_func) {
		load_certs_func(p_memory);
	}
}

void StreamPeerSSL::load_certs_from_file(const String &p_path) {
	if (p_path.empty()) {
		return;
	}
	PoolVector<uint8_t> certs = get_cert_file_as_array(p_path);
	if (certs.size() > 0) {
		load_certs_from_memory(certs);
	}
}

// Gives the file's bytes plus one zero, or an empty array when the file cannot be opened;
// load_certs_from_file tells the two apart by size.
PoolVector<uint8_t> StreamPeerSSL::get_cert_file_as_array(const String &p_path) {
	PoolVector<uint8_t> out;
	FileAccess *f = FileAccess::open(p_path, FileAccess::READ);
	if (!f) {
		return out;
	}
	const int len = f->get_len();
	// One more byte: the terminating zero that PEM text parsing needs.
	if (out.resize(len + 1) == OK) {
		PoolVector<uint8_t>::Write w = out.write();
		const int got = f->get_buffer(w.ptr(), len);
		// Zeroes the terminator and whatever a short read left unfilled: with len 1000 and 990
		// bytes read, indices 990 to 1000 become 0. MAX makes a negative count start at 0.
		for (int i = MAX(got, 0); i <= len; i++) {
			w[i] = 0;
		}
	}
	memdelete(f);
	return out;
}

String StreamPeerSSL::_project_certs_path() {
	const String certs_path = GLOBAL_DEF("network/ssl/certificates", "");
	if (ProjectSettings::get_singleton()) {
		ProjectSettings::get_singleton()->set_custom_property_info("network/ssl/certificates", PropertyInfo(Variant::STRING, "network/ssl/certificates", PROPERTY_HINT_FILE, "*.crt"));
	}
	return certs_path;
}

PoolVector<uint8_t> StreamPeerSSL::get_project_cert_array() {
	return _cert_array_for(_project_certs_path());
}

PoolVector<uint8_t> StreamPeerSSL::_cert_array_for(const String &certs_path) {
	if (!certs_path.empty()) {
		// The project's own roots replace the built-in ones, even when the
		// file cannot be read: nothing is then trusted.
		return get_cert_file_as_array(certs_path);
	}

	PoolVector<uint8_t> out;
	if (out.resize(_certs_uncompressed_size + 1) != OK) {
		return PoolVector<uint8_t>();
	}
	PoolVector<uint8_t>::Write w = out.write();
	const int inflated = Compression::decompress(w.ptr(), _certs_uncompressed_size, _certs_compressed, _certs_compressed_size, Compression::MODE_DEFLATE);
	// Any size but the exact one counts as a failure, so the caller gets an empty array and not a
	// cut-off bundle.
	FAIL_IF_V(inflated != _certs_uncompressed_size, PoolVector<uint8_t>());
	w[_certs_uncompressed_size] = 0;
	return out;
}

Error StreamPeerSSL::_connect_to_stream(Ref<StreamPeer> p_base, bool p_validate_certs, const String &p_for_hostname) {
	return connect_to_stream(p_base, p_validate_certs, p_for_hostname);
}

void StreamPeerSSL::_bind_methods() {
	ClassDB::bind_method("poll", &StreamPeerSSL::poll);
	ClassDB::bind_method("accept_stream", &StreamPeerSSL::accept_stream);
	// Checking is on by default: a script that wants an unchecked peer says so.
	ClassDB::bind_method("connect_to_stream", &StreamPeerSSL::_connect_to_stream, true, String());
	ClassDB::bind_method("get_status", &StreamPeerSSL::get_status);
	ClassDB::bind_method("disconnect_from_stream", &StreamPeerSSL::disconnect_from_stream);
	ClassDB::bind_method("set_blocking_handshake_enabled", &StreamPeerSSL::set_blocking_handshake_enabled);
	ClassDB::bind_method("is_blocking_handshake_enabled", &StreamPeerSSL::is_blocking_handshake_enabled);

	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "blocking_handshake"), "set_blocking_handshake_enabled", "is_blocking_handshake_enabled");

	BIND_ENUM_CONSTANT(STATUS_DISCONNECTED);
	BIND_ENUM_CONSTANT(STATUS_HANDSHAKING);
	BIND_ENUM_CONSTANT(STATUS_CONNECTED);
	BIND_ENUM_CONSTANT(STATUS_ERROR);
	BIND_ENUM_CONSTANT(STATUS_ERROR_HOSTNAME_MISMATCH);
}
