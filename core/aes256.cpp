#include "core/aes256.h"

// The mbed TLS calls fail only for key sizes other than 256 bits, which the
// kit never passes; their results are not examined.

void aes256_init(aes256_context *p_ctx, const uint8_t *p_key) {
	mbedtls_aes_init(&p_ctx->enc);
	mbedtls_aes_init(&p_ctx->dec);
	mbedtls_aes_setkey_enc(&p_ctx->enc, p_key, 256);
	mbedtls_aes_setkey_dec(&p_ctx->dec, p_key, 256);
}

void aes256_encrypt_ecb(aes256_context *p_ctx, uint8_t *p_block) {
	mbedtls_aes_crypt_ecb(&p_ctx->enc, MBEDTLS_AES_ENCRYPT, p_block, p_block);
}

void aes256_decrypt_ecb(aes256_context *p_ctx, uint8_t *p_block) {
	mbedtls_aes_crypt_ecb(&p_ctx->dec, MBEDTLS_AES_DECRYPT, p_block, p_block);
}

void aes256_done(aes256_context *p_ctx) {
	mbedtls_aes_free(&p_ctx->enc);
	mbedtls_aes_free(&p_ctx->dec);
}
