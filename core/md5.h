#pragma once

// The MD5 kit that packs, encrypted files and String digests call: the three
// classic calls over Debian's mbed TLS. After MD5Final the 16 digest bytes are
// in `digest`.

#include <mbedtls/md5.h>

struct MD5_CTX {
	mbedtls_md5_context context;
	unsigned char digest[16];
};

void MD5Init(MD5_CTX *p_ctx);
void MD5Update(MD5_CTX *p_ctx, unsigned char *p_input, unsigned int p_len);
void MD5Final(MD5_CTX *p_ctx);
