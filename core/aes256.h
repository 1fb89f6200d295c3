#pragma once

// The AES-256 kit that encrypted files call: key schedules from a 32-byte
// key and one 16-byte block at a time in ECB mode, in place, over Debian's
// mbed TLS.

#include <mbedtls/aes.h>

#include <cstdint>

struct aes256_context {
	mbedtls_aes_context enc;
	mbedtls_aes_context dec;
};

void aes256_init(aes256_context *p_ctx, const uint8_t *p_key);
void aes256_encrypt_ecb(aes256_context *p_ctx, uint8_t *p_block);
void aes256_decrypt_ecb(aes256_context *p_ctx, uint8_t *p_block);
void aes256_done(aes256_context *p_ctx);
