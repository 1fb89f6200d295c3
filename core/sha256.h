#pragma once

// The SHA-256 kit that String digests call, over Debian's mbed TLS:
// sha256_init, any number of sha256_hash, then sha256_done with 32 bytes of output.

#include <mbedtls/sha256.h>

struct sha256_context {
	mbedtls_sha256_context context;
};

void sha256_init(sha256_context *p_ctx);
void sha256_hash(sha256_context *p_ctx, const unsigned char *p_data, unsigned int p_len);
void sha256_done(sha256_context *p_ctx, unsigned char *r_digest);
