extends Node2D
# Reads "key=value" lines with a regular expression into a dictionary and
# writes it to user://, then, once the noise texture has its image, checks
# that image against the noise's own and saves the noise's image for the
# test to compare with the frame on screen.

const SETTINGS = "width = 256\n# a comment\nname=noise demo\n  seed= 7 \nbroken line\n=no key\n"

func _ready():
	var re = RegEx.new()
	re.compile("^\\s*(?<key>\\w+)\\s*=\\s*(?<value>.*?)\\s*$")
	var settings = {}
	for line in SETTINGS.split("\n"):
		var m = re.search(line)
		if m:
			settings[m.get_string("key")] = m.get_string("value")
	var f = File.new()
	f.open("user://settings.json", File.WRITE)
	f.store_string(to_json(settings))
	f.close()
	print("settings ", to_json(settings))
	# Queued after the texture's own first update, so it runs once the
	# image is in place.
	call_deferred("check_noise")

func check_noise():
	var texture = $Noise.texture
	var expected = texture.noise.get_image(texture.get_width(), texture.get_height())
	var shown = texture.get_data()
	print("noise ", shown.get_width(), "x", shown.get_height(), " same ", shown.get_data() == expected.get_data())
	expected.save_png("user://noise.png")
