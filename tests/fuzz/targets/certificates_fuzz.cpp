// Certificate files read by the TLS back end's loader (a project's
// "network/ssl/certificates" file, PEM or DER): whatever parses joins a
// fresh chain, the rest is reported, nothing crashes.
#include "fuzz_target.h"

#include "core/io/stream_peer_ssl.h"
#include "modules/mbedtls/stream_peer_mbed_tls.h"

#include <cstring>

TANDU_FUZZ_TARGET(certificates) {
	// A chain of its own per input, so that inputs do not pile up.
	const bool installed = StreamPeerSSL::is_available();
	if (installed) {
		StreamPeerMbedTLS::finalize_ssl();
	}
	StreamPeerMbedTLS::initialize_ssl();

	PoolVector<uint8_t> bytes;
	bytes.resize(size);
	if (size) {
		PoolVector<uint8_t>::Write w = bytes.write();
		memcpy(w.ptr(), data, size);
	}
	StreamPeerSSL::load_certs_from_memory(bytes);

	StreamPeerMbedTLS::finalize_ssl();
	if (installed) {
		StreamPeerMbedTLS::initialize_ssl();
	}
	return 0;
}
