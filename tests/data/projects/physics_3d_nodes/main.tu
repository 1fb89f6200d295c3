extends Spatial

# A box that falls from 2 m onto a floor slab through a sensor area, on the
# built-in 3D server; a unit cube mesh built here shows both. After two
# seconds (120 physics frames at a fixed 60 a second) the box's height is
# printed and the game quits, its last frame showing the box at rest.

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
	$Camera.look_at_from_position(Vector3(0, 2.4, 3.4), Vector3(0, 0, 0), Vector3(0, 1, 0))
	var mesh = cube_mesh()
	$Floor/Mesh.mesh = mesh
	$Box/Mesh.mesh = mesh

func _physics_process(delta):
	frames += 1
	if frames == 120:
		print("rest %.3f sleeping %s" % [$Box.translation.y, str($Box.sleeping)])
		get_tree().quit()
