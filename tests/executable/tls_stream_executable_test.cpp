// A game's own TLS streams, made the ways a script makes them
// (StreamPeerSSL.new(), ClassDB.instance), connect to a server on loopback
// whose certificate the project's certificate file vouches for, checking its
// chain and name, with no other TLS use in the run before them.

#include "support/child_process.h"
#include "support/test_support.h"
#include "support/tls_test_server.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

namespace {

// A run starts the engine once and connects a few times on loopback.
const int TLS_STREAM_RUN_TIMEOUT_SEC = 60 * TANDU_SANITIZER_SLOWDOWN;

// Each stream connects a fresh TCP stream to TEST_PORT, checks the server
// against the project's roots as TEST_HOST, and sends a line the server
// answers. Every wait is bounded.
const char *TLS_STREAM_SCRIPT = R"(extends Node

func _connected_tcp():
	var tcp = StreamPeerTCP.new()
	tcp.connect_to_host("127.0.0.1", int(OS.get_environment("TEST_PORT")))
	var waited = 0
	while tcp.get_status() == StreamPeerTCP.STATUS_CONNECTING and waited < 500:
		OS.delay_msec(10)
		waited += 1
	return tcp

func _try(name, ssl):
	var err = ssl.connect_to_stream(_connected_tcp(), true, OS.get_environment("TEST_HOST"))
	var line = name + ": " + str(err) + " status " + str(ssl.get_status())
	if ssl.get_status() == StreamPeerSSL.STATUS_CONNECTED:
		ssl.put_data("ping\n".to_utf8())
		var answer = ssl.get_data(5)
		line += " answer " + answer[1].get_string_from_utf8().strip_edges()
	print(line)
	ssl.disconnect_from_stream()

func _ready():
	_try("new", StreamPeerSSL.new())
	_try("new again", StreamPeerSSL.new())
	_try("instance", ClassDB.instance("StreamPeerSSL"))
	get_tree().quit()
)";

const char *TLS_STREAM_SCENE = "[tu_scene load_steps=2 format=2]\n\n"
							   "[ext_resource path=\"res://main.tu\" type=\"Script\" id=1]\n\n"
							   "[node name=\"Main\" type=\"Node\"]\nscript = ExtResource( 1 )\n";

// What the game printed: the standard output after the line where the
// renderer names itself.
std::string tls_game_output(const std::string &p_out) {
	const size_t renderer = p_out.find("OpenGL ES 2.0 Renderer: ");
	if (renderer == std::string::npos) {
		return p_out;
	}
	const size_t end = p_out.find('\n', renderer);
	return end == std::string::npos ? std::string() : p_out.substr(end + 1);
}

TEST(TLSStreamExecutableTest, AScriptsStreamsTrustTheProjectsRoots) {
	using tandu_test::TestCertificates;
	using tandu_test::TestKeyCert;
	const TestCertificates &certs = TestCertificates::get();
	struct Case {
		const char *name;
		const TestKeyCert *identity;
		const char *host;
		// "network/ssl/certificates": the test CA's file, or a missing one.
		bool project_names_the_ca;
		bool connects;
	};
	const Case cases[] = {
		{ "signed by the project's CA", &certs.localhost, "localhost", true, true },
		{ "another host's name", &certs.localhost, "otherhost", true, false },
		{ "self-signed", &certs.self_signed, "localhost", true, false },
		{ "the project's file missing", &certs.localhost, "localhost", false, false },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		tandu_test::TLSScriptedServer server(*c.identity, [](tandu_test::ServerConnection &p_c, int) {
			char buf[64];
			if (p_c.recv_some(buf, sizeof(buf), 5000) > 0) {
				p_c.send_bytes("pong\n");
			}
		});
		server.start();

		tandu_test::TempDir dir;
		const std::string data_home = dir.file("data");
		mkdir(data_home.c_str(), 0700);
		mkdir(dir.file("game").c_str(), 0700);
		dir.write("game/ca.crt", certs.ca.cert_pem);
		dir.write("game/project.tandu", std::string("config_version=4\n\n[application]\n\nconfig/name=\"TLS\"\nrun/main_scene=\"res://main.tscn\"\n\n") +
						"[network]\n\nssl/certificates=\"res://" + (c.project_names_the_ca ? "ca.crt" : "missing.crt") + "\"\n");
		dir.write("game/main.tscn", TLS_STREAM_SCENE);
		dir.write("game/main.tu", TLS_STREAM_SCRIPT);
		const tandu_test::ChildRun run = tandu_test::run_child_process(TANDU_EXECUTABLE, { "--path", dir.file("game") }, dir.path(),
				{ "XDG_DATA_HOME=" + data_home, "SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy",
						"TEST_PORT=" + std::to_string(server.port()), std::string("TEST_HOST=") + c.host },
				TLS_STREAM_RUN_TIMEOUT_SEC);
		ASSERT_FALSE(run.timed_out);
		EXPECT_EQ(run.status, 0) << run.err;
		const std::string each = c.connects ? ": 0 status 2 answer pong\n" : ": 1 status 4\n";
		EXPECT_EQ(tls_game_output(run.out), "new" + each + "new again" + each + "instance" + each) << run.err;
		// A refused server is told once for each stream.
		const std::string err = tandu_test::without_colour_codes(run.err);
		size_t told = 0;
		for (size_t at = err.find("TLS handshake error: "); at != std::string::npos; at = err.find("TLS handshake error: ", at + 1)) {
			told++;
		}
		EXPECT_EQ(told, c.connects ? 0u : 3u) << run.err;
	}
}

} // namespace
