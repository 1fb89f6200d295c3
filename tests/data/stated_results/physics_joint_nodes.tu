extends Node

# Joint nodes: their parameters in degrees and radians, the index checks of
# their accessors, and which bodies they join.
func _ready():
	var hinge = HingeJoint.new()
	print("new hinge = ", hinge.get("angular_limit/upper"), " ", hinge.get("angular_limit/lower"), " ", hinge.get_param(HingeJoint.PARAM_LIMIT_UPPER), " ", hinge.get_flag(HingeJoint.FLAG_USE_LIMIT), " ", hinge.get_flag(HingeJoint.FLAG_ENABLE_MOTOR), " ", hinge.get_node_a(), " ", hinge.get_node_b(), " ", hinge.get_solver_priority(), " ", hinge.get_exclude_nodes_from_collision())
	hinge.set("angular_limit/upper", 45.0)
	print("45 degrees = ", abs(hinge.get_param(HingeJoint.PARAM_LIMIT_UPPER) - deg2rad(45.0)) < 0.000001, " ", hinge.get("angular_limit/upper"))
	hinge.set_param(8, 1.0)
	hinge.get_param(8)
	hinge.set_flag(2, true)
	hinge.set("solver/priority", 0)
	print("priority 0 stored = ", hinge.get("solver/priority"))
	hinge.set("solver/priority", 20)
	print("priority 20 stored = ", hinge.get("solver/priority"))
	hinge.free()

	var pin = PinJoint.new()
	print("new pin = ", pin.get_param(PinJoint.PARAM_BIAS), " ", pin.get_param(PinJoint.PARAM_DAMPING), " ", pin.get_param(PinJoint.PARAM_IMPULSE_CLAMP))
	pin.set_param(3, 1.0)
	pin.set_param(PinJoint.PARAM_BIAS, 50.0)
	print("pin bias unclamped = ", pin.get_param(PinJoint.PARAM_BIAS))
	pin.free()

	var slider = SliderJoint.new()
	print("new slider = ", slider.get_param(SliderJoint.PARAM_LINEAR_LIMIT_LOWER), " ", slider.get_param(SliderJoint.PARAM_LINEAR_LIMIT_UPPER), " ", slider.get("angular_limit/upper_angle"), " ", slider.get("angular_limit/lower_angle"))
	slider.set("angular_limit/lower_angle", -30.0)
	print("lower angle -30 = ", abs(slider.get_param(12) - deg2rad(-30.0)) < 0.000001)
	slider.set_param(22, 1.0)
	slider.free()

	var cone = ConeTwistJoint.new()
	print("new cone twist = ", cone.get("swing_span"), " ", cone.get("twist_span"), " ", abs(cone.get_param(ConeTwistJoint.PARAM_SWING_SPAN) - PI / 4) < 0.000001, " ", abs(cone.get_param(ConeTwistJoint.PARAM_TWIST_SPAN) - PI) < 0.000001)
	cone.set("twist_span", 40000.0)
	print("twist span unclamped = ", cone.get("twist_span"))
	cone.set_param(5, 1.0)
	cone.free()

	var six = Generic6DOFJoint.new()
	var axes = []
	for get in ["get_flag_x", "get_flag_y", "get_flag_z"]:
		var flags = []
		for f in 6:
			flags.append(six.call(get, f))
		axes.append(flags)
	print("new 6dof switches = ", axes, " force limits ", six.get_param_y(Generic6DOFJoint.PARAM_ANGULAR_MOTOR_FORCE_LIMIT), " ", six.get_param_y(Generic6DOFJoint.PARAM_ANGULAR_FORCE_LIMIT), " precision ", six.precision)
	print("new 6dof limits = ", six.get_param_x(Generic6DOFJoint.PARAM_LINEAR_LOWER_LIMIT), " ", six.get_param_x(Generic6DOFJoint.PARAM_LINEAR_UPPER_LIMIT), " ", six.get_param_z(Generic6DOFJoint.PARAM_ANGULAR_LOWER_LIMIT), " ", six.get_param_z(Generic6DOFJoint.PARAM_ANGULAR_UPPER_LIMIT))
	six.set("angular_limit_y/upper_angle", 30.0)
	print("y upper angle 30 = ", abs(six.get_param_y(Generic6DOFJoint.PARAM_ANGULAR_UPPER_LIMIT) - deg2rad(30.0)) < 0.000001, " ", six.get_param_x(Generic6DOFJoint.PARAM_ANGULAR_UPPER_LIMIT))
	six.set("linear_spring_z/enabled", true)
	six.set("angular_spring_z/enabled", true)
	print("z springs = ", six.get_flag_z(3), " ", six.get_flag_z(2), " ", Generic6DOFJoint.FLAG_ENABLE_LINEAR_SPRING, " ", Generic6DOFJoint.FLAG_ENABLE_ANGULAR_SPRING)
	six.set_param_x(7, 2.5)
	print("x spring stiffness by index = ", six.get_param_x(7), " ", six.get("linear_spring_x/stiffness"))
	six.set_param_z(22, 1.0)
	six.set_flag_y(6, true)
	six.free()

	var a = RigidBody.new()
	a.name = "A"
	var b = RigidBody.new()
	b.name = "B"
	for body in [a, b]:
		var cs = CollisionShape.new()
		cs.shape = SphereShape.new()
		body.add_child(cs)
		add_child(body)
	var joint = PinJoint.new()
	joint.set_node_a(NodePath("../A"))
	joint.set_node_b(NodePath("../B"))
	add_child(joint)
	print("joined bodies skip each other = ", a.get_collision_exceptions() == [b], " ", b.get_collision_exceptions() == [a])
	joint.set_exclude_nodes_from_collision(false)
	print("exclusion off = ", a.get_collision_exceptions(), " ", b.get_collision_exceptions())
	var same = HingeJoint.new()
	same.set_node_a(NodePath("../A"))
	same.set_node_b(NodePath("../A"))
	add_child(same)
	var only_b = PinJoint.new()
	only_b.set_node_b(NodePath("../B"))
	add_child(only_b)
	print("a joint with body B alone = ", b.get_collision_exceptions())
