#include "modules/mbedtls/stream_peer_mbed_tls.h"

#include "core/io/network_timeouts.h"
#include "core/io/stream_peer_tcp.h"
#include "core/os/memory.h"
#include "core/os/os.h"

#include <mbedtls/asn1.h>
#include <mbedtls/debug.h>
#include <mbedtls/error.h>
#include <mbedtls/oid.h>

#include <cstdio>
#include <cstring>
#include <mutex>

mbedtls_x509_crt StreamPeerMbedTLS::cacert;
bool StreamPeerMbedTLS::cacert_live = false;

// Guards cacert_live and the chain while it is set up, filled or freed.
static std::mutex cacert_mutex;

mbedtls_x509_crt *StreamPeerMbedTLS::_trusted_roots(const MbedTLSFunctions &p_tls) {
	std::lock_guard<std::mutex> guard(cacert_mutex);
	if (!cacert_live) {
		p_tls.mbedtls_x509_crt_init(&cacert);
		cacert_live = true;
	}
	return &cacert;
}

static void my_debug(void *p_ctx, int p_level, const char *p_file, int p_line, const char *p_str) {
	printf("%s:%04d: %s", p_file, p_line, p_str);
	fflush(stdout);
}

String StreamPeerMbedTLS::error_text(int p_ret) {
	char text[256];
	mbedtls_strerror(p_ret, text, sizeof(text));
	char code[16];
	snprintf(code, sizeof(code), "-0x%04x", (unsigned)-p_ret);
	return String(code) + " (" + text + ")";
}

void StreamPeerMbedTLS::_report_failure(const char *p_during, int p_ret) {
	REPORT_ERROR(String("TLS ") + p_during + " error: " + error_text(p_ret));
}

// Every length is read within the extension block, which the library has
// parsed once already.
bool StreamPeerMbedTLS::names_address(const mbedtls_x509_crt *p_crt, const IP_Address &p_address) {
	const uint8_t *address = p_address.is_ipv4() ? p_address.get_ipv4() : p_address.get_ipv6();
	const size_t address_size = p_address.is_ipv4() ? 4 : 16;
	unsigned char *p = p_crt->v3_ext.p;
	const unsigned char *end = p + p_crt->v3_ext.len;
	size_t len = 0;
	if (p == nullptr || mbedtls_asn1_get_tag(&p, end, &len, MBEDTLS_ASN1_CONSTRUCTED | MBEDTLS_ASN1_SEQUENCE) != 0) {
		return false;
	}
	end = p + len;
	while (p < end) {
		// Extension ::= SEQUENCE { extnID OID, critical BOOLEAN DEFAULT FALSE, extnValue OCTET STRING }
		if (mbedtls_asn1_get_tag(&p, end, &len, MBEDTLS_ASN1_CONSTRUCTED | MBEDTLS_ASN1_SEQUENCE) != 0) {
			return false;
		}
		const unsigned char *extension_end = p + len;
		mbedtls_x509_buf oid;
		if (mbedtls_asn1_get_tag(&p, extension_end, &oid.len, MBEDTLS_ASN1_OID) != 0) {
			return false;
		}
		oid.p = p;
		p += oid.len;
		if (MBEDTLS_OID_CMP(MBEDTLS_OID_SUBJECT_ALT_NAME, &oid) != 0) {
			p = (unsigned char *)extension_end;
			continue;
		}
		int critical = 0;
		mbedtls_asn1_get_bool(&p, extension_end, &critical);
		if (mbedtls_asn1_get_tag(&p, extension_end, &len, MBEDTLS_ASN1_OCTET_STRING) != 0 ||
				mbedtls_asn1_get_tag(&p, extension_end, &len, MBEDTLS_ASN1_CONSTRUCTED | MBEDTLS_ASN1_SEQUENCE) != 0) {
			return false;
		}
		const unsigned char *names_end = p + len;
		while (p < names_end) {
			const unsigned char tag = *p++;
			if (mbedtls_asn1_get_len(&p, names_end, &len) != 0) {
				return false;
			}
			if (tag == (MBEDTLS_ASN1_CONTEXT_SPECIFIC | MBEDTLS_X509_SAN_IP_ADDRESS) && len == address_size && memcmp(p, address, address_size) == 0) {
				return true;
			}
			p += len;
		}
		return false;
	}
	return false;
}

