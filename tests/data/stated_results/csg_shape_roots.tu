extends Node

# The script quits the tree itself.
# What a CSG root builds from its children: which operations apply, one
# surface per material, inverted and smooth faces, tangents, the meshes an
# inner shape and a root return, and the collision body of a root.
var roots = {}
var frame = 0

func _box(at, operation = CSGShape.OPERATION_UNION, material = null):
	var box = CSGBox.new()
	box.translation = at
	box.operation = operation
	box.material = material
	return box

func _combiner(name, children):
	var root = CSGCombiner.new()
	for c in children:
		root.add_child(c)
	add_child(root)
	roots[name] = root
	return root

func _surfaces(root):
	var meshes = root.get_meshes()
	return meshes[1] if meshes.size() == 2 else null

func _volume(root):
	var mesh = _surfaces(root)
	if mesh == null:
		return "no mesh"
	var volume = 0.0
	for s in mesh.get_surface_count():
		var v = mesh.surface_get_arrays(s)[Mesh.ARRAY_VERTEX]
		for t in range(0, v.size(), 3):
			volume += v[t].dot(v[t + 1].cross(v[t + 2])) / 6.0
	return "%.3f" % volume

# How many corners of the mesh share a position with another corner and
# still have another normal there.
func _split_normals(root):
	var mesh = _surfaces(root)
	var normals = {}
	for s in mesh.get_surface_count():
		var arrays = mesh.surface_get_arrays(s)
		var v = arrays[Mesh.ARRAY_VERTEX]
		var n = arrays[Mesh.ARRAY_NORMAL]
		for i in v.size():
			if not normals.has(v[i]):
				normals[v[i]] = {}
			normals[v[i]][n[i]] = true
	var split = 0
	for p in normals:
		if normals[p].size() > 1:
			split += 1
	return split

# Whether every normal of the mesh points away from the origin.
func _normals_outward(root):
	var mesh = _surfaces(root)
	var arrays = mesh.surface_get_arrays(0)
	var v = arrays[Mesh.ARRAY_VERTEX]
	var n = arrays[Mesh.ARRAY_NORMAL]
	for i in v.size():
		if n[i].dot(v[i]) <= 0:
			return false
	return true

var m1 = SpatialMaterial.new()
var m2 = SpatialMaterial.new()
var m3 = SpatialMaterial.new()

func _ready():
	_combiner("first child subtracts", [_box(Vector3(), CSGShape.OPERATION_SUBTRACTION), _box(Vector3(1, 0, 0))])
	_combiner("second child subtracts", [_box(Vector3()), _box(Vector3(1, 0, 0), CSGShape.OPERATION_SUBTRACTION)])
	_combiner("three materials, one cut away", [_box(Vector3(), CSGShape.OPERATION_UNION, m1), _box(Vector3(20, 0, 0)), _box(Vector3(10, 0, 0), CSGShape.OPERATION_UNION, m2), _box(Vector3(40, 0, 0), CSGShape.OPERATION_SUBTRACTION, m3)])
	var plain = CSGBox.new()
	add_child(plain)
	roots["a box"] = plain
	var inverted = CSGBox.new()
	inverted.invert_faces = true
	add_child(inverted)
	roots["an inverted box"] = inverted
	var smooth = CSGSphere.new()
	smooth.smooth_faces = true
	add_child(smooth)
	roots["a smooth sphere"] = smooth
	var flat = CSGSphere.new()
	flat.smooth_faces = false
	add_child(flat)
	roots["a flat sphere"] = flat
	var bare = CSGBox.new()
	bare.calculate_tangents = false
	add_child(bare)
	roots["without tangents"] = bare
	_combiner("an empty combiner", [])

	# Bodies: a root with collision, and an inner shape with collision
	# under a root without.
	var solid = CSGBox.new()
	solid.translation = Vector3(0, 0, 100)
	solid.use_collision = true
	add_child(solid)
	var inner = _box(Vector3(0, 0, 200))
	inner.use_collision = true
	var holder = _combiner("a root whose child has collision", [inner])
	inner_meshes = inner.get_meshes()
	call_deferred("_report")

var inner_meshes

func _report():
	print("a combiner of a subtracting first child and a second: volume ", _volume(roots["first child subtracts"]))
	print("a combiner of a first child and a subtracting second: volume ", _volume(roots["second child subtracts"]))
	var mesh = _surfaces(roots["three materials, one cut away"])
	var order = []
	for s in mesh.get_surface_count():
		var m = mesh.surface_get_material(s)
		order.append("m1" if m == m1 else ("m2" if m == m2 else ("m3" if m == m3 else str(m))))
	print("materials m1, none, m2 and a cut-away m3: surfaces ", order)
	print("a box: volume ", _volume(roots["a box"]), ", normals outward ", _normals_outward(roots["a box"]))
	print("an inverted box: volume ", _volume(roots["an inverted box"]), ", normals outward ", _normals_outward(roots["an inverted box"]))
	print("corners with more than one normal: smooth sphere ", _split_normals(roots["a smooth sphere"]), ", flat sphere above 0 ", _split_normals(roots["a flat sphere"]) > 0)
	print("tangents: with ", _surfaces(roots["a box"]).surface_get_arrays(0)[Mesh.ARRAY_TANGENT] != null, ", without ", _surfaces(roots["without tangents"]).surface_get_arrays(0)[Mesh.ARRAY_TANGENT])
	var meshes = roots["a box"].get_meshes()
	print("a root's meshes: ", meshes.size(), " ", meshes[0] == Transform(), "; an inner shape's: ", inner_meshes, " ", roots["a root whose child has collision"].get_child(0).get_meshes())
	print("an empty combiner's meshes: ", roots["an empty combiner"].get_meshes())

func _physics_process(_delta):
	frame += 1
	if frame < 3:
		return
	var space = get_tree().root.world.direct_space_state
	var on_root = space.intersect_ray(Vector3(0, 10, 100), Vector3(0, -10, 100))
	var on_inner = space.intersect_ray(Vector3(0, 10, 200), Vector3(0, -10, 200))
	print("a ray meets the root with collision at ", on_root.position if on_root else "nothing", ", the inner shape with collision: ", on_inner)
	get_tree().quit()
