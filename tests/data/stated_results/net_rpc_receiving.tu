extends Node

# The script quits the tree itself.
# What a multiplayer API does with the remote calls and sets it receives,
# seen by sending it packets of our own making from a plain ENet client:
# which modes it obeys, who sent the call, how it reports sets of unknown properties, packets
# cut short, values it cannot decode or call with, and objects sent by id.

const PORT = 29551
# A step that has not seen what it waits for by then reports it, so that a
# lost packet fails the run instead of hanging it.
const MAX_WAIT_MSEC = 20000

var api
var server
var client
# A second client, for the second refusal of a kind: a sender is told each
# kind of refusal once.
var other
var step = 0
var step_start = 0
var pinged = 0
var pings_expected = 0

remote var hp = 0
puppet var mana = 0
var secret = 0

remote func ping(value):
	var main = get_tree().root.get_node("Main")
	var sender = main.api.get_rpc_sender_id()
	var who = "the client" if sender == main.client.get_unique_id() else ("the other client" if sender == main.other.get_unique_id() else str(sender))
	print("  ping ", value, " from ", who, "; hp ", hp, ", mana ", mana, ", secret ", secret)
	main.pinged += 1

master func on_master(value):
	print("  master call ", value)

puppet func on_puppet(value):
	print("  puppet call ", value)

remotesync func on_sync(value):
	print("  remotesync call ", value)

func plain(value):
	print("  plain call ", value)

remote func show(value):
	print("  show: type ", typeof(value), " ", value.get_class() if typeof(value) == TYPE_OBJECT else value, " id of ours ", value.get_object_id() == get_tree().root.get_node("Main").get_instance_id() if value is EncodedObjectAsID else "-")
	get_tree().root.get_node("Main").pinged += 1

func _ready():
	if get_parent() != get_tree().root:
		set_process(false)
		return
	api = MultiplayerAPI.new()
	server = NetworkedMultiplayerENet.new()
	server.create_server(PORT, 2)
	api.network_peer = server
	api.set_root_node(self)
	custom_multiplayer = api
	var player = Node.new()
	player.name = "Player"
	player.set_script(get_script())
	add_child(player)
	player.custom_multiplayer = api
	player.rset_config("nothing", MultiplayerAPI.RPC_MODE_REMOTE)
	client = NetworkedMultiplayerENet.new()
	client.create_client("127.0.0.1", PORT)
	other = NetworkedMultiplayerENet.new()
	other.create_client("127.0.0.1", PORT)

func le32(value):
	return PoolByteArray([value & 0xff, (value >> 8) & 0xff, (value >> 16) & 0xff, (value >> 24) & 0xff])

func text_bytes(text):
	var bytes = text.to_utf8()
	bytes.append(0)
	return bytes

func send(bytes, peer = null):
	if peer == null:
		peer = client
	peer.set_target_peer(1)
	peer.set_transfer_mode(NetworkedMultiplayerPeer.TRANSFER_MODE_RELIABLE)
	peer.put_packet(bytes)

# A call of the method with these values, by path id 1 (announced first).
func call_bytes(method, values):
	var bytes = PoolByteArray([0])
	bytes.append_array(le32(1))
	bytes.append_array(text_bytes(method))
	bytes.append(values.size())
	for v in values:
		bytes.append_array(var2bytes(v))
	return bytes

func set_bytes(property, value_bytes):
	var bytes = PoolByteArray([1])
	bytes.append_array(le32(1))
	bytes.append_array(text_bytes(property))
	bytes.append_array(value_bytes)
	return bytes

var raw_wanted = false
# What the two sides got, printed in a fixed order once both have it.
var raw_lines = []

func _on_raw(id, bytes):
	raw_lines.append("  the API got raw bytes " + str(Array(bytes)) + " from the client " + str(id == client.get_unique_id()) + ", sender id " + str(api.get_rpc_sender_id() == id))
	pinged += 1

func expect(title, pings):
	print(title)
	pings_expected = pings
	pinged = 0
	step_start = OS.get_ticks_msec()