int StreamPeerMbedTLS::_verify_address(void *p_ctx, mbedtls_x509_crt *p_crt, int p_depth, uint32_t *r_flags) {
	const StreamPeerMbedTLS *sp = (const StreamPeerMbedTLS *)p_ctx;
	// Only the server's own certificate carries its names; the chain's
	// other checks stand.
	if (p_depth == 0 && (*r_flags & MBEDTLS_X509_BADCERT_CN_MISMATCH) && names_address(p_crt, sp->verify_address)) {
		*r_flags &= ~uint32_t(MBEDTLS_X509_BADCERT_CN_MISMATCH);
	}
	return 0;
}

int StreamPeerMbedTLS::bio_send(void *p_ctx, const unsigned char *p_buf, size_t p_len) {
	if (p_buf == nullptr || p_len == 0) {
		return 0;
	}
	StreamPeerMbedTLS *sp = (StreamPeerMbedTLS *)p_ctx;
	FAIL_IF_V(sp == nullptr, 0);
	if (sp->base.is_null()) {
		return MBEDTLS_ERR_SSL_INTERNAL_ERROR;
	}
	int sent = 0;
	Error err = sp->base->put_partial_data((const uint8_t *)p_buf, (int)MIN(p_len, (size_t)INT32_MAX), sent);
	if (err != OK) {
		return MBEDTLS_ERR_SSL_INTERNAL_ERROR;
	}
	if (sent == 0) {
		return MBEDTLS_ERR_SSL_WANT_WRITE;
	}
	return sent;
}

int StreamPeerMbedTLS::bio_recv(void *p_ctx, unsigned char *p_buf, size_t p_len) {
	if (p_buf == nullptr || p_len == 0) {
		return 0;
	}
	StreamPeerMbedTLS *sp = (StreamPeerMbedTLS *)p_ctx;
	FAIL_IF_V(sp == nullptr, 0);
	if (sp->base.is_null()) {
		return MBEDTLS_ERR_SSL_INTERNAL_ERROR;
	}
	int got = 0;
	Error err = sp->base->get_partial_data((uint8_t *)p_buf, (int)MIN(p_len, (size_t)INT32_MAX), got);
	if (err != OK) {
		return MBEDTLS_ERR_SSL_INTERNAL_ERROR;
	}
	if (got == 0) {
		return MBEDTLS_ERR_SSL_WANT_READ;
	}
	return got;
}

void StreamPeerMbedTLS::_cleanup() {
	if (contexts_live) {
		tls->mbedtls_ssl_free(&ssl);
		tls->mbedtls_ssl_config_free(&conf);
		mbedtls_ctr_drbg_free(&ctr_drbg);
		mbedtls_entropy_free(&entropy);
		contexts_live = false;
	}
	base.unref();
	status = STATUS_DISCONNECTED;
}

Error StreamPeerMbedTLS::_setup_failed(const char *p_call, int p_result) {
	REPORT_ERROR(String(" failed\n  ! ") + p_call + " returned an error" + itos(p_result) + ": " + error_text(p_result));
	_cleanup();
	return FAILED;
}

