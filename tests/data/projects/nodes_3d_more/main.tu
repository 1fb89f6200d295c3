extends Spatial

# A floor and a column bent by its upper bone under a shadowed blue spot
# light, a row of five small cubes drawn by one multimesh, an immediate
# sphere and a reflection probe around them; quits after the third frame.

var frames = 0

# A box of the given half sizes around the centre, with optional bones: the
# vertices above y = 0.9 follow bone 1, the rest bone 0.
func box_mesh(half, centre, skinned):
	var verts = PoolVector3Array()
	var norms = PoolVector3Array()
	var bones = PoolIntArray()
	var weights = PoolRealArray()
	var axes = [Vector3(1, 0, 0), Vector3(-1, 0, 0), Vector3(0, 1, 0), Vector3(0, -1, 0), Vector3(0, 0, 1), Vector3(0, 0, -1)]
	for n in axes:
		var u = Vector3(n.y, n.z, n.x)
		var v = n.cross(u)
		var c = [n - u - v, n + u - v, n + u + v, n - u + v]
		for i in [0, 2, 1, 0, 3, 2]:
			var p = centre + c[i] * half
			verts.append(p)
			norms.append(n)
			if skinned:
				bones.append_array([1 if p.y > 0.9 else 0, 0, 0, 0])
				weights.append_array([1.0, 0.0, 0.0, 0.0])
	var arrays = []
	arrays.resize(Mesh.ARRAY_MAX)
	arrays[Mesh.ARRAY_VERTEX] = verts
	arrays[Mesh.ARRAY_NORMAL] = norms
	if skinned:
		arrays[Mesh.ARRAY_BONES] = bones
		arrays[Mesh.ARRAY_WEIGHTS] = weights
	var mesh = ArrayMesh.new()
	mesh.add_surface_from_arrays(Mesh.PRIMITIVE_TRIANGLES, arrays)
	return mesh

func _ready():
	$Camera.look_at_from_position(Vector3(0, 2.5, 5), Vector3(0, -0.5, 0), Vector3(0, 1, 0))
	$Spot.look_at_from_position(Vector3(0, 3, 2), Vector3(0, -1, 0), Vector3(0, 1, 0))
	$Floor.mesh = box_mesh(Vector3(0.5, 0.5, 0.5), Vector3(), false)

	# Two bones: the upper one, half way up, bends the top of the column
	# sideways.
	$Skeleton.add_bone("base")
	$Skeleton.add_bone("top")
	$Skeleton.set_bone_parent(1, 0)
	$Skeleton.set_bone_rest(1, Transform(Basis(), Vector3(0, 0.9, 0)))
	$Skeleton.set_bone_pose(1, Transform(Basis(Vector3(0, 0, 1), -0.6), Vector3()))
	$Skeleton/Bent.mesh = box_mesh(Vector3(0.25, 1.0, 0.25), Vector3(0, 0.9, 0), true)

	var row = MultiMesh.new()
	row.mesh = box_mesh(Vector3(0.15, 0.15, 0.15), Vector3(), false)
	row.transform_format = MultiMesh.TRANSFORM_3D
	row.instance_count = 5
	for i in range(5):
		row.set_instance_transform(i, Transform(Basis(), Vector3(i * 0.6, 0, 0)))
	$Row.multimesh = row

	$Ball.begin(Mesh.PRIMITIVE_TRIANGLES)
	$Ball.add_sphere(12, 16, 0.5)
	$Ball.end()

func _process(delta):
	frames += 1
	if frames == 3:
		get_tree().quit()
