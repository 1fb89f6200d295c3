// Certificate files read by the TLS back end's loader (a project's
// "network/ssl/certificates" file, PEM or DER): whatever parses joins a
// fresh chain, the rest is reported, nothing crashes. Each certificate that
// parses is also searched for an address among its alternative names, as a
// server's is when the host asked for is an address.
#include "fuzz_target.h"

#include "core/io/ip_address.h"
#include "core/io/stream_peer_ssl.h"
#include "modules/mbedtls/stream_peer_mbed_tls.h"

#include <cstring>
#include <vector>

TANDU_FUZZ_TARGET(certificates) {
	// A chain of its own per input, so that inputs do not pile up.
	const bool installed = StreamPeerSSL::is_available();
	if (installed) {
		StreamPeerMbedTLS::finalize_ssl();
	}
	StreamPeerMbedTLS::initialize_ssl();

	PoolVector<uint8_t> bytes;
	if (bytes.resize(size) != OK) {
		return 0;
	}
	if (size) {
		PoolVector<uint8_t>::Write w = bytes.write();
		memcpy(w.ptr(), data, size);
	}
	StreamPeerSSL::load_certs_from_memory(bytes);

	const MbedTLSFunctions *tls = mbed_tls_open_library();
	if (tls && size) {
		// Ended by a zero byte, so that PEM text parses too.
		std::vector<unsigned char> text(data, data + size);
		text.push_back(0);
		mbedtls_x509_crt chain;
		tls->mbedtls_x509_crt_init(&chain);
		tls->mbedtls_x509_crt_parse(&chain, text.data(), text.size());
		const IP_Address addresses[] = { IP_Address("127.0.0.1"), IP_Address("::1") };
		for (const mbedtls_x509_crt *c = &chain; c != nullptr && c->raw.len > 0; c = c->next) {
			for (const IP_Address &address : addresses) {
				StreamPeerMbedTLS::names_address(c, address);
			}
		}
		tls->mbedtls_x509_crt_free(&chain);
	}

	StreamPeerMbedTLS::finalize_ssl();
	if (installed) {
		StreamPeerMbedTLS::initialize_ssl();
	}
	return 0;
}
