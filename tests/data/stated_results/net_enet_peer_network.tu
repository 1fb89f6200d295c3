extends Node

# The script quits the tree itself.
# An ENet server and clients in one game: who is told of whom and in which
# order, where each kind of send arrives, on which channel and from whom,
# the peers' addresses, a server that refuses new clients, a client dropped
# by the server, and the server closing.

const PORT = 29531
# A step that has not seen what it waits for by then reports it, so that a
# lost packet fails the run instead of hanging it.
const MAX_WAIT_MSEC = 20000
# Frames a step lets pass when what it shows is that something did not
# happen: every peer polls every frame, and on this machine's loopback a
# datagram arrives within the frame it is sent in.
const QUIET_FRAMES = 30

var server
var a
var b
var c
var names = {1: "server"}
var peer_names = {}
var logs = {}
var step = 0
var step_start = 0
var frames_in_step = 0

func _name(id):
	return names.get(id, "peer " + str(id))

func _watch(peer, who):
	logs[peer] = []
	for s in ["peer_connected", "peer_disconnected"]:
		peer.connect(s, self, "_on_peer_signal", [peer, s])
	for s in ["connection_succeeded", "connection_failed", "server_disconnected"]:
		peer.connect(s, self, "_on_signal", [peer, s])

func _on_peer_signal(id, peer, what):
	logs[peer].append(what + " " + _name(id))

func _on_signal(peer, what):
	logs[peer].append(what)

func _ready():
	server = NetworkedMultiplayerENet.new()
	server.channel_count = 4
	_watch(server, "server")
	server.create_server(PORT, 8)
	a = _client("A")

func _client(who):
	var peer = NetworkedMultiplayerENet.new()
	peer.channel_count = 4
	_watch(peer, who)
	peer.create_client("127.0.0.1", PORT)
	names[peer.get_unique_id()] = who
	peer_names[peer] = who
	return peer

func _peers():
	var all = [server, a]
	for p in [b, c]:
		if p:
			all.append(p)
	return all

func _who(peer):
	return "server" if peer == server else peer_names[peer]

func _show_logs():
	for peer in _peers():
		if logs[peer].size() > 0:
			print("  ", _who(peer), " was told: ", PoolStringArray(logs[peer]).join(", "))
			logs[peer] = []

# What each peer has queued, taken packet by packet: sender, channel (before
# and after taking it) and payload.
func _show_packets():
	for peer in _peers():
		if peer.get_connection_status() != NetworkedMultiplayerPeer.CONNECTION_CONNECTED:
			continue
		while peer.get_available_packet_count() > 0:
			var from = peer.get_packet_peer()
			var channel = peer.get_packet_channel()
			var bytes = peer.get_packet()
			print("  ", _who(peer), " got '", bytes.get_string_from_utf8(), "' (", bytes.size(), " bytes) from ", _name(from), " on channel ", channel, " ", peer.get_last_packet_channel())

func _send(peer, target, text, mode = NetworkedMultiplayerPeer.TRANSFER_MODE_RELIABLE):
	peer.set_target_peer(target)
	peer.set_transfer_mode(mode)
	return peer.put_packet(text.to_utf8())

func _count_packets():
	var n = 0
	for peer in _peers():
		if peer.get_connection_status() == NetworkedMultiplayerPeer.CONNECTION_CONNECTED:
			n += peer.get_available_packet_count()
	return n

var packets_expected = 0
var told_expected = 0
var quiet = false

func _count_told():
	var n = 0
	for peer in _peers():
		n += logs[peer].size()
	return n

func expect(title, packets, told, wait_quietly = false):
	print(title)
	packets_expected = packets
	told_expected = told
	quiet = wait_quietly
	frames_in_step = 0
	step_start = OS.get_ticks_msec()

func _process(_delta):
	for peer in _peers():
		if peer.get_connection_status() != NetworkedMultiplayerPeer.CONNECTION_DISCONNECTED:
			peer.poll()
	frames_in_step += 1
	var seen = _count_packets() >= packets_expected and _count_told() >= told_expected
	if quiet:
		seen = seen and frames_in_step >= QUIET_FRAMES
	var late = OS.get_ticks_msec() - step_start > MAX_WAIT_MSEC
	if step > 0 and not seen and not late:
		return
	if late:
		print("  (the step did not see all it waits for)")
	_show_logs()
	_show_packets()
	step += 1
	_run_step()

func _run_step():
	match step:
		1:
			expect("the first client connects:", 0, 3)
		2:
			b = _client("B")
			expect("a second client connects:", 0, 5)
		3:
			print("  ids of the clients above 1 = ", a.get_unique_id() > 1, " ", b.get_unique_id() > 1)
			expect("A sends to everyone:", 2, 0)
			_send(a, 0, "to everyone")
		4:
			expect("A sends to all but the server:", 1, 0, true)
			_send(a, -1, "to all but the server")
		5:
			expect("A sends to B alone:", 1, 0, true)
			_send(a, b.get_unique_id(), "to B")
		6:
			expect("A sends to the server alone, unreliable, ordered, on a chosen channel, and nothing:", 3, 0, true)
			_send(a, 1, "unreliable", NetworkedMultiplayerPeer.TRANSFER_MODE_UNRELIABLE)
			_send(a, 1, "ordered", NetworkedMultiplayerPeer.TRANSFER_MODE_UNRELIABLE_ORDERED)
			a.transfer_channel = 3
			_send(a, 1, "on channel 3")
			a.transfer_channel = -1
			print("  an empty packet = ", _send(a, 1, ""))
		7:
			expect("A sends to peers it does not know:", 0, 0)
			print("  to no such peer = ", _send(a, 99, "x"))
			print("  to itself = ", _send(a, a.get_unique_id(), "x"))
			print("  to all but itself = ", _send(a, -a.get_unique_id(), "x"))
		8:
			expect("the server sends to all but A, and to A:", 2, 0, true)
			_send(server, -a.get_unique_id(), "all but A")
			_send(server, a.get_unique_id(), "to A")
		9:
			expect("addresses:", 0, 0)
			print("  A's server = ", a.get_peer_address(1), " port ", a.get_peer_port(1))
			print("  A asks for B = '", a.get_peer_address(b.get_unique_id()), "' port ", a.get_peer_port(b.get_unique_id()))
			print("  the server's A = ", server.get_peer_address(a.get_unique_id()), " port above 0 ", server.get_peer_port(a.get_unique_id()) > 0)
		10:
			server.refuse_new_connections = true
			c = _client("C")
			expect("a third client while the server refuses new ones:", 0, 2, true)
		11:
			c.close_connection()
			expect("the server drops B at once:", 0, 2)
			server.disconnect_peer(b.get_unique_id(), true)
			print("  the server was told at once: ", PoolStringArray(logs[server]).join(", "))
			logs[server] = []
		12:
			print("  B's status = ", b.get_connection_status())
			expect("the server closes:", 0, 1)
			server.close_connection()
		_:
			print("  statuses = ", server.get_connection_status(), " ", a.get_connection_status())
			set_process(false)
			get_tree().quit()
