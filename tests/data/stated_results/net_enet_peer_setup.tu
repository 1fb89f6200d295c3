extends Node

# The ENet multiplayer peer as a script opens, refuses and closes it, with
# no other peer on the network.
const PORT = 29521
const E = NetworkedMultiplayerENet

func _ready():
	print("compression modes = ", [E.COMPRESS_NONE, E.COMPRESS_RANGE_CODER, E.COMPRESS_FASTLZ, E.COMPRESS_ZLIB, E.COMPRESS_ZSTD])
	for p in ClassDB.class_get_property_list("NetworkedMultiplayerENet", true):
		print("property ", p.name, " type ", p.type, " hint ", p.hint, " '", p.hint_string, "' usage ", p.usage)
	var peer = NetworkedMultiplayerENet.new()
	print("closed: unique id = ", peer.get_unique_id())
	print("is_server for a script = ", peer.has_method("is_server"), "; the API's = ", MultiplayerAPI.new().has_method("is_network_server"))
	print("closed: packet peer = ", peer.get_packet_peer())
	print("closed: packet channel = ", peer.get_packet_channel())
	print("closed: last packet channel = ", peer.get_last_packet_channel())
	print("closed: put = ", peer.put_packet(PoolByteArray([1])))
	print("closed: get = ", peer.get_packet().size(), " bytes, error ", peer.get_packet_error(), " count ", peer.get_available_packet_count())
	peer.poll()
	peer.disconnect_peer(2)
	print("closed: status = ", peer.get_connection_status())
	for args in [[-1, 32, 0, 0], [65536, 32, 0, 0], [PORT, -1, 0, 0], [PORT, 32, -1, 0], [PORT, 32, 0, -1]]:
		print("server ", args, " = ", peer.callv("create_server", args))
	for args in [["127.0.0.1", -1, 0, 0, 0], ["127.0.0.1", 65536, 0, 0, 0], ["127.0.0.1", PORT, 0, 0, -1], ["127.0.0.1", PORT, 0, 0, 65536], ["127.0.0.1", PORT, -1, 0, 0], ["127.0.0.1", PORT, 0, -1, 0]]:
		print("client ", args, " = ", peer.callv("create_client", args))
	print("status after refusals = ", peer.get_connection_status())
	peer.set_bind_ip("not an address")
	peer.set_bind_ip("127.0.0.1")

	print("server = ", peer.create_server(PORT, 4))
	print("open server: id, status = ", peer.get_unique_id(), " ", peer.get_connection_status())
	print("open server: a second server = ", peer.create_server(PORT + 1))
	print("open server: a client = ", peer.create_client("127.0.0.1", PORT))
	peer.set_channel_count(5)
	print("open server: channel count kept = ", peer.channel_count)
	peer.set_target_peer(1)
	print("open server: put to itself = ", peer.put_packet(PoolByteArray([1])))
	peer.set_target_peer(7)
	print("open server: put to no such peer = ", peer.put_packet(PoolByteArray([1])))
	peer.set_target_peer(0)
	print("open server: put to everyone, with no one = ", peer.put_packet(PoolByteArray([1])))
	print("open server: address of no such peer = '", peer.get_peer_address(7), "' port ", peer.get_peer_port(7))
	print("open server: packet channel with nothing queued = ", peer.get_packet_channel(), " ", peer.get_packet_peer())
	peer.disconnect_peer(7)
	peer.close_connection()
	print("closed again: status = ", peer.get_connection_status())
	peer.close_connection()
	peer.set_channel_count(5)
	print("closed: channel count = ", peer.channel_count)
	var other = NetworkedMultiplayerENet.new()
	print("a server on the port the closed one let go = ", other.create_server(PORT))
	other.close_connection()
	print("a client of an address that resolves to nothing = ", other.create_client("", PORT), " status ", other.get_connection_status())
	print("a client = ", other.create_client("127.0.0.1", PORT))
	print("connecting client: id above 1, status = ", other.get_unique_id() > 1, " ", other.get_connection_status())
	other.set_target_peer(1)
	print("connecting client: put = ", other.put_packet(PoolByteArray([1])))
	other.close_connection()
