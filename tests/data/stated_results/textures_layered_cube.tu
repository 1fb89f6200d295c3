extends Node

# Layered textures and cube maps as a script makes, stores and loads them.
func write_layered(path, magic, w, h, d, flags, fmt, compression, body_size):
	var b = StreamPeerBuffer.new()
	b.put_data(magic.to_ascii())
	b.put_u32(w)
	b.put_u32(h)
	b.put_u32(d)
	b.put_u32(flags)
	b.put_u32(fmt)
	b.put_u32(compression)
	var body = PoolByteArray()
	body.resize(body_size)
	for i in body_size:
		body[i] = 7
	b.put_data(body)
	var f = File.new()
	f.open(path, File.WRITE)
	f.store_buffer(b.data_array)
	f.close()

func image(w, h, fmt):
	var img = Image.new()
	img.create(w, h, false, fmt)
	return img

func _ready():
	var t3 = Texture3D.new()
	print("fresh 3d = ", t3.get_width(), " ", t3.get_height(), " ", t3.get_depth(), " flags ", t3.flags, " format ", t3.get_format())
	t3.create(4, 4, 2, Image.FORMAT_RGBA8)
	print("created 4x4x2 = ", t3.get_width(), " ", t3.get_height(), " ", t3.get_depth(), " flags ", t3.get_flags(), " format ", t3.get_format())
	var data = t3.data
	print("data keys = ", data.keys(), " layers ", data.layers.size())
	var arr = TextureArray.new()
	arr.data = {"width": 4, "height": 4, "depth": 3, "flags": 0, "format": Image.FORMAT_RGBA8, "layers": [image(4, 4, Image.FORMAT_RGBA8), image(8, 8, Image.FORMAT_RGBA8), image(4, 4, Image.FORMAT_RGBA8)]}
	print("data with a wrong middle layer = ", arr.get_width(), " ", arr.get_depth(), " flags ", arr.flags)
	var kept = TextureArray.new()
	kept.data = {"width": 4, "height": 4, "depth": 3, "format": Image.FORMAT_RGBA8, "layers": []}
	print("data without flags = ", kept.get_width(), " ", kept.get_depth())
	kept.data = {"width": 4, "height": 4, "depth": 3, "flags": 0, "format": Image.FORMAT_RGBA8, "layers": [image(4, 4, Image.FORMAT_RGBA8)]}
	print("data with too few layers = ", kept.get_width(), " ", kept.get_depth())
	kept.data = {"width": 2, "height": 2, "depth": 1, "flags": 0, "format": Image.FORMAT_RGBA8, "layers": [image(2, 2, Image.FORMAT_RGB8)]}
	print("data with a layer of another format = ", kept.get_width(), " ", kept.get_depth())
	write_layered("user://a.tex3d", "TU3T", 4, 4, 2, 4, Image.FORMAT_RGBA8, 2, 128)
	var loaded = load("user://a.tex3d")
	print("raw tex3d = ", loaded.get_class(), " ", loaded.get_width(), " ", loaded.get_height(), " ", loaded.get_depth(), " flags ", loaded.flags)
	write_layered("user://m.tex3d", "TU3T", 4, 4, 1, 5, Image.FORMAT_L8, 2, 21)
	var mipped = load("user://m.tex3d")
	print("raw tex3d with its chain = ", mipped != null, " flags ", mipped.flags if mipped else -1)
	write_layered("user://short.tex3d", "TU3T", 4, 4, 2, 4, Image.FORMAT_RGBA8, 2, 100)
	print("raw tex3d cut short = ", load("user://short.tex3d"))
	write_layered("user://other.texarr", "TU3T", 4, 4, 1, 4, Image.FORMAT_RGBA8, 2, 64)
	print("texarr holding a 3d magic = ", load("user://other.texarr"))
	write_layered("user://arr.texarr", "TUAT", 2, 2, 3, 0, Image.FORMAT_RGBA8, 1, 48)
	var a = load("user://arr.texarr")
	print("raw texarr = ", a.get_class(), " ", a.get_depth(), " flags ", a.flags)
	write_layered("user://junk.texarr", "XXXX", 2, 2, 1, 0, Image.FORMAT_RGBA8, 1, 16)
	print("texarr with no magic = ", load("user://junk.texarr"))
	print("layered extensions = ", ResourceLoader.get_recognized_extensions_for_type("TextureArray"))
	var cube = CubeMap.new()
	print("fresh cube = ", cube.get_width(), "x", cube.get_height(), " flags ", cube.flags, " storage ", cube.storage_mode, " quality ", cube.lossy_storage_quality, " left ", cube.get_side(CubeMap.SIDE_LEFT))
	cube.flags = 1
	print("cube flags with no side = ", cube.flags)
	cube.set_side(CubeMap.SIDE_TOP, image(8, 8, Image.FORMAT_RGBA8))
	print("cube top set = ", cube.get_width(), "x", cube.get_height(), " left ", cube.get_side(CubeMap.SIDE_LEFT), " back ", cube.get("side/back"))
	# The first side fixes the size: a cube whose faces differ samples black.
	cube.set_side(CubeMap.SIDE_LEFT, image(16, 16, Image.FORMAT_RGBA8))
	print("a later side of another size = ", cube.get_width(), " left ", cube.get_side(CubeMap.SIDE_LEFT))
	cube.set_side(CubeMap.SIDE_FRONT, Image.new())
	cube.set_side(6, image(8, 8, Image.FORMAT_RGBA8))
	print("side 6 = ", cube.get_side(6))
	cube.set("storage", CubeMap.STORAGE_COMPRESS_LOSSLESS)
	cube.set("lossy_quality", 0.3)
	print("stored names = ", cube.storage_mode, " ", cube.get("storage"), " ", cube.get("lossy_quality"))
	var props = []
	for p in cube.get_property_list():
		if p.name.begins_with("side/"):
			props.append(p.name)
	print("side properties = ", props)
