extends Node2D
# A camera follows a sprite that runs past the right limit; a light casts
# the shadow of an occluder; sparks fly from a fixed seed. The game quits
# after 30 frames.

var frames = 0

func picture(width, height, color):
	var image = Image.new()
	image.create(width, height, false, Image.FORMAT_RGBA8)
	image.fill(color)
	var texture = ImageTexture.new()
	texture.create_from_image(image, 0)
	return texture

func disc():
	var image = Image.new()
	image.create(32, 32, false, Image.FORMAT_RGBA8)
	image.lock()
	for y in range(32):
		for x in range(32):
			var d = Vector2(x - 15.5, y - 15.5).length() / 16.0
			var v = max(0.0, 1.0 - d)
			image.set_pixel(x, y, Color(v, v, v, v))
	image.unlock()
	var texture = ImageTexture.new()
	texture.create_from_image(image, 0)
	return texture

func _ready():
	seed(7)
	$Backdrop.texture = picture(2048, 1536, Color(0.45, 0.45, 0.5))
	$Mover.texture = picture(48, 48, Color(0, 0.3, 1))
	$Light.texture = disc()

func _process(delta):
	frames += 1
	$Mover.position.x += 8
	if frames == 30:
		print("camera at ", $Mover/Camera.get_camera_screen_center())
		get_tree().quit()
