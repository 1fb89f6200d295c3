extends Node

# Stream peer buffers and the HTTP client's parts that need no server, from
# a script.
func _ready():
	var b = StreamPeerBuffer.new()
	b.put_u16(258)
	b.big_endian = true
	b.put_u16(258)
	print("u16 both orders = ", Array(b.data_array))
	b.big_endian = false
	b.clear()
	b.put_64(-2)
	b.seek(0)
	print("put_64(-2) = ", Array(b.data_array), " ", b.get_64())
	b.clear()
	b.put_string("h\u00e9llo")
	b.put_utf8_string("h\u00e9llo")
	print("put_string and put_utf8_string = ", b.get_size())
	b.clear()
	b.put_string("")
	b.seek(0)
	print("an empty string = ", b.get_size(), " [", b.get_string(), "] ", b.get_position())
	b.clear()
	b.put_data(PoolByteArray([97, 0, 98, 99]))
	b.seek(0)
	print("a string of 3 with a zero inside = [", b.get_string(3), "] ", b.get_position())
	b.clear()
	print("put_data of nothing = ", b.put_data(PoolByteArray()), ", partial = ", b.put_partial_data(PoolByteArray()))
	print("get_data of -1 = ", _sized(b.get_data(-1)))
	var fresh = StreamPeerBuffer.new()
	print("a new buffer = ", fresh.get_size(), " ", fresh.get_position(), " ", fresh.get_available_bytes(), " ", fresh.get_u8())
	fresh.put_data(PoolByteArray([1, 2, 3, 4]))
	fresh.seek(1)
	fresh.put_data(PoolByteArray([9, 9]))
	print("overwrite in place = ", Array(fresh.data_array))
	fresh.seek(1)
	fresh.put_data(PoolByteArray([7, 7, 7, 7, 7]))
	print("grow = ", fresh.get_size())
	fresh.seek(fresh.get_size())
	fresh.seek(fresh.get_size() + 1)
	print("seek to the size and past it = ", fresh.get_position())
	fresh.seek(3)
	print("partial of 10 with 3 left = ", _sized(fresh.get_partial_data(10)), ", with none = ", _sized(fresh.get_partial_data(10)))
	var copy = fresh.duplicate()
	fresh.big_endian = true
	print("duplicate = ", copy.get_position(), " ", copy.big_endian, " ", copy.get_size())
	var client = HTTPClient.new()
	print("query_string = ", client.query_string_from_dict({"a": 1, "b": null, "c": ["x", "y z"]}), " [", client.query_string_from_dict({}), "]")
	print("a short host = ", client.connect_to_host("abc", 80))
	client.close()
	print("after close = ", client.get_response_code(), " ", client.get_response_body_length())

# A read's answer, its bytes counted.
func _sized(p_answer):
	return [p_answer[0], p_answer[1].size()]
