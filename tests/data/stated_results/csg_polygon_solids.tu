extends Node

# The solids a CSG polygon makes by depth, by spin and along a path, read
# from the mesh it builds as a root: faces, surface area, signed volume and
# bounds.
var shapes = []

func _measure(root):
	var meshes = root.get_meshes()
	if meshes.empty():
		return "no mesh"
	var mesh = meshes[1]
	var triangles = 0
	var low = Vector3(1e9, 1e9, 1e9)
	var high = -low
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
		for p in corners:
			low = Vector3(min(low.x, p.x), min(low.y, p.y), min(low.z, p.z))
			high = Vector3(max(high.x, p.x), max(high.y, p.y), max(high.z, p.z))
		for t in range(0, corners.size(), 3):
			var p0 = corners[t]
			var p1 = corners[t + 1]
			var p2 = corners[t + 2]
			triangles += 1
			area += (p1 - p0).cross(p2 - p0).length() / 2.0
			volume += p0.dot(p1.cross(p2)) / 6.0
	return "%d faces, area %.3f, volume %.3f, from (%.2f, %.2f, %.2f) to (%.2f, %.2f, %.2f)" % [triangles, area, volume, low.x, low.y, low.z, high.x, high.y, high.z]

func _add(title, shape):
	add_child(shape)
	shapes.append([title, shape])

func _polygon(points, mode = CSGPolygon.MODE_DEPTH):
	var p = CSGPolygon.new()
	p.polygon = PoolVector2Array(points)
	p.mode = mode
	return p

func _path(name, points):
	var path = Path.new()
	path.name = name
	var curve = Curve3D.new()
	for p in points:
		curve.add_point(p)
	path.curve = curve
	add_child(path)

func _ready():
	_add("the default polygon", CSGPolygon.new())
	_add("the default square listed the other way", _polygon([Vector2(1, 0), Vector2(1, 1), Vector2(0, 1), Vector2(0, 0)]))
	var deep = _polygon([Vector2(0, 0), Vector2(2, 0), Vector2(0, 2)])
	deep.depth = 2
	_add("a triangle of area 2 at depth 2", deep)
	var ring = [Vector2(1, 0), Vector2(1, 1), Vector2(2, 1), Vector2(2, 0)]
	_add("a square from x 1 to 2 spun 360 degrees in 8 sides", _polygon(ring, CSGPolygon.MODE_SPIN))
	var half = _polygon(ring, CSGPolygon.MODE_SPIN)
	half.spin_degrees = 180
	_add("the same square spun 180 degrees", half)
	_path("Long", [Vector3(0, 0, 0), Vector3(0, 0, -3)])
	_path("Short", [Vector3(0, 0, 0), Vector3(0, 0, -0.5)])
	for row in [["the default square along a path of 3", "../Long", false], ["along a path of 0.5", "../Short", false], ["along a path of 3, joined", "../Long", true]]:
		var swept = _polygon([Vector2(0, 0), Vector2(0, 1), Vector2(1, 1), Vector2(1, 0)], CSGPolygon.MODE_PATH)
		swept.path_node = NodePath(row[1])
		swept.path_joined = row[2]
		_add(row[0], swept)
	# The shapes rebuild in calls deferred as they entered the tree: this
	# one comes after them.
	call_deferred("_report")

func _report():
	for s in shapes:
		print(s[0], ": ", _measure(s[1]))
