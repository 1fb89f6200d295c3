extends Node

# TLS streams as a script makes them, before any connection, and a
# handshake with a server that does not speak TLS.
func _ready():
	var tls = StreamPeerSSL.new()
	print("a new stream = ", tls.get_status() == StreamPeerSSL.STATUS_DISCONNECTED, " ", tls.is_blocking_handshake_enabled())

	var server = TCP_Server.new()
	server.listen(28421, "127.0.0.1")
	var tcp = StreamPeerTCP.new()
	tcp.connect_to_host("127.0.0.1", 28421)
	var waited = 0
	while (not server.is_connection_available() or tcp.get_status() == StreamPeerTCP.STATUS_CONNECTING) and waited < 400:
		OS.delay_msec(5)
		waited += 1
	var taken = server.take_connection()
	taken.put_data("HTTP/1.0 400 Bad Request\r\n\r\n".to_utf8())
	print("handshake with a plain server = ", tls.connect_to_stream(tcp, false), " ", tls.get_status())
	server.stop()
