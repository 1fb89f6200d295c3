// Three games over WebSocket on 127.0.0.1: a server game and two client
// games started as tandu processes exchange remote calls through the
// multiplayer API; client A's calls to -1 (every peer but the server), to
// minus B (every peer but B) and to B reach exactly their targets through
// the server's relay. A Python client that sends malformed multiplayer
// frames is ignored without being dropped: its raw packet after them still
// arrives. Each game writes what it received and quits.

#include "support/child_process.h"
#include "support/free_port.h"
#include "support/shell_command.h"
#include "support/small_screen.h"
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

namespace websocket_executable_test {

// How long the server game may take to start and listen: far longer than
// it takes on a busy machine, short of the game's own run.
const int LISTEN_DEADLINE_SEC = 8;
// A game ends once it has what it waits for; a hung one is stopped after
// this (a sanitizer's start and its leak check at the end take seconds more
// on a loaded machine).
const int GAME_STOP_SEC = 60;

// Every game ends on events, none on a span of its frames: A's calls end
// with a "finish" to every peer, which the relay delivers after them, so a
// game that has it has everything A sent it. B then tells the server it is
// done; the server, once it also has the hostile client's raw packet, says
// "bye" to both clients, which write what they received and quit, and quits
// itself when every peer has left (the hostile client last, after it has
// looked whether it is still connected).
const char *SERVER_SCRIPT = R"(extends Node

var seen = []
var finished = false
var b_done = false
var raw_seen = false
var peers = 0
var said_bye = false

func _ready():
	var server = WebSocketServer.new()
	server.bind_ip = "127.0.0.1"
	var err = server.listen(int(OS.get_environment("TEST_PORT")), PoolStringArray(), true)
	if err != OK:
		print("listen failed ", err)
	get_tree().network_peer = server
	multiplayer.connect("network_peer_packet", self, "_on_raw")
	get_tree().connect("network_peer_connected", self, "_on_peer_connected")
	get_tree().connect("network_peer_disconnected", self, "_on_peer_disconnected")
	# The test starts the clients once this is there.
	var f = File.new()
	f.open("user://listening", File.WRITE)
	f.close()

func _on_peer_connected(_id):
	peers += 1

func _on_peer_disconnected(_id):
	peers -= 1

remote func note(text):
	seen.append(text)

remote func i_am_b():
	pass

remote func finish():
	finished = true

remote func done():
	b_done = true

remote func bye():
	pass

func _on_raw(id, packet):
	seen.append("raw " + packet.get_string_from_utf8())
	raw_seen = true

func _process(_delta):
	if not said_bye and finished and b_done and raw_seen:
		said_bye = true
		seen.sort()
		var f = File.new()
		f.open("user://server.txt", File.WRITE)
		f.store_string(PoolStringArray(seen).join(", ") + "\n")
		f.close()
		rpc("bye")
	if said_bye and peers == 0:
		get_tree().quit()
)";

const char *CLIENT_SCRIPT = R"(extends Node

var seen = []
var b = 0
var sent = false

func _ready():
	var client = WebSocketClient.new()
	var err = client.connect_to_url("ws://127.0.0.1:" + OS.get_environment("TEST_PORT"), PoolStringArray(), true)
	if err != OK:
		print("connect failed ", err)
	get_tree().network_peer = client
	get_tree().connect("network_peer_connected", self, "_on_peer_connected")

# B tells each other client, as the server relays its joining, which one
# it is: whichever of the two joined first.
func _on_peer_connected(id):
	if OS.get_environment("TEST_ROLE") == "b" and id != 1:
		rpc_id(id, "i_am_b")

remote func note(text):
	seen.append(text)

remote func i_am_b():
	b = get_tree().get_rpc_sender_id()

remote func finish():
	rpc_id(1, "done")

remote func done():
	pass

remote func bye():
	seen.sort()
	var f = File.new()
	f.open("user://client_" + OS.get_environment("TEST_ROLE") + ".txt", File.WRITE)
	f.store_string(PoolStringArray(seen).join(", ") + "\n")
	f.close()
	get_tree().quit()

func _process(_delta):
	if OS.get_environment("TEST_ROLE") == "a" and not sent and b != 0:
		sent = true
		rpc_id(-1, "note", "to all but the server")
		rpc_id(-b, "note", "to all but b")
		rpc_id(b, "note", "to b")
		rpc("finish")
)";

