#include "core/sha256.h"

// As for MD5: the software back end cannot fail, so results are not examined.

void sha256_init(sha256_context *p_ctx) {
	mbedtls_sha256_init(&p_ctx->context);
	mbedtls_sha256_starts_ret(&p_ctx->context, 0); // 0: SHA-256, not SHA-224
}

void sha256_hash(sha256_context *p_ctx, const unsigned char *p_data, unsigned int p_len) {
	mbedtls_sha256_update_ret(&p_ctx->context, p_data, p_len);
}

void sha256_done(sha256_context *p_ctx, unsigned char *r_digest) {
	mbedtls_sha256_finish_ret(&p_ctx->context, r_digest);
	mbedtls_sha256_free(&p_ctx->context);
}
