extends Node

# Space queries and area monitors of the built-in 3D physics server, once
# the objects have taken part in a step.
# The script quits the tree itself.
var ps = PhysicsServer
var space
var floor_body
var body
var area
var area_b
var box
var sphere
var events = []
var area_events = []
var frame = 0

func _body_event(status, rid, id, body_shape, area_shape):
	events.append([status, rid == body, id, body_shape, area_shape])

func _area_event(status, rid, id, other_shape, own_shape):
	area_events.append([status, rid == area, other_shape, own_shape])

func _ready():
	space = ps.space_create()
	ps.space_set_active(space, true)
	box = ps.shape_create(ps.SHAPE_BOX)
	ps.shape_set_data(box, Vector3(1, 1, 1))
	sphere = ps.shape_create(ps.SHAPE_SPHERE)
	ps.shape_set_data(sphere, 0.5)
	floor_body = ps.body_create(ps.BODY_MODE_STATIC)
	ps.body_attach_object_instance_id(floor_body, get_instance_id())
	ps.body_add_shape(floor_body, box)
	ps.body_set_space(floor_body, space)
	body = ps.body_create(ps.BODY_MODE_RIGID)
	ps.body_set_state(body, ps.BODY_STATE_TRANSFORM, Transform(Basis(), Vector3(10, 0, 0)))
	ps.body_add_shape(body, sphere)
	ps.body_add_shape(body, sphere, Transform(Basis(), Vector3(0, 0.2, 0)))
	ps.body_set_space(body, space)
	ps.body_set_omit_force_integration(body, true)
	area = ps.area_create()
	ps.area_add_shape(area, box)
	ps.area_set_transform(area, Transform(Basis(), Vector3(10, 0, 0)))
	ps.area_set_space(area, space)
	ps.area_set_monitor_callback(area, self, "_body_event")
	ps.area_set_param(area, ps.AREA_PARAM_PRIORITY, 2.7)
	print("area priority as int = ", ps.area_get_param(area, ps.AREA_PARAM_PRIORITY), " ", typeof(ps.area_get_param(area, ps.AREA_PARAM_PRIORITY)) == TYPE_INT, " parameter past the list ", ps.area_get_param(area, 8))
	area_b = ps.area_create()
	ps.area_add_shape(area_b, box)
	ps.area_set_transform(area_b, Transform(Basis(), Vector3(10, 0.5, 0)))
	ps.area_set_space(area_b, space)
	ps.area_set_area_monitor_callback(area_b, self, "_area_event")

func _physics_process(_delta):
	frame += 1
	if frame == 3:
		print("monitor events of a body with two shapes = ", events)
		print("areas that are not monitorable = ", area_events)
		ps.area_set_monitorable(area, true)
		# A pair of areas is looked at again when one of them moves.
		ps.area_set_transform(area, Transform(Basis(), Vector3(10, 0, 0)))
		events.clear()
		var st = ps.space_get_direct_state(space)
		var hit = st.intersect_ray(Vector3(0, 5, 0), Vector3(0, -5, 0))
		print("ray onto the floor = ", hit.keys(), " ", hit.position, " ", hit.normal, " ", hit.collider == self, " ", hit.shape, " ", hit.rid == floor_body)
		print("ray excluding the floor = ", st.intersect_ray(Vector3(0, 5, 0), Vector3(0, -5, 0), [floor_body]))
		print("ray through an area = ", st.intersect_ray(Vector3(10, 5, 0), Vector3(10, 4, 0)).empty(), " ", st.intersect_ray(Vector3(10, -5, 0), Vector3(10, 0, 0), [body], 2147483647, false, true).rid == area)
		var q = PhysicsShapeQueryParameters.new()
		q.set_shape(_sphere_resource())
		q.transform = Transform(Basis(), Vector3(0, 3, 0))
		print("cast with nothing in the way = ", st.cast_motion(q, Vector3(5, 0, 0)))
		var cast = st.cast_motion(q, Vector3(0, -3, 0))
		print("cast onto the floor = ", cast.size(), " ", abs(cast[1] - cast[0] - 1.0 / 256.0) < 0.000001, " ", cast[0] <= 0.5 and cast[0] > 0.5 - 1.0 / 256.0 - 0.01)
		q.transform = Transform(Basis(), Vector3(0, 1.2, 0))
		print("cast starting inside = ", st.cast_motion(q, Vector3(0, 1, 0)))
		var points = st.collide_shape(q, 1)
		print("collide with room for one contact = ", points.size())
		print("collide excluding all = ", st.collide_shape(_excluded(q), 4))
		var rest = st.get_rest_info(q)
		print("rest info on the floor = ", rest.keys(), " ", rest.rid == floor_body, " ", rest.linear_velocity, " ", rest.normal.round())
		q.transform = Transform(Basis(), Vector3(0, 1.5, 0))
		print("rest info of a shape that only touches = ", st.get_rest_info(q))
		q.transform = Transform(Basis(), Vector3(0, 1.2, 0))
		print("shapes met = ", st.intersect_shape(q).size(), " ", st.intersect_shape(q, 0))
	elif frame == 5:
		print("areas once one is monitorable = ", area_events)
		ps.body_remove_shape(body, 1)
	elif frame == 7:
		print("monitor events of a removed shape = ", events)
		ps.free_rid(area)
		ps.free_rid(area_b)
		ps.free_rid(body)
		ps.free_rid(floor_body)
		ps.free_rid(space)
		ps.free_rid(box)
		ps.free_rid(sphere)
		get_tree().quit()

var _sphere_shape
func _sphere_resource():
	_sphere_shape = SphereShape.new()
	_sphere_shape.radius = 0.5
	return _sphere_shape

func _excluded(q):
	var e = PhysicsShapeQueryParameters.new()
	e.shape_rid = q.shape_rid
	e.transform = q.transform
	e.exclude = [floor_body, body]
	return e
