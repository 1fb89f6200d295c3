extends Node

# The script quits the tree itself.
# Areas of the default 3D server as a game meets them: one event a body
# whatever its shapes, areas that are not monitorable, monitoring switched
# off and on with bodies inside, and the gravity an area gives.
var ps = PhysicsServer
var zone
var events = []
var frame = 0
var lifted
var unlifted
var pulled = []

func _on(name, args):
	var line = [name]
	for v in args:
		if v is Object:
			line.append(v.name)
		elif typeof(v) == TYPE_INT and v > 100:
			line.append("id")
		else:
			line.append(v)
	events.append(str(line))

func _body_entered(b): _on("body_entered", [b])
func _body_exited(b): _on("body_exited", [b])
func _body_shape_entered(id, b, bs, s): _on("body_shape_entered", [id, b, bs, s])
func _area_entered(a): _on("area_entered", [a])

func _shape(node, extents, at = Vector3()):
	var cs = CollisionShape.new()
	cs.shape = BoxShape.new()
	cs.shape.extents = extents
	cs.translation = at
	node.add_child(cs)

func _node(kind, name, at):
	var n = kind.new()
	n.name = name
	n.translation = at
	add_child(n)
	return n

func _show(title):
	events.sort()
	print(title, " = ", events)
	events.clear()

func _ready():
	var area = ps.area_create()
	ps.area_set_param(area, 8, 1.0)
	print("a parameter past the list = ", ps.area_get_param(area, 8))
	ps.area_set_param(area, ps.AREA_PARAM_GRAVITY_POINT_ATTENUATION, 5.0)
	print("attenuation as set = ", ps.area_get_param(area, ps.AREA_PARAM_GRAVITY_POINT_ATTENUATION))
	ps.free_rid(area)

	zone = _node(Area, "Zone", Vector3())
	_shape(zone, Vector3(3, 3, 3))
	for s in ["body_entered", "body_exited", "body_shape_entered", "area_entered"]:
		zone.connect(s, self, "_" + s)
	var wall = _node(StaticBody, "Wall", Vector3(1, 0, 0))
	_shape(wall, Vector3(0.3, 0.3, 0.3))
	_shape(wall, Vector3(0.3, 0.3, 0.3), Vector3(0, 1, 0))
	var seen = _node(Area, "Seen", Vector3(-1, 0, 0))
	_shape(seen, Vector3(0.3, 0.3, 0.3))
	var hidden = _node(Area, "Hidden", Vector3(0, -1, 0))
	_shape(hidden, Vector3(0.3, 0.3, 0.3))
	hidden.monitorable = false

	# Gravity: areas that replace the space's gravity with gravity up, one
	# monitoring and one not; and two that pull to their centre, with
	# attenuations 0 and 10.
	var up = _node(Area, "Up", Vector3(100, 0, 0))
	var still = _node(Area, "Still", Vector3(200, 0, 0))
	for a in [up, still]:
		_shape(a, Vector3(5, 5, 5))
		a.space_override = Area.SPACE_OVERRIDE_REPLACE
		a.gravity_vec = Vector3(0, 1, 0)
	still.monitoring = false
	lifted = _ball(Vector3(100, 0, 0))
	unlifted = _ball(Vector3(200, 0, 0))
	for x in [300, 400]:
		var centre = _node(Area, "Centre" + str(x), Vector3(x, 0, 0))
		_shape(centre, Vector3(5, 5, 5))
		centre.space_override = Area.SPACE_OVERRIDE_REPLACE
		centre.gravity_point = true
		centre.gravity_vec = Vector3()
		centre.gravity_distance_scale = 0
		ps.area_set_param(centre.get_rid(), ps.AREA_PARAM_GRAVITY_POINT_ATTENUATION, 0.0 if x == 300 else 10.0)
		pulled.append(_ball(Vector3(x + 2, 0, 0)))

func _ball(at):
	var b = _node(RigidBody, "Ball", at)
	_shape(b, Vector3(0.2, 0.2, 0.2))
	b.can_sleep = false
	return b

func _physics_process(_delta):
	frame += 1
	match frame:
		4:
			_show("what enters the zone")
			print("overlapping = ", zone.get_overlapping_bodies().size(), " ", zone.get_overlapping_areas().size())
			zone.monitoring = false
			_show("monitoring off")
		5:
			zone.monitoring = true
		8:
			_show("monitoring on again")
			print("overlapping = ", zone.get_overlapping_bodies().size(), " ", zone.get_overlapping_areas().size())
		30:
			print("in an area of gravity up: monitoring rises ", lifted.translation.y > 0, ", not monitoring falls ", unlifted.translation.y < 0)
			print("pulled to a centre with attenuation 0 and 10, the same = ", pulled[0].translation.x - 300 == pulled[1].translation.x - 400, " ", pulled[0].translation.x < 302)
			get_tree().quit()
