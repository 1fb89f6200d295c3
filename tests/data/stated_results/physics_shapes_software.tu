extends Node

# Shapes of the built-in 3D physics server: the data each kind takes and
# gives back, what it refuses, and which shapes a ray meets.
var ps = PhysicsServer

func _shape(kind, data):
	var s = ps.shape_create(kind)
	ps.shape_set_data(s, data)
	return s

func _ready():
	print("box of negative extents = ", ps.shape_get_data(_shape(ps.SHAPE_BOX, Vector3(-1, 2, -3))))
	print("plane = ", ps.shape_get_data(_shape(ps.SHAPE_PLANE, Plane(0, 1, 0, 2))))
	var ray = ps.shape_get_data(_shape(ps.SHAPE_RAY, {"length": 2.5, "slips_on_slope": true}))
	print("ray = ", ray.keys(), " ", ray.values())
	print("ray without keys = ", ps.shape_get_data(_shape(ps.SHAPE_RAY, {})))
	print("sphere from text = ", ps.shape_get_data(_shape(ps.SHAPE_SPHERE, "abc")))
	var capsule = _shape(ps.SHAPE_CAPSULE, {"height": 3.0, "radius": 0.5})
	print("capsule = ", ps.shape_get_data(capsule).keys(), " ", ps.shape_get_data(capsule).values())
	ps.shape_set_data(capsule, {"height": 1.0})
	ps.shape_set_data(capsule, {"radius": 1.0})
	ps.shape_set_data(capsule, 5)
	print("capsule after refused data = ", ps.shape_get_data(capsule))

	var points = PoolVector3Array()
	for x in [-1, 1]:
		for y in [-1, 1]:
			for z in [-1, 1]:
				points.append(Vector3(x, y, z))
	points.append(Vector3(0, 0, 0))
	points.append(Vector3(0.5, 0.2, -0.1))
	var convex = _shape(ps.SHAPE_CONVEX_POLYGON, points)
	print("convex hull keeps its corners = ", ps.shape_get_data(convex).size())
	_shape(ps.SHAPE_CONVEX_POLYGON, PoolVector3Array([Vector3(), Vector3(1, 0, 0)]))

	var tri = PoolVector3Array([Vector3(0, 0, 0), Vector3(0, 0, 1), Vector3(1, 0, 0), Vector3(5, 0, 0), Vector3(5, 0, 1), Vector3(6, 0, 0)])
	var concave = _shape(ps.SHAPE_CONCAVE_POLYGON, tri)
	print("concave keeps the order given = ", ps.shape_get_data(concave) == tri)
	var seven = PoolVector3Array(Array(tri) + [Vector3(9, 9, 9)])
	ps.shape_set_data(concave, seven)
	print("seven points refused = ", ps.shape_get_data(concave).size())
	ps.shape_set_data(concave, PoolVector3Array())
	print("empty faces after good ones = ", ps.shape_get_data(concave).size())

	var hm = ps.shape_create(ps.SHAPE_HEIGHTMAP)
	var good = {"width": 2, "depth": 3, "cell_size": 1.0, "heights": PoolRealArray([0, 1, 2, 3, 4, 5])}
	ps.shape_set_data(hm, good)
	print("height map data = ", ps.shape_get_data(hm))
	for bad in [5, {"depth": 3, "cell_size": 1.0, "heights": []}, {"width": 2, "cell_size": 1.0, "heights": []}, {"width": 2, "depth": 3, "heights": []}, {"width": 2, "depth": 3, "cell_size": 1.0}, {"width": 0, "depth": 3, "cell_size": 0.0, "heights": []}, {"width": 2, "depth": 0, "cell_size": 1.0, "heights": []}, {"width": 2, "depth": 3, "cell_size": 0.00001, "heights": []}, {"width": 2, "depth": 3, "cell_size": 1.0, "heights": PoolRealArray([0, 1, 2, 3, 4])}]:
		ps.shape_set_data(hm, bad)

	var space = ps.space_create()
	var body = ps.body_create(ps.BODY_MODE_STATIC)
	ps.body_add_shape(body, hm, Transform(Basis(), Vector3(0, 0, 0)))
	ps.body_add_shape(body, concave, Transform(Basis(), Vector3(20, 0, 0)))
	var tri_body = ps.body_create(ps.BODY_MODE_STATIC)
	var faces = _shape(ps.SHAPE_CONCAVE_POLYGON, PoolVector3Array([Vector3(0, 0, 0), Vector3(0, 0, 2), Vector3(2, 0, 0), Vector3(0, 1, 0), Vector3(0, 1, 2), Vector3(2, 1, 0)]))
	ps.body_add_shape(tri_body, faces, Transform(Basis(), Vector3(40, 0, 0)))
	ps.body_set_space(body, space)
	ps.body_set_space(tri_body, space)
	var st = ps.space_get_direct_state(space)
	print("a ray through a height map = ", st.intersect_ray(Vector3(0.5, 10, 0.5), Vector3(0.5, -10, 0.5)))
	var hit = st.intersect_ray(Vector3(40.2, 5, 0.2), Vector3(40.2, -5, 0.2))
	print("a ray meets the nearer of two faces = ", hit.position, " ", hit.normal)
	print("a ray starting on a face = ", st.intersect_ray(Vector3(40.2, 1, 0.2), Vector3(40.2, 0.5, 0.2)))
	var ground = ps.body_create(ps.BODY_MODE_STATIC)
	ps.body_add_shape(ground, _shape(ps.SHAPE_PLANE, Plane(0, 1, 0, 0)), Transform(Basis(), Vector3(100, 0, 0)))
	ps.body_set_space(ground, space)
	var q = PhysicsShapeQueryParameters.new()
	q.shape_rid = _shape(ps.SHAPE_SPHERE, 1.0)
	q.transform = Transform(Basis(), Vector3(100, 0.5, 0))
	print("a sphere sunk into a plane = ", st.collide_shape(q))
	q.shape_rid = _shape(ps.SHAPE_BOX, Vector3(1, 1, 1))
	q.transform = Transform(Basis(), Vector3(100, 0.95, 0))
	print("a box sunk into a plane = ", st.collide_shape(q).size() / 2)
	q.shape_rid = _shape(ps.SHAPE_RAY, {"length": 2.0})
	q.transform = Transform(Basis(Vector3(1, 0, 0), PI / 2), Vector3(100, 1, 0))
	print("a ray never meets a plane = ", st.collide_shape(q))
	ps.free_rid(space)
	ps.free_rid(body)
	ps.free_rid(tri_body)
	ps.free_rid(ground)
