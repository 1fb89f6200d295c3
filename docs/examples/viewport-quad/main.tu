extends Spatial

# After a few frames, reads the middle of the window: the quad fills it, and
# shows the 2D screen's colour.

var frames = 0

func _process(_delta):
	frames += 1
	if frames == 5:
		var shot = get_viewport().get_texture().get_data()
		shot.lock()
		var middle = shot.get_pixel(shot.get_width() / 2, shot.get_height() / 2)
		shot.unlock()
		var screen = $Screen/Backdrop.color
		var same = abs(middle.r - screen.r) < 0.02 and abs(middle.g - screen.g) < 0.02 and abs(middle.b - screen.b) < 0.02
		print("Viewport quad: the quad shows the screen's colour: ", same)
		get_tree().quit()
