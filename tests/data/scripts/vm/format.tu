extends SceneTree

# The % operator on strings: formats that fit their values, and each way a
# format can fail, whose report names the formatter's reason.

func good():
	print("%d|%5d|%-5d|%05d|%+d" % [42, 42, 42, 42, 42])
	print("%x|%X|%o|%c|%c" % [255, 255, 8, 65, "z"])
	print("%f|%.2f|%8.3f|%-8.1f|" % [1.5, 3.14159, 2.5, 2.5])
	print("%s and %s" % ["a", [1, 2]], " ", "%s" % 7, " ", "%%" % [], " ", "%*d" % [5, 3], " ", "%.*f" % [1, 2.25])

func bad(format, values):
	var r = format % values
	print("after a failed format: ", r)

func _init():
	# First, so that a call ended by an error still lets the run end.
	quit()
	good()
	bad("%d %d", [1])
	bad("%d", [1, 2])
	bad("%d", ["x"])
	bad("%q", [1])
	bad("100%", [])
	bad("%c", [256])
	bad("%c", [-1])
	bad("%c", ["ab"])
	bad("%*d", ["x", 1])
	bad("%.2.3f", [1.0])
	bad("%s", [])
