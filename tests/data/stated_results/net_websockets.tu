extends Node

# WebSocket clients, servers and multiplayer peers before any traffic.
func _ready():
	var peer = WebSocketPeer.new()
	print("a peer by name = ", peer.get_class(), " ", peer.is_connected_to_host())
	var server = WebSocketServer.new()
	print("listen = ", server.listen(28411))
	print("listen again = ", server.listen(28412), " ", server.is_listening())
	server.disconnect_peer(99)
	print("an unknown peer = ", server.get_peer_port(99), " [", server.get_peer_address(99), "] ", server.has_peer(99))
	server.stop()
	print("stopped = ", server.is_listening())
	var mp = WebSocketServer.new()
	mp.set_transfer_mode(NetworkedMultiplayerPeer.TRANSFER_MODE_UNRELIABLE)
	print("transfer mode of a websocket peer = ", mp.get_transfer_mode())
	print("no packet queued = ", mp.get_packet_peer())
	var client = WebSocketClient.new()
	print("a client's status = ", client.get_connection_status(), " ", client.verify_ssl)
