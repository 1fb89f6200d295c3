extends Node

# Files written and read by a script: lines and their ends, CSV
# records, Pascal strings, byte order and digests.
var path = "user://stated_results_file.bin"

func _ready():
	_write_bytes([97, 13, 10, 98])
	var file = File.new()
	file.open(path, File.READ)
	print("lines of a, CR, LF, b = ", file.get_line(), " ", file.get_line(), ", eof = ", file.eof_reached())
	file.close()
	_write_bytes([97, 10])
	file.open(path, File.READ)
	var first = file.get_line()
	var eof_after_first = file.eof_reached()
	print("a file ending in LF = ", first, " ", eof_after_first, " [", file.get_line(), "] ", file.eof_reached())
	file.close()
	_write_bytes([97, 0, 98, 10])
	file.open(path, File.READ)
	print("a zero byte ends a line = ", file.get_line(), " ", file.get_line())
	file.close()
	_write_text("a,\"b,c\",\"d\"\"e\"\n\"two\nlines\"\n\n\"\"\n\"\"\"\"\n")
	file.open(path, File.READ)
	print("csv = ", file.get_csv_line(), " ", Array(file.get_csv_line()), " ", file.get_csv_line().size(), " ", file.get_csv_line(), " ", file.get_csv_line())
	print("csv with a two-character delimiter = ", file.get_csv_line("ab").size())
	file.close()
	file.open(path, File.WRITE)
	file.store_csv_line(PoolStringArray(["a", "b,c", "x\"y", ""]))
	file.store_csv_line(PoolStringArray(["a"]), "ab")
	file.close()
	print("store_csv_line = ", _read_text().c_escape())
	file.open(path, File.WRITE)
	file.store_string("")
	file.store_line("")
	file.store_pascal_string("\u00e9")
	file.store_32(258)
	file.endian_swap = true
	file.store_32(258)
	file.close()
	print("stores = ", Array(_read_bytes()))
	file.endian_swap = false
	file.open(path, File.READ)
	file.get_8()
	print("pascal string = ", file.get_pascal_string(), ", 32 = ", file.get_32())
	file.endian_swap = true
	print("32 swapped = ", file.get_32())
	file.close()
	_write_bytes([])
	print("md5 of empty = ", file.get_md5(path), ", of a missing file = [", file.get_md5("user://no_such_file"), "]")
	Directory.new().remove(path)

func _write_bytes(p_bytes):
	var file = File.new()
	file.open(path, File.WRITE)
	file.store_buffer(PoolByteArray(p_bytes))
	file.close()

func _write_text(p_text):
	var file = File.new()
	file.open(path, File.WRITE)
	file.store_string(p_text)
	file.close()

func _read_bytes():
	var file = File.new()
	file.open(path, File.READ)
	var bytes = file.get_buffer(file.get_len())
	file.close()
	return bytes

func _read_text():
	return _read_bytes().get_string_from_utf8()
