extends Node

# Addresses through the resolver, TCP peers and servers on the loopback,
# and packets framed over a stream.
func _ready():
	for text in ["127.0.0.1", "::1", "FE80::A", "::ffff:10.1.2.3", "0:0:0:0:0:ffff:10.1.2.3", "1::"]:
		print("address text ", text, " = ", IP.resolve_hostname(text))
	IP.get_resolve_item_status(32)
	IP.get_resolve_item_status(-1)
	print("status past the queue = ", IP.get_resolve_item_status(40))

	var peer = StreamPeerTCP.new()
	print("new tcp peer = ", peer.get_status(), " [", peer.get_connected_host(), "] ", peer.get_connected_port(), " ", peer.is_connected_to_host(), " ", peer.put_data(PoolByteArray([1])), " ", peer.get_available_bytes())
	peer.set_no_delay(true)
	peer.disconnect_from_host()
	print("disconnect without a connection = ", peer.get_status())

	var server = TCP_Server.new()
	print("before listening = ", server.is_connection_available(), " ", server.take_connection())
	print("listen = ", server.listen(28391, "127.0.0.1"))
	print("listen again = ", server.listen(28391, "127.0.0.1"))
	var other = TCP_Server.new()
	print("a port in use = ", other.listen(28391, "127.0.0.1"), " ", other.is_connection_available())
	print("an address that does not parse = ", other.listen(28392, "1.2.3"))
	var client = StreamPeerTCP.new()
	print("connect = ", client.connect_to_host("127.0.0.1", 28391))
	print("connect again = ", client.connect_to_host("127.0.0.1", 28391))
	var waited = 0
	while not server.is_connection_available() and waited < 200:
		OS.delay_msec(5)
		waited += 1
	var taken = server.take_connection()
	while client.get_status() == StreamPeerTCP.STATUS_CONNECTING and waited < 400:
		OS.delay_msec(5)
		waited += 1
	print("connected = ", client.get_status(), " ", taken.get_status(), " ", taken.get_connected_host(), " ", client.get_connected_host(), " ", client.get_connected_port())
	print("a second take = ", server.take_connection())
	taken.put_data(PoolByteArray([1, 2, 3, 4]))
	taken.disconnect_from_host()
	OS.delay_msec(50)
	var got = client.get_partial_data(10)
	print("partial read after the peer closed = ", got[0], " ", got[1].size(), " ", client.get_status())
	server.stop()
	print("listen after stop = ", server.listen(28391, "127.0.0.1"))
	server.stop()

	var buffer = StreamPeerBuffer.new()
	var pps = PacketPeerStream.new()
	pps.stream_peer = buffer
	pps.put_packet(PoolByteArray([1, 2, 3, 4, 5]))
	print("a framed packet = ", Array(buffer.data_array))
	buffer.clear()
	var big = PoolByteArray()
	big.resize(300)
	pps.put_packet(big)
	print("a 300-byte frame = ", Array(buffer.data_array.subarray(0, 3)), " ", buffer.data_array.size())
	print("buffer limits = ", pps.get_output_buffer_max_size(), " ", pps.get_input_buffer_max_size())
	var huge = PoolByteArray()
	huge.resize(65533)
	print("too large a packet = ", pps.put_packet(huge))
	pps.output_buffer_max_size = 100
	pps.input_buffer_max_size = 60
	print("buffer limits set = ", pps.output_buffer_max_size, " ", pps.input_buffer_max_size)
	print("an empty packet = ", pps.put_packet(PoolByteArray()))
	var reader = PacketPeerStream.new()
	var source = StreamPeerBuffer.new()
	source.data_array = PoolByteArray([5, 0, 0, 0, 1, 2, 3, 4, 5, 1, 0, 0, 0, 9, 3, 0, 0])
	reader.stream_peer = source
	print("packets in the stream = ", reader.get_available_packet_count(), " ", Array(reader.get_packet()), " ", Array(reader.get_packet()), " ", reader.get_available_packet_count())
	print("three bytes of a frame = ", Array(reader.get_packet()), " ", reader.get_packet_error())
	var partial = PacketPeerStream.new()
	var part_source = StreamPeerBuffer.new()
	part_source.data_array = PoolByteArray([5, 0, 0, 0, 1, 2])
	partial.stream_peer = part_source
	print("a frame not all there = ", Array(partial.get_packet()), " ", partial.get_packet_error(), " ", partial.get_available_packet_count())
	partial.input_buffer_max_size = 60
	print("resizing while a frame is part there = ", partial.input_buffer_max_size)
	print("new packet peer = ", PacketPeerStream.new().get_packet_error(), " ", PacketPeerStream.new().allow_object_decoding)
