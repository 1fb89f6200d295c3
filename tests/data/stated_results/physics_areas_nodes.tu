extends Node

# Area nodes on the built-in server: their settings, and the signals they
# give as bodies and areas come and go.
# The script quits the tree itself.
var area
var body
var other
var events = []
var frame = 0

func _record(a = null, b = null, c = null, d = null, name = ""):
	pass

func _on(name, args):
	var line = [name]
	for v in args:
		if v is Object:
			line.append(v.name if v else "null")
		elif typeof(v) == TYPE_INT and v > 100:
			line.append("id" if instance_from_id(v) else "gone")
		else:
			line.append(v)
	events.append(line)

func _body_entered(b): _on("body_entered", [b])
func _body_exited(b): _on("body_exited", [b])
func _body_shape_entered(id, b, bs, s): _on("body_shape_entered", [id, b, bs, s])
func _body_shape_exited(id, b, bs, s): _on("body_shape_exited", [id, b, bs, s])
func _area_entered(a): _on("area_entered", [a])
func _area_shape_entered(id, a, s, t): _on("area_shape_entered", [id, a, s, t])

func _shape(node, extents, at = Vector3()):
	var cs = CollisionShape.new()
	cs.shape = BoxShape.new()
	cs.shape.extents = extents
	cs.translation = at
	node.add_child(cs)

func _ready():
	var fresh = Area.new()
	print("new area = ", fresh.space_override, " ", fresh.gravity, " ", fresh.gravity_vec, " ", fresh.gravity_point, " ", fresh.gravity_distance_scale, " ", fresh.linear_damp, " ", fresh.angular_damp, " ", fresh.priority, " ", fresh.monitoring, " ", fresh.monitorable)
	print("new area audio = ", fresh.audio_bus_override, " ", fresh.audio_bus_name, " ", fresh.reverb_bus_enable, " ", fresh.reverb_bus_name, " ", fresh.reverb_bus_amount, " ", fresh.reverb_bus_uniformity)
	print("server gets the gravity = ", PhysicsServer.area_get_param(fresh.get_rid(), PhysicsServer.AREA_PARAM_GRAVITY), " ", PhysicsServer.area_get_param(fresh.get_rid(), PhysicsServer.AREA_PARAM_GRAVITY_VECTOR))
	fresh.set_priority(2.7)
	print("priority kept as an integer = ", fresh.get_priority(), " server ", PhysicsServer.area_get_param(fresh.get_rid(), PhysicsServer.AREA_PARAM_PRIORITY))
	fresh.audio_bus_name = "Nowhere"
	fresh.reverb_bus_name = "Master"
	print("a bus that does not exist = ", fresh.audio_bus_name, " ", fresh.reverb_bus_name)
	fresh.space_override = Area.SPACE_OVERRIDE_REPLACE
	fresh.gravity = -3.0
	fresh.linear_damp = 2000.0
	print("values sent unchecked = ", PhysicsServer.area_get_space_override_mode(fresh.get_rid()), " ", PhysicsServer.area_get_param(fresh.get_rid(), PhysicsServer.AREA_PARAM_GRAVITY), " ", PhysicsServer.area_get_param(fresh.get_rid(), PhysicsServer.AREA_PARAM_LINEAR_DAMP))
	fresh.set_collision_layer_bit(33, true)
	print("layer bit 33 = ", fresh.collision_layer, " ", fresh.get_collision_layer_bit(1))
	fresh.monitoring = false
	print("overlaps with monitoring off = ", fresh.get_overlapping_bodies(), " ", fresh.get_overlapping_areas())
	print("overlaps of null = ", fresh.overlaps_body(null), " ", fresh.overlaps_area(null))
	fresh.free()

	area = Area.new()
	area.name = "Zone"
	_shape(area, Vector3(2, 2, 2))
	for s in ["body_entered", "body_exited", "body_shape_entered", "body_shape_exited", "area_entered", "area_shape_entered"]:
		area.connect(s, self, "_" + s)
	add_child(area)
	body = RigidBody.new()
	body.name = "Box"
	body.mode = RigidBody.MODE_KINEMATIC
	_shape(body, Vector3(0.2, 0.2, 0.2))
	_shape(body, Vector3(0.2, 0.2, 0.2), Vector3(0.5, 0, 0))
	add_child(body)
	other = Area.new()
	other.name = "Other"
	_shape(other, Vector3(0.5, 0.5, 0.5), Vector3(0, 1, 0))
	add_child(other)

func _physics_process(_delta):
	frame += 1
	if frame == 4:
		print("a body with two shapes enters = ", events)
		print("overlapping = ", area.get_overlapping_bodies() == [body], " ", area.overlaps_body(body), " ", area.get_overlapping_areas().size(), " ", area.overlaps_area(other))
		events.clear()
		remove_child(body)
	elif frame == 5:
		print("a body leaves the tree = ", events)
		print("still recorded = ", area.overlaps_body(body))
		events.clear()
		add_child(body)
	elif frame == 6:
		print("it comes back = ", events)
		events.clear()
		area.monitoring = false
		print("monitoring off = ", events)
		events.clear()
	elif frame == 10:
		area.monitoring = true
	elif frame == 14:
		print("monitoring on again = ", events)
		get_tree().quit()
