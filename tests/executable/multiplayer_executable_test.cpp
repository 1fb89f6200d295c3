// Two games on one machine: a server game and a client game started as two
// tandu processes join over ENet on the loopback (IPv4 and IPv6). The client
// calls a remote method and sets a puppet property on the server's node; the
// server answers with an rpc_id to the caller. Each writes what it received
// to user:// and quits.

#include "support/free_port.h"
#include "support/shell_command.h"
#include "support/test_support.h"
#include "support/wait_deadline.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <thread>

namespace multiplayer_executable_test {

// How long the server game may take to start and listen: far longer than
// it takes on a busy machine.
const int LISTEN_DEADLINE_SEC = 8;
// A hung game is stopped after this (a sanitizer's start and its leak check
// at the end take seconds more on a loaded machine).
const int GAME_STOP_SEC = 60;

// Each game ends on events: the server once the client has thanked it for
// the answer (every call the client sent before is in), the client once the
// server has gone (its disconnect, or ENet's timeout should that be lost).
const char *SERVER_SCRIPT = R"(extends Node

var seen = []
var greeted_from = 0
puppet var score = 0
var written = false
var thanked = false

func _ready():
	var peer = NetworkedMultiplayerENet.new()
	peer.set_bind_ip(OS.get_environment("TEST_ADDRESS"))
	var err = peer.create_server(int(OS.get_environment("TEST_PORT")), 4)
	if err != OK:
		print("server failed ", err)
		get_tree().quit()
		return
	get_tree().network_peer = peer
	get_tree().connect("network_peer_connected", self, "_on_peer_connected")
	print("listening")
	# The test starts the client once this is there.
	var f = File.new()
	f.open("user://listening", File.WRITE)
	f.close()

func _on_peer_connected(id):
	# The client is this node's master here, so it may set its puppet properties.
	set_network_master(id)
	seen.append("joined")

remote func greet(text):
	greeted_from = get_tree().get_rpc_sender_id()
	seen.append("greet " + text)
	rpc_id(greeted_from, "answer", "welcome")

remote func thanks():
	thanked = true

func _process(_delta):
	if not written and greeted_from != 0 and score == 42:
		written = true
		seen.append("score " + str(score))
		var f = File.new()
		f.open("user://server.txt", File.WRITE)
		f.store_string(PoolStringArray(seen).join(", ") + "\n")
		f.close()
	if written and thanked:
		get_tree().quit()
)";

const char *CLIENT_SCRIPT = R"(extends Node

var seen = []
puppet var score = 0

func _ready():
	var peer = NetworkedMultiplayerENet.new()
	var err = peer.create_client(OS.get_environment("TEST_ADDRESS"), int(OS.get_environment("TEST_PORT")))
	if err != OK:
		print("client failed ", err)
	get_tree().network_peer = peer
	get_tree().connect("connected_to_server", self, "_on_connected")
	get_tree().connect("connection_failed", self, "_on_gone")
	get_tree().connect("server_disconnected", self, "_on_gone")

func _on_connected():
	seen.append("connected")
	rpc_id(1, "greet", "hello")
	rset_id(1, "score", 42)

remote func answer(text):
	seen.append("answer " + text + " from " + str(get_tree().get_rpc_sender_id()))
	var f = File.new()
	f.open("user://client.txt", File.WRITE)
	f.store_string(PoolStringArray(seen).join(", ") + "\n")
	f.close()
	rpc_id(1, "thanks")

remote func greet(text):
	pass

remote func thanks():
	pass

func _on_gone():
	get_tree().quit()
)";

void write_project(tandu_test::TempDir &p_dir, const std::string &p_name, const char *p_script) {
	mkdir(p_dir.file(p_name).c_str(), 0700);
	p_dir.write(p_name + "/project.tandu", "config_version=4\n\n[application]\n\nconfig/name=\"" + p_name + "\"\nrun/main_scene=\"res://main.tscn\"\n");
	p_dir.write(p_name + "/main.tu", p_script);
	p_dir.write(p_name + "/main.tscn",
			"[tu_scene load_steps=2 format=2]\n\n"
			"[ext_resource path=\"res://main.tu\" type=\"Script\" id=1]\n\n"
			"[node name=\"Main\" type=\"Node\"]\n"
			"script = ExtResource( 1 )\n");
}

using tandu_test::free_udp_port;

TEST(MultiplayerExecutableTest, TwoGamesCallAndSetOnEachOtherOverENet) {
	for (const char *address : { "127.0.0.1", "::1" }) {
		SCOPED_TRACE(address);
		tandu_test::TempDir dir;
		write_project(dir, "server", SERVER_SCRIPT);
		write_project(dir, "client", CLIENT_SCRIPT);
		const std::string data_home = dir.file("data");
		mkdir(data_home.c_str(), 0700);
		const int port = free_udp_port(std::string(address) == "::1");
		auto command = [&](const std::string &p_project) {
			return "cd '" + dir.path() + "' && XDG_DATA_HOME='" + data_home + "' TEST_ADDRESS='" + address + "' TEST_PORT=" + std::to_string(port) +
					" SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy timeout " + std::to_string(tandu_test::deadline_sec(GAME_STOP_SEC)) + " '" + TANDU_EXECUTABLE + "' --path '" + dir.file(p_project) + "' 2>&1";
		};
		std::string server_output, client_output;
		bool server_ok = false, client_ok = false;
		std::thread server([&] { server_ok = tandu_test::run_command(command("server"), &server_output); });
		// The client starts once the server listens.
		const std::string listening = data_home + "/tandu/app_userdata/server/listening";
		EXPECT_TRUE(tandu_test::wait_for_file(listening, tandu_test::deadline_sec(LISTEN_DEADLINE_SEC))) << "the server game never listened";
		std::thread client([&] { client_ok = tandu_test::run_command(command("client"), &client_output); });
		WITHIN_DEADLINE_SEC(::tandu_test::GAME_RUN_DEADLINE_SEC, server.join());
		WITHIN_DEADLINE_SEC(::tandu_test::GAME_RUN_DEADLINE_SEC, client.join());
		EXPECT_TRUE(server_ok) << server_output;
		EXPECT_TRUE(client_ok) << client_output;
		EXPECT_EQ(server_output.find("ERROR"), std::string::npos) << server_output;
		EXPECT_EQ(client_output.find("ERROR"), std::string::npos) << client_output;
		EXPECT_EQ(tandu_test::read_file(data_home + "/tandu/app_userdata/server/server.txt"), "joined, greet hello, score 42\n") << server_output;
		EXPECT_EQ(tandu_test::read_file(data_home + "/tandu/app_userdata/client/client.txt"), "connected, answer welcome from 1\n") << client_output;
	}
}

} // namespace multiplayer_executable_test
