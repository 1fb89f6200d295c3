extends Node2D

# Saves the third frame the window shows to user://frame.png and quits.

var frames = 0

func _process(_delta):
	frames += 1
	if frames == 3:
		var image = get_viewport().get_texture().get_data()
		image.flip_y()
		print("frame ", image.get_size(), " saved: ", image.save_png("user://frame.png"))
		get_tree().quit()
