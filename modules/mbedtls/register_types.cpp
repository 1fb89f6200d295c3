#include "modules/mbedtls/register_types.h"

// Least form: the TLS stream and its back end join with networking.

void register_mbedtls_types() {
}

void unregister_mbedtls_types() {
}
