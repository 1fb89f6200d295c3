extends Node

# Remote calls on a server with no clients: which ones run here and which
# are only sent.
var ran = []

func masterful(): ran.append("master")
func mastersync(): ran.append("mastersync")
func remotesync(): ran.append("remotesync")
func remote_only(): ran.append("remote")
func plain(): ran.append("plain")

func _ready():
	print("rpc without a peer = ")
	rpc("plain")
	var peer = NetworkedMultiplayerENet.new()
	print("server = ", peer.create_server(28451, 4))
	get_tree().network_peer = peer
	print("ids = ", get_tree().get_network_unique_id(), " ", get_tree().is_network_server(), " ", get_tree().multiplayer.get_network_connected_peers())
	rpc_config("masterful", MultiplayerAPI.RPC_MODE_MASTER)
	rpc_config("mastersync", MultiplayerAPI.RPC_MODE_MASTERSYNC)
	rpc_config("remotesync", MultiplayerAPI.RPC_MODE_REMOTESYNC)
	rpc_config("remote_only", MultiplayerAPI.RPC_MODE_REMOTE)
	for m in ["masterful", "mastersync", "remotesync", "remote_only", "plain"]:
		rpc(m)
	print("run here on the master = ", ran)
	ran.clear()
	rpc_id(7, "plain")
	rpc_id(1, "remotesync")
	print("to a peer that is not there, and to itself = ", ran)
	get_tree().network_peer = null
	peer.close_connection()
