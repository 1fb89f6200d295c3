extends Node

# The script quits the tree itself.
# How a multiplayer API numbers the node paths it calls on, seen from two
# plain ENet clients that read its packets and send it packets of their own
# making: the announcement of a path and its id, the call that carries the
# path until the peer confirms, and what it answers to announcements,
# confirmations and calls that name nodes it cannot find.

const PORT = 29501
# A step that has not seen what it waits for by then reports it, so that a
# lost packet fails the run instead of hanging it.
const MAX_WAIT_MSEC = 20000

var api
var server
var lower
var higher
var received = {}
var pinged = 0
var step = 0
var step_start = 0
var expected = [0, 0]
var pings_expected = 0

remote func ping(value):
	print("  ping ", value, " on ", name)
	get_tree().root.get_node("Main").pinged += 1

func _ready():
	if get_parent() != get_tree().root:
		set_process(false)
		return
	api = MultiplayerAPI.new()
	server = NetworkedMultiplayerENet.new()
	server.create_server(PORT, 4)
	api.network_peer = server
	api.set_root_node(self)
	custom_multiplayer = api
	for child_name in ["Player", "Other"]:
		var child = Node.new()
		child.name = child_name
		child.set_script(get_script())
		add_child(child)
		child.custom_multiplayer = api
	var a = NetworkedMultiplayerENet.new()
	var b = NetworkedMultiplayerENet.new()
	a.create_client("127.0.0.1", PORT)
	b.create_client("127.0.0.1", PORT)
	lower = a if a.get_unique_id() < b.get_unique_id() else b
	higher = b if lower == a else a
	received[lower] = []
	received[higher] = []

func text_at(bytes, offset):
	var end = offset
	while end < bytes.size() and bytes[end] != 0:
		end += 1
	return bytes.subarray(offset, end - 1).get_string_from_utf8() if end > offset else ""

func u32(bytes, offset):
	return bytes[offset] | (bytes[offset + 1] << 8) | (bytes[offset + 2] << 16) | (bytes[offset + 3] << 24)

func describe(bytes):
	var size = " (" + str(bytes.size()) + " bytes)"
	match bytes[0]:
		0:
			var target = u32(bytes, 1)
			var method = text_at(bytes, 5)
			if target & 0x80000000:
				return "call of " + method + " by path '" + text_at(bytes, target & 0x7fffffff) + "'" + size
			return "call of " + method + " by id " + str(target) + size
		2:
			return "announcement of id " + str(u32(bytes, 1)) + " for '" + text_at(bytes, 5) + "'" + size
		3:
			return "confirmation of '" + text_at(bytes, 1) + "'" + size
	return "packet " + str(bytes)

func le32(value):
	return PoolByteArray([value & 0xff, (value >> 8) & 0xff, (value >> 16) & 0xff, (value >> 24) & 0xff])

func text_bytes(text):
	var bytes = text.to_utf8()
	bytes.append(0)
	return bytes

func send(peer, bytes):
	peer.set_target_peer(1)
	peer.set_transfer_mode(NetworkedMultiplayerPeer.TRANSFER_MODE_RELIABLE)
	peer.put_packet(bytes)

func call_bytes(target, value, path = null):
	var bytes = PoolByteArray([0])
	var tail = text_bytes("ping")
	tail.append(1)
	tail.append_array(var2bytes(value))
	if path == null:
		bytes.append_array(le32(target))
		bytes.append_array(tail)
	else:
		bytes.append_array(le32(0x80000000 + 5 + tail.size()))
		bytes.append_array(tail)
		bytes.append_array(text_bytes(path))
	return bytes

func announce(peer, id, path):
	var bytes = PoolByteArray([2])
	bytes.append_array(le32(id))
	bytes.append_array(text_bytes(path))
	send(peer, bytes)

func confirm(peer, path):
	var bytes = PoolByteArray([3])
	bytes.append_array(text_bytes(path))
	send(peer, bytes)

# Starts a step that is over once the two clients have these many packets
# and the nodes these many calls.
func expect(title, lower_packets, higher_packets, pings):
	print(title)
	expected = [lower_packets, higher_packets]
	pings_expected = pings
	pinged = 0
	step_start = OS.get_ticks_msec()

func step_over():
	return received[lower].size() >= expected[0] and received[higher].size() >= expected[1] and pinged >= pings_expected

func show_received():
	for peer in [lower, higher]:
		for bytes in received[peer]:
			print("  ", "lower" if peer == lower else "higher", " client got ", describe(bytes))
		received[peer] = []

