extends Node

# Touch-screen buttons pressed and released by touches a game receives.
var vp
var events = []

func note(what):
	events.append(what)

func touch(index, pos, down, device = 0):
	var ev = InputEventScreenTouch.new()
	ev.index = index
	ev.position = pos
	ev.pressed = down
	ev.device = device
	vp.input(ev)

func drag(index, pos):
	var ev = InputEventScreenDrag.new()
	ev.index = index
	ev.position = pos
	vp.input(ev)

func button(tex_size, action):
	var b = TouchScreenButton.new()
	if tex_size != Vector2():
		var img = Image.new()
		img.create(int(tex_size.x), int(tex_size.y), false, Image.FORMAT_RGBA8)
		var t = ImageTexture.new()
		t.create_from_image(img)
		b.normal = t
	b.action = action
	b.connect("pressed", self, "note", ["pressed"])
	b.connect("released", self, "note", ["released"])
	vp.add_child(b)
	return b

func _ready():
	vp = Viewport.new()
	vp.size = Vector2(200, 200)
	add_child(vp)
	var b = button(Vector2(20, 20), "ui_accept")
	touch(0, Vector2(10, 10), true)
	print("pressed inside = ", events, " action ", Input.is_action_pressed("ui_accept"), " ", b.is_pressed())
	touch(1, Vector2(5, 5), true)
	touch(1, Vector2(5, 5), false)
	print("a second finger on and off = ", events, " ", b.is_pressed())
	touch(0, Vector2(100, 100), false)
	print("lifted outside = ", events, " action ", Input.is_action_pressed("ui_accept"))
	events.clear()
	b.passby_press = true
	touch(0, Vector2(10, 10), true)
	drag(0, Vector2(150, 150))
	print("passby, slid out = ", events)
	drag(0, Vector2(10, 10))
	print("slid back in = ", events)
	touch(0, Vector2(10, 10), false)
	events.clear()
	touch(0, Vector2(10, 10), true, 3)
	print("another device = ", events)
	b.free()
	var none = button(Vector2(), "")
	touch(0, Vector2(0, 0), true)
	touch(0, Vector2(0, 0), false)
	print("no texture, shape or mask = ", events)
	none.free()
	events.clear()
	var quiet = button(Vector2(20, 20), "")
	touch(0, Vector2(10, 10), true)
	print("an empty action = ", events, " accept ", Input.is_action_pressed("ui_accept"))
	touch(0, Vector2(10, 10), false)
	print("defaults = ", quiet.visibility_mode, " ", quiet.shape_centered, " ", quiet.shape_visible, " ", quiet.passby_press)
