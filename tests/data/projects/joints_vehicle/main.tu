extends Spatial

# A car on four ray-cast wheels stands on a floor for a second, then its
# engine pushes for one second and the distance it travelled is printed. A
# door on a hinge limited to 45 degrees is pushed by a sliding box and stops
# at its limit; its angle is printed and the last frame shows it open.

var frames = 0
var start = Vector3()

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
	$Camera.look_at_from_position(Vector3(3, 5, 7), Vector3(0, 0, 0), Vector3(0, 1, 0))
	var mesh = cube_mesh()
	$Floor/Mesh.mesh = mesh
	$Car/Mesh.mesh = mesh
	$Door/Mesh.mesh = mesh
	$Pusher/Mesh.mesh = mesh

func _physics_process(delta):
	frames += 1
	if frames == 60:
		start = $Car.translation
		$Car.engine_force = 20
		$Pusher.linear_velocity = Vector3(0, 0, -3)
	if frames == 120:
		$Car.engine_force = 0
		print("distance %.3f" % [($Car.translation - start).length()])
	if frames == 180:
		var x = $Door.transform.basis.x
		print("door %.1f" % [rad2deg(atan2(-x.z, x.x))])
		get_tree().quit()
