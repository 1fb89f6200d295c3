extends Node

# HTTP clients reading responses a local server writes byte for byte.
# The script quits the tree itself.
const PORT = 28473
var server

# Sends a request, has the server answer with the given bytes, and polls
# until the client has the head (or gives up after 2000 frames of at least a millisecond).
func _exchange(answer):
	yield(get_tree(), "idle_frame")
	var client = HTTPClient.new()
	client.connect_to_host("127.0.0.1", PORT)
	var peer = null
	for i in 2000:
		client.poll()
		if server.is_connection_available():
			peer = server.take_connection()
		if client.get_status() == HTTPClient.STATUS_CONNECTED and peer:
			break
		OS.delay_msec(1)
		yield(get_tree(), "idle_frame")
	client.request(HTTPClient.METHOD_GET, "/", [])
	for i in 2000:
		client.poll()
		if peer.get_available_bytes() > 0:
			break
		OS.delay_msec(1)
		yield(get_tree(), "idle_frame")
	peer.get_data(peer.get_available_bytes())
	peer.put_data(answer.to_utf8())
	for i in 2000:
		client.poll()
		if client.get_status() != HTTPClient.STATUS_REQUESTING:
			break
		OS.delay_msec(1)
		yield(get_tree(), "idle_frame")
	return [client, peer]

# Reads the body to its end, a piece a frame.
func _body(client):
	yield(get_tree(), "idle_frame")
	var got = PoolByteArray()
	var calls = 0
	for i in 2000:
		if client.get_status() != HTTPClient.STATUS_BODY:
			break
		client.poll()
		var piece = client.read_response_body_chunk()
		calls += 1
		got.append_array(piece)
		yield(get_tree(), "idle_frame")
	return [got.get_string_from_utf8(), calls, client.get_status()]

func _ready():
	server = TCP_Server.new()
	server.listen(PORT, "127.0.0.1")
	run()

func run():
	var r = yield(_exchange("HTTP/1.1 404 Not Found\r\nContent-Length: 3\r\n\r\nabc"), "completed")
	var c = r[0]
	var had = c.has_response()
	print("404 with a length = ", c.get_response_code(), " ", had, " ", c.get_response_headers(), " ", c.get_response_body_length(), " ", c.get_status(), " ", c.has_response())
	print("its body = ", (yield(_body(c), "completed")))
	r = yield(_exchange("HTTP/1.1 200 OK\nContent-Length: 2\n\nhi"), "completed")
	print("a head of bare line feeds = ", r[0].get_status(), " ", r[0].get_response_code())
	r = yield(_exchange("HTTP/1.1 200 OK\r\nTransfer-Encoding: Chunked\r\n\r\n4\r\nWiki\r\n0\r\n\r\n"), "completed")
	print("Chunked with a capital C = ", r[0].get_status(), " ", r[0].is_response_chunked())
	r = yield(_exchange("HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"), "completed")
	print("an interim 100 before the answer is skipped = ", r[0].get_response_code(), " ", r[0].get_status(), " ", r[0].get_response_headers())
	r = yield(_exchange("HTTP/1.1 200 OK\r\n\r\n"), "completed")
	print("a head of only a status line = ", r[0].has_response())
	r = yield(_exchange("HTTP/1.1 200 OK\r\nX-A: 1\r\nX-A: 2\r\nContent-Length: 0\r\n\r\n"), "completed")
	print("a header twice = ", r[0].get_response_headers(), ", asked again ", r[0].get_response_headers_as_dictionary())
	print("an empty body = ", (yield(_body(r[0]), "completed")))
	r = yield(_exchange("HTTP/1.1 200 OK\r\nX-A: 1\r\nX-A: 2\r\nContent-Length: 0\r\n\r\n"), "completed")
	print("a header twice as a dictionary = ", r[0].get_response_headers_as_dictionary())
	r = yield(_exchange("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n4\r\nWiki\r\n5\r\npedia\r\n1A\r\nabcdefghijklmnopqrstuvwxyz\r\n0\r\nTrailer: x\r\n\r\n"), "completed")
	print("a chunked body = ", r[0].is_response_chunked(), " ", (yield(_body(r[0]), "completed")))
	r = yield(_exchange("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n4;x=1\r\nWiki\r\n0\r\n\r\n"), "completed")
	print("a chunk extension = ", (yield(_body(r[0]), "completed")))
	r = yield(_exchange("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n4\r\nWikiXY0\r\n\r\n"), "completed")
	print("chunk data not ended by CR LF = ", (yield(_body(r[0]), "completed")))
	var sized = HTTPClient.new()
	sized.set_read_chunk_size(255)
	sized.set_read_chunk_size(256)
	sized.set_read_chunk_size(16777216)
	print("reading the body while connected = ", r[0].read_response_body_chunk().size())
	get_tree().quit()
