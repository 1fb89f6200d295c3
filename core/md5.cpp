#include "core/md5.h"

// The mbed TLS calls only fail for hardware-accelerated back ends, which the
// Debian build does not use; their results are therefore not examined.

void MD5Init(MD5_CTX *p_ctx) {
	mbedtls_md5_init(&p_ctx->context);
	mbedtls_md5_starts_ret(&p_ctx->context);
}

void MD5Update(MD5_CTX *p_ctx, unsigned char *p_input, unsigned int p_len) {
	mbedtls_md5_update_ret(&p_ctx->context, p_input, p_len);
}

void MD5Final(MD5_CTX *p_ctx) {
	mbedtls_md5_finish_ret(&p_ctx->context, p_ctx->digest);
	mbedtls_md5_free(&p_ctx->context);
}
