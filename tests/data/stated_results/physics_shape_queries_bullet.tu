extends Node
# The script quits the tree itself.

# Shape query parameters and the space queries a script makes with them,
# against a floor box, with the physics server the project picks.

var frames = 0
var calls = []

# Cast fractions to three places.
func r3(a):
	var out = []
	for v in a:
		out.append(stepify(v, 0.001))
	return out

func integrate(state, data = "no data"):
	calls.append(data)

func _ready():
	var q = PhysicsShapeQueryParameters.new()
	print("new query = ", q.collision_mask, " ", q.margin, " ", q.collide_with_bodies, " ", q.collide_with_areas, " ", q.transform == Transform(), " ", q.shape_rid == RID(), " ", q.exclude)
	for p in q.get_property_list():
		if p.name in ["collision_mask", "exclude", "margin", "shape_rid", "transform", "collide_with_bodies", "collide_with_areas"]:
			print("property ", p.name, " ", p.type, " ", p.hint, " [", p.hint_string, "] ", p.usage)
	q.set_shape(null)
	var box = BoxShape.new()
	var ps = PhysicsServer
	var body = ps.body_create(PhysicsServer.BODY_MODE_STATIC)
	var body2 = ps.body_create(PhysicsServer.BODY_MODE_STATIC)
	q.exclude = [body, body2, body]
	print("exclude with a duplicate = ", q.exclude.size())
	var rigid = ps.body_create(PhysicsServer.BODY_MODE_RIGID)
	ps.body_attach_object_instance_id(rigid, 1234567890123)
	print("body id keeps 32 bits = ", ps.body_get_object_instance_id(rigid), " ", 1234567890123 & 0xFFFFFFFF)
	var area = ps.area_create()
	ps.area_attach_object_instance_id(area, 1234567890123)
	print("area id keeps 64 bits = ", ps.area_get_object_instance_id(area))
	ps.free_rid(area)
	ps.free_rid(rigid)
	ps.free_rid(body)
	ps.free_rid(body2)
	var st = get_viewport().world.direct_space_state
	var floor_body = StaticBody.new()
	var cs = CollisionShape.new()
	var floor_shape = BoxShape.new()
	floor_shape.extents = Vector3(10, 1, 10)
	cs.shape = floor_shape
	floor_body.add_child(cs)
	var sp = Spatial.new()
	add_child(sp)
	sp.add_child(floor_body)
	var r = RigidBody.new()
	var rcs = CollisionShape.new()
	rcs.shape = SphereShape.new()
	r.add_child(rcs)
	r.translation = Vector3(0, 20, 0)
	sp.add_child(r)
	ps.body_set_force_integration_callback(r.get_rid(), self, "integrate")
	var r2 = RigidBody.new()
	var rcs2 = CollisionShape.new()
	rcs2.shape = SphereShape.new()
	r2.add_child(rcs2)
	r2.translation = Vector3(10, 20, 0)
	sp.add_child(r2)
	ps.body_set_force_integration_callback(r2.get_rid(), self, "integrate", "some data")

func _physics_process(delta):
	frames += 1
	if frames != 3:
		return
	var st = get_viewport().world.direct_space_state
	print("ray missing = ", st.intersect_ray(Vector3(0, 50, 50), Vector3(0, 60, 50)))
	var hit = st.intersect_ray(Vector3(0, 5, 0), Vector3(0, -5, 0))
	print("ray keys = ", hit.keys())
	var q = PhysicsShapeQueryParameters.new()
	var s = SphereShape.new()
	s.radius = 1
	q.set_shape(s)
	q.transform = Transform(Basis(), Vector3(0, 1.5, 0))
	print("shape max 0 = ", st.intersect_shape(q, 0))
	var found = st.intersect_shape(q)
	print("shape found = ", found.size(), " ", found[0].keys() if found.size() else "")
	print("collide = ", st.collide_shape(q, 1).size())
	var rest = st.get_rest_info(q)
	print("rest keys = ", rest.keys())
	q.transform = Transform(Basis(), Vector3(0, 0, 0))
	print("cast inside = ", r3(st.cast_motion(q, Vector3(0, 1, 0))))
	q.transform = Transform(Basis(), Vector3(0, 5, 0))
	print("cast down = ", r3(st.cast_motion(q, Vector3(0, -5, 0))))
	print("ray with mask 0 = ", st.intersect_ray(Vector3(0, 5, 0), Vector3(0, -5, 0), [], 0))
	q.transform = Transform(Basis(), Vector3(0, 1.963, 0))
	print("cast 0.005 from just above the floor = ", r3(st.cast_motion(q, Vector3(0, -0.005, 0))))
	q.transform = Transform(Basis(), Vector3(3, 1.5, 2))
	var pairs = st.collide_shape(q, 1)
	print("a pair of points = ", pairs.size(), " the first below the sphere's centre ", pairs[0].y < 0.0)
	var tri = ConcavePolygonShape.new()
	tri.set_faces(PoolVector3Array([Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 0, 1)]))
	var cq = PhysicsShapeQueryParameters.new()
	cq.set_shape(tri)
	cq.transform = Transform(Basis(), Vector3(0, 5, 0))
	print("cast a concave shape = ", r3(st.cast_motion(cq, Vector3(0, -1, 0))))
	print("null query = ", st.intersect_shape(null), " ", st.get_rest_info(null), " ", st.collide_shape(null), " ", st.cast_motion(null, Vector3()))
	print("integration calls = ", calls.has("no data"), " ", calls.has("some data"))
	get_tree().quit()
