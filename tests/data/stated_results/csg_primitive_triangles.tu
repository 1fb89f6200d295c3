extends Node

# The script quits the tree itself.
# CSG primitives built alone: how many triangles each default shape
# gives, and the box they span.
var shapes = []
var frame = 0

func add(title, node):
	add_child(node)
	shapes.append([title, node])

func measure(root):
	var meshes = root.get_meshes()
	if meshes.empty():
		return "no mesh"
	var mesh = meshes[1]
	var triangles = 0
	var low = Vector3(1e9, 1e9, 1e9)
	var high = -low
	for s in mesh.get_surface_count():
		var arrays = mesh.surface_get_arrays(s)
		var v = arrays[Mesh.ARRAY_VERTEX]
		triangles += v.size() / 3 if not arrays[Mesh.ARRAY_INDEX] else arrays[Mesh.ARRAY_INDEX].size() / 3
		for p in v:
			low = Vector3(min(low.x, p.x), min(low.y, p.y), min(low.z, p.z))
			high = Vector3(max(high.x, p.x), max(high.y, p.y), max(high.z, p.z))
	if triangles == 0:
		return "0 triangles in %d surfaces" % mesh.get_surface_count()
	return "%d triangles from %s to %s" % [triangles, low.snapped(Vector3(0.001, 0.001, 0.001)), high.snapped(Vector3(0.001, 0.001, 0.001))]

func _ready():
	add("default sphere", CSGSphere.new())
	add("default cylinder", CSGCylinder.new())
	var cone = CSGCylinder.new()
	cone.cone = true
	add("cone", cone)
	var a = CSGTorus.new()
	a.inner_radius = 3
	a.outer_radius = 2
	add("torus inner 3 outer 2", a)
	var b = CSGTorus.new()
	b.inner_radius = 2
	b.outer_radius = 3
	add("torus inner 2 outer 3", b)
	var flat = CSGTorus.new()
	flat.inner_radius = 2
	flat.outer_radius = 2
	add("torus inner 2 outer 2", flat)
	add("default polygon", CSGPolygon.new())
	var spin = CSGPolygon.new()
	spin.mode = CSGPolygon.MODE_SPIN
	spin.spin_sides = 8
	spin.spin_degrees = 360
	add("polygon spun 360 degrees in 8 sides", spin)
	var rings = CSGSphere.new()
	rings.rings = 0
	add("sphere of rings 0", rings)

func _process(_delta):
	frame += 1
	if frame == 2:
		for s in shapes:
			print(s[0], " = ", measure(s[1]))
		get_tree().quit()
