/*
 * Makes throwaway keys and certificates in memory and runs the server side of TLS on sockets with
 * mbed TLS. The certificates are built once, on first use, and shared by the whole process. For a
 * socket, wrap builds a connection whose constructor loads the identity and finishes the
 * handshake; only one that got that far is handed out for sending and receiving.
 */
#include "support/tls_test_server.h"

#include <mbedtls/ctr_drbg.h>
#include <mbedtls/ecp.h>
#include <mbedtls/entropy.h>
#include <mbedtls/net_sockets.h>
#include <mbedtls/oid.h>
#include <mbedtls/pk.h>
#include <mbedtls/ssl.h>
#include <mbedtls/x509_crt.h>

#include <sys/time.h>

#include <cerrno>

#include <mutex>

namespace tandu_test {

namespace {

struct Random {
	mbedtls_entropy_context entropy;
	mbedtls_ctr_drbg_context drbg;
	Random() {
		mbedtls_entropy_init(&entropy);
		mbedtls_ctr_drbg_init(&drbg);
		// The generator keeps a pointer to the entropy source for later reseeding, so the source
		// must outlive it; the destructor frees them in the reverse order.
		mbedtls_ctr_drbg_seed(&drbg, mbedtls_entropy_func, &entropy, nullptr, 0);
	}
	~Random() {
		mbedtls_ctr_drbg_free(&drbg);
		mbedtls_entropy_free(&entropy);
	}
};

struct Key {
	mbedtls_pk_context pk;
	explicit Key(Random &p_random) {
		mbedtls_pk_init(&pk);
		// Setup allocates the curve key inside pk; without it mbedtls_pk_ec would have nothing for
		// the generator to fill.
		mbedtls_pk_setup(&pk, mbedtls_pk_info_from_type(MBEDTLS_PK_ECKEY));
		mbedtls_ecp_gen_key(MBEDTLS_ECP_DP_SECP256R1, mbedtls_pk_ec(pk), mbedtls_ctr_drbg_random, &p_random.drbg);
	}
	~Key() { mbedtls_pk_free(&pk); }
	std::string pem() {
		unsigned char buf[4096];
		mbedtls_pk_write_key_pem(&pk, buf, sizeof(buf));
		// The PEM text ends in a null byte, which is where the string stops.
		return std::string((const char *)buf);
	}
};

// p_address: the 4 bytes of an IPv4 address the certificate names in its
// alternative names, or null for none.
std::string make_cert(Random &p_random, Key &p_subject, const char *p_subject_name, Key &p_issuer, const char *p_issuer_name, int p_serial, const char *p_from, const char *p_to, bool p_ca, const unsigned char *p_address = nullptr) {
	mbedtls_x509write_cert crt;
	mbedtls_x509write_crt_init(&crt);
	mbedtls_x509write_crt_set_version(&crt, MBEDTLS_X509_CRT_VERSION_3);
	mbedtls_x509write_crt_set_md_alg(&crt, MBEDTLS_MD_SHA256);
	mbedtls_x509write_crt_set_subject_key(&crt, &p_subject.pk);
	// The issuer's key signs. Passing the same key and name for subject and issuer gives a
	// self-signed certificate.
	mbedtls_x509write_crt_set_issuer_key(&crt, &p_issuer.pk);
	mbedtls_x509write_crt_set_subject_name(&crt, p_subject_name);
	mbedtls_x509write_crt_set_issuer_name(&crt, p_issuer_name);
	mbedtls_mpi serial;
	mbedtls_mpi_init(&serial);
	mbedtls_mpi_lset(&serial, p_serial);
	mbedtls_x509write_crt_set_serial(&crt, &serial);
	mbedtls_x509write_crt_set_validity(&crt, p_from, p_to);
	// -1 sets no limit on the length of the chain below a CA.
	mbedtls_x509write_crt_set_basic_constraints(&crt, p_ca ? 1 : 0, -1);
	if (p_ca) {
		mbedtls_x509write_crt_set_key_usage(&crt, MBEDTLS_X509_KU_KEY_CERT_SIGN | MBEDTLS_X509_KU_CRL_SIGN);
	}
	if (p_address) {
		// GeneralNames ::= SEQUENCE { iPAddress [7] OCTET STRING (4 bytes) }
		const unsigned char names[8] = { 0x30, 0x06, 0x87, 0x04, p_address[0], p_address[1], p_address[2], p_address[3] };
		mbedtls_x509write_crt_set_extension(&crt, MBEDTLS_OID_SUBJECT_ALT_NAME, MBEDTLS_OID_SIZE(MBEDTLS_OID_SUBJECT_ALT_NAME), 0, names, sizeof(names));
	}
	unsigned char buf[4096];
	mbedtls_x509write_crt_pem(&crt, buf, sizeof(buf), mbedtls_ctr_drbg_random, &p_random.drbg);
	mbedtls_mpi_free(&serial);
	// Frees the writer's own copies of names and extensions; the two keys stay with their Key
	// objects.
	mbedtls_x509write_crt_free(&crt);
	return std::string((const char *)buf);
}

// mbed TLS's own send writes with write(), which raises SIGPIPE when the
// client has gone; a test process must not die of that.
int send_no_signal(void *p_ctx, const unsigned char *p_buf, size_t p_len) {
	int fd = ((mbedtls_net_context *)p_ctx)->fd;
	ssize_t n = ::send(fd, p_buf, p_len, MSG_NOSIGNAL);
	if (n < 0) {
		// The WANT_WRITE code makes the handshake and send loops try again; the other code ends
		// them.
		return (errno == EAGAIN || errno == EINTR) ? MBEDTLS_ERR_SSL_WANT_WRITE : MBEDTLS_ERR_NET_SEND_FAILED;
	}
	return int(n);
}

// A TLS connection of the server side over a blocking socket whose reads
// time out, so a silent client cannot hold the server.
class TLSConnection : public ServerConnection {
public:
	Random random;
	mbedtls_ssl_config conf;
	mbedtls_ssl_context ssl;
	mbedtls_x509_crt cert;
	mbedtls_pk_context key;
	mbedtls_net_context net;
	bool ready = false;

