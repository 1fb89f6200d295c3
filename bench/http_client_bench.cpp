// The HTTP client against libcurl on the same server (nginx on 127.0.0.1,
// started here with a private configuration): a 256 MiB body read in 64 KiB
// pieces, and small requests one after another on a kept connection. The
// TLS stream against a plain mbed TLS client reading the same bytes from
// the same in-process TLS server, with one cipher suite forced on both.
#include "bench_engine.h"
#include "bench_pair.h"
#include "bench_temp_dir.h"

#include "core/io/http_client.h"
#include "core/io/stream_peer_ssl.h"
#include "core/io/stream_peer_tcp.h"
#include "core/os/os.h"
#include "modules/mbedtls/register_types.h"
#include "support/tls_test_server.h"

#include <curl/curl.h>
#include <mbedtls/ctr_drbg.h>
#include <mbedtls/entropy.h>
#include <mbedtls/net_sockets.h>
#include <mbedtls/ssl.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

namespace {

// 268,435,456 bytes. The same constant sets the length of the served file and the count each
// download must reach, so changing it keeps both in step.
const int64_t BIG_SIZE = 256 * 1024 * 1024;
// Shared by the engine's read chunk, curl's buffer and both TLS read buffers, so the two sides of
// a pair ask for data in equal pieces.
const int PIECE = 64 * 1024;
const int SMALL_SIZE = 100;

// The port field is left zero by the memset, which makes bind() take any unused port.
// getsockname() then writes the kernel's choice back into the address, and the socket is closed so
// nginx can listen there.
uint16_t free_port() {
	int fd = socket(AF_INET, SOCK_STREAM, 0);
	struct sockaddr_in a;
	memset(&a, 0, sizeof(a));
	a.sin_family = AF_INET;
	a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
	socklen_t len = sizeof(a);
	bind(fd, (struct sockaddr *)&a, len);
	getsockname(fd, (struct sockaddr *)&a, &len);
	close(fd);
	return ntohs(a.sin_port);
}

// nginx serving /big (256 MiB, sparse) and /small from a private directory,
// for the life of the process.
class Nginx {
	// Stays -1 until the fork. The destructor signals only a positive pid, because kill() with -1
	// would reach every process the user may signal.
	pid_t pid = -1;
	std::string dir;

public:
	uint16_t port = 0;
	// Becomes true only after a connection to the port has succeeded. Every early return in the
	// constructor leaves it false, and the HTTP cases then skip themselves.
	bool ok = false;

