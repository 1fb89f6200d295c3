extends Node

# The script quits the tree itself.
# ENet peers that compress their datagrams: a server and a client of each
# mode send each other text that shrinks and bytes that do not, by every
# transfer mode; a client that compresses cannot reach a server that
# does not.

const PORT = 29541
# A step that has not seen what it waits for by then reports it, so that a
# lost packet fails the run instead of hanging it.
const MAX_WAIT_MSEC = 20000
# Frames the mismatched pair is given, to show that nothing gets through:
# on this machine's loopback a datagram arrives within the frame it is
# sent in, and ENet sends again what is not acknowledged.
const QUIET_FRAMES = 60

const E = NetworkedMultiplayerENet
const MODES = [E.COMPRESS_NONE, E.COMPRESS_RANGE_CODER, E.COMPRESS_FASTLZ, E.COMPRESS_ZLIB, E.COMPRESS_ZSTD]
const MODE_NAMES = ["none", "range coder", "FastLZ", "zlib", "Zstandard"]
const TRANSFER = [NetworkedMultiplayerPeer.TRANSFER_MODE_RELIABLE, NetworkedMultiplayerPeer.TRANSFER_MODE_UNRELIABLE_ORDERED, NetworkedMultiplayerPeer.TRANSFER_MODE_UNRELIABLE]

var server
var client
var pair = 0
var phase = 0
var step_start = 0
var frames = 0
var got = {}
var server_has_client = false

# 600 bytes that no codec makes smaller: a fixed pseudo-random sequence.
func _noise():
	var bytes = PoolByteArray()
	var x = 12345
	for i in 600:
		x = (x * 1103515245 + 12345) % 2147483648
		bytes.append((x >> 16) & 0xff)
	return bytes

func _text():
	var t = ""
	for i in 40:
		t += "the same words again "
	return t.to_utf8()

func _open(server_mode, client_mode):
	server = NetworkedMultiplayerENet.new()
	server.compression_mode = server_mode
	server.create_server(PORT + pair, 2)
	client = NetworkedMultiplayerENet.new()
	client.compression_mode = client_mode
	client.create_client("127.0.0.1", PORT + pair)
	server_has_client = false
	server.connect("peer_connected", self, "_on_server_peer")
	got = {server: [], client: []}
	phase = 0
	frames = 0
	step_start = OS.get_ticks_msec()

func _on_server_peer(_id):
	server_has_client = true

func _close():
	client.close_connection()
	server.close_connection()

func _ready():
	_open(MODES[0], MODES[0])

func _send_all(from, to_id):
	for mode in TRANSFER:
		from.set_target_peer(to_id)
		from.set_transfer_mode(mode)
		from.put_packet(_text())
		from.put_packet(_noise())

func _describe(bytes):
	if bytes == _text():
		return "the text"
	if bytes == _noise():
		return "the noise"
	return str(bytes.size()) + " other bytes"

func _process(_delta):
	for p in [server, client]:
		if p.get_connection_status() != NetworkedMultiplayerPeer.CONNECTION_DISCONNECTED:
			p.poll()
			while p.get_available_packet_count() > 0:
				got[p].append(p.get_packet())
	frames += 1
	var late = OS.get_ticks_msec() - step_start > MAX_WAIT_MSEC
	if pair < MODES.size():
		if phase == 0:
			if (client.get_connection_status() == NetworkedMultiplayerPeer.CONNECTION_CONNECTED and server_has_client) or late:
				phase = 1
				_send_all(client, 1)
				_send_all(server, client.get_unique_id())
			return
		# Unreliable packets on loopback arrive as the reliable ones do.
		if got[server].size() < 6 or got[client].size() < 6:
			if not late:
				return
		var lines = []
		for p in [server, client]:
			var seen = []
			for bytes in got[p]:
				seen.append(_describe(bytes))
			lines.append(("the server" if p == server else "the client") + " got " + PoolStringArray(seen).join(", "))
		print(MODE_NAMES[pair], " on both: ", PoolStringArray(lines).join("; "))
		_close()
		pair += 1
		if pair < MODES.size():
			_open(MODES[pair], MODES[pair])
		else:
			_open(E.COMPRESS_NONE, E.COMPRESS_ZLIB)
		return
	# The mismatched pair: whatever connects, the client sends at once.
	if phase == 0 and client.get_connection_status() == NetworkedMultiplayerPeer.CONNECTION_CONNECTED:
		phase = 1
		client.set_target_peer(1)
		client.put_packet(_text())
	if frames >= QUIET_FRAMES:
		print("a zlib client of a server without compression, after ", QUIET_FRAMES, " frames: the server saw the client ", server_has_client, ", got ", got[server].size(), " packets")
		_close()
		set_process(false)
		get_tree().quit()