Error StreamPeerMbedTLS::_do_handshake() {
	int ret = 0;
	while ((ret = tls->mbedtls_ssl_handshake(&ssl)) != 0) {
		if (ret != MBEDTLS_ERR_SSL_WANT_READ && ret != MBEDTLS_ERR_SSL_WANT_WRITE) {
			// The library's code as it returned it, in decimal.
			REPORT_ERROR("TLS handshake error: " + itos(ret));
			disconnect_from_stream();
			status = STATUS_ERROR;
			return FAILED;
		}
		if (handshake_timeout_usec && OS::get_singleton()->get_ticks_usec() - handshake_start_usec > handshake_timeout_usec) {
			// A peer that does not speak TLS (a plain server waiting for a
			// request) never answers the hello.
			REPORT_ERROR("TLS handshake timed out after " + itos(handshake_timeout_usec / 1000) + " ms (" + NetworkTimeouts::HANDSHAKE_SETTING + ").");
			disconnect_from_stream();
			status = STATUS_ERROR;
			return ERR_TIMEOUT;
		}
		if (!blocking_handshake) {
			return OK;
		}
		// Waits for the peer's bytes rather than spinning on the library.
		Ref<StreamPeerTCP> tcp = base;
		if (tcp.is_valid() && ret == MBEDTLS_ERR_SSL_WANT_READ) {
			tcp->wait_readable(HANDSHAKE_WAIT_MSEC);
		}
	}
	status = STATUS_CONNECTED;
	return OK;
}

Error StreamPeerMbedTLS::connect_to_stream(Ref<StreamPeer> p_base, bool p_validate_certs, const String &p_for_hostname) {
	FAIL_IF_V(p_base.is_null(), ERR_INVALID_PARAMETER);
	// A stream connects once; a second connect starts from nothing.
	_cleanup();
	tls = mbed_tls_open_library();
	if (!tls) {
		status = STATUS_ERROR;
		return ERR_UNAVAILABLE;
	}
	base = p_base;

	tls->mbedtls_ssl_init(&ssl);
	tls->mbedtls_ssl_config_init(&conf);
	mbedtls_ctr_drbg_init(&ctr_drbg);
	mbedtls_entropy_init(&entropy);
	contexts_live = true;

	int ret = mbedtls_ctr_drbg_seed(&ctr_drbg, mbedtls_entropy_func, &entropy, nullptr, 0);
	if (ret != 0) {
		return _setup_failed("mbedtls_ctr_drbg_seed", ret);
	}
	ret = tls->mbedtls_ssl_config_defaults(&conf, MBEDTLS_SSL_IS_CLIENT, MBEDTLS_SSL_TRANSPORT_STREAM, MBEDTLS_SSL_PRESET_DEFAULT);
	if (ret != 0) {
		return _setup_failed("mbedtls_ssl_config_defaults", ret);
	}
	// The default preset still offers TLS 1.0 and 1.1, which are broken and
	// retired; every server a game talks to today has 1.2.
	tls->mbedtls_ssl_conf_min_version(&conf, MBEDTLS_SSL_MAJOR_VERSION_3, MBEDTLS_SSL_MINOR_VERSION_3);
	tls->mbedtls_ssl_conf_authmode(&conf, p_validate_certs ? MBEDTLS_SSL_VERIFY_REQUIRED : MBEDTLS_SSL_VERIFY_NONE);
	tls->mbedtls_ssl_conf_ca_chain(&conf, own_roots_live ? &own_roots : _trusted_roots(*tls), nullptr);
	tls->mbedtls_ssl_conf_rng(&conf, mbedtls_ctr_drbg_random, &ctr_drbg);
	tls->mbedtls_ssl_conf_dbg(&conf, my_debug, stdout);

	ret = tls->mbedtls_ssl_setup(&ssl, &conf);
	if (ret != 0) {
		return _setup_failed("mbedtls_ssl_setup", ret);
	}
	if (!p_for_hostname.empty()) {
		// Sets the name sent to the server and, with validation, the name
		// its certificate must carry. A name the library refuses (longer
		// than 255 bytes) fails the connection rather than going unchecked.
		ret = tls->mbedtls_ssl_set_hostname(&ssl, p_for_hostname.utf8().get_data());
		if (ret != 0) {
			return _setup_failed("mbedtls_ssl_set_hostname", ret);
		}
	} else if (p_validate_certs) {
		REPORT_WARNING("TLS: no host name given; the certificate chain is checked but not the name it was issued for.");
	}
	verify_address = IP_Address();
	if (p_validate_certs && p_for_hostname.is_valid_ip_address()) {
		verify_address = IP_Address(p_for_hostname);
		tls->mbedtls_ssl_conf_verify(&conf, _verify_address, this);
	}
	tls->mbedtls_ssl_set_bio(&ssl, this, bio_send, bio_recv, nullptr);

	handshake_timeout_usec = NetworkTimeouts::from_settings().handshake_usec;
	handshake_start_usec = OS::get_singleton()->get_ticks_usec();
	status = STATUS_HANDSHAKING;
	if (_do_handshake() != OK) {
		status = STATUS_ERROR_HOSTNAME_MISMATCH;
		return FAILED;
	}
	return OK;
}

