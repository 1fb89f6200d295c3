extends Spatial

# A camera rides a path around an animated 3D sprite whose four frames are
# made here, each its own colour; the script moves the follower a step each
# physics frame and quits after 30 frames.

const COLOURS = [Color(1, 0, 0), Color(0, 1, 0), Color(0, 0, 1), Color(1, 1, 0)]

var frames = 0

func frame_texture(colour):
	var image = Image.new()
	image.create(8, 8, false, Image.FORMAT_RGBA8)
	image.fill(colour)
	var texture = ImageTexture.new()
	texture.create_from_image(image, 0)
	return texture

func _ready():
	var curve = $Path.curve
	curve.add_point(Vector3(-3, 1, 6))
	curve.add_point(Vector3(0, 1.5, 5))
	curve.add_point(Vector3(3, 1, 6))
	var sprite_frames = SpriteFrames.new()
	for colour in COLOURS:
		sprite_frames.add_frame("default", frame_texture(colour))
	sprite_frames.set_animation_speed("default", 4)
	$Sprite.frames = sprite_frames
	$Sprite.play()

func _physics_process(delta):
	frames += 1
	$Path/Follow.offset = frames * 0.1
	$Path/Follow/Camera.look_at($Sprite.global_transform.origin, Vector3(0, 1, 0))
	if frames == 30:
		get_tree().quit()
