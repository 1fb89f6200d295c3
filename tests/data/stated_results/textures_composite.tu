extends Node

# Atlas, large, proxy and animated textures as a script builds them from
# other textures and reads them back.
var changes = 0

func changed():
	changes += 1

func tex(w, h, fmt = Image.FORMAT_RGB8, flags = 7):
	var img = Image.new()
	img.create(w, h, false, fmt)
	var t = ImageTexture.new()
	t.create_from_image(img, flags)
	return t

func _ready():
	var atlas = AtlasTexture.new()
	atlas.connect("changed", self, "changed")
	print("atlas without atlas = ", atlas.get_size(), " alpha ", atlas.has_alpha(), " flags ", atlas.get_flags(), " rid ", atlas.get_rid().get_id())
	atlas.region = Rect2(10, 20, 30, 40)
	atlas.margin = Rect2(2, 3, 6, 8)
	print("region and margin without atlas = ", atlas.get_size())
	var big = tex(100, 80, Image.FORMAT_RGBA8, 3)
	atlas.atlas = big
	print("region (10, 20, 30, 40) margin (2, 3, 6, 8) = ", atlas.get_size(), " alpha ", atlas.has_alpha(), " flags ", atlas.get_flags(), " rid is the atlas's ", atlas.get_rid() == big.get_rid())
	changes = 0
	atlas.region = Rect2(10, 20, 30, 40)
	atlas.margin = Rect2(2, 3, 6, 8)
	atlas.atlas = big
	print("the same values again emit = ", changes)
	atlas.region = Rect2(10, 20, 30, 41)
	atlas.filter_clip = false
	atlas.filter_clip = false
	print("a new region and two filter clips emit = ", changes)
	atlas.atlas = atlas
	print("atlas of itself = ", atlas.atlas == big)
	atlas.flags = 1
	print("flags pass to the atlas = ", big.flags)
	var whole = AtlasTexture.new()
	whole.atlas = big
	whole.margin = Rect2(0, 0, 5, 5)
	print("zero region = ", whole.get_size())
	whole.region = Rect2(0, 0, 0, 10)
	print("zero region width = ", whole.get_size())
	var large = LargeTexture.new()
	large.connect("changed", self, "changed")
	changes = 0
	print("empty large = ", large.get_size(), " pieces ", large.get_piece_count(), " flags ", large.get_flags(), " alpha ", large.has_alpha(), " rid ", large.get_rid().get_id())
	print("null piece = ", large.add_piece(Vector2(), null), " pieces ", large.get_piece_count())
	var a = tex(256, 256, Image.FORMAT_RGB8, 5)
	var b = tex(44, 100, Image.FORMAT_RGBA8, 2)
	print("pieces added = ", large.add_piece(Vector2(0, 0), a), " ", large.add_piece(Vector2(256, 0), b))
	print("large before a size = ", large.get_size(), " flags ", large.get_flags(), " alpha ", large.has_alpha())
	large.set_size(Vector2(300.7, 100.9))
	print("set_size (300.7, 100.9) = ", large.get_size())
	print("second piece = ", large.get_piece_offset(1), " ", large.get_piece_texture(1) == b)
	print("third piece (none) = ", large.get_piece_offset(2), " ", large.get_piece_texture(2))
	large.set_piece_offset(5, Vector2(1, 1))
	large.set_piece_texture(0, large)
	large.set_piece_texture(1, null)
	print("second piece set to null = ", large.get_piece_texture(1), " count ", large.get_piece_count())
	large.set_piece_offset(0, Vector2(3, 4))
	print("first piece moved = ", large.get_piece_offset(0))
	large.flags = 0
	print("flags set on every piece = ", a.flags, " ", b.flags)
	print("large emitted = ", changes)
	var stored = LargeTexture.new()
	stored._set_data([Vector2(0, 0), a, Vector2(256, 0), b, Vector2(300.7, 100.2)])
	print("stored form = ", stored.get_piece_count(), " ", stored.get_size(), " ", stored.get_piece_offset(1))
	var form = stored._get_data()
	print("stored form back = ", form.size(), " ", form[0], " ", form[2], " ", form[4])
	stored._set_data([Vector2(0, 0), a, Vector2(5, 5), b])
	stored._set_data([])
	print("even and empty forms = ", stored.get_piece_count(), " ", stored.get_size())
	stored._set_data([Vector2(0, 0), null, Vector2(1, 2), a, Vector2(7, 8)])
	print("a form with a null texture = ", stored.get_piece_count(), " ", stored.get_piece_offset(0), " ", stored.get_size())
	stored.clear()
	print("cleared = ", stored.get_piece_count(), " ", stored.get_size())
	var proxy = ProxyTexture.new()
	print("proxy without base = ", proxy.get_size(), " alpha ", proxy.has_alpha(), " flags ", proxy.get_flags(), " base ", proxy.base)
	proxy.base = b
	print("proxy of b = ", proxy.get_size(), " alpha ", proxy.has_alpha(), " flags ", proxy.get_flags(), " own rid ", proxy.get_rid() != b.get_rid())
	proxy.base = proxy
	proxy.flags = 7
	print("proxy of itself, flags set = ", proxy.base == b, " ", b.flags)
	var anim = AnimatedTexture.new()
	print("animated = ", anim.frames, " ", anim.fps, " ", anim.get_size(), " alpha ", anim.has_alpha(), " flags ", anim.get_flags(), " max ", AnimatedTexture.MAX_FRAMES)
	anim.frames = 0
	anim.frames = 257
	anim.fps = 1000
	anim.fps = -0.5
	print("refused counts and rates = ", anim.frames, " ", anim.fps)
	anim.frames = 256
	anim.fps = 999.5
	anim.fps = 0
	print("bounds taken = ", anim.frames, " ", anim.fps)
	anim.set_frame_texture(0, b)
	anim.set_frame_delay(255, 2.5)
	print("frame 0 = ", anim.get_size(), " alpha ", anim.has_alpha(), " flags ", anim.get_flags(), " delay 255 ", anim.get_frame_delay(255), " ", anim.get("frame_255/delay_sec"))
	anim.set_frame_texture(256, a)
	anim.set_frame_texture(-1, a)
	anim.set_frame_texture(1, anim)
	print("frame 256 and -1 = ", anim.get_frame_texture(256), " ", anim.get_frame_delay(-1), " frame 1 ", anim.get_frame_texture(1))
	anim.frames = 3
	var usage = {}
	for p in anim.get_property_list():
		if p.name.begins_with("frame_2/") or p.name.begins_with("frame_3/"):
			usage[p.name] = p.usage
	print("frame property usage with 3 frames = ", usage)
	var frames_hint = ""
	for p in anim.get_property_list():
		if p.name == "frames" or p.name == "fps":
			frames_hint += p.name + " " + p.hint_string + " " + str(p.usage) + "; "
	print("frames and fps = ", frames_hint)
