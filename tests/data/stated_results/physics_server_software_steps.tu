extends Node

# The built-in 3D physics server over a few physics steps: callbacks, the
# window in which direct state may be read, counters, and pausing.
# The script quits the tree itself.
var ps = PhysicsServer
var spaces = []
var bodies = []
var calls = []
var frame = 0
var integrated = []

func _one(state):
	calls.append("one " + str(state.get_class()))

func _two(state, data):
	calls.append("two " + str(data))
	if integrated.empty():
		var before = state.linear_velocity
		state.integrate_forces()
		integrated = [before, state.linear_velocity, state.total_gravity, state.total_linear_damp, state.step]

func _ready():
	var sphere = ps.shape_create(ps.SHAPE_SPHERE)
	ps.shape_set_data(sphere, 0.5)
	for i in 2:
		var space = ps.space_create()
		ps.space_set_active(space, true)
		ps.area_set_param(space, ps.AREA_PARAM_LINEAR_DAMP, 0.0)
		ps.area_set_param(space, ps.AREA_PARAM_ANGULAR_DAMP, 0.0)
		var body = ps.body_create()
		ps.body_set_space(body, space)
		ps.body_add_shape(body, sphere)
		ps.body_set_param(body, ps.BODY_PARAM_LINEAR_DAMP, 0.0)
		spaces.append(space)
		bodies.append(body)
	ps.body_set_force_integration_callback(bodies[0], self, "_one")
	ps.body_set_force_integration_callback(bodies[1], self, "_two", 42)
	ps.body_set_omit_force_integration(bodies[1], true)
	print("omitting force integration = ", ps.body_is_omitting_force_integration(bodies[1]), " ", ps.body_is_omitting_force_integration(bodies[0]))

func _physics_process(_delta):
	frame += 1
	if frame == 3:
		print("callbacks after two steps = ", calls)
		print("direct state while the scene processes = ", ps.body_get_direct_state(bodies[0]) != null, " ", ps.space_get_direct_state(spaces[0]) != null)
		print("process info over two spaces = ", ps.get_process_info(ps.INFO_ACTIVE_OBJECTS), " ", ps.get_process_info(ps.INFO_ISLAND_COUNT), " ", ps.get_process_info(ps.INFO_COLLISION_PAIRS))
		var v = integrated[0] + integrated[2] * integrated[4]
		print("integrate_forces without damping adds gravity times step = ", (integrated[1] - v).length() < 0.00001, " ", integrated[2], " ", integrated[3], " ", abs(integrated[4] - 1.0 / 60.0) < 0.00001)
		calls.clear()
		ps.set_active(false)
	elif frame == 6:
		print("callbacks while the server is inactive = ", calls)
		print("process info kept while inactive = ", ps.get_process_info(ps.INFO_ACTIVE_OBJECTS))
		ps.set_active(true)
	elif frame == 8:
		print("callbacks once active again = ", calls.size() > 0)
		ps.body_set_force_integration_callback(bodies[0], null, "")
		calls.clear()
	elif frame == 10:
		print("callbacks after one is removed = ", "one PhysicsDirectBodyStateSW" in calls, " ", "two 42" in calls)
		for body in bodies:
			ps.free_rid(body)
		for space in spaces:
			ps.free_rid(space)
		get_tree().quit()

func _process(_delta):
	if frame == 1:
		print("direct state between step and flush = ", ps.body_get_direct_state(bodies[0]), " ", ps.space_get_direct_state(spaces[0]))
