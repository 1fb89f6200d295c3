extends Node

# Convex and face shapes of the built-in 3D server asked whether they touch.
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

func _cube(e):
	var s = ConvexPolygonShape.new()
	var pts = PoolVector3Array()
	for x in [-e, e]:
		for y in [-e, e]:
			for z in [-e, e]:
				pts.append(Vector3(x, y, z))
	s.points = pts
	return s

func _faces():
	var s = ConcavePolygonShape.new()
	s.set_faces(PoolVector3Array([Vector3(-5, 0, -5), Vector3(5, 0, -5), Vector3(0, 0, 5)]))
	return s

func _ready():
	world3d = Spatial.new()
	add_child(world3d)
	_case("convex cubes apart along a face normal", _cube(1), Vector3(0, 0, 0), _cube(1), Vector3(2.5, 0, 0))
	_case("convex cubes overlapping", _cube(1), Vector3(10, 0, 0), _cube(1), Vector3(11.5, 0.5, 0))
	_case("a convex cube above a face", _faces(), Vector3(20, 0, 0), _cube(0.5), Vector3(20, 1, 0))
	_case("a convex cube through a face", _faces(), Vector3(30, 0, 0), _cube(0.5), Vector3(30, 0.2, 0))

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
