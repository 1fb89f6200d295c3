extends Node

# PVR texture files written by a script and loaded as textures.
func u32(v):
	return [v & 255, (v >> 8) & 255, (v >> 16) & 255, (v >> 24) & 255]

func pvr(width, height, mips, flags, data, header_size = 52):
	var words = u32(header_size) + u32(height) + u32(width) + u32(mips) + u32(flags) + u32(data.size())
	for i in 5:
		words += u32(0)
	words += [80, 86, 82, 33] + u32(1)
	var out = PoolByteArray(words)
	out.append_array(PoolByteArray(data))
	return out

func load_pvr(name, bytes):
	var path = "user://" + name + ".pvr"
	var f = File.new()
	f.open(path, File.WRITE)
	f.store_buffer(bytes)
	f.close()
	return ResourceLoader.load(path, "", true)

func zeros(n):
	var a = []
	for i in n:
		a.append(0)
	return a

func _ready():
	var rgb = load_pvr("rgb", pvr(2, 1, 0, 0x04, [1, 2, 3, 4, 5, 6]))
	print("RGB8 without mipmaps = ", rgb.get_class(), " flags ", rgb.flags, " ", Array(rgb.get_data().get_data()))
	var lum = load_pvr("lum", pvr(2, 1, 0, 0x16, [7, 8]))
	print("L8 = ", lum.get_data().get_format(), " ", Array(lum.get_data().get_data()))
	var chain = load_pvr("chain", pvr(2, 2, 1, 0x05, zeros(16 + 4)))
	print("RGBA8 with a chain = flags ", chain.flags)
	print("header size 44 = ", load_pvr("h44", pvr(2, 1, 0, 0x04, [1, 2, 3, 4, 5, 6], 44)))
	print("an unknown pixel type = ", load_pvr("unknown", pvr(2, 1, 0, 0x55, [1, 2, 3, 4, 5, 6])))
	print("a pvr file exists as a resource = ", ResourceLoader.exists("user://rgb.pvr"), " ", Array(ResourceLoader.get_recognized_extensions_for_type("Texture")).has("pvr"))
