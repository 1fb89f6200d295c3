extends Node

# Bitmap fonts built by hand, stored through their properties and read from
# text descriptions, as a script measures them.
var changes = 0

func changed():
	changes += 1

func write(path, text):
	var f = File.new()
	f.open(path, File.WRITE)
	f.store_string(text)
	f.close()

func page(path):
	var img = Image.new()
	img.create(32, 32, false, Image.FORMAT_RGBA8)
	var t = ImageTexture.new()
	t.create_from_image(img)
	ResourceSaver.save(path, t)

func _ready():
	var item = Node2D.new()
	add_child(item)
	var ci = item.get_canvas_item()
	var font = BitmapFont.new()
	font.connect("changed", self, "changed")
	print("fresh = ", font.get_height(), " ", font.get_ascent(), " ", font.get_descent(), " pages ", font.get_texture_count(), " df ", font.is_distance_field_hint(), " outline ", font.has_outline())
	print("empty text = ", font.get_string_size(""))
	var img = Image.new()
	img.create(16, 16, false, Image.FORMAT_RGBA8)
	var tex = ImageTexture.new()
	tex.create_from_image(img)
	font.add_texture(tex)
	font.add_texture(null)
	font.add_char(65, 0, Rect2(0, 0, 7.9, 10), Vector2(1, 2))
	font.add_char(66, 0, Rect2(8, 0, 6, 11), Vector2(), 5.5)
	font.add_char(32, -1, Rect2(0, 0, 3, 0), Vector2(), 4)
	font.add_char(67, -2, Rect2(0, 0, 3, 3))
	font.add_char(68, 1, Rect2(0, 0, 3, 3))
	font.set_height(12)
	font.set_ascent(9)
	print("sizes = A ", font.get_char_size(65), " B ", font.get_char_size(66), " space ", font.get_char_size(32), " missing ", font.get_char_size(90))
	font.add_kerning_pair(65, 66, 2)
	print("kerned = ", font.get_kerning_pair(65, 66), " A before B ", font.get_char_size(65, 66), " A before nothing ", font.get_char_size(65, 0), " string AB ", font.get_string_size("AB"))
	print("draw_char = A ", font.draw_char(ci, Vector2(), 65, 66), " A with default next ", font.draw_char(ci, Vector2(), 65), " space ", font.draw_char(ci, Vector2(), 32), " missing ", font.draw_char(ci, Vector2(), 90))
	print("bad pages = ", font.draw_char(ci, Vector2(), 67), " ", font.draw_char(ci, Vector2(), 68))
	font.add_kerning_pair(65, 66, 0)
	print("pair removed = ", font.get_kerning_pair(65, 66), " ", font.get_char_size(65, 66))
	font.set_ascent(20)
	print("ascent past the height = ", font.get_descent())
	print("none of those emit = ", changes)
	font.set_distance_field_hint(true)
	font.update_changes()
	print("distance field and update_changes emit = ", changes)
	var chars = PoolIntArray([70, 0, 1, 2, 3, 4, 5, 6, 7])
	font._set_chars(chars)
	font.add_char(71, 0, Rect2(2.9, -2.9, 3.5, 4.1), Vector2(-1.7, 1.7), 2.9)
	var back = font._get_chars()
	var groups = {}
	for i in range(0, back.size(), 9):
		var g = []
		for j in 9:
			g.append(back[i + j])
		groups[back[i]] = g
	print("chars stored = ", back.size() / 9, " F ", groups[70], " G ", groups[71])
	font._set_chars(PoolIntArray([1, 2, 3]))
	font._set_kernings(PoolIntArray([1, 2]))
	font._set_kernings(PoolIntArray([66, 65, 3, 65, 66, 1, 65, 65, 4]))
	print("kernings in key order = ", font._get_kernings())
	font._set_textures([tex, 5, null, tex])
	print("textures read back = ", font.get_texture_count())
	print("texture 7 = ", font.get_texture(7))
	var fallback = BitmapFont.new()
	fallback.add_char(90, 0, Rect2(0, 0, 4, 6), Vector2(), 8)
	font.fallback = fallback
	font.fallback = font
	print("fallback = ", font.fallback == fallback, " Z ", font.get_char_size(90), " Y ", font.get_char_size(89))
	font.clear()
	print("cleared = ", font.get_height(), " ", font.get_ascent(), " pages ", font.get_texture_count(), " chars ", font._get_chars().size(), " df ", font.is_distance_field_hint(), " fallback kept ", font.fallback == fallback)
	var props = []
	for p in font.get_property_list():
		if p.name in ["textures", "chars", "kernings", "height", "ascent", "distance_field", "fallback"]:
			props.append(p.name + ":" + str(p.usage))
	print("properties = ", props)
	page("user://p0.res")
	page("user://p2.res")
	write("user://f.fnt", "info face=\"My Font\" size=12\ncommon lineHeight=20 base=15.9 scaleW=32\npage id=0 file=\"p0.res\"\npage id=1 file=\"none.res\"\npage id=2 file=\"p2.res\"\nchars count=4\nchar id=65 x=10 y=0 width=8 height=12 xoffset=1 yoffset=2 xadvance=9 page=0\nchar id=66 x=1.9 y=-3 width=5 height=6\nchar id=67 x=0 y=0 width=3 height=3 xadvance=4 page=2 face=\"open\nkernings count=2\nkerning first=65 second=66 amount=-2\nkerning first=66 second=65 amount=0\n nospace=1\nchar id=68 width=3 xadvance=4")
	var fnt = BitmapFont.new()
	fnt.fallback = fallback
	print("read = ", fnt.create_from_fnt("user://f.fnt"), " name '", fnt.resource_name, "' height ", fnt.get_height(), " ascent ", fnt.get_ascent(), " pages ", fnt.get_texture_count(), " fallback kept ", fnt.fallback == fallback)
	var fc = fnt._get_chars()
	var read = {}
	for i in range(0, fc.size(), 9):
		var g = []
		for j in 9:
			g.append(fc[i + j])
		read[fc[i]] = g
	print("read chars = ", read.size(), " A ", read[65], " B ", read[66], " C ", read[67], " D ", read[68])
	print("read kernings = ", fnt._get_kernings(), " A before B ", fnt.get_char_size(65, 66).x)
	print("the page past the loaded ones = ", fnt.draw_char(ci, Vector2(), 67))
	write("user://g.fnt", "info face=My Font\ncommon lineHeight=3")
	print("unquoted face = '", BitmapFont.new().create_from_fnt("user://g.fnt") == OK, "' ", load("user://g.fnt").resource_name)
	var loaded = load("user://f.fnt")
	print("loaded = ", loaded.get_class(), " ", loaded.get_height(), " path ", loaded.resource_path)
	write("user://empty.fnt", "")
	print("empty description = ", fnt.create_from_fnt("user://empty.fnt"), " ", fnt.get_height(), " ", fnt.get_ascent(), " ", fnt.get_texture_count(), " ", fnt._get_chars().size(), " ", fnt._get_kernings().size())
	fnt.set_height(5)
	print("missing description = ", fnt.create_from_fnt("user://none.fnt"), " ", fnt.get_height())
