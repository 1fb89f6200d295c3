extends Node

# What a new 2D space, body, area and joint of the physics engine hold, and
# how their parameters take values, as a script reads them through the server.
var ps = Physics2DServer

func _ready():
	var space = ps.space_create()
	var params = []
	for i in 9:
		params.append(stepify(ps.space_get_param(space, i), 0.0001))
	print("space params 0 to 8 = ", params)
	print("sleep settings = ", ProjectSettings.get_setting("physics/2d/sleep_threshold_linear"), " ", ProjectSettings.get_setting("physics/2d/sleep_threshold_angular"), " ", ProjectSettings.get_setting("physics/2d/time_before_sleep"))
	ps.space_set_param(space, 9, 5.0)
	ps.space_set_param(space, ps.SPACE_PARAM_TEST_MOTION_MIN_CONTACT_DEPTH, 0.25)
	print("space param 9 ignored = ", ps.space_get_param(space, 9), " depth ", ps.space_get_param(space, 7))
	var body = ps.body_create()
	var bp = []
	for i in 8:
		bp.append(ps.body_get_param(body, i))
	print("body params 0 to 7 = ", bp)
	print("body states = ", ps.body_get_state(body, ps.BODY_STATE_TRANSFORM), " ", ps.body_get_state(body, ps.BODY_STATE_LINEAR_VELOCITY), " ", ps.body_get_state(body, ps.BODY_STATE_ANGULAR_VELOCITY), " sleeping ", ps.body_get_state(body, ps.BODY_STATE_SLEEPING), " can sleep ", ps.body_get_state(body, ps.BODY_STATE_CAN_SLEEP), " state 9 ", ps.body_get_state(body, 9))
	ps.body_set_param(body, ps.BODY_PARAM_MASS, 0)
	ps.body_set_param(body, ps.BODY_PARAM_MASS, -2)
	print("mass 0 and -2 = ", ps.body_get_param(body, ps.BODY_PARAM_MASS))
	ps.body_set_param(body, ps.BODY_PARAM_MASS, 2)
	ps.body_set_param(body, ps.BODY_PARAM_INERTIA, 5)
	print("mass 2, inertia 5 = ", ps.body_get_param(body, ps.BODY_PARAM_MASS), " ", ps.body_get_param(body, ps.BODY_PARAM_INERTIA))
	ps.body_set_param(body, ps.BODY_PARAM_INERTIA, 0)
	print("inertia 0 = ", ps.body_get_param(body, ps.BODY_PARAM_INERTIA))
	for i in [0, 1, 4, 5, 6]:
		ps.body_set_param(body, i, 0.5 + i)
	ps.body_set_param(body, 9, 3)
	var bp2 = []
	for i in 8:
		bp2.append(ps.body_get_param(body, i))
	print("body params set = ", bp2, " param 9 ", ps.body_get_param(body, 9))
	ps.body_set_mode(body, 9)
	print("mode 9 stored = ", ps.body_get_mode(body))
	var area = ps.area_create()
	var ap = []
	for i in 9:
		ap.append(ps.area_get_param(area, i))
	print("area params 0 to 8 = ", ap, " override ", ps.area_get_space_override_mode(area))
	ps.area_set_param(area, 9, 1)
	ps.area_set_param(area, ps.AREA_PARAM_PRIORITY, 3.7)
	ps.area_set_param(area, ps.AREA_PARAM_GRAVITY_IS_POINT, 1)
	print("area params set = ", ps.area_get_param(area, ps.AREA_PARAM_PRIORITY), " ", ps.area_get_param(area, ps.AREA_PARAM_GRAVITY_IS_POINT))
	print("the space's default area = ", ps.area_get_param(space, ps.AREA_PARAM_GRAVITY), " ", ps.area_get_param(space, ps.AREA_PARAM_GRAVITY_VECTOR), " ", ps.area_get_param(space, ps.AREA_PARAM_PRIORITY))
	var other = ps.body_create()
	var pin = ps.pin_joint_create(Vector2(), body, other)
	print("joint params = ", ps.joint_get_param(pin, ps.JOINT_PARAM_BIAS), " ", ps.joint_get_param(pin, ps.JOINT_PARAM_MAX_BIAS), " ", ps.joint_get_param(pin, ps.JOINT_PARAM_MAX_FORCE))
	ps.joint_set_param(pin, ps.JOINT_PARAM_BIAS, 0.5)
	ps.joint_set_param(pin, 7, 0.5)
	print("bias set = ", ps.joint_get_param(pin, ps.JOINT_PARAM_BIAS))
	var spring = ps.damped_spring_joint_create(Vector2(), Vector2(0, 10), body, other)
	print("spring params = ", ps.damped_string_joint_get_param(spring, ps.DAMPED_STRING_REST_LENGTH), " ", ps.damped_string_joint_get_param(spring, ps.DAMPED_STRING_STIFFNESS), " ", ps.damped_string_joint_get_param(spring, ps.DAMPED_STRING_DAMPING), " param 5 ", ps.damped_string_joint_get_param(spring, 5))
	ps.damped_string_joint_set_param(spring, 5, 1.0)
	for r in [spring, pin, other, body, area, space]:
		ps.free_rid(r)
