extends Node

# Image textures as a script makes them, resizes them and reads them back.
func _ready():
	var fresh = ImageTexture.new()
	print("fresh = ", fresh.get_width(), "x", fresh.get_height(), " alpha ", fresh.has_alpha(), " data ", fresh.get_data(), " flags ", fresh.flags, " format ", fresh.get_format())
	var made = ImageTexture.new()
	made.create(64, 32, Image.FORMAT_RGBA8, 7)
	print("created 64x32 rgba8 = ", made.get_size(), " alpha ", made.has_alpha(), " data ", made.get_data())
	made.set_size_override(Vector2(128, 0))
	print("size override (128, 0) = ", made.get_size())
	made.set("size", Vector2(128, 0))
	print("size property (128, 0) = ", made.get_size(), " read back ", made.get("size"))
	made.set("size", Vector2(10.9, -3.7))
	print("size property (10.9, -3.7) = ", made.get_size())
	var formats = [Image.FORMAT_L8, Image.FORMAT_LA8, Image.FORMAT_R8, Image.FORMAT_RGB8, Image.FORMAT_RGBA8, Image.FORMAT_RGBA4444, Image.FORMAT_RGBAF, Image.FORMAT_DXT5]
	var alphas = []
	for f in formats:
		var t = ImageTexture.new()
		t.create(4, 4, f, 0)
		alphas.append(t.has_alpha())
	print("has_alpha by format L8 LA8 R8 RGB8 RGBA8 RGBA4444 RGBAF DXT5 = ", alphas)
	var img = Image.new()
	img.create(3, 5, false, Image.FORMAT_RGB8)
	img.fill(Color(1, 0, 0))
	var filled = ImageTexture.new()
	filled.create_from_image(img, 5)
	var back = filled.get_data()
	print("from image = ", filled.get_size(), " flags ", filled.flags, " format ", filled.get_format(), " alpha ", filled.has_alpha(), " data ", back.get_size(), " ", back.get_format())
	filled.create_from_image(null)
	print("from a null image = ", filled.get_size(), " flags ", filled.flags)
	filled.set_data(null)
	var empty_flags = ImageTexture.new()
	empty_flags.flags = 3
	print("flags on an empty texture = ", empty_flags.flags)
	empty_flags.create(2, 2, Image.FORMAT_RGB8)
	print("create's default flags = ", empty_flags.flags)
	print("image_data = ", filled.get("image_data"), " image after create only = ", made.get("image"))
	print("image property = ", filled.get("image").get_size())
	var props = []
	for p in filled.get_property_list():
		props.append(p.name)
	var tail = []
	for i in range(props.size() - 6, props.size()):
		tail.append(props[i])
	print("property list tail = ", tail)
	var old = ImageTexture.new()
	old.set("_data", {"image": img, "flags": 2, "storage": 2, "lossy_quality": 0.25, "size": Vector2(0, 9)})
	print("older dictionary form = ", old.get_size(), " flags ", old.flags, " storage ", old.storage, " quality ", old.lossy_quality)
	old.set("_data", {"image": 5})
	print("older form without an image = ", old.get_size())
	var stored = ImageTexture.new()
	stored.set("flags", 1)
	stored.set("image", img)
	stored.set("size", Vector2(6, 10))
	print("stored order = ", stored.get_size(), " flags ", stored.flags, " data ", stored.get_data().get_size())
	print("storage defaults = ", fresh.storage, " ", fresh.lossy_quality)
	print("load of a missing file = ", fresh.load("res://nothing.png") == Image.new().load("res://nothing.png"), " ", fresh.get_size())
