extends Node

# Entry points of the built-in 3D physics server a script reaches: the
# space's own area, its parameters, velocities and joints refused.

func _ready():
	var ps = PhysicsServer
	var space = ps.space_create()
	ps.space_set_active(space, true)
	ps.area_set_param(space, PhysicsServer.AREA_PARAM_GRAVITY, 20)
	print("space gravity through the area calls = ", ps.area_get_param(space, PhysicsServer.AREA_PARAM_GRAVITY))
	print("space area id = ", ps.area_get_object_instance_id(space))
	var params = []
	for i in 10:
		params.append(stepify(ps.space_get_param(space, i), 0.0000001))
	print("space params = ", params)
	ps.space_set_param(space, 9, 5)
	var body = ps.body_create(PhysicsServer.BODY_MODE_RIGID)
	ps.body_set_space(body, space)
	ps.body_set_state(body, PhysicsServer.BODY_STATE_LINEAR_VELOCITY, Vector3(3, -2, 0))
	ps.body_set_axis_velocity(body, Vector3(0, 5, 0))
	print("axis velocity = ", ps.body_get_state(body, PhysicsServer.BODY_STATE_LINEAR_VELOCITY))
	var lone = ps.body_create(PhysicsServer.BODY_MODE_RIGID)
	print("pin without a space = ", ps.joint_create_pin(lone, Vector3(), RID(), Vector3()) == RID())
	var pin = ps.joint_create_pin(body, Vector3(), RID(), Vector3())
	print("pin to the space = ", pin != RID(), " ", ps.joint_get_type(pin))
	print("hinge to itself = ", ps.joint_create_hinge(body, Transform(), body, Transform()) == RID())
	ps.hinge_joint_set_param(pin, 0, 1)
	print("slider param of a pin = ", ps.slider_joint_get_param(pin, 0))
	var s1 = ps.shape_create(PhysicsServer.SHAPE_SPHERE)
	ps.shape_set_data(s1, 1.0)
	ps.body_add_shape(body, s1)
	ps.body_add_shape(body, s1)
	for r in [pin, body, lone, s1, space]:
		ps.free_rid(r)
