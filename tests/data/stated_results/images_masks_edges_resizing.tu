extends Node

# Image edits that the other image scripts leave out: masked blits and
# blends, alpha edge fixing, bump maps, RGBE to sRGB, cubic and trilinear
# resizing.
func l8(w, h, values):
	var img = Image.new()
	img.create_from_data(w, h, false, Image.FORMAT_L8, PoolByteArray(values))
	return img

func rgba(w, h, c):
	var img = Image.new()
	img.create(w, h, false, Image.FORMAT_RGBA8)
	img.fill(c)
	return img

func px(img, x, y):
	img.lock()
	var c = img.get_pixel(x, y)
	img.unlock()
	return c

func bytes(p_data, p_from, p_to):
	var out = []
	for i in range(p_from, p_to):
		out.append(p_data[i])
	return out

func _ready():
	var dst = rgba(4, 4, Color(0, 0, 1, 1))
	var src = rgba(4, 4, Color(1, 0, 0, 1))
	var mask = Image.new()
	mask.create(4, 4, false, Image.FORMAT_RGBA8)
	mask.lock()
	mask.set_pixel(1, 1, Color(0, 0, 0, 1.0 / 255.0))
	mask.set_pixel(2, 2, Color(1, 1, 1, 1))
	mask.unlock()
	dst.blit_rect_mask(src, mask, Rect2(0, 0, 4, 4), Vector2(0, 0))
	print("blit through a mask = ", px(dst, 0, 0), " ", px(dst, 1, 1), " ", px(dst, 2, 2))
	var half = rgba(1, 1, Color(1, 0, 0, 0.5))
	var under = rgba(1, 1, Color(0, 0, 1, 1))
	under.blend_rect(half, Rect2(0, 0, 1, 1), Vector2())
	var clear = rgba(1, 1, Color(0, 0, 0, 0))
	clear.blend_rect(half, Rect2(0, 0, 1, 1), Vector2())
	print("blend half red = ", px(under, 0, 0), " over nothing ", px(clear, 0, 0))
	var bdst = rgba(4, 4, Color(0, 0, 1, 1))
	bdst.blend_rect_mask(rgba(4, 4, Color(1, 0, 0, 0.5)), mask, Rect2(0, 0, 4, 4), Vector2())
	print("blend through a mask = ", px(bdst, 0, 0), " ", px(bdst, 1, 1), " ", px(bdst, 2, 2))
	var edges = Image.new()
	edges.create(8, 1, false, Image.FORMAT_RGBA8)
	edges.lock()
	edges.set_pixel(0, 0, Color(1, 0, 0, 1))
	edges.set_pixel(1, 0, Color(0, 1, 0, 19.0 / 255.0))
	edges.set_pixel(7, 0, Color(0, 0, 1, 1))
	edges.set_pixel(6, 0, Color(0, 1, 0, 20.0 / 255.0))
	edges.set_pixel(2, 0, Color(0, 0, 0, 0))
	edges.unlock()
	edges.fix_alpha_edges()
	edges.lock()
	var row = []
	for x in 8:
		var c = edges.get_pixel(x, 0)
		row.append([c.r8, c.g8, c.b8, c.a8])
	edges.unlock()
	print("alpha edges fixed = ", row)
	var bump = Image.new()
	bump.create(2, 2, false, Image.FORMAT_RGBA8)
	bump.fill(Color(0.3, 0.3, 0.3, 1))
	bump.bumpmap_to_normalmap()
	print("flat bump map = ", bytes(bump.get_data(), 0, 4), " ", bytes(bump.get_data(), 12, 16), " ", bump.get_format())
	var ridge = Image.new()
	ridge.create_from_data(2, 2, false, Image.FORMAT_RGBA8, PoolByteArray([255, 255, 255, 255, 0, 0, 0, 255, 255, 255, 255, 255, 0, 0, 0, 255]))
	ridge.bumpmap_to_normalmap()
	print("ridge bump map = ", bytes(ridge.get_data(), 0, 8))
	var rgbe = Image.new()
	rgbe.create(2, 1, false, Image.FORMAT_RGBE9995)
	rgbe.lock()
	rgbe.set_pixel(0, 0, Color(1, 1, 1))
	rgbe.set_pixel(1, 0, Color(0.5, 0, 0))
	rgbe.unlock()
	var srgb = rgbe.rgbe_to_srgb()
	print("rgbe to srgb = ", srgb.get_format(), " ", bytes(srgb.get_data(), 0, 6), " the source kept ", rgbe.get_format())
	var flat = l8(2, 2, [200, 200, 200, 200])
	flat.resize(4, 4, Image.INTERPOLATE_CUBIC)
	print("cubic of a flat 200 = ", bytes(flat.get_data(), 0, 16))
	var tri = l8(2, 4, [0, 255, 0, 255, 0, 255, 0, 255])
	var bil = tri.duplicate()
	tri.resize(4, 2, Image.INTERPOLATE_TRILINEAR)
	bil.resize(4, 2, Image.INTERPOLATE_BILINEAR)
	print("trilinear with a mean ratio of 1.25 = ", tri.get_data() == bil.get_data(), " ", bytes(tri.get_data(), 0, 8))
	var chain = Image.new()
	chain.create(256, 256, false, Image.FORMAT_L8)
	chain.lock()
	for y in 256:
		for x in 256:
			chain.set_pixel(x, y, Color8((x * 7 + y * 3) % 256, 0, 0))
	chain.unlock()
	chain.generate_mipmaps()
	var level1 = bytes(chain.get_data(), 65536, 65536 + 16384)
	chain.resize(128, 128, Image.INTERPOLATE_TRILINEAR)
	print("trilinear halving gives level 1 = ", bytes(chain.get_data(), 0, 16384) == level1, " mipmaps ", chain.has_mipmaps(), " bytes ", chain.get_data().size())
	var dxt = Image.new()
	dxt.create(64, 64, false, Image.FORMAT_DXT5)
	var dxt_src = Image.new()
	dxt_src.create(64, 64, false, Image.FORMAT_DXT5)
	var dxt_before = dxt.get_data()
	dxt.blend_rect(dxt_src, Rect2(0, 0, 64, 64), Vector2())
	dxt.blend_rect_mask(dxt_src, dxt_src, Rect2(0, 0, 64, 64), Vector2())
	print("blends of compressed images change nothing = ", dxt.get_data() == dxt_before)
