extends Node
# Each row: a thread makes a sprite, changes it and hands it over; the main
# thread adds it, changes it back and waits for the thread, whose work is
# done by then. Ten frames later the screen shows what the main thread set
# last.

const ROWS = ["modulate", "self_modulate", "visible"]
var texture
var row = 0
var frames = 0
var current
var thread

func build(kind):
	var s = Sprite.new()
	s.texture = texture
	s.centered = false
	if kind == "visible":
		s.visible = false
	else:
		s.set(kind, Color(1, 0, 0))
	call_deferred("take", s, kind)

func take(s, kind):
	add_child(s)
	if kind == "visible":
		s.visible = true
	else:
		s.set(kind, Color(0, 1, 0))
	current = s
	frames = 0
	thread.wait_to_finish()

func start_row():
	thread = Thread.new()
	thread.start(self, "build", ROWS[row])

func _ready():
	var img = Image.new()
	img.create(64, 64, false, Image.FORMAT_RGBA8)
	img.fill(Color(1, 1, 1))
	texture = ImageTexture.new()
	texture.create_from_image(img)
	start_row()

func _process(_delta):
	if not current:
		return
	frames += 1
	if frames == 10:
		var image = get_viewport().get_texture().get_data()
		image.flip_y()
		image.lock()
		var c = image.get_pixel(8, 8)
		image.unlock()
		print("row %s %d %d %d" % [ROWS[row], c.r8, c.g8, c.b8])
		current.free()
		current = null
		row += 1
		if row == ROWS.size():
			get_tree().quit()
		else:
			start_row()
