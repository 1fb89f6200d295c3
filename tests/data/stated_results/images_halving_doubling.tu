extends Node

# Images halved and doubled, as a script does it.
func img(w, h, mip, fmt, bytes = null):
	var i = Image.new()
	if bytes == null:
		i.create(w, h, mip, fmt)
	else:
		i.create_from_data(w, h, mip, fmt, PoolByteArray(bytes))
	return i

func _ready():
	var chain = img(64, 32, true, Image.FORMAT_RGBA8)
	chain.lock()
	chain.set_pixel(0, 0, Color(1, 0, 0, 1))
	chain.unlock()
	var old = chain.get_data()
	chain.shrink_x2()
	print("shrink with mipmaps = ", chain.get_size(), " ", chain.has_mipmaps(), " ", chain.get_data().size(), " the old level 1 ", chain.get_data() == old.subarray(8192, old.size() - 1))
	var dxt = PoolByteArray()
	dxt.resize(56)
	for i in 56:
		dxt[i] = i
	var d = Image.new()
	d.create_from_data(8, 8, true, Image.FORMAT_DXT1, dxt)
	d.shrink_x2()
	print("shrink DXT1 with mipmaps = ", d.get_size(), " ", d.has_mipmaps(), " ", Array(d.get_data()) == Array(dxt.subarray(32, 55)))
	var d2 = Image.new()
	var dxt0 = PoolByteArray()
	dxt0.resize(32)
	d2.create_from_data(8, 8, false, Image.FORMAT_DXT1, dxt0)
	d2.shrink_x2()
	print("shrink DXT1 without mipmaps = ", d2.get_size())
	var odd = img(5, 3, false, Image.FORMAT_RGB8, [0, 0, 0, 4, 4, 4, 8, 8, 8, 12, 12, 12, 99, 99, 99, 1, 1, 1, 5, 5, 5, 9, 9, 9, 13, 13, 13, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99])
	odd.shrink_x2()
	print("shrink 5x3 = ", odd.get_size(), " ", Array(odd.get_data()))
	var l = img(2, 2, false, Image.FORMAT_L8, [10, 11, 12, 13])
	l.shrink_x2()
	print("shrink 2x2 L8 = ", Array(l.get_data()))
	var flat = img(3, 2, false, Image.FORMAT_RGBA8)
	flat.fill(Color(0.2, 0.4, 0.6, 1))
	var before = Array(flat.get_data().subarray(0, 3))
	flat.expand_x2_hq2x()
	var same = true
	var data = flat.get_data()
	for i in range(0, data.size(), 4):
		if Array(data.subarray(i, i + 3)) != before:
			same = false
	print("double a single colour = ", flat.get_size(), " ", flat.get_format(), " one colour ", same)
	var big = img(16, 16, true, Image.FORMAT_RGBA8)
	big.expand_x2_hq2x()
	print("double with mipmaps = ", big.get_size(), " ", big.has_mipmaps())
	var grey = img(2, 2, false, Image.FORMAT_L8)
	grey.expand_x2_hq2x()
	print("double L8 = ", grey.get_format(), " ", grey.get_size())
