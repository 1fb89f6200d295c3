extends Node

# Block-compressed images decompressed by a script.
func _ready():
	var dxt1 = PoolByteArray()
	dxt1.resize(56)
	var a = Image.new()
	a.create_from_data(8, 8, true, Image.FORMAT_DXT1, dxt1)
	print("decompress 8x8 DXT1 with mipmaps = ", a.decompress(), " ", a.get_format(), " ", a.get_size(), " ", a.has_mipmaps(), " ", a.get_data().size())
	var dxt5 = PoolByteArray()
	dxt5.resize(16)
	var b = Image.new()
	b.create_from_data(4, 4, false, Image.FORMAT_DXT5, dxt5)
	b.decompress()
	print("decompress 4x4 DXT5 = ", b.get_format(), " ", b.get_data().size())
	var rgtc = PoolByteArray()
	rgtc.resize(32)
	var c = Image.new()
	c.create_from_data(6, 6, false, Image.FORMAT_RGTC_R, rgtc)
	print("decompress 6x6 RGTC_R = ", c.decompress(), " ", c.get_size())
