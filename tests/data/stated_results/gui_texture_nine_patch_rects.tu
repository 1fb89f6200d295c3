extends Node

# Texture and nine-patch rectangles: their minimum sizes, stored values and
# signals as a script sets them.
var changes = 0

func changed():
	changes += 1

func _ready():
	var img = Image.new()
	img.create(64, 32, false, Image.FORMAT_RGBA8)
	var tex = ImageTexture.new()
	tex.create_from_image(img)
	var tr = TextureRect.new()
	print("texture rect = ", tr.mouse_filter, " ", tr.expand, " ", tr.stretch_mode, " ", tr.texture, " minimum ", tr.get_minimum_size())
	print("stretch constants = ", TextureRect.STRETCH_SCALE_ON_EXPAND, TextureRect.STRETCH_SCALE, TextureRect.STRETCH_TILE, TextureRect.STRETCH_KEEP, TextureRect.STRETCH_KEEP_CENTERED, TextureRect.STRETCH_KEEP_ASPECT, TextureRect.STRETCH_KEEP_ASPECT_CENTERED, TextureRect.STRETCH_KEEP_ASPECT_COVERED)
	add_child(tr)
	tr.texture = tex
	print("a 64 x 32 texture = ", tr.get_minimum_size())
	tr.rect_size = Vector2(10, 10)
	print("the control cannot be made smaller = ", tr.rect_size)
	tr.expand = true
	print("expand = ", tr.get_minimum_size())
	tr.rect_size = Vector2(10, 10)
	print("then it shrinks = ", tr.rect_size)
	tr.stretch_mode = 9
	print("stretch mode 9 stored = ", tr.stretch_mode)
	var np = NinePatchRect.new()
	print("nine-patch rect = ", np.mouse_filter, " ", np.draw_center, " ", np.region_rect, " ", np.patch_margin_left, " ", np.axis_stretch_horizontal, np.axis_stretch_vertical, " minimum ", np.get_minimum_size())
	print("axis constants = ", NinePatchRect.AXIS_STRETCH_MODE_STRETCH, NinePatchRect.AXIS_STRETCH_MODE_TILE, NinePatchRect.AXIS_STRETCH_MODE_TILE_FIT)
	np.connect("texture_changed", self, "changed")
	np.texture = tex
	np.texture = tex
	print("texture set twice emits = ", changes)
	np.texture = null
	print("texture cleared emits = ", changes)
	for m in [MARGIN_LEFT, MARGIN_TOP, MARGIN_RIGHT, MARGIN_BOTTOM]:
		np.set_patch_margin(m, 8)
	print("margins 8 = ", np.get_minimum_size())
	np.patch_margin_right = 3
	np.patch_margin_bottom = -2
	print("margins 8 8 3 -2 = ", np.get_minimum_size(), " ", np.get_patch_margin(MARGIN_BOTTOM))
	np.set_patch_margin(4, 1)
	print("margin 4 = ", np.get_patch_margin(4), " left ", np.patch_margin_left)
	np.region_rect = Rect2(1, 2, 3, 4)
	np.axis_stretch_horizontal = NinePatchRect.AXIS_STRETCH_MODE_TILE_FIT
	np.axis_stretch_vertical = 5
	np.draw_center = false
	print("stored = ", np.region_rect, " ", np.axis_stretch_horizontal, " ", np.axis_stretch_vertical, " ", np.draw_center)
	np.free()
