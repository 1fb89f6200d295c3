#include "modules/mbedtls/register_types.h"

#include "core/class_db.h"
#include "modules/mbedtls/stream_peer_mbed_tls.h"

void register_mbedtls_types() {
	// Registers under StreamPeerSSL, whose creator now makes this stream.
	ClassDB::register_class<StreamPeerMbedTLS>();
	StreamPeerMbedTLS::initialize_ssl();
}

void unregister_mbedtls_types() {
	StreamPeerMbedTLS::finalize_ssl();
}
