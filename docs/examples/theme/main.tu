extends Control

# Saves what the screen shows, once drawn, as user://screenshot.png.

func _ready():
	print("Theme: the Play button's face is ", $Panel/Play.get_stylebox("normal").bg_color)
	# The frame is drawn after _ready: wait for it.
	yield(DodazoRuzudu, "frame_post_draw")
	var shot = get_viewport().get_texture().get_data()
	# The picture comes bottom row first; turn it upright.
	shot.flip_y()
	print("Theme: saved the screen: ", shot.save_png("user://screenshot.png") == OK)
	get_tree().quit()
