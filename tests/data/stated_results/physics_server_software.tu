extends Node

# The built-in 3D physics server as a script reaches it through the
# PhysicsServer singleton: objects, their settings, queries and the reports
# of what it refuses.
var calls = []

func _one(state):
	calls.append(["one", state.get_class()])

func _two(state, data):
	calls.append(["two", data])

func _ready():
	var ps = PhysicsServer
	print("server = ", ps.get_class())
	for p in ProjectSettings.get_property_list():
		if p.name == "physics/3d/physics_engine":
			print("engines offered = ", p.hint_string)
	print("counts published = ", ps.BODY_PARAM_MAX, " ", ps.SLIDER_JOINT_MAX, " ", ps.G6DOF_JOINT_ANGULAR_ERP, " ", ps.G6DOF_JOINT_ANGULAR_MOTOR_TARGET_VELOCITY, " ", ps.G6DOF_JOINT_FLAG_ENABLE_MOTOR, " ", ps.G6DOF_JOINT_FLAG_ENABLE_LINEAR_MOTOR)
	print("spring constants published = ", ClassDB.class_has_integer_constant("PhysicsServer", "G6DOF_JOINT_LINEAR_SPRING_STIFFNESS"), " ", ClassDB.class_has_integer_constant("PhysicsServer", "G6DOF_JOINT_FLAG_ENABLE_LINEAR_SPRING"), " ", ClassDB.class_has_integer_constant("PhysicsServer", "G6DOF_JOINT_ANGULAR_LOWER_LIMIT"))
	print("free published as free_rid = ", ps.has_method("free_rid"), " ", ClassDB.class_has_method("PhysicsServer", "body_test_motion"), " ", ClassDB.class_has_method("PhysicsServer", "soft_body_create"))

	var space = ps.space_create()
	print("new space active = ", ps.space_is_active(space))
	print("process info before a step = ", ps.get_process_info(ps.INFO_ACTIVE_OBJECTS), " ", ps.get_process_info(ps.INFO_COLLISION_PAIRS), " ", ps.get_process_info(ps.INFO_ISLAND_COUNT), " ", ps.get_process_info(7))
	ps.space_set_active(space, true)
	print("space activated = ", ps.space_is_active(space))

	var body = ps.body_create()
	print("body_create() = mode ", ps.body_get_mode(body), " sleeping ", ps.body_get_state(body, ps.BODY_STATE_SLEEPING))
	ps.body_set_axis_lock(body, ps.BODY_AXIS_LINEAR_X, true)
	print("axis locks are bits = ", ps.body_is_axis_locked(body, ps.BODY_AXIS_LINEAR_X), " ", ps.body_is_axis_locked(body, ps.BODY_AXIS_ANGULAR_X))
	ps.body_attach_object_instance_id(body, 4294967297 + 4)
	print("body instance id keeps 32 bits = ", ps.body_get_object_instance_id(body))
	var area = ps.area_create()
	ps.area_attach_object_instance_id(area, 4294967297 + 4)
	print("area instance id keeps 64 bits = ", ps.area_get_object_instance_id(area))
	ps.area_set_param(space, ps.AREA_PARAM_GRAVITY, 20)
	print("a space handle stands for its default area = ", ps.area_get_param(space, ps.AREA_PARAM_GRAVITY), " ", ps.area_get_object_instance_id(space))

	var sphere = ps.shape_create(ps.SHAPE_SPHERE)
	ps.shape_get_data(sphere)
	ps.shape_set_data(sphere, 1.0)
	print("sphere data = ", ps.shape_get_data(sphere), " type ", ps.shape_get_type(sphere))
	print("cylinder and custom shapes = ", ps.shape_create(ps.SHAPE_CYLINDER), " ", ps.shape_create(ps.SHAPE_CUSTOM))

	ps.body_set_space(body, space)
	ps.body_add_shape(body, sphere)
	ps.body_set_state(body, ps.BODY_STATE_LINEAR_VELOCITY, Vector3(3, -2, 0))
	ps.body_set_axis_velocity(body, Vector3(0, 5, 0))
	print("axis velocity replaces its axis = ", ps.body_get_state(body, ps.BODY_STATE_LINEAR_VELOCITY))
	ps.body_set_axis_velocity(body, Vector3())
	print("zero axis velocity keeps the velocity = ", ps.body_get_state(body, ps.BODY_STATE_LINEAR_VELOCITY))

	var other = ps.body_create(ps.BODY_MODE_RIGID)
	ps.body_set_space(other, space)
	ps.body_add_shape(other, sphere, Transform(Basis(), Vector3(0, 0, 5)))
	print("shape counts = ", ps.body_get_shape_count(body), " ", ps.body_get_shape_count(other), " ", ps.body_get_shape_transform(other, 0).origin)

	var pin = ps.joint_create_pin(body, Vector3(), RID(), Vector3())
	print("pin to the static body = ", ps.joint_get_type(pin), " priority ", ps.joint_get_solver_priority(pin))
	var loose = ps.body_create()
	print("pin of a body in no space = ", ps.joint_create_pin(loose, Vector3(), RID(), Vector3()))
	print("hinge of a body with itself = ", ps.joint_create_hinge(body, Transform(), body, Transform()))
	ps.hinge_joint_set_param(pin, ps.HINGE_JOINT_BIAS, 0.5)
	var cone = ps.joint_create_cone_twist(body, Transform(), other, Transform())
	print("slider param of a cone twist = ", ps.slider_joint_get_param(cone, ps.SLIDER_JOINT_LINEAR_LIMIT_UPPER))
	ps.joint_set_solver_priority(cone, -3)
	print("any priority stored = ", ps.joint_get_solver_priority(cone))
	var six = ps.joint_create_generic_6dof(body, Transform(), other, Transform())
	ps.generic_6dof_joint_set_param(six, 0, 7, 2.0)
	print("unpublished 6dof parameter accepted = ", ps.generic_6dof_joint_get_param(six, 0, 7))
	ps.free_rid(pin)
	ps.free_rid(cone)
	ps.free_rid(six)

	ps.body_set_max_contacts_reported(body, -1)
	print("negative contacts reported kept = ", ps.body_get_max_contacts_reported(body))
	print("empty body handle = ", ps.body_get_shape_count(RID()), " ", ps.body_get_mode(RID()))
	ps.free_rid(RID())

	var state = ps.body_get_direct_state(body)
	print("direct state = ", state.get_class(), " ", state.linear_velocity, " ", state.inverse_mass)
	print("direct state of the same object = ", ps.body_get_direct_state(other) == state)

	var space_state = ps.space_get_direct_state(space)
	print("ray through nothing = ", space_state.intersect_ray(Vector3(100, 100, 100), Vector3(101, 100, 100)))
	var query = PhysicsShapeQueryParameters.new()
	print("new query = ", query.collision_mask, " ", query.collide_with_bodies, " ", query.collide_with_areas, " ", query.margin, " ", query.exclude)
	query.set_exclude([body, body, other])
	print("exclude collapses twins = ", query.get_exclude().size())
	query.set_exclude([])
	query.set_shape(null)
	query.set_shape_rid(sphere)
	print("shape query with room for none = ", space_state.intersect_shape(query, 0))
	print("shape query = ", space_state.intersect_shape(query).size())
	print("rest info keys = ", space_state.get_rest_info(query).keys())
	print("null query = ", space_state.intersect_shape(null), " ", space_state.get_rest_info(null))

	ps.body_set_force_integration_callback(body, self, "_one")
	ps.body_set_force_integration_callback(other, self, "_two", 42)
	ps.body_set_state(body, ps.BODY_STATE_SLEEPING, false)
	ps.body_set_state(other, ps.BODY_STATE_SLEEPING, false)

	var fresh = ps.body_create()
	var params = []
	for i in 7:
		params.append(ps.body_get_param(fresh, i))
	print("new body parameters = ", params, " margin ", ps.body_get_kinematic_safe_margin(fresh), " can sleep ", ps.body_get_state(fresh, ps.BODY_STATE_CAN_SLEEP), " state 5 ", ps.body_get_state(fresh, 5))
	print("new body layer and mask = ", ps.body_get_collision_layer(fresh), " ", ps.body_get_collision_mask(fresh), " ray pickable ", ps.body_is_ray_pickable(fresh))
	ps.body_set_param(fresh, ps.BODY_PARAM_MASS, 0.0)
	ps.body_set_param(fresh, ps.BODY_PARAM_MASS, -2.0)
	print("mass not above 0 kept = ", ps.body_get_param(fresh, ps.BODY_PARAM_MASS))
	ps.body_set_param(fresh, 9, 3.0)
	print("parameter past the list = ", ps.body_get_param(fresh, 9))
	ps.body_set_space(fresh, space)
	ps.body_set_mode(fresh, ps.BODY_MODE_KINEMATIC)
	print("a kinematic body without contact room sleeps = ", ps.body_get_state(fresh, ps.BODY_STATE_SLEEPING))
	ps.body_set_max_contacts_reported(fresh, 0)
	print("room for no contacts keeps it asleep = ", ps.body_get_state(fresh, ps.BODY_STATE_SLEEPING))
	ps.body_set_max_contacts_reported(fresh, 4)
	print("room for contacts wakes it = ", ps.body_get_state(fresh, ps.BODY_STATE_SLEEPING), " ", ps.body_get_max_contacts_reported(fresh))
	ps.body_set_state(fresh, ps.BODY_STATE_SLEEPING, true)
	print("sleeping a kinematic body = ", ps.body_get_state(fresh, ps.BODY_STATE_SLEEPING))
	ps.body_add_shape(fresh, sphere)
	ps.body_add_shape(fresh, sphere)
	ps.body_set_shape_transform(fresh, 5, Transform())
	ps.body_remove_shape(fresh, 2)
	ps.body_set_shape(fresh, -1, sphere)
	print("shape slots after refused indices = ", ps.body_get_shape_count(fresh))
	ps.body_add_collision_exception(fresh, body)
	ps.body_add_collision_exception(fresh, body)
	ps.body_remove_collision_exception(fresh, other)
	var space_params = []
	for i in 10:
		space_params.append(ps.space_get_param(space, i))
	print("space parameters = ", space_params)
	ps.space_set_param(space, 9, 4.0)
	ps.space_set_param(space, ps.SPACE_PARAM_BODY_TIME_TO_SLEEP, -1.0)
	print("space parameters set = ", ps.space_get_param(space, 9), " ", ps.space_get_param(space, ps.SPACE_PARAM_BODY_TIME_TO_SLEEP))

	ps.free_rid(sphere)
	print("a shape used twice leaves the body = ", ps.body_get_shape_count(fresh))
	ps.free_rid(fresh)
	print("a freed shape leaves every body = ", ps.body_get_shape_count(body), " ", ps.body_get_shape_count(other))
	ps.free_rid(space)
	print("a freed space lets its bodies go = ", ps.body_get_space(body), " ", ps.body_get_space(other))
	ps.free_rid(body)
	ps.free_rid(other)
	ps.free_rid(loose)
	ps.free_rid(area)
