extends Node

# Shapes of the built-in 3D server asked whether they touch, pair by pair.
# The script quits the tree itself.
var frame = 0
var world3d
var cases = []

func _sphere(r):
	var s = SphereShape.new()
	s.radius = r
	return s

func _box(e):
	var s = BoxShape.new()
	s.extents = e
	return s

func _capsule(r, h):
	var s = CapsuleShape.new()
	s.radius = r
	s.height = h
	return s

# A static body holding one shape at a place, and a query shape elsewhere.
func _case(name, body_shape, body_at, query_shape, query_at):
	var body = StaticBody.new()
	var cs = CollisionShape.new()
	cs.shape = body_shape
	body.add_child(cs)
	body.translation = body_at
	world3d.add_child(body)
	cases.append([name, body, query_shape, query_at])

func _ready():
	world3d = Spatial.new()
	add_child(world3d)
	_case("concentric spheres", _sphere(1), Vector3(0, 0, 0), _sphere(0.5), Vector3(0, 0, 0))
	_case("spheres apart", _sphere(1), Vector3(10, 0, 0), _sphere(1), Vector3(12.5, 0, 0))
	_case("a sphere centred in a box", _box(Vector3(2, 2, 2)), Vector3(20, 0, 0), _sphere(0.5), Vector3(20, 0, 0))
	_case("boxes apart along y only", _box(Vector3(1, 1, 1)), Vector3(40, 0, 0), _box(Vector3(1, 1, 1)), Vector3(40.5, 3, 0.5))
	_case("boxes overlapping", _box(Vector3(1, 1, 1)), Vector3(50, 0, 0), _box(Vector3(1, 1, 1)), Vector3(50.5, 1.5, 0.5))
	_case("capsules far apart along their axis", _capsule(0.5, 1), Vector3(60, 0, 0), _capsule(0.5, 1), Vector3(60, 0, 5))
	_case("parallel capsules side by side, apart", _capsule(0.5, 1), Vector3(70, 0, 0), _capsule(0.5, 1), Vector3(71.2, 0, 0))
	_case("parallel capsules side by side, touching", _capsule(0.5, 1), Vector3(80, 0, 0), _capsule(0.5, 1), Vector3(80.8, 0, 0))

func _physics_process(_delta):
	frame += 1
	if frame < 3:
		return
	set_physics_process(false)
	var space = world3d.get_world().direct_space_state
	for c in cases:
		var q = PhysicsShapeQueryParameters.new()
		q.set_shape(c[2])
		q.transform = Transform(Basis(), c[3])
		var hits = space.intersect_shape(q)
		var on_body = false
		for h in hits:
			if h.collider == c[1]:
				on_body = true
		print(c[0], " = ", on_body)
	get_tree().quit()
