extends Node

# The script quits the tree itself.
# Shapes of the default 3D server on scaled bodies, measured with rays, and
# the data a height map takes and where its surface ends up.
var ps = PhysicsServer
var space
var frame = 0

func _body(type, data, at, scale = Vector3(1, 1, 1)):
	var shape = ps.shape_create(type)
	ps.shape_set_data(shape, data)
	var b = ps.body_create(ps.BODY_MODE_STATIC)
	ps.body_add_shape(b, shape)
	ps.body_set_state(b, ps.BODY_STATE_TRANSFORM, Transform(Basis().scaled(scale), at))
	ps.body_set_space(b, space)
	return shape

# How far from the centre a ray from outside along each axis meets it.
func _reach(at):
	var st = ps.space_get_direct_state(space)
	var out = []
	for axis in [Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, 1)]:
		var hit = st.intersect_ray(at + axis * 20, at)
		out.append("%.2f" % (hit.position - at).length() if not hit.empty() else "none")
	return PoolStringArray(out).join(" ")

func _surface_y(at):
	var hit = ps.space_get_direct_state(space).intersect_ray(at + Vector3(0, 20, 0), at - Vector3(0, 20, 0))
	return "%.2f" % hit.position.y if not hit.empty() else "none"

func _ready():
	space = ps.space_create()
	ps.space_set_active(space, true)
	var s = Vector3(2, 3, 4)
	_body(ps.SHAPE_SPHERE, 1.0, Vector3(0, 0, 0), s)
	_body(ps.SHAPE_CAPSULE, {"radius": 1.0, "height": 2.0}, Vector3(50, 0, 0), s)
	_body(ps.SHAPE_CYLINDER, {"radius": 1.0, "height": 2.0}, Vector3(100, 0, 0), s)
	var empty = {}
	var ray = ps.shape_create(ps.SHAPE_RAY)
	ps.shape_set_data(ray, empty)
	print("a ray's data from an empty dictionary leaves it = ", empty)

	var field = _body(ps.SHAPE_HEIGHTMAP, {"width": 2, "depth": 2, "heights": PoolRealArray([1, 2, 3, 4])}, Vector3(200, 0, 0))
	print("a height map's data = ", ps.shape_get_data(field))
	_body(ps.SHAPE_HEIGHTMAP, {"width": 2, "depth": 2, "heights": PoolRealArray([-1, -2, -3, -4])}, Vector3(250, 0, 0))
	var refused = ps.shape_create(ps.SHAPE_HEIGHTMAP)
	ps.shape_set_data(refused, {"width": 2, "depth": 2, "heights": PoolRealArray([1, 2, 3, 4]), "min_height": 5.0})
	var image = Image.new()
	image.create(3, 2, false, Image.FORMAT_RF)
	image.fill(Color(1.5, 0, 0))
	_body(ps.SHAPE_HEIGHTMAP, {"width": 2, "depth": 3, "heights": image}, Vector3(300, 0, 0))

func _physics_process(_delta):
	frame += 1
	if frame < 3:
		return
	print("a sphere of radius 1 at body scale 2, 3, 4 reaches on x, y, z ", _reach(Vector3(0, 0, 0)))
	print("a capsule of radius 1 and height 2 at that scale reaches ", _reach(Vector3(50, 0, 0)))
	print("a cylinder of radius 1 and height 2 at that scale reaches ", _reach(Vector3(100, 0, 0)))
	print("heights 1, 2, 3, 4: the middle of the field lies at ", _surface_y(Vector3(200, 0, 0)))
	print("heights -1, -2, -3, -4: the middle lies at ", _surface_y(Vector3(250, 0, 0)))
	print("heights of a 3 by 2 image, all 1.5, for 2 by 3 samples: the middle lies at ", _surface_y(Vector3(300, 0, 0)))
	ps.free_rid(space)
	get_tree().quit()