	TLSConnection(int p_fd, const TestKeyCert &p_identity, bool p_tls11_only, const int *p_ciphersuites) :
			ServerConnection(p_fd) {
		// All contexts are initialised before any step can fail, so the destructor can free them
		// however far the handshake got.
		mbedtls_ssl_config_init(&conf);
		mbedtls_ssl_init(&ssl);
		mbedtls_x509_crt_init(&cert);
		mbedtls_pk_init(&key);
		net.fd = p_fd;

		// A read waits at most 5 seconds. On a blocking socket mbed TLS reports the expiry as a
		// failed receive, not as WANT_READ, so the handshake loop below ends instead of retrying.
		struct timeval tv = { 5, 0 };
		setsockopt(p_fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof(tv));

		// The PEM parsers want the length to include the closing null byte, hence the + 1 here and
		// for the key.
		mbedtls_x509_crt_parse(&cert, (const unsigned char *)p_identity.cert_pem.c_str(), p_identity.cert_pem.size() + 1);
		mbedtls_pk_parse_key(&key, (const unsigned char *)p_identity.key_pem.c_str(), p_identity.key_pem.size() + 1, nullptr, 0);
		mbedtls_ssl_config_defaults(&conf, MBEDTLS_SSL_IS_SERVER, MBEDTLS_SSL_TRANSPORT_STREAM, MBEDTLS_SSL_PRESET_DEFAULT);
		if (p_tls11_only) {
			// TLS versions are numbered 3.x on the wire, and 3.2 is TLS 1.1; the same minimum and
			// maximum allow no other.
			mbedtls_ssl_conf_min_version(&conf, MBEDTLS_SSL_MAJOR_VERSION_3, MBEDTLS_SSL_MINOR_VERSION_2);
			mbedtls_ssl_conf_max_version(&conf, MBEDTLS_SSL_MAJOR_VERSION_3, MBEDTLS_SSL_MINOR_VERSION_2);
		}
		// Null keeps the library's default list. A given list is not copied, so it must outlive
		// the connection, and it ends with a 0.
		if (p_ciphersuites) {
			mbedtls_ssl_conf_ciphersuites(&conf, p_ciphersuites);
		}
		mbedtls_ssl_conf_rng(&conf, mbedtls_ctr_drbg_random, &random.drbg);
		mbedtls_ssl_conf_own_cert(&conf, &cert, &key);
		mbedtls_ssl_setup(&ssl, &conf);
		mbedtls_ssl_set_bio(&ssl, &net, send_no_signal, mbedtls_net_recv, nullptr);
		int ret;
		while ((ret = mbedtls_ssl_handshake(&ssl)) != 0) {
			if (ret != MBEDTLS_ERR_SSL_WANT_READ && ret != MBEDTLS_ERR_SSL_WANT_WRITE) {
				// Leaves ready false, which is the only sign of a failed handshake.
				return;
			}
		}
		ready = true;
	}

	~TLSConnection() override {
		if (ready) {
			mbedtls_ssl_close_notify(&ssl);
		}
		// Freed from user to used: ssl refers to conf, and conf to the certificate and the key.
		mbedtls_ssl_free(&ssl);
		mbedtls_ssl_config_free(&conf);
		mbedtls_x509_crt_free(&cert);
		mbedtls_pk_free(&key);
	}

