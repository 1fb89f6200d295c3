extends Node

# DirectDraw Surface files written by a script and loaded as textures.
func u32(v):
	return [v & 255, (v >> 8) & 255, (v >> 16) & 255, (v >> 24) & 255]

func dds(width, height, flags, linear, mips, pf_flags, fourcc, bits, masks, data, header_size = 124):
	var words = u32(0x20534444) + u32(header_size) + u32(flags) + u32(height) + u32(width) + u32(linear) + u32(0) + u32(mips)
	for i in 11:
		words += u32(0)
	words += u32(32) + u32(pf_flags) + u32(fourcc) + u32(bits) + u32(masks[0]) + u32(masks[1]) + u32(masks[2]) + u32(masks[3])
	for i in 5:
		words += u32(0)
	var out = PoolByteArray(words)
	out.append_array(PoolByteArray(data))
	return out

func load_dds(name, bytes):
	var path = "user://" + name + ".dds"
	var f = File.new()
	f.open(path, File.WRITE)
	f.store_buffer(bytes)
	f.close()
	return ResourceLoader.load(path, "", true)

func describe(tex):
	if tex == null:
		return "refused"
	var img = tex.get_data()
	return "%s %d %s" % [tex.get_class(), img.get_format(), Array(img.get_data()) if img.get_data().size() <= 16 else img.get_data().size()]

const PLAIN = 0x1 | 0x1000
const FOURCC_DXT1 = 0x31545844

func _ready():
	print("BGRA8 = ", describe(load_dds("bgra", dds(2, 1, PLAIN, 8, 0, 0x41, 0, 32, [0x00ff0000, 0x0000ff00, 0x000000ff, 0xff000000], [1, 2, 3, 4, 5, 6, 7, 8]))))
	print("RGB8 = ", describe(load_dds("rgb", dds(2, 1, PLAIN, 6, 0, 0x40, 0, 24, [0x0000ff, 0x00ff00, 0xff0000, 0], [1, 2, 3, 4, 5, 6]))))
	print("BGR5A1 0xFFFF and 0x7C00 = ", describe(load_dds("b5a1", dds(2, 1, PLAIN, 4, 0, 0x41, 0, 16, [0x7c00, 0x03e0, 0x001f, 0x8000], [255, 255, 0x00, 0x7c]))))
	print("BGR565 0xFFFF = ", describe(load_dds("b565", dds(1, 1, PLAIN, 2, 0, 0x40, 0, 16, [0xf800, 0x07e0, 0x001f, 0], [255, 255]))))
	print("grey = ", describe(load_dds("grey", dds(2, 1, PLAIN, 2, 0, 0x40, 0, 8, [0xff, 0xff, 0xff, 0], [9, 200]))))
	var blocks = []
	for i in 32:
		blocks.append(0)
	var tex = load_dds("dxt1", dds(6, 6, PLAIN | 0x80000, 32, 0, 0x4, FOURCC_DXT1, 0, [0, 0, 0, 0], blocks))
	print("DXT1 6x6 with linear size 32 = ", tex.get_class() if tex else "refused", " ", tex.get_width(), "x", tex.get_height())
	print("DXT1 with another linear size = ", describe(load_dds("dxt1_size", dds(6, 6, PLAIN | 0x80000, 16, 0, 0x4, FOURCC_DXT1, 0, [0, 0, 0, 0], blocks))))
	print("DXT1 without the linear-size flag = ", describe(load_dds("dxt1_flag", dds(6, 6, PLAIN, 32, 0, 0x4, FOURCC_DXT1, 0, [0, 0, 0, 0], blocks))))
	print("header size 128 = ", describe(load_dds("h128", dds(2, 1, PLAIN, 8, 0, 0x41, 0, 32, [0x00ff0000, 0x0000ff00, 0x000000ff, 0xff000000], [1, 2, 3, 4, 5, 6, 7, 8], 128))))
