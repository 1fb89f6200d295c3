extends Node

# Touch-screen buttons hit by shapes and bit masks, hidden, and taken out
# of the tree while held.
var vp
var events = []

func note(what):
	events.append(what)

func touch(index, pos, down):
	var ev = InputEventScreenTouch.new()
	ev.index = index
	ev.position = pos
	ev.pressed = down
	vp.input(ev)

func tap(b, pos):
	events.clear()
	touch(0, pos, true)
	var was = b.is_pressed()
	touch(0, pos, false)
	return was

func texture(w, h):
	var img = Image.new()
	img.create(w, h, false, Image.FORMAT_RGBA8)
	var t = ImageTexture.new()
	t.create_from_image(img)
	return t

func _ready():
	vp = Viewport.new()
	vp.size = Vector2(200, 200)
	add_child(vp)
	var b = TouchScreenButton.new()
	b.connect("pressed", self, "note", ["pressed"])
	b.connect("released", self, "note", ["released"])
	vp.add_child(b)
	var circle = CircleShape2D.new()
	circle.radius = 5
	b.shape = circle
	print("shape centred without a texture = ", tap(b, Vector2(0, 0)), " ", tap(b, Vector2(20, 20)))
	b.normal = texture(40, 40)
	print("shape centred on a 40 x 40 texture = ", tap(b, Vector2(20, 20)), " origin ", tap(b, Vector2(0, 0)), " texture outside the shape ", tap(b, Vector2(35, 5)))
	b.shape_centered = false
	print("shape at the origin = ", tap(b, Vector2(0, 0)), " ", tap(b, Vector2(20, 20)))
	var mask = BitMap.new()
	mask.create(Vector2(40, 40))
	mask.set_bit(Vector2(30, 30), true)
	b.bitmask = mask
	print("shape and mask = ", tap(b, Vector2(30, 30)), " ", tap(b, Vector2(0, 0)), " ", tap(b, Vector2(31, 20)))
	b.shape = null
	print("mask alone = ", tap(b, Vector2(30, 30)), " ", tap(b, Vector2(0, 0)))
	b.bitmask = null
	b.position = Vector2(50, 50)
	b.scale = Vector2(2, 2)
	print("moved and scaled texture = ", tap(b, Vector2(125, 125)), " ", tap(b, Vector2(131, 50)), " ", tap(b, Vector2(49, 49)))
	print("rect = ", b._edit_get_rect(), " use rect ", b._edit_use_rect())
	b.action = "ui_select"
	events.clear()
	touch(0, Vector2(60, 60), true)
	b.hide()
	print("hidden while held = ", events, " ", b.is_pressed(), " action ", Input.is_action_pressed("ui_select"))
	touch(0, Vector2(60, 60), true)
	b.show()
	events.clear()
	touch(0, Vector2(60, 60), true)
	vp.remove_child(b)
	print("taken out while held = ", events, " ", b.is_pressed(), " action ", Input.is_action_pressed("ui_select"))
	var started = false
	for p in b.get_property_list():
		if p["name"] == "TouchScreenButton":
			started = true
			continue
		if started and p["name"] != "script":
			print(p["name"], ": type ", p["type"], " hint ", p["hint"], " '", p["hint_string"], "' usage ", p["usage"])
	print("constants = ", TouchScreenButton.VISIBILITY_ALWAYS, " ", TouchScreenButton.VISIBILITY_TOUCHSCREEN_ONLY)
	b.free()
