extends Spatial

# A unit cube built here (no import needed) for the cube and the slab, lit
# by the directional light with its shadow and the orange omni light; quits
# after the third frame.

var frames = 0

func cube_mesh():
	var verts = PoolVector3Array()
	var norms = PoolVector3Array()
	var axes = [Vector3(1, 0, 0), Vector3(-1, 0, 0), Vector3(0, 1, 0), Vector3(0, -1, 0), Vector3(0, 0, 1), Vector3(0, 0, -1)]
	for n in axes:
		var u = Vector3(n.y, n.z, n.x)
		var v = n.cross(u)
		var c = [n - u - v, n + u - v, n + u + v, n - u + v]
		for i in [0, 2, 1, 0, 3, 2]:
			verts.append(c[i] * 0.5)
			norms.append(n)
	var arrays = []
	arrays.resize(Mesh.ARRAY_MAX)
	arrays[Mesh.ARRAY_VERTEX] = verts
	arrays[Mesh.ARRAY_NORMAL] = norms
	var mesh = ArrayMesh.new()
	mesh.add_surface_from_arrays(Mesh.PRIMITIVE_TRIANGLES, arrays)
	return mesh

func _ready():
	$Camera.look_at_from_position(Vector3(0, 2.4, 3.4), Vector3(0, -0.5, 0), Vector3(0, 1, 0))
	var mesh = cube_mesh()
	$Cube.mesh = mesh
	$Slab.mesh = mesh

func _process(delta):
	frames += 1
	if frames == 3:
		get_tree().quit()
