#include "modules/mbedtls/mbed_tls_library.h"

static SystemLibraryFunctions<MbedTLSFunctions> mbed_tls_functions("libmbedtls.so.14");

const MbedTLSFunctions *mbed_tls_open_library() {
	return mbed_tls_functions.get("TLS connections");
}

const SystemLibrary &mbed_tls_system_library() {
	return mbed_tls_functions.get_library();
}
