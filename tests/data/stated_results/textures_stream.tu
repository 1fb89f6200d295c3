extends Node

# Stream texture files as a script writes them and loads them back.
func header(magic, w, cw, h, ch, flags, fmt):
	var b = StreamPeerBuffer.new()
	b.put_data(magic.to_ascii())
	b.put_u16(w)
	b.put_u16(cw)
	b.put_u16(h)
	b.put_u16(ch)
	b.put_u32(flags)
	b.put_u32(fmt)
	return b

func write(path, bytes):
	var f = File.new()
	f.open(path, File.WRITE)
	f.store_buffer(bytes)
	f.close()

func raw_file(path, w, cw, h, ch, flags, fmt, body_size):
	var b = header("TUST", w, cw, h, ch, flags, fmt)
	var body = PoolByteArray()
	body.resize(body_size)
	for i in body_size:
		body[i] = 200
	b.put_data(body)
	write(path, b.data_array)

func _ready():
	raw_file("user://plain.stex", 4, 0, 2, 0, 5, Image.FORMAT_RGBA8, 32)
	var t = StreamTexture.new()
	print("empty = ", t.get_size(), " path '", t.get_load_path(), "' flags ", t.flags)
	print("plain load = ", t.load("user://plain.stex"), " ", t.get_size(), " flags ", t.flags, " alpha ", t.has_alpha(), " path ", t.load_path)
	var data = t.get_data()
	print("plain data = ", data.get_size(), " ", data.get_format(), " mipmaps ", data.has_mipmaps(), " first byte ", data.get_data()[0])
	raw_file("user://custom.stex", 4, 8, 2, 0, 0, Image.FORMAT_RGBA8, 32)
	print("custom width 8 = ", t.load("user://custom.stex"), " ", t.get_size(), " flags ", t.flags)
	raw_file("user://custom2.stex", 4, 0, 2, 6, 0, Image.FORMAT_RGBA8, 32)
	print("custom height 6 = ", t.load("user://custom2.stex"), " ", t.get_size())
	var bad = header("TUSX", 4, 0, 2, 0, 0, Image.FORMAT_RGBA8)
	write("user://bad.stex", bad.data_array)
	print("wrong magic = ", t.load("user://bad.stex"), " ", t.get_size(), " path ", t.load_path)
	print("missing file = ", t.load("user://none.stex"), " ", t.get_size())
	# 4 x 4 L8 with its whole chain is 16 + 4 + 1 = 21 bytes; 17 given: a
	# short chain is refused, as a size no file backs could ask for gigabytes.
	raw_file("user://short.stex", 4, 0, 4, 0, 0, Image.FORMAT_L8 | 0x800000, 17)
	print("short mipmapped raw = ", t.load("user://short.stex"), " ", t.get_size())
	raw_file("user://whole.stex", 4, 0, 4, 0, 0, Image.FORMAT_L8 | 0x800000, 21)
	print("whole mipmapped raw = ", t.load("user://whole.stex"), " ", t.get_size())
	raw_file("user://bit22.stex", 2, 0, 2, 0, 0, Image.FORMAT_L8 | 0x400000 | 0x7000000, 4)
	print("bits 22 and 24-31 = ", t.load("user://bit22.stex"), " ", t.get_size())
	var img = Image.new()
	img.create(2, 2, false, Image.FORMAT_RGBA8)
	img.fill(Color(0, 1, 0, 0.5))
	img.save_png("user://level.png")
	var f = File.new()
	f.open("user://level.png", File.READ)
	var png = f.get_buffer(f.get_len())
	f.close()
	var one = header("TUST", 2, 0, 2, 0, 4, 0x100000)
	one.put_u32(1)
	one.put_u32(png.size() + 4)
	one.put_data("PNG ".to_ascii())
	one.put_data(png)
	write("user://one.stex", one.data_array)
	print("lossless chain of one level = ", t.load("user://one.stex"), " ", t.get_size(), " flags ", t.flags, " alpha ", t.has_alpha())
	var untagged = header("TUST", 2, 0, 2, 0, 4, 0x100000)
	untagged.put_u32(1)
	untagged.put_u32(png.size() + 4)
	untagged.put_data("JPG ".to_ascii())
	untagged.put_data(png)
	write("user://untagged.stex", untagged.data_array)
	print("level without the PNG tag = ", t.load("user://untagged.stex"), " ", t.get_size(), " path ", t.load_path.get_file())
	var loaded = load("user://plain.stex")
	print("loaded through the resource loader = ", loaded.get_class(), " ", loaded.get_size())
	print("stex recognised = ", Array(ResourceLoader.get_recognized_extensions_for_type("StreamTexture")).has("stex"))
	var flagged = StreamTexture.new()
	flagged.flags = 2
	print("flags before a load = ", flagged.flags, " after = ", flagged.load("user://plain.stex"), " ", flagged.flags)
	var by_property = StreamTexture.new()
	by_property.load_path = "user://custom.stex"
	print("load_path property = ", by_property.get_size())
