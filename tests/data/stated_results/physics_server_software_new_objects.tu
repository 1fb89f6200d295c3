extends Node

# A new body and a new area of the built-in 3D physics server as a script
# reads them, and the states and parameters past their lists.

func _ready():
	var ps = PhysicsServer
	var b = ps.body_create()
	var params = []
	for i in 8:
		params.append(ps.body_get_param(b, i))
	print("a new body = ", ps.body_get_mode(b), " ", ps.body_is_ray_pickable(b), " params ", params, " kinematic margin ", ps.body_get_kinematic_safe_margin(b), " omits integration ", ps.body_is_omitting_force_integration(b))
	print("state 5 = ", ps.body_get_state(b, 5))
	print("can sleep = ", ps.body_get_state(b, PhysicsServer.BODY_STATE_CAN_SLEEP), " sleeping ", ps.body_get_state(b, PhysicsServer.BODY_STATE_SLEEPING))
	var k = ps.body_create(PhysicsServer.BODY_MODE_KINEMATIC)
	ps.body_set_state(k, PhysicsServer.BODY_STATE_SLEEPING, true)
	print("a kinematic body, inactive from the start, told to sleep = ", ps.body_get_state(k, PhysicsServer.BODY_STATE_SLEEPING))
	var a = ps.area_create()
	ps.area_set_param(a, PhysicsServer.AREA_PARAM_PRIORITY, 2.7)
	print("area priority = ", ps.area_get_param(a, PhysicsServer.AREA_PARAM_PRIORITY), " ", typeof(ps.area_get_param(a, PhysicsServer.AREA_PARAM_PRIORITY)))
	print("area param 9 = ", ps.area_get_param(a, 9))
	var ap = []
	for i in 8:
		ap.append(ps.area_get_param(a, i))
	print("a new area = ", ap)
	for r in [b, k, a]:
		ps.free_rid(r)
