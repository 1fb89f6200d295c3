extends Node

# The default 3D server's bodies as lists of shapes, their scale and their
# collision exceptions, and bodies standing on ray shapes.
# The script quits the tree itself.
var ps = PhysicsServer
var space
var frame = 0
var twice
var twice_mesh
var resized
var resized_body
var rescaled
var lists
var ray_on_floor
var ray_pushed_up
var standing
var slipping
var ray_past_ray
var ray_onto_ray
var ray_beside_ray
var start_x = {}

func _box(extents):
	var box = ps.shape_create(ps.SHAPE_BOX)
	ps.shape_set_data(box, extents)
	return box

func _ray(length, slips):
	var ray = ps.shape_create(ps.SHAPE_RAY)
	ps.shape_set_data(ray, {"length": length, "slips_on_slope": slips})
	return ray

func _body(mode, shape, at, basis = Basis(), shape_transform = Transform()):
	var b = ps.body_create(mode)
	ps.body_add_shape(b, shape, shape_transform)
	ps.body_set_state(b, ps.BODY_STATE_TRANSFORM, Transform(basis, at))
	ps.body_set_space(b, space)
	return b

# A triangle at height 1 whose width along x through z = 0 is p_size.
func _triangle(p_size):
	return PoolVector3Array([Vector3(-p_size, 1, -p_size), Vector3(p_size, 1, -p_size), Vector3(0, 1, p_size)])

func _rounded(v, places = 3):
	var f = pow(10, places)
	return Vector3(round(v.x * f) / f, round(v.y * f) / f, round(v.z * f) / f)

# Where a ray straight down from high above x meets what is in the space,
# or null.
func _surface_at(x):
	var hit = ps.space_get_direct_state(space).intersect_ray(Vector3(x, 50, 0), Vector3(x, -50, 0))
	return null if hit.empty() else _rounded(hit.position, 4).y

# A ray shape pointing down: the shape's +Z turned to -Y by the body.
const DOWN = Basis(Vector3(1, 0, 0), PI / 2)

