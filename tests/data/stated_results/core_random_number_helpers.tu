extends Node

# Random generators seeded and drawn by a script, and the number helpers:
# easing, snapping, wrapping and the decibel conversions.
func _ready():
	var a = RandomNumberGenerator.new()
	print("new seed = ", a.get_seed(), " ", a.seed)
	a.seed = 12345
	var s0 = a.get_seed()
	var d1 = a.randi()
	var s1 = a.get_seed()
	var d2 = a.randi()
	print("seed after draws = ", s0, " ", s1 != 12345, " ", d1 != d2)
	var b = RandomNumberGenerator.new()
	b.seed = 12345
	print("same seed same draws = ", b.randi() == d1, " ", b.randi() == d2)
	var c = RandomNumberGenerator.new()
	c.seed = 7
	var seq = []
	for i in range(3):
		seq.append(c.randi())
	print("seed 7 draws = ", seq)
	c.seed = 7
	print("seed 7 randf = ", c.randf(), " randf_range = ", c.randf_range(10, 20), " randi_range = ", c.randi_range(1, 6), " ", c.randi_range(4, 4), " randfn = ", c.randfn(), " ", c.randfn(5, 0))
	c.seed = 7
	var r = c.randi()
	c.seed = 7
	print("randi_range from the draw = ", c.randi_range(-3, 3) == -3 + (r % 7))
	var lo = 0
	var hi = 0
	c.seed = 99
	for i in range(1000):
		var v = c.randi_range(0, 9)
		if v == 0:
			lo += 1
		if v < 0 or v > 9:
			hi += 1
	print("randi_range 0..9 in range = ", hi == 0, " zeros seen = ", lo > 0)
	for row in [[0.5, 1], [0.3, 0], [0.25, -2], [0.75, -2], [-1, 2], [2, 0.5], [0.5, 0.5], [0.5, 2], [0.5, -1]]:
		print("ease ", row, " = ", ease(row[0], row[1]))
	for row in [[7, 5], [7.5, 5], [3.3, 0], [-7.5, 5], [-2.5, 1], [0.126, 0.01]]:
		print("stepify ", row, " = ", stepify(row[0], row[1]))
	for row in [[5, 2, 1], [-5, 2, 1], [1, 2, 1], [10, 0.5, 4]]:
		print("dectime ", row, " = ", dectime(row[0], row[1], row[2]))
	print("lerps = ", lerp(2, 4, 0.25), " ", inverse_lerp(2, 4, 3.5), " ", range_lerp(5, 0, 10, 100, 200), " ", lerp(0, 10, 1.5))
	print("decibels = ", linear2db(1.0), " ", stepify(linear2db(0.5), 0.0001), " ", db2linear(0), " ", stepify(db2linear(-6), 0.0001), " ", linear2db(0))
	print("degrees = ", deg2rad(180), " ", rad2deg(PI), " ", round(2.5), " ", round(-2.5), " ", round(-0.4))
	print("wrapf = ", wrapf(-1, 0, 3), " ", wrapf(7, 3, 3.000001), " ", wrapf(-370, 0, 360), " ", wrapi(-7, 0, 3), " ", wrapi(-7, -3, 0))
	print("fposmod = ", fposmod(-1.5, 1), " ", fposmod(1.5, -1), " ", fposmod(4, 2), " ", fmod(-1.5, 1))