void write_project(tandu_test::TempDir &p_dir, const std::string &p_name, const char *p_script) {
	mkdir(p_dir.file(p_name).c_str(), 0700);
	// The games run for seconds and look at nothing on the screen: at the
	// frame rate of a phone's display, not as fast as they can draw.
	p_dir.write(p_name + "/project.tandu", "config_version=4\n\n[application]\n\nconfig/name=\"" + p_name + "\"\nrun/main_scene=\"res://main.tscn\"\n\n[debug]\n\nsettings/fps/force_fps=60\n");
	p_dir.write(p_name + "/main.tu", p_script);
	p_dir.write(p_name + "/main.tscn",
			"[tu_scene load_steps=2 format=2]\n\n"
			"[ext_resource path=\"res://main.tu\" type=\"Script\" id=1]\n\n"
			"[node name=\"Main\" type=\"Node\"]\n"
			"script = ExtResource( 1 )\n");
}

using tandu_test::free_tcp_port;

TEST(WebSocketExecutableTest, GamesCallThroughTheServersRelayAndMalformedFramesAreIgnored) {
	tandu_test::TempDir dir;
	write_project(dir, "server", SERVER_SCRIPT);
	write_project(dir, "client", CLIENT_SCRIPT);
	const std::string data_home = dir.file("data");
	mkdir(data_home.c_str(), 0700);
	const int port = free_tcp_port();
	// On a small screen each (tests/support/small_screen.h).
	const std::string screen = tandu_test::small_screen_shell(160, 120);
	auto command = [&](const std::string &p_project, const std::string &p_role) {
		return "cd '" + dir.path() + "' && XDG_DATA_HOME='" + data_home + "' TEST_ROLE=" + p_role + " TEST_PORT=" + std::to_string(port) +
				" SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy" + screen + " timeout " + std::to_string(tandu_test::deadline_sec(GAME_STOP_SEC)) + " '" + TANDU_EXECUTABLE + "' --path '" + dir.file(p_project) + "' 2>&1";
	};
	std::string server_output, a_output, b_output;
	bool server_ok = false, a_ok = false, b_ok = false;
	std::thread server([&] { server_ok = tandu_test::run_command(command("server", "s"), &server_output); });
	// The clients start once the server listens.
	const std::string listening = data_home + "/tandu/app_userdata/server/listening";
	EXPECT_TRUE(tandu_test::wait_for_file(listening, LISTEN_DEADLINE_SEC)) << "the server game never listened";
	std::thread a([&] { a_ok = tandu_test::run_command(command("client", "a"), &a_output); });
	std::thread b([&] { b_ok = tandu_test::run_command(command("client", "b"), &b_output); });
	tandu_test::ChildRun hostile = tandu_test::run_child_process("/usr/bin/python3",
			{ tandu_test::data_path("websocket/ws_peer.py"), "hostile-mp", "--url", "ws://127.0.0.1:" + std::to_string(port) + "/", "--linger", "1.5" }, "/tmp", {}, 10);
	WITHIN_DEADLINE_SEC(::tandu_test::GAME_RUN_DEADLINE_SEC, a.join());
	WITHIN_DEADLINE_SEC(::tandu_test::GAME_RUN_DEADLINE_SEC, b.join());
	WITHIN_DEADLINE_SEC(::tandu_test::GAME_RUN_DEADLINE_SEC, server.join());
	EXPECT_TRUE(server_ok) << server_output;
	EXPECT_TRUE(a_ok) << a_output;
	EXPECT_TRUE(b_ok) << b_output;
	EXPECT_EQ(hostile.status, 0) << hostile.out << hostile.err;
	EXPECT_NE(hostile.out.find("still open True"), std::string::npos) << "the hostile client was dropped: " << hostile.out;

	EXPECT_EQ(tandu_test::read_file(data_home + "/tandu/app_userdata/server/server.txt"), "raw alive, to all but b\n") << server_output;
	EXPECT_EQ(tandu_test::read_file(data_home + "/tandu/app_userdata/client/client_b.txt"), "to all but the server, to b\n") << b_output;
	EXPECT_EQ(tandu_test::read_file(data_home + "/tandu/app_userdata/client/client_a.txt"), "\n") << a_output;
	// The malformed frames were each reported by the server and dropped.
	for (const char *report : { "Condition ' size < PROTO_SIZE ' is true.", "Condition ' type != SYS_NONE ' is true.", "Condition ' from != p_peer_id ' is true.",
				 "Condition ' !_peer_map.has(to) ' is true." }) {
		EXPECT_NE(server_output.find(report), std::string::npos) << report << "\n"
																	<< server_output;
	}
}

} // namespace websocket_executable_test
