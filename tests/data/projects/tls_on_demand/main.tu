extends Node
# Starts a TLS handshake over a buffer that no server answers: the client's
# greeting is written into the buffer and the handshake waits for a reply.

func _ready():
	var base = StreamPeerBuffer.new()
	var tls = StreamPeerSSL.new()
	tls.blocking_handshake = false
	var err = tls.connect_to_stream(base, false, "example.com")
	print("tls ", err, " status ", tls.get_status(), " greeting ", base.get_size() > 0)