Error StreamPeerMbedTLS::accept_stream(Ref<StreamPeer> p_base) {
	// This back end is a client only. Saying so keeps a server from waiting
	// on a handshake nobody answers; the stream and its status stay as they
	// were and nothing of the base stream is kept.
	FAIL_NOW_V_MSG(ERR_UNAVAILABLE, "Server-side TLS is not available: this TLS stream can only connect as a client, so accept_stream cannot take the stream.");
}

Error StreamPeerMbedTLS::put_data(const uint8_t *p_data, int p_bytes) {
	FAIL_IF_V(status != STATUS_CONNECTED, ERR_UNCONFIGURED);
	while (p_bytes > 0) {
		int sent = 0;
		Error err = put_partial_data(p_data, p_bytes, sent);
		if (err != OK) {
			return err;
		}
		p_data += sent;
		p_bytes -= sent;
	}
	return OK;
}

Error StreamPeerMbedTLS::put_partial_data(const uint8_t *p_data, int p_bytes, int &r_sent) {
	FAIL_IF_V(status != STATUS_CONNECTED, ERR_UNCONFIGURED);
	r_sent = 0;
	if (p_bytes == 0) {
		return OK;
	}
	int ret = tls->mbedtls_ssl_write(&ssl, p_data, p_bytes);
	if (ret == MBEDTLS_ERR_SSL_WANT_READ || ret == MBEDTLS_ERR_SSL_WANT_WRITE) {
		return OK;
	}
	if (ret == MBEDTLS_ERR_SSL_PEER_CLOSE_NOTIFY) {
		disconnect_from_stream();
		return ERR_FILE_EOF;
	}
	if (ret <= 0) {
		_report_failure("write", ret);
		disconnect_from_stream();
		return ERR_CONNECTION_ERROR;
	}
	r_sent = ret;
	return OK;
}

Error StreamPeerMbedTLS::get_data(uint8_t *p_buffer, int p_bytes) {
	FAIL_IF_V(status != STATUS_CONNECTED, ERR_UNCONFIGURED);
	while (p_bytes > 0) {
		int got = 0;
		Error err = get_partial_data(p_buffer, p_bytes, got);
		if (err != OK) {
			return err;
		}
		p_buffer += got;
		p_bytes -= got;
	}
	return OK;
}

Error StreamPeerMbedTLS::get_partial_data(uint8_t *p_buffer, int p_bytes, int &r_received) {
	FAIL_IF_V(status != STATUS_CONNECTED, ERR_UNCONFIGURED);
	r_received = 0;
	int ret = tls->mbedtls_ssl_read(&ssl, p_buffer, p_bytes);
	if (ret == MBEDTLS_ERR_SSL_WANT_READ || ret == MBEDTLS_ERR_SSL_WANT_WRITE) {
		return OK;
	}
	if (ret == MBEDTLS_ERR_SSL_PEER_CLOSE_NOTIFY) {
		disconnect_from_stream();
		return ERR_FILE_EOF;
	}
	if (ret <= 0) {
		_report_failure("read", ret);
		disconnect_from_stream();
		return ERR_CONNECTION_ERROR;
	}
	r_received = ret;
	return OK;
}

