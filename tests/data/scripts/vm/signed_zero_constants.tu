extends SceneTree

# Constants that are equal by value but not the same value: one function
# using both zeros keeps each of them, as a number, in a vector, in a list
# of values, whichever of them comes first.

func zero_last():
	var n = -0.0
	var p = 0.0
	print(1.0 / n, " ", 1.0 / p)

func _init():
	quit()
	var p = 0.0
	var n = -0.0
	print(1.0 / p, " ", 1.0 / n)
	zero_last()
	var c = [0.0, -0.0]
	print(1.0 / c[0], " ", 1.0 / c[1])
	var v = Vector2(0.0, 1)
	var w = Vector2(-0.0, 1)
	print(1.0 / v.x, " ", 1.0 / w.x)
	var i = 1
	var f = 1.0
	print(typeof(i), " ", typeof(f), " ", i == f)
