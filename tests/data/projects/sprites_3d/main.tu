extends Spatial

# Sprites of one 16 x 16 picture in four coloured quarters (red top left,
# green top right, blue bottom left, yellow bottom right): plain, flipped
# either way, a region of the green quarter, frame 3 of a 2 x 2 grid, half
# opaque, lying on the Y axis and standing on the X axis turned towards the
# camera; quits after the third frame.

var frames = 0

func quarters():
	var image = Image.new()
	image.create(16, 16, false, Image.FORMAT_RGBA8)
	image.lock()
	for y in range(16):
		for x in range(16):
			var c = Color(1, 0, 0)
			if x >= 8 and y < 8:
				c = Color(0, 1, 0)
			elif x < 8 and y >= 8:
				c = Color(0, 0, 1)
			elif x >= 8 and y >= 8:
				c = Color(1, 1, 0)
			image.set_pixel(x, y, c)
	image.unlock()
	var texture = ImageTexture.new()
	texture.create_from_image(image, 0)
	return texture

func _ready():
	$Camera.look_at_from_position(Vector3(0, 1.6, 6), Vector3(0, 0, 0), Vector3(0, 1, 0))
	var texture = quarters()
	for sprite in [$Plain, $FlipH, $FlipV, $Region, $Frame, $Half, $Lying, $Side]:
		sprite.texture = texture

func _process(delta):
	frames += 1
	if frames == 3:
		get_tree().quit()
