extends Node

# A WebSocket client as a script meets it before and around a connection.
func _ready():
	var client = WebSocketClient.new()
	client.poll()
	client.disconnect_from_host()
	print("status before connecting = ", client.get_connection_status() == NetworkedMultiplayerPeer.CONNECTION_DISCONNECTED)
	print("one peer for every id = ", client.get_peer(1) == client.get_peer(7))
	var first = client.connect_to_url("ws://127.0.0.1:1")
	var second = client.connect_to_url("ws://127.0.0.1:2")
	print("connecting twice = ", first, " ", second)
	print("status while connecting = ", client.get_connection_status() == NetworkedMultiplayerPeer.CONNECTION_CONNECTING)
	client.disconnect_from_host()
