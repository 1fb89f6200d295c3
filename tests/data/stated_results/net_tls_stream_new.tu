extends Node

# TLS streams as a script makes them, before any connection.
func _ready():
	var tls = StreamPeerSSL.new()
	print("a new stream = ", tls.get_status() == StreamPeerSSL.STATUS_DISCONNECTED, " ", tls.is_blocking_handshake_enabled())
