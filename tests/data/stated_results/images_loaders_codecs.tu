extends Node

# Images loaded and saved through the codecs, as a script does it: PNG
# round trips, refused buffers, the loader registry and BMP files written
# byte by byte.
func u32(v):
	return [v & 255, (v >> 8) & 255, (v >> 16) & 255, (v >> 24) & 255]

func u16(v):
	return [v & 255, (v >> 8) & 255]

# Files of 124 bytes or less are refused, so the test files carry padding
# after their pixels that the header does not count.
func bmp(width, height, bpp, compression, pixel_bytes, padded = true):
	var body = PoolByteArray(pixel_bytes)
	var out = PoolByteArray([66, 77])
	var total = 54 + body.size()
	for b in u32(total) + u32(0) + u32(54) + u32(40) + u32(width) + u32(height) + u16(1) + u16(bpp) + u32(compression) + u32(body.size()) + u32(2835) + u32(2835) + u32(0) + u32(0):
		out.append(b)
	out.append_array(body)
	if padded:
		var pad = PoolByteArray()
		pad.resize(100)
		out.append_array(pad)
	return out

func load_file(path, data):
	var f = File.new()
	f.open(path, File.WRITE)
	f.store_buffer(data)
	f.close()
	var i = Image.new()
	var err = i.load(path)
	return [err, i]

func _ready():
	var src = Image.new()
	src.create(2, 2, true, Image.FORMAT_RGBA8)
	src.fill(Color(1, 0, 0, 1))
	print("save_png = ", src.save_png("user://opaque.png"))
	var back = Image.new()
	print("load png = ", back.load("user://opaque.png"), " format ", back.get_format(), " mipmaps ", back.has_mipmaps())
	var rg = Image.new()
	rg.create(2, 2, false, Image.FORMAT_RG8)
	rg.save_png("user://rg.png")
	var rg_back = Image.new()
	rg_back.load("user://rg.png")
	print("RG8 saved = caller keeps ", rg.get_format(), " file holds ", rg_back.get_format())
	var empty_buffer = Image.new()
	print("png from an empty buffer = ", empty_buffer.load_png_from_buffer(PoolByteArray()))
	var junk = PoolByteArray([1, 2, 3, 4, 5, 6, 7, 8])
	var kept = Image.new()
	kept.create(3, 3, false, Image.FORMAT_L8)
	print("png from junk = ", kept.load_png_from_buffer(junk), " image kept ", kept.get_width())
	print("jpg from junk = ", Image.new().load_jpg_from_buffer(junk), ", webp from junk = ", Image.new().load_webp_from_buffer(junk))
	var f = File.new()
	f.open("user://noext", File.WRITE)
	f.store_string("x")
	f.close()
	print("load with no extension = ", Image.new().load("user://noext"))
	print("load of a missing file = ", Image.new().load("user://missing.png"))
	var dir = Directory.new()
	dir.copy("user://opaque.png", "user://capital.PNG")
	print("load .PNG = ", Image.new().load("user://capital.PNG"))

	var rows = [10, 20, 30, 40, 50, 60, 70, 80, 90, 0, 0, 0, 11, 21, 31, 41, 51, 61, 71, 81, 91, 0, 0, 0]
	var r24 = load_file("user://a.bmp", bmp(3, 2, 24, 0, rows))
	var first = Array(r24[1].get_data().subarray(0, 2))
	print("24-bit 3 wide = ", r24[0], " format ", r24[1].get_format(), " size ", r24[1].get_size(), " first pixel from the last row ", first)
	var r32 = load_file("user://b.bmp", bmp(1, 1, 32, 0, [1, 2, 3, 0]))
	print("32-bit with zero fourth bytes = ", r32[0], " ", Array(r32[1].get_data()))
	print("32-bit with bit fields = ", load_file("user://c.bmp", bmp(1, 1, 32, 3, [1, 2, 3, 4]))[0])
	print("8-bit palette = ", load_file("user://d.bmp", bmp(1, 1, 8, 0, [0, 0, 0, 0]))[0])
	print("58 bytes for 1x1 24-bit = ", load_file("user://e.bmp", bmp(1, 1, 24, 0, [1, 2, 3, 0], false))[0])
