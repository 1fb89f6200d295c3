extends Node2D

# Started with --host, this run is the server; without, a client that joins
# the server on this machine. --port=N picks another port than PORT.

const PORT = 27350
const ADDRESS = "127.0.0.1"
const Player = preload("res://player.tu")

var hosting = "--host" in OS.get_cmdline_args()
var waited = 0.0
var greeted = false
var ending = false

func _ready():
	var port = PORT
	for argument in OS.get_cmdline_args():
		if argument.begins_with("--port="):
			port = int(argument.trim_prefix("--port="))
	var peer = NetworkedMultiplayerENet.new()
	if hosting:
		if peer.create_server(port, 4) != OK:
			print("Network: port ", port, " is taken")
			get_tree().quit()
			return
	else:
		peer.create_client(ADDRESS, port)
	get_tree().network_peer = peer
	get_tree().connect("network_peer_connected", self, "_on_peer_connected")
	get_tree().connect("connected_to_server", self, "_on_connected")
	get_tree().connect("connection_failed", self, "_on_connection_failed")
	get_tree().connect("server_disconnected", self, "_on_server_disconnected")
	if hosting:
		print("Network: hosting; this peer is the server, id ", get_tree().get_network_unique_id())
		add_player(1)

# Every peer makes a node for every player, under the same path (the
# peer's id as its name), so that rpc and rset find it everywhere.
func add_player(id):
	var player = Player.new()
	player.name = str(id)
	player.set_network_master(id)
	$Players.add_child(player)

func _on_peer_connected(id):
	# A client hears of the server (1) and of the other clients.
	add_player(id)

# A client sends nothing before it is connected (rpc and rset are refused
# until then), so its own player comes now.
func _on_connected():
	print("Network: joined; this peer is the server: ", get_tree().is_network_server())
	add_player(get_tree().get_network_unique_id())
	rpc_id(1, "hello", "hello from a client")

func _on_connection_failed():
	print("Network: no server answered")
	get_tree().quit()

func _on_server_disconnected():
	print("Network: the server left")
	# The peer has closed itself: nothing may ask it any more (who is master).
	for player in $Players.get_children():
		player.free()
	get_tree().quit()

# Runs on the server when a client calls it; get_rpc_sender_id says who.
remote func hello(text):
	var from = get_tree().get_rpc_sender_id()
	print("Network: the server heard \"", text, "\" from the peer that joined: ", from in get_tree().get_network_connected_peers())
	greeted = true
	rpc_id(from, "welcome", "welcome")

remote func welcome(text):
	print("Network: the client heard \"", text, "\" from the server: ", get_tree().get_rpc_sender_id() == 1)

func _process(delta):
	waited += delta
	if ending:
		return
	if not hosting or not greeted:
		if waited > 20.0:
			ending = true
			get_tree().quit()   # nobody came: give up
		return
	# The server ends the game once the client's player has moved on its
	# screen too; the client then hears server_disconnected.
	for player in $Players.get_children():
		if not player.is_network_master() and player.position.x > 30:
			print("Network: the client's player moved here too, to x > 30: True")
			ending = true
			get_tree().quit()
			return
