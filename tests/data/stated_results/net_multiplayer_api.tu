extends Node

# The multiplayer API and the ENet peer as a script sets them up, before
# any connection.
func _ready():
	var mp = get_tree().multiplayer
	print("constants = ", MultiplayerAPI.RPC_MODE_SLAVE, " ", MultiplayerAPI.RPC_MODE_PUPPET, " ", MultiplayerAPI.RPC_MODE_SYNC, " ", MultiplayerAPI.RPC_MODE_REMOTESYNC, " ", MultiplayerAPI.RPC_MODE_MASTERSYNC)
	print("without a peer = ", mp.get_rpc_sender_id(), " ", mp.has_network_peer(), " ", mp.get_network_connected_peers())
	print("the peer class = ", ClassDB.can_instance("NetworkedMultiplayerPeer"), " ", ClassDB.class_has_method("NetworkedMultiplayerPeer", "is_server"), " ", NetworkedMultiplayerPeer.TARGET_PEER_BROADCAST, " ", NetworkedMultiplayerPeer.TARGET_PEER_SERVER)
	var peer = NetworkedMultiplayerENet.new()
	peer.transfer_mode = NetworkedMultiplayerPeer.TRANSFER_MODE_UNRELIABLE_ORDERED
	var a = peer.get_transfer_mode()
	peer.set_transfer_mode(NetworkedMultiplayerPeer.TRANSFER_MODE_RELIABLE)
	print("transfer mode = ", a, " ", peer.transfer_mode)
	print("new enet peer = ", peer.get_connection_status(), " ", peer.channel_count, " ", peer.transfer_channel, " ", peer.refuse_new_connections, " ", peer.compression_mode, " ", peer.always_ordered)
	peer.set_transfer_channel(0)
	peer.set_transfer_channel(peer.channel_count)
	print("transfer channel refused = ", peer.transfer_channel)
	peer.set_channel_count(2)
	print("channel count refused = ", peer.channel_count)
	peer.set_transfer_channel(-1)
	peer.close_connection()
	var unused = NetworkedMultiplayerENet.new()
	unused = null
	print("a peer never opened goes quietly = ", unused)