	Nginx() {
		std::string tmpl = bench_temp_path("nginx-XXXXXX");
		// mkdtemp() replaces the X's in place, hence the writable pointer into the string. The
		// directory name is stored only after this succeeds, so the destructor has nothing to
		// remove otherwise.
		if (!mkdtemp(&tmpl[0])) {
			return;
		}
		dir = tmpl;
		mkdir((dir + "/www").c_str(), 0755);
		int fd = open((dir + "/www/big").c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
		// Extending the empty file gives it its full length without writing data; the hole reads
		// back as zeros.
		if (fd < 0 || ftruncate(fd, BIG_SIZE) != 0) {
			return;
		}
		close(fd);
		std::ofstream(dir + "/www/small") << std::string(SMALL_SIZE, 's');
		port = free_port();
		std::ofstream conf(dir + "/nginx.conf");
		// With daemon and master process both off, nginx stays in the forked process itself, so
		// the saved pid is the one to stop and wait for. The huge keepalive_requests keeps nginx
		// from closing the connection partway through a run, which would add reconnects to the
		// timing.
		conf << "daemon off; master_process off; worker_processes 1;\n"
			 << "pid " << dir << "/nginx.pid; error_log " << dir << "/error.log;\n"
			 << "events { worker_connections 64; }\n"
			 << "http { access_log off; sendfile on; tcp_nopush on; keepalive_requests 100000000;\n"
			 << " client_body_temp_path " << dir << "; proxy_temp_path " << dir << "; fastcgi_temp_path " << dir << ";\n"
			 << " uwsgi_temp_path " << dir << "; scgi_temp_path " << dir << ";\n"
			 << " server { listen 127.0.0.1:" << port << "; root " << dir << "/www; } }\n";
		// Flushes the configuration to disk before the child starts and reads it.
		conf.close();
		pid = fork();
		if (pid == 0) {
			// Off the benchmark's output, so a reader of it sees its end.
			int null_fd = open("/dev/null", O_RDWR);
			dup2(null_fd, 0);
			dup2(null_fd, 1);
			dup2(null_fd, 2);
			execl("/usr/sbin/nginx", "nginx", "-p", dir.c_str(), "-c", (dir + "/nginx.conf").c_str(), (char *)nullptr);
			// Reached only when execl() fails. _exit() ends the child without running the static
			// destructors or flushing the output buffers it inherited from the benchmark.
			_exit(127);
		}
		// Up to 500 tries 10 ms apart, so about five seconds before giving up. Each try uses a new
		// socket.
		for (int i = 0; i < 500 && !ok; i++) {
			std::this_thread::sleep_for(std::chrono::milliseconds(10));
			int s = socket(AF_INET, SOCK_STREAM, 0);
			struct sockaddr_in a;
			memset(&a, 0, sizeof(a));
			a.sin_family = AF_INET;
			a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
			a.sin_port = htons(port);
			ok = connect(s, (struct sockaddr *)&a, sizeof(a)) == 0;
			close(s);
		}
	}
	// Runs at process exit, since the one instance is a function static. Waiting for nginx to end
	// comes before the removal, so it no longer writes its log or pid file into the directory
	// being deleted.
	~Nginx() {
		if (pid > 0) {
			kill(pid, SIGTERM);
			waitpid(pid, nullptr, 0);
		}
		if (!dir.empty()) {
			std::string cmd = "rm -rf '" + dir + "'";
			if (system(cmd.c_str())) {
			}
		}
	}
	std::string url(const char *p_path) const { return "http://127.0.0.1:" + std::to_string(port) + p_path; }

	static Nginx &get() {
		static Nginx server;
		return server;
	}
};

// The engine's clients time their waits with the platform's clock and read
// their limits from the settings: made here when no earlier case made them.
void ensure_network_platform() {
	bench_ensure_core();
	if (!OS::get_singleton()) {
		bench_ensure_os(Size2(64, 64), false);
	}
}

Ref<HTTPClient> connected_client(uint16_t p_port) {
	ensure_network_platform();
	Ref<HTTPClient> c;
	c.instance();
	c->connect_to_host("127.0.0.1", p_port);
	// Ends on any status other than connecting, so a refused connection also gets past this loop.
	while (c->get_status() == HTTPClient::STATUS_CONNECTING) {
		c->poll();
	}
	c->set_blocking_mode(true);
	c->set_read_chunk_size(PIECE);
	return c;
}

// One GET on a kept connection; the body's byte count. The agent line is
// given (the benchmark has no platform to name), like curl's own.
int64_t engine_get(Ref<HTTPClient> p_client, const String &p_path) {
	// Built on the first call only, so later requests don't pay for making the list.
	static Vector<String> headers = [] {
		Vector<String> h;
		h.push_back("User-Agent: TanduEngine/bench");
		return h;
	}();
	if (p_client->request(HTTPClient::METHOD_GET, p_path, headers) != OK) {
		// No expected size is negative, so the callers' size comparison fails and the case is
		// skipped.
		return -1;
	}
	while (p_client->get_status() == HTTPClient::STATUS_REQUESTING) {
		p_client->poll();
	}
	int64_t total = 0;
	// The loop follows the status, not the chunk size: an empty chunk just adds zero. A body cut
	// off early shows up as a total that is too small.
	while (p_client->get_status() == HTTPClient::STATUS_BODY) {
		total += p_client->read_response_body_chunk().size();
	}
	return total;
}

// Counts the bytes and drops them. libcurl treats any return value other than the size it passed
// as an error and aborts the transfer.
size_t discard(char *p_data, size_t p_size, size_t p_count, void *p_total) {
	*(int64_t *)p_total += p_size * p_count;
	return p_size * p_count;
}

// The handle keeps the pointer to the total, so that variable must outlive the transfers. The
// caller owns the handle and must clean it up.
CURL *curl_handle(int64_t *r_total) {
	CURL *c = curl_easy_init();
	curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, discard);
	curl_easy_setopt(c, CURLOPT_WRITEDATA, r_total);
	curl_easy_setopt(c, CURLOPT_BUFFERSIZE, (long)PIECE);
	return c;
}

void http_get_256mib_engine(benchmark::State &state) {
	Nginx &server = Nginx::get();
	if (!server.ok) {
		state.SkipWithError("nginx did not start");
		return;
	}
	// Connected before the timed loop, so the iterations measure requests on one open connection.
	Ref<HTTPClient> client = connected_client(server.port);
	for (auto _ : state) {
		if (engine_get(client, "/big") != BIG_SIZE) {
			state.SkipWithError("short body");
			return;
		}
	}
	state.SetBytesProcessed(state.iterations() * BIG_SIZE);
}

void http_get_256mib_peer(benchmark::State &state) {
	Nginx &server = Nginx::get();
	if (!server.ok) {
		state.SkipWithError("nginx did not start");
		return;
	}
	int64_t total = 0;
	CURL *c = curl_handle(&total);
	curl_easy_setopt(c, CURLOPT_URL, server.url("/big").c_str());
	for (auto _ : state) {
		// The callback only adds. Without this reset the second pass would end at 512 MiB and fail
		// the check.
		total = 0;
		curl_easy_perform(c);
		if (total != BIG_SIZE) {
			state.SkipWithError("short body");
			// Leaves the loop instead of returning, so the handle is still cleaned up below.
			break;
		}
	}
	curl_easy_cleanup(c);
	state.SetBytesProcessed(state.iterations() * BIG_SIZE);
}

void http_keep_alive_engine(benchmark::State &state) {
	Nginx &server = Nginx::get();
	if (!server.ok) {
		state.SkipWithError("nginx did not start");
		return;
	}
	Ref<HTTPClient> client = connected_client(server.port);
	for (auto _ : state) {
		if (engine_get(client, "/small") != SMALL_SIZE) {
			state.SkipWithError("short body");
			return;
		}
	}
}

void http_keep_alive_peer(benchmark::State &state) {
	Nginx &server = Nginx::get();
	if (!server.ok) {
		state.SkipWithError("nginx did not start");
		return;
	}
	int64_t total = 0;
	// One handle serves the whole run because curl keeps its open connection in it; a handle per
	// request would time a new TCP connection as well.
	CURL *c = curl_handle(&total);
	curl_easy_setopt(c, CURLOPT_URL, server.url("/small").c_str());
	for (auto _ : state) {
		total = 0;
		curl_easy_perform(c);
		if (total != SMALL_SIZE) {
			state.SkipWithError("short body");
			break;
		}
	}
	curl_easy_cleanup(c);
}

// TLS: a server thread that sends 64 MiB per connection in 16 KiB records.
const int64_t TLS_SIZE = 64 * 1024 * 1024;
// mbed TLS reads suite lists up to a terminating zero.
const int TLS_SUITES[] = { MBEDTLS_TLS_ECDHE_ECDSA_WITH_AES_128_GCM_SHA256, 0 };

class TLSBulkServer {
public:
	std::unique_ptr<tandu_test::TLSScriptedServer> server;
	TLSBulkServer() {
		server.reset(new tandu_test::TLSScriptedServer(tandu_test::TestCertificates::get().localhost, [](tandu_test::ServerConnection &p_conn, int) {
			// 16,384 bytes is the largest plaintext one TLS record may carry, so a connection
			// takes 4,096 sends.
			const std::string block(16384, 'x');
			for (int64_t sent = 0; sent < TLS_SIZE; sent += block.size()) {
				if (!p_conn.send_bytes(block)) {
					return;
				}
			}
			p_conn.wait_client_close(5000);
		}, false, TLS_SUITES));
		server->start();
	}
	static TLSBulkServer &get() {
		static TLSBulkServer s;
		return s;
	}
};

// Unlike the HTTP cases, every iteration opens a new connection, so the TCP connect and TLS
// handshake are timed too, as they are in the peer.
void tls_read_64mib_engine(benchmark::State &state) {
	ensure_network_platform();
	if (!StreamPeerSSL::is_available()) {
		register_mbedtls_types();
	}
	TLSBulkServer &server = TLSBulkServer::get();
	std::vector<uint8_t> buf(PIECE);
	for (auto _ : state) {
		Ref<StreamPeerTCP> tcp;
		tcp.instance();
		tcp->connect_to_host(IP_Address("127.0.0.1"), server.server->port());
		while (tcp->get_status() == StreamPeerTCP::STATUS_CONNECTING) {
		}
		Ref<StreamPeerSSL> ssl = Ref<StreamPeerSSL>(StreamPeerSSL::create());
		ssl->connect_to_stream(tcp, false, "localhost");
		int64_t total = 0;
		while (total < TLS_SIZE) {
			int got = 0;
			// May deliver less than a full piece; the amount is added up until all 64 MiB have
			// arrived or an error ends the loop.
			if (ssl->get_partial_data(buf.data(), PIECE, got) != OK) {
				break;
			}
			total += got;
		}
		if (total != TLS_SIZE) {
			state.SkipWithError("short stream");
			return;
		}
	}
	state.SetBytesProcessed(state.iterations() * TLS_SIZE);
}

void tls_read_64mib_peer(benchmark::State &state) {
	TLSBulkServer &server = TLSBulkServer::get();
	std::vector<uint8_t> buf(PIECE);
	for (auto _ : state) {
		mbedtls_net_context net;
		mbedtls_entropy_context entropy;
		mbedtls_ctr_drbg_context drbg;
		mbedtls_ssl_context ssl;
		mbedtls_ssl_config conf;
		mbedtls_net_init(&net);
		mbedtls_entropy_init(&entropy);
		mbedtls_ctr_drbg_init(&drbg);
		mbedtls_ssl_init(&ssl);
		mbedtls_ssl_config_init(&conf);
		mbedtls_ctr_drbg_seed(&drbg, mbedtls_entropy_func, &entropy, nullptr, 0);
		mbedtls_net_connect(&net, "127.0.0.1", std::to_string(server.server->port()).c_str(), MBEDTLS_NET_PROTO_TCP);
		// Fills the whole configuration with defaults, so it must come before the individual
		// settings below, which it would otherwise overwrite.
		mbedtls_ssl_config_defaults(&conf, MBEDTLS_SSL_IS_CLIENT, MBEDTLS_SSL_TRANSPORT_STREAM, MBEDTLS_SSL_PRESET_DEFAULT);
		mbedtls_ssl_conf_authmode(&conf, MBEDTLS_SSL_VERIFY_NONE);
		mbedtls_ssl_conf_rng(&conf, mbedtls_ctr_drbg_random, &drbg);
		mbedtls_ssl_setup(&ssl, &conf);
		mbedtls_ssl_set_hostname(&ssl, "localhost");
		mbedtls_ssl_set_bio(&ssl, &net, mbedtls_net_send, mbedtls_net_recv, nullptr);
		while (mbedtls_ssl_handshake(&ssl) == MBEDTLS_ERR_SSL_WANT_READ) {
		}
		int64_t total = 0;
		while (total < TLS_SIZE) {
			// One call returns data from at most one record, so the 64 KiB buffer receives up to
			// 16 KiB at a time. Zero means end of stream and negative values are errors.
			int n = mbedtls_ssl_read(&ssl, buf.data(), PIECE);
			if (n <= 0) {
				break;
			}
			total += n;
		}
		// Sends through the socket, so it has to come before the socket is freed.
		mbedtls_ssl_close_notify(&ssl);
		mbedtls_net_free(&net);
		mbedtls_ssl_free(&ssl);
		mbedtls_ssl_config_free(&conf);
		mbedtls_ctr_drbg_free(&drbg);
		mbedtls_entropy_free(&entropy);
		// Checked after the contexts are freed, so the early return leaves nothing allocated.
		if (total != TLS_SIZE) {
			state.SkipWithError("short stream");
			return;
		}
	}
	state.SetBytesProcessed(state.iterations() * TLS_SIZE);
}

} // namespace

TANDU_BENCH_PEER(http_get_256mib, http_get_256mib_engine, http_get_256mib_peer);
TANDU_BENCH_PEER(http_keep_alive, http_keep_alive_engine, http_keep_alive_peer);
TANDU_BENCH_PEER(tls_read_64mib, tls_read_64mib_engine, tls_read_64mib_peer);