func _process(_delta):
	api.poll()
	for peer in [lower, higher]:
		peer.poll()
		while peer.get_available_packet_count() > 0:
			received[peer].append(peer.get_packet())
	if step == 0:
		if api.get_network_connected_peers().size() == 2 and lower.get_connection_status() == NetworkedMultiplayerPeer.CONNECTION_CONNECTED and higher.get_connection_status() == NetworkedMultiplayerPeer.CONNECTION_CONNECTED:
			step = 1
			run_step()
		return
	var late = OS.get_ticks_msec() - step_start > MAX_WAIT_MSEC
	if step_over() or late:
		if late:
			print("  (the step did not see all it waits for)")
		show_received()
		step = 105 if step == 5 else (6 if step == 105 else step + 1)
		run_step()

func run_step():
	match step:
		1:
			expect("the first call on a path, to both clients:", 2, 2, 0)
			$Player.rpc("ping", 1)
		2:
			expect("a second call before any confirmation:", 1, 1, 0)
			$Player.rpc("ping", 2)
		3:
			expect("the lower client confirms the path:", 0, 0, 1)
			confirm(lower, "Player")
			send(lower, call_bytes(0, "after the confirmation", "Player"))
		4:
			expect("a call after one confirmation:", 1, 1, 0)
			$Player.rpc("ping", 4)
		5:
			expect("the higher client confirms too:", 0, 0, 1)
			confirm(higher, "Player")
			send(higher, call_bytes(0, "after the second confirmation", "Player"))
		105:
			expect("a call once both confirmed:", 1, 1, 0)
			$Player.rpc("ping", 5)
		6:
			expect("a call on a second path to the lower client only:", 2, 0, 0)
			$Other.rpc_id(lower.get_unique_id(), "ping", 6)
		7:
			expect("the higher client confirms a path never announced to it:", 0, 0, 1)
			confirm(higher, "Other")
			send(higher, call_bytes(0, "after a stray confirmation", "Player"))
		8:
			expect("a confirmation of a path never sent:", 0, 0, 1)
			confirm(lower, "Nowhere")
			send(lower, call_bytes(0, "after an unknown confirmation", "Player"))
		9:
			expect("an announcement of 5 bytes, then a call by its id:", 1, 0, 1)
			send(lower, PoolByteArray([2, 7, 0, 0, 0]))
			send(lower, call_bytes(7, "by an empty path"))
		10:
			expect("an id announced twice with two paths:", 2, 0, 2)
			announce(lower, 5, "Player")
			send(lower, call_bytes(5, "by id 5 first"))
			announce(lower, 5, "Other")
			send(lower, call_bytes(5, "by id 5 again"))
		11:
			expect("the same id from the other client names nothing:", 0, 0, 1)
			send(higher, call_bytes(5, "by the other client's id"))
			send(higher, call_bytes(0, "after an unknown id", "Player"))
		12:
			expect("a call by id 0, never announced:", 0, 0, 1)
			send(lower, call_bytes(0, "by id 0"))
			send(lower, call_bytes(0, "after id 0", "Player"))
		13:
			expect("a call by a path that names no node:", 0, 0, 1)
			send(lower, call_bytes(0, "nowhere", "Nowhere"))
			send(lower, call_bytes(0, "after a path to nowhere", "Player"))
		14:
			# From the other client: the same kind of report from the lower
			# one was told already, and a sender is told each kind once.
			expect("a call by an id whose path names no node:", 0, 1, 1)
			announce(higher, 6, "Gone")
			send(higher, call_bytes(6, "gone"))
			send(higher, call_bytes(0, "after a path that is gone", "Player"))
		15:
			expect("a call whose path offset is its length:", 0, 0, 1)
			var bytes = PoolByteArray([0])
			bytes.append_array(le32(0x80000000 + 11))
			bytes.append_array(text_bytes("ping"))
			bytes.append(0)
			send(lower, bytes)
			send(lower, call_bytes(0, "after an offset at the end", "Player"))
		16:
			expect("an announcement of 4 bytes and a confirmation of 1:", 0, 0, 1)
			send(lower, PoolByteArray([2, 1, 0, 0]))
			send(lower, PoolByteArray([3]))
			send(lower, call_bytes(0, "after short packets", "Player"))
		17:
			expect("after clear, a new path's id is 1 again and no peer is announced to:", 1, 1, 0)
			api.clear()
			$Other.rpc("ping", 17)
		_:
			print("connected peers after clear = ", api.get_network_connected_peers())
			set_process(false)
			lower.close_connection()
			higher.close_connection()
			server.close_connection()
			custom_multiplayer = null
			for child in get_children():
				child.custom_multiplayer = null
			get_tree().quit()
