#pragma once

// The TLS back end: a TLS client over a base stream through mbed TLS. It has
// no class identity of its own, so scripts and the class registry know it
// as StreamPeerSSL, and StreamPeerSSL::create() makes one once the module
// is registered.

#include "core/io/ip_address.h"
#include "core/io/stream_peer_ssl.h"
#include "modules/mbedtls/mbed_tls_library.h"

#include <mbedtls/ctr_drbg.h>
#include <mbedtls/entropy.h>
#include <mbedtls/ssl.h>
#include <mbedtls/x509_crt.h>

class StreamPeerMbedTLS : public StreamPeerSSL {
	Status status = STATUS_DISCONNECTED;
	Ref<StreamPeer> base;
	// The library's functions, from the first connection of this stream on.
	const MbedTLSFunctions *tls = nullptr;

	mbedtls_entropy_context entropy;
	mbedtls_ctr_drbg_context ctr_drbg;
	mbedtls_ssl_context ssl;
	mbedtls_ssl_config conf;
	// The four contexts above are set up (and must be freed once).
	bool contexts_live = false;

	// The handshake gives up after the handshake timeout of the network
	// settings (core/io/network_timeouts.h), blocking or polled.
	uint64_t handshake_timeout_usec = 0;
	uint64_t handshake_start_usec = 0;
	enum {
		// How long a blocking handshake waits on the socket between steps.
		HANDSHAKE_WAIT_MSEC = 10,
	};

	// The trusted roots of every stream, set up by _trusted_roots() once the
	// library is open (cacert_live) and freed by finalize_ssl().
	static mbedtls_x509_crt cacert;
	static bool cacert_live;
	// This stream's own roots once a caller gave them (own_roots_live), used
	// in place of cacert; freed with the stream.
	mbedtls_x509_crt own_roots;
	bool own_roots_live = false;
	void _free_own_roots();
	static mbedtls_x509_crt *_trusted_roots(const MbedTLSFunctions &p_tls);

	static StreamPeerSSL *_create_func();
	static void _load_certs(const PoolVector<uint8_t> &p_array);

	// The address the server's certificate must name, when the host name
	// given is an address: this release of the library matches names only
	// (and an address's text against them), so _verify_address looks for
	// the address among the certificate's alternative names itself.
	IP_Address verify_address;
	static int _verify_address(void *p_ctx, mbedtls_x509_crt *p_crt, int p_depth, uint32_t *r_flags);

	static int bio_send(void *p_ctx, const unsigned char *p_buf, size_t p_len);
	static int bio_recv(void *p_ctx, unsigned char *p_buf, size_t p_len);

	Error _do_handshake();
	// Frees the contexts, releases the base stream: STATUS_DISCONNECTED.
	void _cleanup();
	// Fails the set-up of a connection: reports, cleans up, FAILED.
	Error _setup_failed(const char *p_call, int p_result);
	void _report_failure(const char *p_during, int p_ret);

public:
	// Whether the certificate's alternative names hold the address (an
	// iPAddress entry of its 4 or 16 bytes). Reads the extensions of a
	// certificate the library parsed, a peer's: public for the fuzz target.
	static bool names_address(const mbedtls_x509_crt *p_crt, const IP_Address &p_address);

	// "-0x2700 (X509 - Certificate verification failed, ...)": the code as
	// the library's documentation writes it, and its text.
	static String error_text(int p_ret);

	void poll() override;
	Error accept_stream(Ref<StreamPeer> p_base) override;
	Error connect_to_stream(Ref<StreamPeer> p_base, bool p_validate_certs = true, const String &p_for_hostname = String()) override;
	Status get_status() const override { return status; }
	void disconnect_from_stream() override;
	int set_trusted_certificates(const PoolVector<uint8_t> &p_certificates) override;

	Error put_data(const uint8_t *p_data, int p_bytes) override;
	Error put_partial_data(const uint8_t *p_data, int p_bytes, int &r_sent) override;
	Error get_data(uint8_t *p_buffer, int p_bytes) override;
	Error get_partial_data(uint8_t *p_buffer, int p_bytes, int &r_received) override;
	int get_available_bytes() const override;

	static void initialize_ssl();
	static void finalize_ssl();

	StreamPeerMbedTLS();
	~StreamPeerMbedTLS();
};