func _ready():
	space = ps.space_create()
	ps.space_set_active(space, true)

	var body = ps.body_create()
	print("a new body: ray pickable, instance id = ", ps.body_is_ray_pickable(body), " ", ps.body_get_object_instance_id(body))
	var box = _box(Vector3(1, 1, 1))
	ps.body_add_shape(body, box, Transform(Basis().scaled(Vector3(2, 2, 2)), Vector3(1, 2, 3)))
	print("a shape placed with scale 2 reads back unscaled = ", ps.body_get_shape_transform(body, 0))
	ps.body_set_shape_transform(body, 1, Transform())
	ps.body_set_shape_transform(body, -1, Transform())
	ps.body_remove_shape(body, 1)
	print("past the list: shape, transform = ", ps.body_get_shape(body, 5).get_id(), " ", ps.body_get_shape_transform(body, 5))
	print("after placing and removing past the list, shapes = ", ps.body_get_shape_count(body), " ", ps.body_get_shape_transform(body, 0).origin)

	var turn = Basis(Vector3(0, 1, 0), 0.5)
	ps.body_set_state(body, ps.BODY_STATE_TRANSFORM, Transform(turn.scaled(Vector3(2, 2, 2)), Vector3(1, 2, 3)))
	var back = ps.body_get_state(body, ps.BODY_STATE_TRANSFORM)
	print("a uniform scale comes back = ", back.basis.is_equal_approx(turn.scaled(Vector3(2, 2, 2))), " ", back.origin.distance_to(Vector3(1, 2, 3)) < 0.0001)
	var columns = Basis(turn.x * 1, turn.y * 2, turn.z * 3)
	ps.body_set_state(body, ps.BODY_STATE_TRANSFORM, Transform(columns, Vector3()))
	back = ps.body_get_state(body, ps.BODY_STATE_TRANSFORM).basis
	print("a scale of 1, 2, 3 comes back scaled by rows, not as given = ", back.is_equal_approx(Basis(turn.x, turn.y, turn.z).scaled(Vector3(1, 2, 3))), " ", back.is_equal_approx(columns))
	ps.body_set_state(body, ps.BODY_STATE_TRANSFORM, Transform())
	for s in [1.0009, 1.0011]:
		ps.body_set_state(body, ps.BODY_STATE_TRANSFORM, Transform(Basis().scaled(Vector3(s, s, s)), Vector3()))
		print("scale ", s, " after scale 1 reads back as ", "%.4f" % ps.body_get_state(body, ps.BODY_STATE_TRANSFORM).basis.x.x)
		ps.body_set_state(body, ps.BODY_STATE_TRANSFORM, Transform())
	ps.free_rid(body)

	var a = StaticBody.new()
	var b = StaticBody.new()
	a.add_collision_exception_with(b)
	a.add_collision_exception_with(b)
	print("an exception added twice = ", a.get_collision_exceptions().size(), "; the other body's = ", b.get_collision_exceptions().size())
	a.remove_collision_exception_with(b)
	print("removed = ", a.get_collision_exceptions().size())
	a.free()
	b.free()

	# A box of extents 1 placed at scale 2, later moved without scale: it
	# moves at once and keeps its size until its shape is rebuilt.
	resized = _box(Vector3(1, 1, 1))
	resized_body = _body(ps.BODY_MODE_STATIC, resized, Vector3(0, 0, 0), Basis(), Transform(Basis().scaled(Vector3(2, 2, 2)), Vector3()))
	# A body of extents 1 given scales just within and past 0.001.
	rescaled = _body(ps.BODY_MODE_STATIC, _box(Vector3(1, 1, 1)), Vector3(20, 0, 0))
	ps.body_set_state(rescaled, ps.BODY_STATE_TRANSFORM, Transform(Basis().scaled(Vector3(1.0009, 1.0009, 1.0009)), Vector3(20, 0, 0)))

	# A body of two boxes, the first disabled; and one of a single disabled box.
	lists = StaticBody.new()
	lists.translation = Vector3(40, 0, 0)
	for x in [0, 5]:
		var cs = CollisionShape.new()
		cs.shape = BoxShape.new()
		cs.translation = Vector3(x, 0, 0)
		cs.disabled = x == 0
		lists.add_child(cs)
	add_child(lists)
	var alone = StaticBody.new()
	alone.translation = Vector3(60, 0, 0)
	var only = CollisionShape.new()
	only.shape = BoxShape.new()
	only.disabled = true
	alone.add_child(only)
	add_child(alone)

	# One box used twice by a body, whose data then change.
	twice = _box(Vector3(1, 1, 1))
	var both = _body(ps.BODY_MODE_STATIC, twice, Vector3(80, 0, 0), Basis(), Transform(Basis(), Vector3(-5, 0, 0)))
	ps.body_add_shape(both, twice, Transform(Basis(), Vector3(5, 0, 0)))
	# One concave mesh used twice by a body, whose faces then change.
	twice_mesh = ps.shape_create(ps.SHAPE_CONCAVE_POLYGON)
	ps.shape_set_data(twice_mesh, _triangle(1))
	var mesh_body = _body(ps.BODY_MODE_STATIC, twice_mesh, Vector3(120, 0, 0), Basis(), Transform(Basis(), Vector3(-5, 0, 0)))
	ps.body_add_shape(mesh_body, twice_mesh, Transform(Basis(), Vector3(5, 0, 0)))
	# One box used twice by a body, then freed.
	var freed = _box(Vector3(1, 1, 1))
	var holder = ps.body_create()
	ps.body_add_shape(holder, freed)
	ps.body_add_shape(holder, _box(Vector3(1, 1, 1)))
	ps.body_add_shape(holder, freed)
	ps.free_rid(freed)
	print("a body's shape used twice and freed: shapes left = ", ps.body_get_shape_count(holder))

	# Bodies on rays of length 1 over floors.
	var floor_box = _box(Vector3(20, 1, 20))
	_body(ps.BODY_MODE_STATIC, floor_box, Vector3(0, -1, 100))
	ray_on_floor = _body(ps.BODY_MODE_RIGID, _ray(1, false), Vector3(0, 1.5, 100), DOWN)
	ray_pushed_up = _body(ps.BODY_MODE_RIGID, _ray(1, false), Vector3(10, 0.5, 100), DOWN)
	var slope = _body(ps.BODY_MODE_STATIC, _box(Vector3(20, 1, 20)), Vector3(0, -1, 200), Basis(Vector3(0, 0, 1), PI / 4))
	standing = _body(ps.BODY_MODE_RIGID, _ray(1, false), Vector3(0, 1.5, 200), DOWN)
	slipping = _body(ps.BODY_MODE_RIGID, _ray(1, true), Vector3(0, 1.5, 190), DOWN)
	ps.body_set_param(standing, ps.BODY_PARAM_FRICTION, 0.0)
	ps.body_set_param(slipping, ps.BODY_PARAM_FRICTION, 0.0)
	ps.body_set_param(slope, ps.BODY_PARAM_FRICTION, 0.0)
	# Rays falling onto a body of a ray pointing up and a box below it. As
	# two shapes, that body's shape is a compound, which a falling ray is
	# cast against whole, its ray included.
	var up = Basis(Vector3(1, 0, 0), -PI / 2)
	var ray_and_box = _body(ps.BODY_MODE_STATIC, _ray(1, false), Vector3(0, 0, 300), Basis(), Transform(up, Vector3()))
	ps.body_add_shape(ray_and_box, _box(Vector3(2, 0.5, 2)), Transform(Basis(), Vector3(0, -3, 0)))
	ray_onto_ray = _body(ps.BODY_MODE_RIGID, _ray(1, false), Vector3(0, 1.5, 300), DOWN)
	ray_beside_ray = _body(ps.BODY_MODE_RIGID, _ray(1, false), Vector3(1, 1.5, 300), DOWN)
	# Two bodies of one ray each: no contact at all.
	_body(ps.BODY_MODE_STATIC, _ray(1, false), Vector3(0, 0, 400), up)
	ray_past_ray = _body(ps.BODY_MODE_RIGID, _ray(1, false), Vector3(0, 1.5, 400), DOWN)
	for r in [standing, slipping]:
		start_x[r] = ps.body_get_state(r, ps.BODY_STATE_TRANSFORM).origin.x
	var lone_ray = ps.body_get_direct_state(ray_on_floor)
	print("a body of one ray: inverse inertia = ", lone_ray.inverse_inertia)

