extends Node

# Values built from several arguments, as a script builds them.
func _ready():
	print("plane of three points on a line = ", Plane(Vector3(0, 0, 0), Vector3(1, 1, 1), Vector3(2, 2, 2)))
	print("colour of three components = ", Color(0.2, 0.4, 0.6).a)
	var b = Basis(Vector3(1, 2, 3), Vector3(4, 5, 6), Vector3(7, 8, 9))
	print("basis from axes keeps them = ", b.x, " ", b.y, " ", b.z)
	print("basis first row = ", b.tdotx(Vector3(1, 0, 0)), " ", b.tdoty(Vector3(1, 0, 0)), " ", b.tdotz(Vector3(1, 0, 0)))
	var t = Transform2D(Vector2(2, 1), Vector2(3, 5), Vector2(7, 8))
	print("transform2d from axes keeps them = ", t.x, " ", t.y, " ", t.origin)
	var shared = [1]
	var other = shared
	shared.push_back(2)
	print("a method on a shared array = ", other)