void StreamPeerMbedTLS::poll() {
	FAIL_IF(status != STATUS_CONNECTED && status != STATUS_HANDSHAKING);
	FAIL_IF(!base.is_valid());

	if (status == STATUS_HANDSHAKING) {
		_do_handshake();
		return;
	}

	// A read of nothing lets the library take in whatever records came (a
	// close notification among them).
	uint8_t scratch;
	int ret = tls->mbedtls_ssl_read(&ssl, &scratch, 0);
	if (ret < 0 && ret != MBEDTLS_ERR_SSL_WANT_READ && ret != MBEDTLS_ERR_SSL_WANT_WRITE) {
		if (ret != MBEDTLS_ERR_SSL_PEER_CLOSE_NOTIFY) {
			_report_failure("read", ret);
		}
		disconnect_from_stream();
		return;
	}

	Ref<StreamPeerTCP> tcp = base;
	if (tcp.is_valid() && tcp->get_status() != StreamPeerTCP::STATUS_CONNECTED) {
		disconnect_from_stream();
	}
}

int StreamPeerMbedTLS::get_available_bytes() const {
	FAIL_IF_V(status != STATUS_CONNECTED, 0);
	return tls->mbedtls_ssl_get_bytes_avail(&ssl);
}

void StreamPeerMbedTLS::disconnect_from_stream() {
	if (status != STATUS_CONNECTED && status != STATUS_HANDSHAKING) {
		return;
	}
	Ref<StreamPeerTCP> tcp = base;
	if (tcp.is_valid() && tcp->get_status() == StreamPeerTCP::STATUS_CONNECTED) {
		tls->mbedtls_ssl_close_notify(&ssl);
	}
	_cleanup();
}

void StreamPeerMbedTLS::_free_own_roots() {
	if (own_roots_live) {
		mbed_tls_open_library()->mbedtls_x509_crt_free(&own_roots);
		own_roots_live = false;
	}
}

int StreamPeerMbedTLS::set_trusted_certificates(const PoolVector<uint8_t> &p_certificates) {
	const MbedTLSFunctions *library = mbed_tls_open_library();
	if (!library) {
		return 0;
	}
	_free_own_roots();
	library->mbedtls_x509_crt_init(&own_roots);
	own_roots_live = true;
	if (p_certificates.size() == 0) {
		return 0;
	}
	// What cannot be parsed is left out, unreported: the caller judges the
	// count (nothing taken is what it must refuse).
	PoolVector<uint8_t>::Read r = p_certificates.read();
	library->mbedtls_x509_crt_parse(&own_roots, r.ptr(), size_t(p_certificates.size()));
	int taken = 0;
	for (const mbedtls_x509_crt *c = &own_roots; c != nullptr && c->raw.len > 0; c = c->next) {
		taken++;
	}
	return taken;
}

StreamPeerSSL *StreamPeerMbedTLS::_create_func() {
	return memnew(StreamPeerMbedTLS);
}

void StreamPeerMbedTLS::_load_certs(const PoolVector<uint8_t> &p_array) {
	const MbedTLSFunctions *library = mbed_tls_open_library();
	if (!library) {
		return;
	}
	mbedtls_x509_crt *roots = _trusted_roots(*library);
	PoolVector<uint8_t>::Read r = p_array.read();
	std::lock_guard<std::mutex> guard(cacert_mutex);
	int err = library->mbedtls_x509_crt_parse(roots, r.ptr(), p_array.size());
	if (err != 0) {
		REPORT_WARNING("Error parsing some certificates: " + (err > 0 ? itos(err) + " not taken" : error_text(err)));
	}
}

void StreamPeerMbedTLS::initialize_ssl() {
	// The trusted roots are set up with the library, by the first load or
	// connection.
	StreamPeerSSL::install_backend(_create_func, _load_certs);
}

void StreamPeerMbedTLS::finalize_ssl() {
	StreamPeerSSL::remove_backend();
	std::lock_guard<std::mutex> guard(cacert_mutex);
	if (cacert_live) {
		mbed_tls_open_library()->mbedtls_x509_crt_free(&cacert);
		cacert_live = false;
	}
}

StreamPeerMbedTLS::StreamPeerMbedTLS() {
}

StreamPeerMbedTLS::~StreamPeerMbedTLS() {
	disconnect_from_stream();
	_cleanup();
	_free_own_roots();
}
