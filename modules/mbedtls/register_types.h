#pragma once

void register_mbedtls_types();
void unregister_mbedtls_types();
