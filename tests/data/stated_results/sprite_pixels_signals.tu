extends Node

# Sprites asked which pixels are opaque, with regions of no size, flipped,
# and which setters emit what.
var events = []

func note(what):
	events.append(what)

func _ready():
	var s = Sprite.new()
	print("no texture = ", s.is_pixel_opaque(Vector2()), " ", s.get_rect())
	var img = Image.new()
	img.create(64, 32, false, Image.FORMAT_RGBA8)
	img.lock()
	img.set_pixel(31, 24, Color(1, 1, 1, 1))
	img.set_pixel(63, 0, Color(1, 1, 1, 1))
	img.unlock()
	var t = ImageTexture.new()
	t.create_from_image(img)
	s.texture = t
	s.hframes = 4
	s.vframes = 2
	s.frame = 5
	s.flip_h = true
	print("flipped cell 5 opaque at (-7.5, 0) = ", s.is_pixel_opaque(Vector2(-7.5, 0)), " at (7.5, 0) ", s.is_pixel_opaque(Vector2(7.5, 0)))
	s.flip_h = false
	s.hframes = 1
	s.vframes = 1
	s.frame = 0
	s.centered = false
	print("the last column = ", s.is_pixel_opaque(Vector2(63.7, 0.2)), " outside ", s.is_pixel_opaque(Vector2(64.5, 0.2)))
	s.region_enabled = true
	s.region_rect = Rect2(0, 0, 0, 0)
	print("a region of no size = ", s.get_rect())
	s.region_rect = Rect2(0, 0, 0, 10)
	s.vframes = 2
	print("a region 0 x 10 in two rows = ", s.get_rect())
	s.region_enabled = false
	s.vframes = 1
	s.connect("frame_changed", self, "note", ["frame_changed"])
	s.connect("item_rect_changed", self, "note", ["item_rect_changed"])
	s.connect("texture_changed", self, "note", ["texture_changed"])
	s.frame = 0
	print("the same frame = ", events)
	events.clear()
	s.region_rect = Rect2(1, 1, 5, 5)
	print("region set while disabled = ", events)
	events.clear()
	s.region_enabled = true
	print("region enabled = ", events)
	events.clear()
	s.texture = t
	print("the same texture = ", events)
	s.texture = null
	print("no texture = ", events)
	s.hframes = 0
	s.vframes = -1
	print("frames below one = ", s.hframes, " ", s.vframes)
	s.free()
