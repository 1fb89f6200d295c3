extends Node

# Native-library classes made by a script with no library behind them.
func _ready():
	var peer = MultiplayerPeerREDozevi.new()
	print("an unbound multiplayer peer = ", peer.is_refusing_new_connections(), " ", peer.get_available_packet_count(), " ", peer.get_packet_peer(), " ", peer.get_unique_id(), " ", peer.get_transfer_mode() == NetworkedMultiplayerPeer.TRANSFER_MODE_UNRELIABLE, " ", peer.get_connection_status() == NetworkedMultiplayerPeer.CONNECTION_DISCONNECTED)
	var ns = NativeScript.new()
	ns.set_class_name("Nothing")
	print("a native script with no library = ", ns.can_instance())
	var plugin = PluginScript.new()
	print("a plug-in script = ", plugin.can_instance())
