#pragma once

#include "drivers/unix/system_library.h"

#include <mbedtls/ssl.h>
#include <mbedtls/x509_crt.h>

// libmbedtls, with libmbedx509 that it brings, is opened by the first TLS
// connection or certificate load, not at start-up: most games never open
// one, and every start-up would map and relocate both. The hashing, cipher
// and random functions of libmbedcrypto stay linked: the core uses them.
#define MBED_TLS_FUNCTIONS(F)             \
	F(mbedtls_ssl_init)                   \
	F(mbedtls_ssl_free)                   \
	F(mbedtls_ssl_setup)                  \
	F(mbedtls_ssl_set_hostname)           \
	F(mbedtls_ssl_set_bio)                \
	F(mbedtls_ssl_handshake)              \
	F(mbedtls_ssl_read)                   \
	F(mbedtls_ssl_write)                  \
	F(mbedtls_ssl_close_notify)           \
	F(mbedtls_ssl_get_bytes_avail)        \
	F(mbedtls_ssl_get_verify_result)      \
	F(mbedtls_ssl_config_init)            \
	F(mbedtls_ssl_config_free)            \
	F(mbedtls_ssl_config_defaults)        \
	F(mbedtls_ssl_conf_min_version)       \
	F(mbedtls_ssl_conf_authmode)          \
	F(mbedtls_ssl_conf_ca_chain)          \
	F(mbedtls_ssl_conf_rng)               \
	F(mbedtls_ssl_conf_dbg)               \
	F(mbedtls_ssl_conf_verify)            \
	F(mbedtls_x509_crt_init)              \
	F(mbedtls_x509_crt_free)              \
	F(mbedtls_x509_crt_parse)             \
	F(mbedtls_x509_crt_verify_info)

struct MbedTLSFunctions {
	MBED_TLS_FUNCTIONS(SYSTEM_LIBRARY_FUNCTION_POINTER)
	void resolve(const SystemLibrary &p_library, bool &r_complete) { MBED_TLS_FUNCTIONS(SYSTEM_LIBRARY_FUNCTION_RESOLVE) }
};

// The functions, or null (reported) when this system cannot open the
// library. Any thread may call it.
const MbedTLSFunctions *mbed_tls_open_library();

// The library as opened here (for its state, in tests).
const SystemLibrary &mbed_tls_system_library();
