extends Node

# The text form of every kind of value, as print and str write it.
func _ready():
	print("null = ", null, ", true = ", true, ", -42 = ", -42, ", 2.0 = ", 2.0, ", 0.0001234 = ", 0.0001234)
	print("text = [", "a \"b\"", "], empty = [", "", "]")
	print("Vector2 = ", Vector2(1, 2.5), ", Rect2 = ", Rect2(1, 2, 3, 4), ", Plane = ", Plane(Vector3(0, 1, 0), 5))
	print("AABB = ", AABB(Vector3(1, 2, 3), Vector3(4, 5, 6)), ", Color = ", Color(1, 0.5, 0, 1))
	print("Quat = ", Quat(), ", Basis = ", Basis(), ", Transform = ", Transform(), ", Transform2D = ", Transform2D())
	print("NodePath = ", NodePath("a/b:c"), ", RID = ", RID())
	var object = Reference.new()
	print("object = ", str(object) == "[Reference:" + str(object.get_instance_id()) + "]")
	var node = Node.new()
	print("node = ", str(node) == "[Node:" + str(node.get_instance_id()) + "]")
	node.free()
	print("dictionary b then a = ", {"b": 2, "a": 1}, ", empty = ", {})
	print("dictionary of numbers 10, 9 = ", {10: "x", 9: "y"})
	print("nested = ", [1, "a", []])