func _height(b):
	return "%.2f" % ps.body_get_state(b, ps.BODY_STATE_TRANSFORM).origin.y

func _physics_process(_delta):
	frame += 1
	match frame:
		3:
			print("a box of extents 1 placed at scale 2: top at ", _surface_at(0), ", at x 3: ", _surface_at(3))
			ps.body_set_shape_transform(resized_body, 0, Transform(Basis(), Vector3(3, 0, 0)))
			print("scale 1.0009 after 1: top at ", _surface_at(20))
			ps.body_set_state(rescaled, ps.BODY_STATE_TRANSFORM, Transform(Basis().scaled(Vector3(1.5, 1.5, 1.5)), Vector3(20, 0, 0)))
			var world = get_tree().root.world.direct_space_state
			var second = world.intersect_ray(Vector3(45, 50, 0), Vector3(45, -50, 0))
			print("the second box behind a disabled first: shape ", second.shape, " top at ", _rounded(second.position).y)
			print("the disabled first box met = ", world.intersect_ray(Vector3(40, 50, 0), Vector3(40, -50, 0)))
			print("a single disabled box met = ", world.intersect_ray(Vector3(60, 50, 0), Vector3(60, -50, 0)))
		6:
			print("moved without scale: at x 0: ", _surface_at(0), ", at x 3: ", _surface_at(3))
			ps.shape_set_data(resized, Vector3(1, 1, 1))
			print("scale 1.5 after 1: top at ", _surface_at(20))
		9:
			print("after its shape is rebuilt: at x 3: ", _surface_at(3))
			print("a box used twice, before its data change: tops at ", _surface_at(75), " ", _surface_at(85))
			ps.shape_set_data(twice, Vector3(2, 2, 2))
			print("a mesh used twice, before its faces change: met at ", _surface_at(115.75), " ", _surface_at(125.75))
			ps.shape_set_data(twice_mesh, _triangle(2))
		12:
			print("after its data change: tops at ", _surface_at(75), " ", _surface_at(85))
			print("after its faces change: met at ", _surface_at(115.75), " ", _surface_at(125.75))
		240:
			print("a ray body dropped on a floor rests at ", _height(ray_on_floor))
			print("a ray body sunk half into a floor rests at ", _height(ray_pushed_up))
			for r in [standing, slipping]:
				var moved = abs(ps.body_get_state(r, ps.BODY_STATE_TRANSFORM).origin.x - start_x[r])
				print("on a 45 degree slope, slips ", r == slipping, ": slid = ", moved > 0.1)
			print("standing on the slope at height ", _height(standing))
			print("a ray falling on a ray passes it = ", ps.body_get_state(ray_past_ray, ps.BODY_STATE_TRANSFORM).origin.y < -1)
			print("a ray falling on a ray and a box: in line rests at ", _height(ray_onto_ray), ", beside the ray at ", _height(ray_beside_ray))
			ps.free_rid(space)
			get_tree().quit()
