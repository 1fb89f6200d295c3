extends Node

# Joints of the built-in 3D physics server: what a new joint of each kind
# answers, and which parameters it keeps.
var ps = PhysicsServer

func _params(joint, getter, count):
	var values = []
	for i in count:
		values.append(stepify(ps.call(getter, joint, i), 0.0000001))
	return values

func _ready():
	var space = ps.space_create()
	var a = ps.body_create()
	var b = ps.body_create()
	ps.body_set_space(a, space)
	ps.body_set_space(b, space)

	var pin = ps.joint_create_pin(a, Vector3(0, 1, 0), b, Vector3())
	print("pin = ", ps.joint_get_type(pin), " ", _params(pin, "pin_joint_get_param", 4), " ", ps.pin_joint_get_local_a(pin), " ", ps.pin_joint_get_local_b(pin))
	ps.pin_joint_set_param(pin, 5, 3.0)
	print("pin parameter past the list = ", ps.pin_joint_get_param(pin, 5))

	var hinge = ps.joint_create_hinge(a, Transform(), b, Transform())
	print("hinge = ", ps.joint_get_type(hinge), " ", _params(hinge, "hinge_joint_get_param", 9), " flags ", ps.hinge_joint_get_flag(hinge, 0), " ", ps.hinge_joint_get_flag(hinge, 1), " ", ps.hinge_joint_get_flag(hinge, 2))
	ps.hinge_joint_set_param(hinge, ps.HINGE_JOINT_LIMIT_SOFTNESS, 0.25)
	ps.hinge_joint_set_flag(hinge, ps.HINGE_JOINT_FLAG_USE_LIMIT, true)
	print("hinge softness and limit flag = ", ps.hinge_joint_get_param(hinge, ps.HINGE_JOINT_LIMIT_SOFTNESS), " ", ps.hinge_joint_get_flag(hinge, ps.HINGE_JOINT_FLAG_USE_LIMIT))

	var slider = ps.joint_create_slider(a, Transform(), b, Transform())
	print("slider = ", ps.joint_get_type(slider), " ", _params(slider, "slider_joint_get_param", 23))
	ps.slider_joint_set_param(slider, ps.SLIDER_JOINT_MAX, 5.0)
	print("slider count constant = ", ps.slider_joint_get_param(slider, ps.SLIDER_JOINT_MAX))

	var cone = ps.joint_create_cone_twist(a, Transform(), b, Transform())
	print("cone twist = ", ps.joint_get_type(cone), " ", _params(cone, "cone_twist_joint_get_param", 6))
	ps.cone_twist_joint_set_param(cone, ps.CONE_TWIST_JOINT_SWING_SPAN, 0.5)
	ps.cone_twist_joint_set_param(cone, ps.CONE_TWIST_JOINT_TWIST_SPAN, -1.0)
	print("cone twist spans = ", ps.cone_twist_joint_get_param(cone, ps.CONE_TWIST_JOINT_SWING_SPAN), " ", ps.cone_twist_joint_get_param(cone, ps.CONE_TWIST_JOINT_TWIST_SPAN))

	var six = ps.joint_create_generic_6dof(a, Transform(), b, Transform())
	print("6dof type = ", ps.joint_get_type(six))
	for axis in 3:
		var values = []
		for p in 22:
			var v = ps.generic_6dof_joint_get_param(six, axis, p)
			values.append("1e30" if v > 1e29 else ("-1e30" if v < -1e29 else str(stepify(v, 0.0001))))
		var flags = []
		for f in 6:
			flags.append(ps.generic_6dof_joint_get_flag(six, axis, f))
		print("6dof axis ", axis, " = ", values, " ", flags)
	ps.generic_6dof_joint_set_param(six, 1, ps.G6DOF_JOINT_ANGULAR_MOTOR_FORCE_LIMIT, 7.0)
	print("motor force limit apart from the force limit = ", ps.generic_6dof_joint_get_param(six, 1, ps.G6DOF_JOINT_ANGULAR_MOTOR_FORCE_LIMIT), " ", ps.generic_6dof_joint_get_param(six, 1, ps.G6DOF_JOINT_ANGULAR_FORCE_LIMIT), " ", ps.generic_6dof_joint_get_param(six, 0, ps.G6DOF_JOINT_ANGULAR_MOTOR_FORCE_LIMIT))
	ps.generic_6dof_joint_set_param(six, 0, ps.G6DOF_JOINT_LINEAR_MOTOR_TARGET_VELOCITY, 3.0)
	ps.generic_6dof_joint_set_flag(six, 0, ps.G6DOF_JOINT_FLAG_ENABLE_LINEAR_MOTOR, true)
	print("linear motor kept out = ", ps.generic_6dof_joint_get_param(six, 0, ps.G6DOF_JOINT_LINEAR_MOTOR_TARGET_VELOCITY), " ", ps.generic_6dof_joint_get_flag(six, 0, ps.G6DOF_JOINT_FLAG_ENABLE_LINEAR_MOTOR))
	ps.generic_6dof_joint_set_param(six, 3, ps.G6DOF_JOINT_LINEAR_DAMPING, 2.0)
	print("axis past Z = ", ps.generic_6dof_joint_get_param(six, 3, ps.G6DOF_JOINT_LINEAR_DAMPING), " ", ps.generic_6dof_joint_get_flag(six, -1, ps.G6DOF_JOINT_FLAG_ENABLE_LINEAR_LIMIT))

	for joint in [pin, hinge, slider, cone, six]:
		ps.free_rid(joint)
	ps.free_rid(a)
	ps.free_rid(b)
	ps.free_rid(space)
