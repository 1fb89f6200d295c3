extends Node

# Noise images and their pixels read back against the noise they sample,
# the seamless image's wrap, and which settings tell the noise changed.
var changes = 0

func on_changed():
	changes += 1

func value(n):
	return int(clamp(((n + 1) * 0.5) * 255, 0, 255))

func _ready():
	var noise = OpenSimplexNoise.new()
	noise.seed = 5
	var img = noise.get_image(4, 2)
	img.lock()
	var bad = []
	for i in 2:
		for j in 4:
			if img.get_pixel(j, i).r8 != value(noise.get_noise_2d(i, j)):
				bad.append([i, j])
	img.unlock()
	print("image pixels differing from noise(row, column) = ", bad, " format ", img.get_format(), " mipmaps ", img.has_mipmaps())
	var wrap = noise.get_seamless_image(16)
	var r = 16 * 0.15915494309189535
	wrap.lock()
	var a = 2 * PI * (1.0 / 16 * 3)
	var b = 2 * PI * (1.0 / 16 * 5)
	print("seamless pixel (row 5, column 3) = ", wrap.get_pixel(3, 5).r8 == value(noise.get_noise_4d(r * sin(a), r * cos(a), r * sin(b), r * cos(b))), " size ", wrap.get_width(), " x ", wrap.get_height(), " alpha ", wrap.get_pixel(0, 0).a8)
	wrap.unlock()
	var one = OpenSimplexNoise.new()
	one.octaves = 1
	one.period = 10
	var two = OpenSimplexNoise.new()
	two.octaves = 2
	two.period = 10
	two.persistence = 0.25
	two.lacunarity = 3
	var lower = OpenSimplexNoise.new()
	lower.seed = 2
	lower.octaves = 1
	lower.period = 10
	var shared = (one.get_noise_2d(1, 2) + 0.25 * lower.get_noise_2d(3, 6)) / 1.25
	print("two octaves sum their contexts = ", abs(two.get_noise_2d(1, 2) - shared) < 0.000001, " ", two.get_noise_2d(1, 2) != one.get_noise_2d(1, 2))
	noise.connect("changed", self, "on_changed")
	noise.seed = 5
	noise.period = 64
	noise.persistence = 0.5
	noise.lacunarity = 2
	noise.octaves = 3
	print("same values = changes ", changes)
	noise.octaves = 6
	noise.octaves = 7
	print("octaves 7 while 6 = ", noise.octaves, " changes ", changes)
	noise.period = -5
	noise.lacunarity = 0
	print("unclamped = ", noise.period, " ", noise.lacunarity, " changes ", changes)
