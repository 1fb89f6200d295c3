extends Node

# A 2D line's settings as a script sets them.
func _ready():
	var line = Line2D.new()
	print("a new line = ", line.width, " ", line.round_precision, " ", line.sharp_limit)
	for n in [0, -4, 1, 8, 1024, 1025, 5000, 1 << 30]:
		line.round_precision = n
		print("round precision ", n, " = ", line.round_precision)
	line.set_round_precision(2147483647)
	print("set_round_precision 2147483647 = ", line.get_round_precision())
	line.width = -3
	print("width -3 = ", line.width)
	line.sharp_limit = -1
	print("sharp limit -1 = ", line.sharp_limit)
	line.free()
