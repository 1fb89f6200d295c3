extends Node

# What CSG union, intersection and subtraction of two boxes give, read from
# the mesh the root shape builds: its triangles, surface area and signed
# volume, which do not depend on how the faces were cut up.
var roots = []

func _box(size, at, operation = CSGShape.OPERATION_UNION):
	var box = CSGBox.new()
	box.width = size
	box.height = size
	box.depth = size
	box.translation = at
	box.operation = operation
	return box

func _combine(title, first, second):
	var root = CSGCombiner.new()
	root.add_child(first)
	root.add_child(second)
	add_child(root)
	roots.append([title, root])

func _measure(root):
	var meshes = root.get_meshes()
	if meshes.empty():
		return "no mesh"
	var mesh = meshes[1]
	var triangles = 0
	var area = 0.0
	var volume = 0.0
	for s in mesh.get_surface_count():
		var arrays = mesh.surface_get_arrays(s)
		var v = arrays[Mesh.ARRAY_VERTEX]
		var index = arrays[Mesh.ARRAY_INDEX]
		var corners = []
		if index and index.size() > 0:
			for i in index:
				corners.append(v[i])
		else:
			corners = Array(v)
		for t in range(0, corners.size(), 3):
			var p0 = corners[t]
			var p1 = corners[t + 1]
			var p2 = corners[t + 2]
			triangles += 1
			area += (p1 - p0).cross(p2 - p0).length() / 2.0
			volume += p0.dot(p1.cross(p2)) / 6.0
	return "%d triangles, area %.3f, volume %.3f" % [triangles, area, volume]

func _ready():
	var U = CSGShape.OPERATION_UNION
	var I = CSGShape.OPERATION_INTERSECTION
	var S = CSGShape.OPERATION_SUBTRACTION
	var one = CSGBox.new()
	add_child(one)
	roots.append(["one box of 2", one])
	for op in [U, I, S]:
		var name = ["union", "intersection", "subtraction"][op]
		_combine(name + " of boxes far apart", _box(2, Vector3()), _box(2, Vector3(10, 0, 0), op))
		_combine(name + " of a box of 1 inside one of 4", _box(4, Vector3()), _box(1, Vector3(0.5, 0.5, 0.5), op))
		_combine(name + " of two boxes of 2 one apart", _box(2, Vector3()), _box(2, Vector3(1, 0, 0), op))
		_combine(name + " of two boxes of 2 apart by 0.7, 0.6, 0.3", _box(2, Vector3()), _box(2, Vector3(0.7, 0.6, 0.3), op))
	# The shapes rebuild in calls deferred as they entered the tree: this
	# one comes after them.
	call_deferred("_report")

func _report():
	for r in roots:
		print(r[0], ": ", _measure(r[1]))
