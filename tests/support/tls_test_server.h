#pragma once

// TLS for network tests, made at test time by mbed TLS: a test CA with
// certificates it signs (for localhost, for another host, one long expired,
// two for addresses)
// and a self-signed one, and a scripted server (tests/support/
// scripted_server.h) that speaks TLS with one of them, optionally only
// TLS 1.1. Link tests/support/tls_test_server.cpp and mbed TLS.

#include "support/scripted_server.h"

#include <string>

namespace tandu_test {

struct TestKeyCert {
	std::string key_pem;
	std::string cert_pem;
};

struct TestCertificates {
	TestKeyCert ca;
	TestKeyCert localhost;
	TestKeyCert wrong_host;
	TestKeyCert expired;
	TestKeyCert self_signed;
	// Issued by the CA to an address, not a name: one for 127.0.0.1, one
	// for 127.0.0.2 (both named "Tandu address test").
	TestKeyCert loopback_address;
	TestKeyCert other_address;

	// Made once per process (key generation is the slow part).
	static const TestCertificates &get();
};

class TLSScriptedServer : public ScriptedServer {
	TestKeyCert identity;
	bool tls11_only;
	const int *ciphersuites;

protected:
	std::unique_ptr<ServerConnection> wrap(int p_fd) override;

public:
	// p_ciphersuites: a zero-ended list of mbed TLS suite ids the server
	// insists on, or null for the library's defaults.
	TLSScriptedServer(const TestKeyCert &p_identity, Handler p_handler, bool p_tls11_only = false, const int *p_ciphersuites = nullptr) :
			ScriptedServer(p_handler),
			identity(p_identity),
			tls11_only(p_tls11_only),
			ciphersuites(p_ciphersuites) {}
	~TLSScriptedServer() override { stop(); }
};

} // namespace tandu_test
