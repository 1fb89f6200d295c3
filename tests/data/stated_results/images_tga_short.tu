extends Node

# Short TGA files a script writes and loads: a file shorter than 24 bytes
# is refused, whatever its header says.
func _ready():
	for width in [1, 2]:
		var bytes = PoolByteArray([0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, width, 0, 1, 0, 24, 0])
		for i in width:
			bytes.append_array(PoolByteArray([255, 0, 0]))
		var file = File.new()
		file.open("user://stated_short.tga", File.WRITE)
		file.store_buffer(bytes)
		file.close()
		var image = Image.new()
		var error = image.load("user://stated_short.tga")
		print(bytes.size(), " bytes = ", error, " ", image.get_size())
	Directory.new().remove("user://stated_short.tga")
