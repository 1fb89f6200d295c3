extends Node

# The brushes of CSG primitives and of a CSG mesh, read from the mesh each
# builds as a root: faces, signed volume, bounds and split normals.
var shapes = []

func _measure(root):
	var meshes = root.get_meshes()
	if meshes.empty():
		return "no mesh"
	var mesh = meshes[1]
	var faces = 0
	var volume = 0.0
	var low = Vector3(1e9, 1e9, 1e9)
	var high = -low
	var normals = {}
	for s in mesh.get_surface_count():
		var arrays = mesh.surface_get_arrays(s)
		var v = arrays[Mesh.ARRAY_VERTEX]
		var n = arrays[Mesh.ARRAY_NORMAL]
		for i in v.size():
			low = Vector3(min(low.x, v[i].x), min(low.y, v[i].y), min(low.z, v[i].z))
			high = Vector3(max(high.x, v[i].x), max(high.y, v[i].y), max(high.z, v[i].z))
			if not normals.has(v[i]):
				normals[v[i]] = {}
			normals[v[i]][n[i]] = true
		for t in range(0, v.size(), 3):
			faces += 1
			volume += v[t].dot(v[t + 1].cross(v[t + 2])) / 6.0
	if faces == 0:
		return "no faces"
	var split = 0
	for p in normals:
		if normals[p].size() > 1:
			split += 1
	return "%d faces, volume %.3f, from (%.2f, %.2f, %.2f) to (%.2f, %.2f, %.2f), %d corners of split normals" % [faces, volume, low.x, low.y, low.z, high.x, high.y, high.z, split]

func _add(title, shape):
	add_child(shape)
	shapes.append([title, shape])

func _mesh_of(surfaces):
	var mesh = ArrayMesh.new()
	for s in surfaces:
		var arrays = []
		arrays.resize(Mesh.ARRAY_MAX)
		arrays[Mesh.ARRAY_VERTEX] = PoolVector3Array(s[1])
		if s.size() > 2:
			arrays[Mesh.ARRAY_INDEX] = PoolIntArray(s[2])
		mesh.add_surface_from_arrays(s[0], arrays)
	return mesh

func _ready():
	_add("the default box", CSGBox.new())
	var mirrored = CSGBox.new()
	mirrored.width = -2
	_add("a box of width -2", mirrored)
	_add("the default sphere", CSGSphere.new())
	var flat_ring = CSGSphere.new()
	flat_ring.rings = 0
	_add("a sphere of rings 0", flat_ring)
	_add("the default cylinder", CSGCylinder.new())
	var cone = CSGCylinder.new()
	cone.cone = true
	_add("the default cone", cone)
	for radii in [[3, 2], [2, 3], [2, 2]]:
		var torus = CSGTorus.new()
		torus.inner_radius = radii[0]
		torus.outer_radius = radii[1]
		_add("a torus of inner %d and outer %d" % radii, torus)
	var two = CSGMesh.new()
	two.mesh = _mesh_of([
		[Mesh.PRIMITIVE_TRIANGLES, [Vector3(0, 0, 0), Vector3(0, 1, 0), Vector3(1, 0, 0)], [0, 1, 2]],
		[Mesh.PRIMITIVE_TRIANGLES, [Vector3(0, 0, 1), Vector3(0, 1, 1), Vector3(1, 0, 1)]]])
	_add("a mesh of an indexed and an unindexed triangle", two)
	var lines = CSGMesh.new()
	lines.mesh = _mesh_of([[Mesh.PRIMITIVE_LINES, [Vector3(), Vector3(1, 0, 0)]]])
	_add("a mesh of lines only", lines)
	var cube = CSGMesh.new()
	cube.mesh = CubeMesh.new()
	_add("a cube mesh", cube)
	var ball = CSGMesh.new()
	ball.mesh = SphereMesh.new()
	_add("a sphere mesh", ball)
	# The shapes rebuild in calls deferred as they entered the tree: this
	# one comes after them.
	call_deferred("_report")

func _report():
	for s in shapes:
		print(s[0], ": ", _measure(s[1]))
