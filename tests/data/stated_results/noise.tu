extends Node

# Procedural noise as a script sets and samples it.
func _ready():
	var noise = OpenSimplexNoise.new()
	print("a new noise = ", noise.seed, " ", noise.octaves, " ", noise.period, " ", noise.persistence, " ", noise.lacunarity)
	noise.octaves = 0
	var low = noise.octaves
	noise.octaves = 10
	print("octaves 0 and 10 = ", low, " ", noise.octaves)
	print("2dv is 2d = ", noise.get_noise_2dv(Vector2(3.5, 7.25)) == noise.get_noise_2d(3.5, 7.25))
	var flat = OpenSimplexNoise.new()
	flat.persistence = 0
	flat.octaves = 4
	var single = OpenSimplexNoise.new()
	single.octaves = 1
	print("persistence 0 is one octave = ", flat.get_noise_2d(10, 20) == single.get_noise_2d(10, 20))
	var image = noise.get_image(4, 2)
	print("image size = ", image.get_width(), " ", image.get_height())
	image.lock()
	var pixel = image.get_pixel(1, 0)
	image.unlock()
	print("a pixel is grey and opaque = ", pixel.r == pixel.g and pixel.g == pixel.b, " ", pixel.a)
	var empty = noise.get_image(0, 10)
	print("an image of width 0 = ", empty.is_empty())
	var texture = NoiseTexture.new()
	print("a new noise texture = ", texture.width, " ", texture.height, " ", texture.seamless, " ", texture.as_normalmap, " ", texture.bump_strength, " ", texture.flags, " ", texture.noise, " ", texture.has_alpha())
	# The texture follows its noise directly: a change before any flush makes
	# the first image at once.
	var follower = NoiseTexture.new()
	follower.width = 4
	follower.height = 4
	var followed = OpenSimplexNoise.new()
	follower.noise = followed
	var flags = []
	for c in followed.get_signal_connection_list("changed"):
		if c.target == follower:
			flags.append(c.flags)
	followed.seed = 9
	print("noise connection flags = ", flags, ", an image at once after a change = ", follower.get_data() != null)
