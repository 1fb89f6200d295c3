extends Node

# Radiance HDR files written by a script and loaded as images.
func hdr(header, pixels):
	var out = header.to_ascii()
	out.append_array(PoolByteArray(pixels))
	return out

func load_hdr(name, data):
	var path = "user://" + name + ".hdr"
	var f = File.new()
	f.open(path, File.WRITE)
	f.store_buffer(data)
	f.close()
	var i = Image.new()
	return [i.load(path), i]

func word(i, at):
	var d = i.get_data()
	return d[at] | (d[at + 1] << 8) | (d[at + 2] << 16) | (d[at + 3] << 24)

func _ready():
	var px = []
	for n in 8:
		px += [255, 255, 255, 129] if n == 0 else [0, 0, 0, 0]
	var a = load_hdr("radiance", hdr("#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 2 +X 4\n", px))
	print("a 4x2 file = ", a[0], " ", a[1].get_size(), " format ", a[1].get_format())
	print("pixel 255 255 255 129 = ", word(a[1], 0) == (256 | (256 << 9) | (256 << 18) | (17 << 27)), " zero pixel ", word(a[1], 4))
	print("#?RGBE = ", load_hdr("rgbe", hdr("#?RGBE\nFORMAT=32-bit_rle_rgbe\n\n-Y 2 +X 4\n", px))[0])
	print("another format = ", load_hdr("xyze", hdr("#?RADIANCE\nFORMAT=32-bit_rle_xyze\n\n-Y 2 +X 4\n", px))[0])
	print("an exposure line = ", load_hdr("exposure", hdr("#?RADIANCE\nFORMAT=32-bit_rle_rgbe\nEXPOSURE=1.0\n\n-Y 2 +X 4\n", px))[0])
	print("+Y = ", load_hdr("plus_y", hdr("#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n+Y 2 +X 4\n", px))[0])