func _process(_delta):
	api.poll()
	for peer in [client, other]:
		peer.poll()
		while peer.get_available_packet_count() > 0:
			var bytes = peer.get_packet()
			if raw_wanted and peer == client:
				raw_lines.append("  the client got " + str(Array(bytes)))
				pinged += 1
	if step == 0:
		if api.get_network_connected_peers().size() == 2 and client.get_connection_status() == NetworkedMultiplayerPeer.CONNECTION_CONNECTED and other.get_connection_status() == NetworkedMultiplayerPeer.CONNECTION_CONNECTED:
			step = 1
			var announce = PoolByteArray([2])
			announce.append_array(le32(1))
			announce.append_array(text_bytes("Player"))
			send(announce)
			send(announce, other)
			run_step()
		return
	var late = OS.get_ticks_msec() - step_start > MAX_WAIT_MSEC
	if pinged >= pings_expected or late:
		if late:
			print("  (the step did not see all it waits for)")
		step += 1
		run_step()

func run_step():
	match step:
		1:
			expect("calls by mode, each followed by a ping:", 3)
			for m in ["on_master", "on_puppet", "on_sync"]:
				send(call_bytes(m, [m]))
				send(call_bytes("ping", ["after " + m]))
		2:
			expect("a call of a method of no mode, from the other client:", 1)
			send(call_bytes("plain", ["plain"]), other)
			send(call_bytes("ping", ["after plain"]), other)
		3:
			expect("sets by mode:", 1)
			send(set_bytes("hp", var2bytes(5)))
			send(set_bytes("mana", var2bytes(6)))
			send(call_bytes("ping", ["after the sets"]))
		4:
			expect("a set of a property of no mode, from the other client:", 1)
			send(set_bytes("secret", var2bytes(7)), other)
			send(call_bytes("ping", ["after setting secret"]), other)
		5:
			expect("a set of a property the node does not have:", 1)
			send(set_bytes("nothing", var2bytes(1)))
			send(call_bytes("ping", ["after setting nothing"]))
		6:
			expect("a set whose value does not decode, and one with no value:", 1)
			send(set_bytes("hp", PoolByteArray([255, 0, 0, 0])))
			send(set_bytes("hp", PoolByteArray()))
			send(call_bytes("ping", ["after bad sets"]))
		7:
			expect("a call that ends after its name:", 1)
			var cut = call_bytes("ping", [])
			cut.resize(cut.size() - 1)
			send(cut)
			send(call_bytes("ping", ["after a call cut after its name"]))
		8:
			expect("a call short of its values, from the other client:", 1)
			var short = call_bytes("ping", ["one"])
			short[short.size() - var2bytes("one").size() - 1] = 2
			send(short, other)
			send(call_bytes("ping", ["after a call short of its values"]), other)
		9:
			expect("a call with too many values:", 1)
			send(call_bytes("ping", [1, 2]))
			send(call_bytes("ping", ["after too many"]))
		10:
			expect("an object sent by its id:", 1)
			send(call_bytes("show", [self]))
		11:
			expect("a packet of command 5, a call of 5 bytes and one whose name has no end:", 1)
			send(PoolByteArray([5, 1, 2, 3]))
			var five = call_bytes("ping", [])
			five.resize(5)
			send(five)
			var endless = call_bytes("ping", [])
			endless.resize(endless.size() - 2)
			send(endless)
			send(call_bytes("ping", ["after broken packets"]))
		12:
			expect("raw bytes both ways, and a raw packet of its command alone:", 2)
			print("  sender id outside a packet = ", api.get_rpc_sender_id())
			api.connect("network_peer_packet", self, "_on_raw")
			send(PoolByteArray([4]))
			send(PoolByteArray([4, 1, 2, 3]))
			api.send_bytes(PoolByteArray([1, 2, 3]), client.get_unique_id())
			raw_wanted = true
		_:
			raw_lines.sort()
			for line in raw_lines:
				print(line)
			set_process(false)
			client.close_connection()
			other.close_connection()
			server.close_connection()
			custom_multiplayer = null
			for child in get_children():
				child.custom_multiplayer = null
			get_tree().quit()