	bool send_bytes(const std::string &p_bytes) override {
		size_t done = 0;
		while (done < p_bytes.size()) {
			// One call may take only part of the bytes: with records of at most 16384 bytes, 20000
			// go as 16384 and then 3616. After a WANT code the call must be repeated with the same
			// arguments, which holds because done has not moved.
			int n = mbedtls_ssl_write(&ssl, (const unsigned char *)p_bytes.data() + done, p_bytes.size() - done);
			if (n == MBEDTLS_ERR_SSL_WANT_READ || n == MBEDTLS_ERR_SSL_WANT_WRITE) {
				continue;
			}
			if (n <= 0) {
				return false;
			}
			done += n;
		}
		return true;
	}

	// Returns the number of bytes read, 0 when the client has closed, and -1 on a timeout or an
	// error.
	int recv_some(char *p_buf, int p_len, int p_timeout_ms) override {
		// Decrypted bytes may be left over from the last record while the socket is silent: a
		// record of 100 bytes read with p_len 40 leaves 60. Waiting on the socket first would miss
		// them.
		if (mbedtls_ssl_get_bytes_avail(&ssl) == 0 && !wait_readable(p_timeout_ms)) {
			return -1;
		}
		while (true) {
			int n = mbedtls_ssl_read(&ssl, (unsigned char *)p_buf, p_len);
			if (n == MBEDTLS_ERR_SSL_WANT_READ || n == MBEDTLS_ERR_SSL_WANT_WRITE) {
				// Part of a record may have arrived, which yields no data yet; each further wait
				// gets the full timeout again.
				if (!wait_readable(p_timeout_ms)) {
					return -1;
				}
				continue;
			}
			if (n == MBEDTLS_ERR_SSL_PEER_CLOSE_NOTIFY || n == 0) {
				return 0;
			}
			return n < 0 ? -1 : n;
		}
	}
};

} // namespace

const TestCertificates &TestCertificates::get() {
	static std::once_flag once;
	static TestCertificates certs;
	// Callers on several threads may race to the first use; the others wait until the set is
	// complete.
	std::call_once(once, [] {
		Random random;
		// All certificates signed by the CA here share leaf_key, so they differ only in name,
		// address, serial and validity.
		Key ca_key(random), leaf_key(random), self_key(random);
		const char *ca_name = "CN=Tandu Test CA,O=Tandu Tests";
		certs.ca.key_pem = ca_key.pem();
		certs.ca.cert_pem = make_cert(random, ca_key, ca_name, ca_key, ca_name, 1, "20200101000000", "20491231235959", true);
		certs.localhost = { leaf_key.pem(), make_cert(random, leaf_key, "CN=localhost", ca_key, ca_name, 2, "20200101000000", "20491231235959", false) };
		certs.wrong_host = { leaf_key.pem(), make_cert(random, leaf_key, "CN=wrong.example", ca_key, ca_name, 3, "20200101000000", "20491231235959", false) };
		// Matches localhost in key, name and issuer, so a client that accepts that one can refuse
		// this one only for its validity.
		certs.expired = { leaf_key.pem(), make_cert(random, leaf_key, "CN=localhost", ca_key, ca_name, 4, "20000101000000", "20010101000000", false) };
		const unsigned char loopback[4] = { 127, 0, 0, 1 };
		const unsigned char other[4] = { 127, 0, 0, 2 };
		certs.loopback_address = { leaf_key.pem(), make_cert(random, leaf_key, "CN=Tandu address test", ca_key, ca_name, 6, "20200101000000", "20491231235959", false, loopback) };
		certs.other_address = { leaf_key.pem(), make_cert(random, leaf_key, "CN=Tandu address test", ca_key, ca_name, 7, "20200101000000", "20491231235959", false, other) };
		// Has the right host name and a current validity, but the test CA did not sign it.
		certs.self_signed = { self_key.pem(), make_cert(random, self_key, "CN=localhost", self_key, "CN=localhost", 5, "20200101000000", "20491231235959", false) };
	});
	return certs;
}

std::unique_ptr<ServerConnection> TLSScriptedServer::wrap(int p_fd) {
	std::unique_ptr<TLSConnection> c(new TLSConnection(p_fd, identity, tls11_only, ciphersuites));
	// A constructor cannot return a failure, so ready is checked here; on null, the connection is
	// destroyed and its contexts are freed.
	if (!c->ready) {
		return nullptr;
	}
	return c;
}

} // namespace tandu_test
