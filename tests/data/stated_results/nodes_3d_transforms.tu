extends Node

# 3D nodes placed by a script: the transform tree, top-level children,
# scales and relative transforms.
func _ready():
	var outside = Spatial.new()
	outside.translation = Vector3(1, 2, 3)
	print("global transform outside the tree = ", outside.global_transform)
	outside.free()
	var parent = Spatial.new()
	add_child(parent)
	var child = Spatial.new()
	parent.add_child(child)
	child.translation = Vector3(1, 0, 0)
	parent.translation = Vector3(10, 0, 0)
	print("a child follows its parent = ", child.global_transform.origin)
	var top = Spatial.new()
	parent.add_child(top)
	top.set_as_toplevel(true)
	top.translation = Vector3(0, 5, 0)
	parent.translation = Vector3(20, 0, 0)
	print("a top-level child stays = ", top.global_transform.origin)
	var between = Node.new()
	parent.add_child(between)
	var cut = Spatial.new()
	between.add_child(cut)
	print("under a plain node = ", cut.global_transform.origin, " ", cut.get_parent_spatial())
	var t = Transform(Basis(Vector3(0, 1, 0), 0.5).scaled(Vector3(2, 3, 4)), Vector3(1, 2, 3))
	child.rotation = Vector3(1, 1, 1)
	child.transform = t
	print("set_transform then get_transform = ", child.transform == t)
	child.transform = Transform(Basis().scaled(Vector3(-1, -1, -1)), Vector3())
	print("a negative determinant = ", child.scale)
