extends Node
# Draws an SVG file into an image and prints its size and two pixels: the
# red square's and the transparent corner's.

func _ready():
	var image = Image.new()
	var err = image.load("res://square.svg")
	print("svg ", err, " ", image.get_width(), "x", image.get_height())
	image.lock()
	print("inside ", image.get_pixel(8, 8).to_html(), " corner ", image.get_pixel(1, 1).to_html())
	image.unlock()
