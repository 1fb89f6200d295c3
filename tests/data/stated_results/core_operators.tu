extends Node

# Operators on values as a script writes them. The operands come through
# variables, so the script reader does not fold them into constants.
func _ready():
	var v = {"i7": 7, "i2": 2, "f2": 2.0, "im7": -7, "im3": -3, "i3": 3, "max": 9223372036854775807, "one": 1, "zero": 0, "fzero": 0.0, "fone": 1.0}
	print("7 / 2 = ", v.i7 / v.i2, ", 7 / 2.0 = ", v.i7 / v.f2, ", -7 / 2 = ", v.im7 / v.i2)
	print("7 % -3 = ", v.i7 % v.im3, ", -7 % 3 = ", v.im7 % v.i3)
	print("largest int + 1 = ", v.max + v.one)
	print("2 * Vector2(1, 2) = ", v.i2 * Vector2(1, 2), ", Vector2(1, 2) * 2 = ", Vector2(1, 2) * v.i2)
	print("Color * 2 = ", Color(0.25, 0.5, 0.75, 0.5) * v.i2)
	print("Quat * 2.0 = ", Quat(1, 2, 3, 4) * v.f2, ", Quat / 2.0 = ", Quat(1, 2, 3, 4) / v.f2)
	print("-Color = ", -Color(0.25, 0.5, 0.75, 1))
	var left = [1]
	var right = [2]
	var joined = left + right
	print("[1] + [2] = ", joined, ", operands = ", left, " ", right)
	print("text + path = ", "a" + NodePath("b/c"))
	print("1.0 / 0 = ", v.fone / v.zero, ", 0.0 / 0.0 is NaN = ", is_nan(v.fzero / v.fzero))
	print("Vector2(1, 2) / Vector2(0, 1) = ", Vector2(1, 2) / Vector2(0, 1))
	print("basis * x axis = ", Basis(Vector3(1, 2, 3), Vector3(4, 5, 6), Vector3(7, 8, 9)) * Vector3(1, 0, 0))
	print("identity Quat * vector = ", Quat(0, 0, 0, 1) * Vector3(1, 2, 3))
	print("1 << 4 = ", v.one << 4, ", -16 >> 2 = ", -16 >> v.i2, ", ~0 = ", ~v.zero)
	print("0 and x = ", v.zero and "x", ", text or null = ", "a" or null, ", not [] = ", not [])
	print("not identity Transform = ", not Transform(), ", not black = ", not Color(0, 0, 0, 1))
	var three = 3
	print("%d of 3 = ", "n=%d" % three, ", two %s of an array = ", "%s-%s" % ["a", "b"], ", an array as one value = ", "%s" % [[1, 2]])
	print("text in text = ", "b" in "abc", ", empty in text = ", "" in "abc")
	print("1 in [1.0] = ", v.one in [1.0], ", text 1 in [1] = ", "1" in [1])
	print("300 in bytes of 44 = ", 300 in PoolByteArray([44]), ", 2.7 in ints of 2 = ", 2.7 in PoolIntArray([2]))
	print("key with a null value = ", "k" in {"k": null}, ", a value only = ", "x" in {"k": "x"})
	var node = Node.new()
	print("property name in object = ", "name" in node, ", not a property = ", "no_such" in node)
	node.free()
	print("int of 2.9 = ", int(2.9), ", of -2.9 = ", int(-2.9), ", of true = ", int(true))
	print("float of 16777217 = ", float(16777217))
	print("Color of int = ", Color(0xff0000ff))
