/*
 * Drives the TLS client stream, and the HTTP client on top of it, against local servers that hold
 * test certificates, and checks the error, status and report each connection ends with. Except for
 * the project certificate test, the tests begin with install_tls, which puts the back end and the
 * test CA in place for the whole process. A typical test then starts a server on its own port,
 * opens a TCP stream to it with tcp_to, hands that to connect_to_stream and compares the outcome
 * with a table row. Handshakes run either inside the connect call or step by step through poll,
 * and the two ways can end in different statuses. Reports are captured from just before the step
 * under test, so their number and order count as part of the result.
 */
#include "modules/mbedtls/register_types.h"
#include "modules/mbedtls/stream_peer_mbed_tls.h"

#include "core/class_db.h"
#include "core/io/http_client.h"
#include "core/io/stream_peer_tcp.h"
#include "core/project_settings.h"

#include "support/network_timeouts_scope.h"
#include "support/test_os.h"
#include "support/test_support.h"
#include "support/tls_test_server.h"
#include "support/poll_deadline.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace tandu_test;

namespace {

// Copies the text together with its closing zero byte, so a text of 10 characters gives 11 bytes.
// The library takes a buffer as PEM only when that zero is present and counted in the length.
PoolVector<uint8_t> pem_bytes(const std::string &p_pem) {
	PoolVector<uint8_t> out;
	FAIL_IF_V(out.resize(p_pem.size() + 1) != OK, PoolVector<uint8_t>());
	PoolVector<uint8_t>::Write w = out.write();
	memcpy(w.ptr(), p_pem.c_str(), p_pem.size() + 1);
	return out;
}

// The back end installed as start-up installs it, trusting the test CA.
void install_tls() {
	if (!StreamPeerSSL::is_available()) {
		register_mbedtls_types();
	}
	// Lives as long as the process, so the CA is loaded by the first caller only. It does not
	// follow the back end: a test that unregisters the types has to load the CA again itself.
	static bool trusted = false;
	if (!trusted) {
		StreamPeerSSL::load_certs_from_memory(pem_bytes(TestCertificates::get().ca.cert_pem));
		trusted = true;
	}
}

// Tries the condition up to 5000 times with a 1 ms sleep after each miss, so it gives up after 5
// seconds at the earliest. The condition may do work of its own, such as calling poll, and is not
// called again once it has held.
template <class F>
bool eventually(F p_cond) {
	for (int i = 0; i < 5000; i++) {
		if (p_cond()) {
			return true;
		}
		std::this_thread::sleep_for(std::chrono::milliseconds(1));
	}
	return false;
}

// Waits until the TCP connection is up, because the TLS handshake is started on it right away. The
// checks here do not stop the caller: after a failure the stream is still returned, unconnected.
Ref<StreamPeerTCP> tcp_to(uint16_t p_port) {
	Ref<StreamPeerTCP> tcp;
	tcp.instance();
	EXPECT_EQ(tcp->connect_to_host(IP_Address("127.0.0.1"), p_port), OK);
	EXPECT_TRUE(eventually([&] { return tcp->get_status() == StreamPeerTCP::STATUS_CONNECTED; }));
	return tcp;
}

// Sends back whatever arrives until a receive gives zero or less, which covers both a closed
// connection and a failed or expired wait.
void echo(ServerConnection &p_conn, int) {
	char buf[4096];
	int n;
	while ((n = p_conn.recv_some(buf, sizeof(buf), 5000)) > 0) {
		p_conn.send_bytes(std::string(buf, n));
	}
}

// Asks for exactly as many bytes as it sent, so the peer has to return the whole text. With a peer
// that answers less, get_data cannot be satisfied.
std::string round_trip(Ref<StreamPeerSSL> p_ssl, const std::string &p_text) {
	EXPECT_EQ(p_ssl->put_data((const uint8_t *)p_text.data(), p_text.size()), OK);
	std::string back(p_text.size(), 0);
	EXPECT_EQ(p_ssl->get_data((uint8_t *)&back[0], back.size()), OK);
	return back;
}

// Each row gets its own server and stream, so no session or status carries over from one row to
// the next.
TEST(StreamPeerMbedTLS, PeersAreCheckedAgainstTheTrustedRoots) {
	install_tls();
	const TestCertificates &certs = TestCertificates::get();
	struct Case {
		const char *name;
		const TestKeyCert *identity;
		bool tls11_only;
		bool validate;
		const char *host;
		bool connects;
		const char *reason; // The report of a refusal.
	};
	// The library's code in decimal: -0x2700, a certificate refused.
	const char *not_verified = "TLS handshake error: -9984";
	// The pairs of rows with the same certificate and validate on and off show that the
	// certificate alone causes the refusal. The TLS 1.1 row has validate off, so it can only fail
	// on the protocol; its code is -0x6E80 in hexadecimal, not the certificate's -0x2700.
	const Case cases[] = {
		{ "valid", &certs.localhost, false, true, "localhost", true, nullptr },
		{ "valid, any letter case", &certs.localhost, false, true, "LocalHost", true, nullptr },
		{ "wrong host", &certs.wrong_host, false, true, "localhost", false, not_verified },
		{ "wrong host unchecked", &certs.wrong_host, false, false, "localhost", true, nullptr },
		{ "self-signed", &certs.self_signed, false, true, "localhost", false, not_verified },
		{ "self-signed unchecked", &certs.self_signed, false, false, "localhost", true, nullptr },
		{ "expired", &certs.expired, false, true, "localhost", false, not_verified },
		{ "TLS 1.1 only", &certs.localhost, true, false, "localhost", false, "TLS handshake error: -28288" },
		// An address is matched against the addresses a certificate names.
		{ "its address", &certs.loopback_address, false, true, "127.0.0.1", true, nullptr },
		{ "another address", &certs.other_address, false, true, "127.0.0.1", false, not_verified },
		{ "a name, not an address", &certs.localhost, false, true, "127.0.0.1", false, not_verified },
		{ "its address named as a host", &certs.loopback_address, false, true, "localhost", false, not_verified },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		TLSScriptedServer server(*c.identity, echo, c.tls11_only);
		server.start();
		Ref<StreamPeerSSL> ssl = Ref<StreamPeerSSL>(StreamPeerSSL::create());
		ASSERT_TRUE(ssl.is_valid());
		EXPECT_EQ(ssl->get_class(), "StreamPeerSSL");
		// Capturing starts after the stream is created and before the connect, so the first
		// message belongs to the connection attempt.
		ReportCapture reports;
		Error err = ssl->connect_to_stream(tcp_to(server.port()), c.validate, c.host);
		if (c.connects) {
			ASSERT_EQ(err, OK);
			EXPECT_EQ(ssl->get_status(), StreamPeerSSL::STATUS_CONNECTED);
			EXPECT_EQ(round_trip(ssl, "over TLS"), "over TLS");
			EXPECT_TRUE(reports.messages().empty());
		} else {
			EXPECT_EQ(err, FAILED);
			// In a blocking handshake this one status stands for every refusal in the table, the
			// protocol failure included. Only the report tells the causes apart.
			EXPECT_EQ(ssl->get_status(), StreamPeerSSL::STATUS_ERROR_HOSTNAME_MISMATCH);
			ASSERT_FALSE(reports.messages().empty());
			EXPECT_EQ(reports.messages()[0], c.reason);
		}
		ssl->disconnect_from_stream();
	}
}

TEST(StreamPeerMbedTLS, AnAddressIsFoundAmongACertificatesNames) {
	install_tls();
	const TestCertificates &certs = TestCertificates::get();
	struct Case {
		const TestKeyCert *identity;
		const char *address;
		bool named;
	};
	const Case cases[] = {
		{ &certs.loopback_address, "127.0.0.1", true },
		{ &certs.loopback_address, "127.0.0.2", false },
		{ &certs.other_address, "127.0.0.2", true },
		{ &certs.loopback_address, "::1", false },
		{ &certs.loopback_address, "::ffff:127.0.0.1", true },
		// No alternative names at all.
		{ &certs.localhost, "127.0.0.1", false },
	};
	const MbedTLSFunctions *tls = mbed_tls_open_library();
	ASSERT_NE(tls, nullptr);
	for (const Case &c : cases) {
		SCOPED_TRACE(c.address);
		mbedtls_x509_crt crt;
		// The structure must be initialised before parsing, since parsing appends to the chain it
		// finds there and the free call walks that chain.
		tls->mbedtls_x509_crt_init(&crt);
		ASSERT_EQ(tls->mbedtls_x509_crt_parse(&crt, (const unsigned char *)c.identity->cert_pem.c_str(), c.identity->cert_pem.size() + 1), 0);
		EXPECT_EQ(StreamPeerMbedTLS::names_address(&crt, IP_Address(c.address)), c.named);
		tls->mbedtls_x509_crt_free(&crt);
	}
}

// A stream given its own trust checks against that alone, whatever the
// chain every stream shares holds (the test CA, here).
TEST(StreamPeerMbedTLS, AStreamsOwnRootsReplaceTheSharedOnes) {
	install_tls();
	const TestCertificates &certs = TestCertificates::get();
	struct Case {
		const char *name;
		std::string roots;
		int taken;
		const TestKeyCert *identity;
		bool connects;
	};
	// The second row is the telling one: the shared chain holds the CA that vouches for this
	// server, yet the connection must fail. The last two rows show that taking no certificate
	// leaves the stream trusting nobody instead of falling back to the shared chain.
	const Case cases[] = {
		{ "the CA", certs.ca.cert_pem, 1, &certs.localhost, true },
		{ "another root only", certs.self_signed.cert_pem, 1, &certs.localhost, false },
		{ "that root", certs.self_signed.cert_pem, 1, &certs.self_signed, true },
		{ "two roots", certs.ca.cert_pem + certs.self_signed.cert_pem, 2, &certs.self_signed, true },
		{ "no certificate in the text", "not a certificate", 0, &certs.localhost, false },
		{ "nothing", "", 0, &certs.localhost, false },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		TLSScriptedServer server(*c.identity, echo);
		server.start();
		Ref<StreamPeerSSL> ssl = Ref<StreamPeerSSL>(StreamPeerSSL::create());
		// Has to come before the connect, which is where the roots are used. The result is the
		// number of certificates taken, 2 for the joined text. Empty roots are passed as an array
		// without bytes, because pem_bytes would turn them into a single zero byte.
		EXPECT_EQ(ssl->set_trusted_certificates(c.roots.empty() ? PoolVector<uint8_t>() : pem_bytes(c.roots)), c.taken);
		ReportCapture reports;
		EXPECT_EQ(ssl->connect_to_stream(tcp_to(server.port()), true, "localhost"), c.connects ? OK : FAILED);
		ssl->disconnect_from_stream();
	}
}

TEST(StreamPeerMbedTLS, ScriptsCheckByDefaultAndNamelessChecksWarn) {
	install_tls();
	const TestCertificates &certs = TestCertificates::get();
	{
		// The script form with only the stream checks the chain.
		TLSScriptedServer server(certs.self_signed, echo);
		server.start();
		Ref<StreamPeerSSL> ssl = Ref<StreamPeerSSL>(StreamPeerSSL::create());
		ReportCapture reports;
		// Calling by name goes through the script binding, which fills in the arguments left out.
		// The self-signed certificate is refused only if the default for validation is on.
		EXPECT_EQ((int)ssl->call("connect_to_stream", tcp_to(server.port())), FAILED);
	}
	{
		TLSScriptedServer server(certs.wrong_host, echo);
		server.start();
		Ref<StreamPeerSSL> ssl = Ref<StreamPeerSSL>(StreamPeerSSL::create());
		ReportCapture reports;
		// This certificate passes the chain check and fails only on its name, as the table of the
		// first test shows. With no name to compare, the connection succeeds and the warning is
		// the sole sign of the skipped check.
		EXPECT_EQ(ssl->connect_to_stream(tcp_to(server.port()), true, ""), OK);
		EXPECT_EQ(reports.messages(), std::vector<std::string>{ "TLS: no host name given; the certificate chain is checked but not the name it was issued for." });
	}
}

// The library limits a host name to 255 bytes, so 300 letters are refused when the name is set. No
// handshake takes place, hence STATUS_DISCONNECTED and not the mismatch status of a refused
// certificate.
TEST(StreamPeerMbedTLS, AHostNameTheLibraryRefusesFailsTheConnection) {
	install_tls();
	TLSScriptedServer server(TestCertificates::get().localhost, echo);
	server.start();
	Ref<StreamPeerSSL> ssl = Ref<StreamPeerSSL>(StreamPeerSSL::create());
	ReportCapture reports;
	EXPECT_EQ(ssl->connect_to_stream(tcp_to(server.port()), true, String(std::string(300, 'a').c_str())), FAILED);
	EXPECT_EQ(ssl->get_status(), StreamPeerSSL::STATUS_DISCONNECTED);
	ASSERT_EQ(reports.messages().size(), 1u);
	// Searching backwards from position 0 can match only at the start, so this is a prefix test.
	// The error number after the prefix is left open.
	EXPECT_EQ(reports.messages()[0].rfind(" failed\n  ! mbedtls_ssl_set_hostname returned an error-", 0), 0u);
}

TEST(StreamPeerMbedTLS, PolledHandshakesAndClosesFromEitherSide) {
	install_tls();
	TLSScriptedServer server(TestCertificates::get().localhost, [](ServerConnection &p_conn, int p_index) {
		char buf[64];
		int n = p_conn.recv_some(buf, sizeof(buf), 5000);
		if (n > 0) {
			p_conn.send_bytes(std::string(buf, n));
		}
		// Leaving closes with a close notification.
	});
	server.start();

	Ref<StreamPeerSSL> ssl = Ref<StreamPeerSSL>(StreamPeerSSL::create());
	EXPECT_TRUE(ssl->is_blocking_handshake_enabled());
	// Must be set before connecting; otherwise connect_to_stream would carry the handshake through
	// itself and STATUS_HANDSHAKING would not be seen below.
	ssl->set_blocking_handshake_enabled(false);
	ASSERT_EQ(ssl->connect_to_stream(tcp_to(server.port()), true, "localhost"), OK);
	EXPECT_EQ(ssl->get_status(), StreamPeerSSL::STATUS_HANDSHAKING);
	EXPECT_TRUE(eventually([&] {
		ssl->poll();
		return ssl->get_status() != StreamPeerSSL::STATUS_HANDSHAKING;
	}));
	ASSERT_EQ(ssl->get_status(), StreamPeerSSL::STATUS_CONNECTED);

	// Starts at -1 so that the 0 checked below proves the call wrote the count, even for a null
	// pointer with no bytes to send.
	int sent = -1;
	EXPECT_EQ(ssl->put_partial_data(nullptr, 0, sent), OK);
	EXPECT_EQ(sent, 0);
	EXPECT_EQ(round_trip(ssl, "ping"), "ping");
	// The server's close notification ends the stream at the next read.
	uint8_t b;
	int got = 0;
	Error err = OK;
	// A partial read returns OK with nothing received while no data is waiting, so the read is
	// repeated until the close arrives and changes the result.
	EXPECT_TRUE(eventually([&] {
		err = ssl->get_partial_data(&b, 1, got);
		return err != OK;
	}));
	EXPECT_EQ(err, ERR_FILE_EOF);
	EXPECT_EQ(ssl->get_status(), StreamPeerSSL::STATUS_DISCONNECTED);
	EXPECT_REPORT(ssl->get_available_bytes(), "Condition ' status != STATUS_CONNECTED ' is true. returned: 0");
	EXPECT_REPORT(ssl->put_data(&b, 1), "Condition ' status != STATUS_CONNECTED ' is true. returned: ERR_UNCONFIGURED");

	// A failed handshake driven by poll ends in STATUS_ERROR. The server
	// answers only once the connect has returned: a fast answer could
	// otherwise finish (and fail) the handshake inside the connect itself.
	TLSScriptedServer bad(TestCertificates::get().self_signed, echo);
	Ref<StreamPeerSSL> ssl2 = Ref<StreamPeerSSL>(StreamPeerSSL::create());
	ssl2->set_blocking_handshake_enabled(false);
	// The TCP connection already succeeds here although the server has not been started, so the
	// handshake can begin and then wait for an answer.
	ASSERT_EQ(ssl2->connect_to_stream(tcp_to(bad.port()), true, "localhost"), OK);
	bad.start();
	ReportCapture reports;
	EXPECT_TRUE(eventually([&] {
		ssl2->poll();
		return ssl2->get_status() != StreamPeerSSL::STATUS_HANDSHAKING;
	}));
	// The same self-signed certificate gives STATUS_ERROR_HOSTNAME_MISMATCH when the handshake is
	// blocking. Code that polls has to look for this status instead.
	EXPECT_EQ(ssl2->get_status(), StreamPeerSSL::STATUS_ERROR);

}

TEST(StreamPeerMbedTLS, AcceptingAsAServerIsRefusedAndKeepsNothing) {
	install_tls();
	TLSScriptedServer server(TestCertificates::get().localhost, echo);
	server.start();
	Ref<StreamPeerTCP> base = tcp_to(server.port());
	Ref<StreamPeerSSL> ssl = Ref<StreamPeerSSL>(StreamPeerSSL::create());
	// The count is compared again after the refusal: an unchanged number means the TLS stream kept
	// no reference to the base stream.
	const int held_before = base->reference_get_count();
	Error err = OK;
	EXPECT_REPORT(err = ssl->accept_stream(base), "Method/Function Failed, returning: ERR_UNAVAILABLE Server-side TLS is not available: this TLS stream can only connect as a client, so accept_stream cannot take the stream.");
	EXPECT_EQ(err, ERR_UNAVAILABLE);
	EXPECT_EQ(ssl->get_status(), StreamPeerSSL::STATUS_DISCONNECTED);
	EXPECT_EQ(base->reference_get_count(), held_before);
	// The script binding answers the same.
	ReportCapture reports;
	EXPECT_EQ((int)ssl->call("accept_stream", base), ERR_UNAVAILABLE);
	EXPECT_EQ(reports.messages().size(), 1u);
	EXPECT_EQ(ssl->get_status(), StreamPeerSSL::STATUS_DISCONNECTED);
}

TEST(StreamPeerSSL, RootsComeFromTheProjectFileOrTheBuiltInBundle) {
	// Stays null when the settings already exist, so the end of the test deletes only an object it
	// made itself.
	ProjectSettings *own_settings = ProjectSettings::get_singleton() ? nullptr : memnew(ProjectSettings);
	ProjectSettings::get_singleton()->set("network/ssl/certificates", "");
	PoolVector<uint8_t> bundle = StreamPeerSSL::get_project_cert_array();
	ASSERT_GT(bundle.size(), 1000);
	PoolVector<uint8_t>::Read r = bundle.read();
	EXPECT_EQ(r[bundle.size() - 1], 0);
	// Built from a C string, so it stops at the first zero byte. The length check that follows
	// therefore also proves there is no zero inside the bundle: for 5001 bytes the text must have
	// 5000.
	std::string text((const char *)r.ptr());
	EXPECT_EQ(text.size(), (size_t)bundle.size() - 1);
	// "# name", a PEM block, an empty line between entries, a final line feed.
	EXPECT_EQ(text.rfind("# ", 0), 0u);
	const size_t first_line_end = text.find('\n');
	EXPECT_EQ(text.compare(first_line_end + 1, 28, "-----BEGIN CERTIFICATE-----\n"), 0);
	EXPECT_NE(text.find("-----END CERTIFICATE-----\n\n# "), std::string::npos);
	EXPECT_EQ(text.compare(text.size() - 26, 26, "-----END CERTIFICATE-----\n"), 0);
	EXPECT_EQ(text.find('\r'), std::string::npos);

	// Every entry of the bundle parses.
	mbedtls_x509_crt chain;
	mbedtls_x509_crt_init(&chain);
	// The parser returns a positive count when some certificates fail and the rest are accepted,
	// so only 0 means that every entry was read.
	EXPECT_EQ(mbedtls_x509_crt_parse(&chain, (const unsigned char *)r.ptr(), bundle.size()), 0);
	mbedtls_x509_crt_free(&chain);

	EXPECT_EQ(StreamPeerSSL::get_cert_file_as_array("/nonexistent/certs.crt").size(), 0);

	// A project's own file replaces the bundle, with a zero byte after it;
	// a file that cannot be read gives nothing (and no bundle).
	TempDir dir;
	const String path = String(dir.write("roots.crt", TestCertificates::get().ca.cert_pem).c_str());
	ProjectSettings::get_singleton()->set("network/ssl/certificates", path);
	EXPECT_EQ(StreamPeerSSL::get_project_cert_array().size(), (int)TestCertificates::get().ca.cert_pem.size() + 1);
	ProjectSettings::get_singleton()->set("network/ssl/certificates", path + ".missing");
	EXPECT_EQ(StreamPeerSSL::get_project_cert_array().size(), 0);
	// The settings object can outlive this test, so the path in the temporary directory must not
	// stay behind in it.
	ProjectSettings::get_singleton()->set("network/ssl/certificates", "");
	if (own_settings) {
		memdelete(own_settings);
	}
}

// Follows the client through its states: connecting and handshaking by poll, then the request,
// then the body. A refused certificate shows up as the status STATUS_SSL_HANDSHAKE_ERROR, not as
// an error from connect_to_host, which has returned OK by then.
TEST(HTTPClient, FetchesOverTLSWithAPolledHandshake) {
	install_tls();
	struct Case {
		const char *name;
		const TestKeyCert *identity;
		bool verify;
		HTTPClient::Status end;
	};
	const TestCertificates &certs = TestCertificates::get();
	const Case cases[] = {
		{ "valid", &certs.localhost, true, HTTPClient::STATUS_CONNECTED },
		{ "wrong host", &certs.wrong_host, true, HTTPClient::STATUS_SSL_HANDSHAKE_ERROR },
		{ "self-signed unchecked", &certs.self_signed, false, HTTPClient::STATUS_CONNECTED },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		TLSScriptedServer server(*c.identity, [](ServerConnection &p_conn, int) {
			if (!p_conn.read_request().empty()) {
				// The length header matches the six bytes of the body, so the client can tell
				// where the response ends without the connection closing.
				p_conn.send_split("HTTP/1.1 200 OK\r\nContent-Length: 6\r\n\r\nsecret", 7, 1);
			}
			// Holding the connection open is what lets the client return to STATUS_CONNECTED after
			// the body.
			p_conn.wait_client_close();
		});
		server.start();
		Ref<HTTPClient> client;
		client.instance();
		ASSERT_EQ(client->connect_to_host("localhost", server.port(), true, c.verify), OK);
		ReportCapture reports;
		// The loop ends on a new status or on the deadline, whichever comes first. The status
		// check after it tells the two apart, since a timeout leaves the client resolving or
		// connecting.
		for (tandu_test::PollDeadline deadline(5000); deadline.running() && (client->get_status() == HTTPClient::STATUS_RESOLVING || client->get_status() == HTTPClient::STATUS_CONNECTING);) {
			client->poll();
			std::this_thread::sleep_for(std::chrono::microseconds(200));
		}
		ASSERT_EQ(client->get_status(), c.end);
		if (c.end != HTTPClient::STATUS_CONNECTED) {
			continue;
		}
		ASSERT_EQ(client->request(HTTPClient::METHOD_GET, "/", Vector<String>()), OK);
		for (tandu_test::PollDeadline deadline(5000); deadline.running() && client->get_status() == HTTPClient::STATUS_REQUESTING;) {
			client->poll();
			std::this_thread::sleep_for(std::chrono::microseconds(200));
		}
		ASSERT_EQ(client->get_status(), HTTPClient::STATUS_BODY);
		// Makes the read below wait for body data; without it a single call could return an empty
		// chunk.
		client->set_blocking_mode(true);
		PoolVector<uint8_t> body = client->read_response_body_chunk();
		EXPECT_EQ(std::string((const char *)body.read().ptr(), body.size()), "secret");
		EXPECT_EQ(client->get_status(), HTTPClient::STATUS_CONNECTED);
		client->close();
	}
}

TEST(StreamPeerMbedTLS, UnregisteringRemovesTheBackEnd) {
	install_tls();
	unregister_mbedtls_types();
	EXPECT_FALSE(StreamPeerSSL::is_available());
	EXPECT_EQ(StreamPeerSSL::create(), nullptr);
	register_mbedtls_types();
	// install_tls would skip this step, as its flag is still set from the first load. Without the
	// CA, tests that run later in the same process would see valid certificates refused.
	StreamPeerSSL::load_certs_from_memory(pem_bytes(TestCertificates::get().ca.cert_pem));
	EXPECT_TRUE(StreamPeerSSL::is_available());
}

// A plain server that waits for a request it never gets: it answers no
// TLS hello.
void wait_for_request(ServerConnection &p_conn, int) {
	p_conn.read_request(3000);
}

TEST(StreamPeerMbedTLS, HandshakesWithAPeerThatDoesNotSpeakTLSTimeOut) {
	install_tls();
	// The second value is the handshake limit, the 150 ms named in the report. It is far below the
	// 5 seconds that eventually allows, so the stream's own timeout ends the wait.
	NetworkTimeoutsScope timeouts(1000, 150, 1000);
	const std::string report = "TLS handshake timed out after 150 ms (network/limits/ssl/handshake_timeout_msec).";
	// Both ways of driving the handshake must give exactly one report, but they signal the timeout
	// differently: the blocking connect returns FAILED, while the polled one returns OK and
	// reaches STATUS_ERROR in a later poll.
	for (bool blocking : { true, false }) {
		SCOPED_TRACE(blocking ? "blocking" : "polled");
		ScriptedServer plain(wait_for_request);
		plain.start();
		Ref<StreamPeerSSL> ssl = Ref<StreamPeerSSL>(StreamPeerSSL::create());
		ssl->set_blocking_handshake_enabled(blocking);
		ReportCapture reports;
		Error err = ssl->connect_to_stream(tcp_to(plain.port()), true, "localhost");
		if (blocking) {
			EXPECT_EQ(err, FAILED);
		} else {
			EXPECT_EQ(err, OK);
			EXPECT_TRUE(eventually([&] {
				ssl->poll();
				return ssl->get_status() != StreamPeerSSL::STATUS_HANDSHAKING;
			}));
			EXPECT_EQ(ssl->get_status(), StreamPeerSSL::STATUS_ERROR);
		}
		EXPECT_EQ(reports.messages(), std::vector<std::string>{ report });
	}
}

TEST(HTTPClient, TLSToAPlainPortTimesOutInItsHandshake) {
	install_tls();
	NetworkTimeoutsScope timeouts(1000, 150, 1000);
	ScriptedServer plain(wait_for_request);
	plain.start();
	Ref<HTTPClient> client;
	client.instance();
	ASSERT_EQ(client->connect_to_host("127.0.0.1", plain.port(), true), OK);
	ReportCapture reports;
	Error last = OK;
	// The host is a literal address, so unlike the test with localhost this loop does not wait for
	// a resolving state.
	for (tandu_test::PollDeadline deadline(3000); deadline.running() && client->get_status() == HTTPClient::STATUS_CONNECTING;) {
		// Keeps the result of the latest poll. The loop stops as soon as the status changes, so
		// the value left is that of the poll that noticed the timeout.
		last = client->poll();
		std::this_thread::sleep_for(std::chrono::milliseconds(1));
	}
	EXPECT_EQ(client->get_status(), HTTPClient::STATUS_SSL_HANDSHAKE_ERROR);
	EXPECT_EQ(last, ERR_TIMEOUT);
	EXPECT_EQ(reports.messages(), std::vector<std::string>{ "HTTP timeout with 127.0.0.1:" + std::to_string(plain.port()) + ": no TLS handshake within 150 ms (network/limits/ssl/handshake_timeout_msec)." });
}

} // namespace
