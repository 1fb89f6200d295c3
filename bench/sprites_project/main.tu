extends Node2D

# Makes the case the command line names and quits after its frames:
#   --sprites=COUNT  how many 16x16 sprites, spread over the window
#   --move=each      a script on each sprite moves it
#   --move=loop      one script's loop moves them all
#   --move=none      they stay where they are
#   --frames=COUNT   the frames to run; the process quits after them
# The benchmark times the frames from their presents, so this script only
# counts them.

var frames_left = 0

func _ready():
	var count = 0
	var move = "none"
	for arg in OS.get_cmdline_args():
		if arg.begins_with("--sprites="):
			count = int(arg.substr(10, arg.length()))
		elif arg.begins_with("--move="):
			move = arg.substr(7, arg.length())
		elif arg.begins_with("--frames="):
			frames_left = int(arg.substr(9, arg.length()))
	var image = Image.new()
	image.create(16, 16, false, Image.FORMAT_RGBA8)
	image.fill(Color(1.0, 0.5, 0.25, 1.0))
	var texture = ImageTexture.new()
	# Filtered, no mipmaps: what LOVE's side draws with.
	texture.create_from_image(image, Texture.FLAG_FILTER)
	var each = load("res://mover_each.tu")
	var sprites = []
	for i in range(count):
		var s = Sprite.new()
		s.texture = texture
		s.centered = false
		s.position = Vector2((i * 37) % 1024, (i * 23) % 768)
		if move == "each":
			s.set_script(each)
		add_child(s)
		sprites.append(s)
	if move == "loop":
		var mover = Node.new()
		mover.set_script(load("res://mover_loop.tu"))
		mover.sprites = sprites
		add_child(mover)

func _process(delta):
	frames_left -= 1
	if frames_left <= 0:
		get_tree().quit()
