extends Navigation2D
# A walled room of floor tiles under a navigation: the walls are one
# autotile whose subtiles follow their neighbours, the floor tiles carry
# navigation squares. The game prints the path between two floor cells and
# quits after a few frames.

var frames = 0

func picture(width, height, color):
	var image = Image.new()
	image.create(width, height, false, Image.FORMAT_RGBA8)
	image.fill(color)
	var texture = ImageTexture.new()
	texture.create_from_image(image, 0)
	return texture

func wall_sheet():
	var image = Image.new()
	image.create(64, 64, false, Image.FORMAT_RGBA8)
	image.lock()
	for y in range(64):
		for x in range(64):
			var i = x / 16
			var j = y / 16
			var c = Color(0.25 + 0.2 * i, 0.2 + 0.2 * j, 0.3)
			if x % 16 == 0 or y % 16 == 0:
				c = c * 0.5
			image.set_pixel(x, y, c)
	image.unlock()
	var texture = ImageTexture.new()
	texture.create_from_image(image, 0)
	return texture

func _ready():
	var tiles = $Map.tile_set
	tiles.tile_set_texture(0, picture(16, 16, Color(0.2, 0.45, 0.25)))
	tiles.tile_set_texture(1, wall_sheet())
	$Map.update_bitmask_region()

func _process(delta):
	frames += 1
	if frames == 3:
		var from = $Map.map_to_world(Vector2(2, 1)) + Vector2(5, 3) + $Map.position
		var to = $Map.map_to_world(Vector2(6, 4)) + Vector2(11, 6) + $Map.position
		print("path ", get_simple_path(from, to))
		print("straight ", get_simple_path(from, to, false).size())
		get_tree().quit()
