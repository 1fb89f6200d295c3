extends Node

# Built-in constructors, constants and calls on values as a script writes
# them.
func _ready():
	print("Vector2() = ", Vector2(), ", Color() = ", Color(), ", Transform2D() = ", Transform2D())
	print("Vector2(1, 2) of ints = ", Vector2(1, 2))
	print("Plane(v, 5) = ", Plane(Vector3(0, 1, 0), 5), ", Plane of three points = ", Plane(Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 0, 1)))
	print("Color of html red = ", Color("#ff0000"), ", of int = ", Color(0xFF0000FF))
	var tenth = 0.1
	print("float of the int 16777217 = ", float(16777217), ", of the text 0.1 is the 32-bit 0.1 = ", float("0.1") != tenth)
	var shared = [1]
	var same = Array(shared)
	same.push_back(2)
	print("Array(a) is the same array = ", shared)
	print("Vector3.AXIS_Y = ", Vector3.AXIS_Y, ", Vector3.UP = ", Vector3.UP, ", Vector2.UP = ", Vector2.UP)
	print("Vector3.INF = ", Vector3.INF)
	print("Color.aliceblue = ", Color.aliceblue, ", gray = ", Color.gray, ", webgray = ", Color.webgray)
	print("Transform2D.IDENTITY = ", Transform2D.IDENTITY, ", Transform.FLIP_Z = ", Transform.FLIP_Z)
	print("find one argument = ", "abcb".find("b"), ", rfind one argument = ", "abcb".rfind("b"))
	var bytes = PoolIntArray([1])
	bytes.push_back(2)
	print("push_back changes the variable = ", bytes)
