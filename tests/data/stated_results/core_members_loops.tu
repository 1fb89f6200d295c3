extends Node

# Reading and writing the parts of values, and the loops a script runs over
# them.
func _ready():
	var v = Vector2(1, 2)
	print("Vector2 [-1] = ", v[-1], ", [-2] = ", v[-2])
	var c = Color(0.5, 0.25, 0, 1)
	print("Color [1] = ", c[1], ", .g = ", c.g, ", [\"g\"] = ", c["g"], ", r8 = ", c.r8)
	c.r8 = 255
	print("r8 = 255 gives r = ", c.r)
	var r = Rect2(1, 2, 3, 3)
	r.end = Vector2(5, 5)
	print("Rect2 end set = ", r.size, ", end = ", r.end)
	var t = Transform(Basis(Vector3(1, 2, 3), Vector3(4, 5, 6), Vector3(7, 8, 9)), Vector3(10, 11, 12))
	print("Transform [3] = ", t[3], ", [-1] = ", t[-1], ", [0] = ", t[0])
	var s = "abc"
	s[1] = "XY"
	print("text [1] = XY gives ", s)
	s = "abc"
	s[-1] = 65
	print("text [-1] = 65 gives ", s)
	# A key through a variable is a keyed write; a constant one, p["d"], is
	# read as the named write p.d, which takes numbers only.
	var p = Plane(0, 1, 0, 0)
	var key = "d"
	p[key] = "2.5"
	print("Plane [key \"d\"] = text 2.5 gives d = ", p.d)
	var d = {"k": 1}
	print("dictionary named read .k = ", d.k)
	for n in [3, 0, -2]:
		var seen = []
		for i in n:
			seen.append(i)
		print("for over ", n, " = ", seen)
	for n in [2.5, 0.5, 0.0]:
		var seen = []
		for i in n:
			seen.append(i)
		print("for over ", n, " = ", seen, ", first is int = ", seen.empty() or typeof(seen[0]) == TYPE_INT)
	for range_vector in [Vector2(2, 5), Vector2(5, 2), Vector2(1.9, 4.2), Vector2(-1.5, 1)]:
		var seen = []
		for i in range_vector:
			seen.append(i)
		print("for over ", range_vector, " = ", seen)
	for range_vector in [Vector3(0, 10, 3), Vector3(10, 0, -3), Vector3(0, 10, -1), Vector3(5, 5, 1), Vector3(0, 10, 0)]:
		var seen = []
		for i in range_vector:
			seen.append(i)
		print("for over ", range_vector, " = ", seen)
	var chars = []
	for ch in "ab":
		chars.append(ch)
	print("for over ab = ", chars, ", over empty = ", _loop(""))
	var dict = {"x": 1, "y": 2, "z": 3}
	var keys = []
	for key in dict:
		keys.append(key)
		if key == "x":
			dict.erase("x")
	print("erasing the current key = ", keys)
	var array = [1, 2, 3]
	var items = []
	for item in array:
		items.append(item)
		array.clear()
	print("clearing the array = ", items)
	print("for over bytes of 255 = ", _loop(PoolByteArray([255])), ", reals of 0.5 = ", _loop(PoolRealArray([0.5])))

func _loop(p_value):
	var seen = []
	for item in p_value:
		seen.append(item)
	return seen
