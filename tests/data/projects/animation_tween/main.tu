extends Node2D
# An animation player moves a sprite and fades a rectangle; a tween eases a
# second sprite. Each signal is printed as it comes; the game quits after 30
# frames, long after both have ended.

var frames = 0

func square(color):
	var image = Image.new()
	image.create(16, 16, false, Image.FORMAT_RGBA8)
	image.fill(color)
	var texture = ImageTexture.new()
	texture.create_from_image(image, 0)
	return texture

func _ready():
	$Mover.texture = square(Color(0, 0, 1))
	$Eased.texture = square(Color(0, 1, 0))
	$Tween.interpolate_property($Eased, "position", Vector2(24, 96), Vector2(136, 96), 0.3, Tween.TRANS_QUAD, Tween.EASE_IN_OUT)
	$Tween.start()

func _on_animation_started(name):
	print("animation_started ", name)

func _on_animation_finished(name):
	print("animation_finished ", name, " at ", $Mover.position)

func _on_tween_started(object, key):
	print("tween_started ", object.name, " ", key)

func _on_tween_completed(object, key):
	print("tween_completed ", object.name, " ", key, " at ", object.position)

func _on_tween_all_completed():
	print("tween_all_completed")

func _process(delta):
	frames += 1
	if frames == 30:
		get_tree().quit()
