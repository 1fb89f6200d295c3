extends Node

# The default 3D server's spaces, bodies and shapes as a script reads them.
var ps = PhysicsServer

func _ready():
	var space = ps.space_create()
	print("new space gravity = ", ps.area_get_param(space, ps.AREA_PARAM_GRAVITY), " ", ps.area_get_param(space, ps.AREA_PARAM_GRAVITY_VECTOR), " ", ps.area_get_param(space, ps.AREA_PARAM_PRIORITY), " ", typeof(ps.area_get_param(space, ps.AREA_PARAM_PRIORITY)) == TYPE_INT)
	ps.area_set_param(space, ps.AREA_PARAM_GRAVITY_VECTOR, Vector3(0, 0, 2))
	print("gravity vector stored unnormalised = ", ps.area_get_param(space, ps.AREA_PARAM_GRAVITY_VECTOR))
	var body = ps.body_create()
	print("new body = ", ps.body_get_mode(body), " ", ps.body_get_param(body, ps.BODY_PARAM_MASS), " ", ps.body_get_param(body, ps.BODY_PARAM_FRICTION), " ", ps.body_get_param(body, ps.BODY_PARAM_BOUNCE), " ", ps.body_is_continuous_collision_detection_enabled(body), " ", ps.body_get_max_contacts_reported(body))
	ps.body_set_param(body, ps.BODY_PARAM_MASS, 0.0)
	print("mass 0 stored, the library keeps its mass = ", ps.body_get_param(body, ps.BODY_PARAM_MASS))
	var kin = ps.body_create(ps.BODY_MODE_KINEMATIC)
	print("mass of a kinematic body = ", ps.body_get_param(kin, ps.BODY_PARAM_MASS))
	var ray = ps.shape_create(ps.SHAPE_RAY)
	print("a new ray = ", ps.shape_get_data(ray))
	ps.shape_set_data(ray, {})
	print("ray from an empty dictionary = ", ps.shape_get_data(ray))
	var plane = ps.shape_create(ps.SHAPE_PLANE)
	print("a new plane = ", ps.shape_get_data(plane))
	var capsule = ps.shape_create(ps.SHAPE_CAPSULE)
	ps.shape_set_data(capsule, {})
	var concave = ps.shape_create(ps.SHAPE_CONCAVE_POLYGON)
	ps.shape_set_data(concave, PoolVector3Array())
	ps.shape_set_data(concave, PoolVector3Array([Vector3(), Vector3(1, 0, 0), Vector3(0, 0, 1)]))
	ps.shape_set_data(concave, PoolVector3Array([Vector3(), Vector3(2, 0, 0), Vector3(0, 0, 2), Vector3(2, 2, 2)]))
	print("concave faces of four corners after a triangle = ", ps.shape_get_data(concave))
	ps.free_rid(space)
