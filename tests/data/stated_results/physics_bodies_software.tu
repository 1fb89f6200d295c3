extends Node

# Bodies of the built-in 3D physics server over a few steps: the first
# step of a falling body, a kinematic body's velocity, contacts as the
# direct state reports them, and bodies that never meet.
# The script quits the tree itself.
var ps = PhysicsServer
var space
var faller
var kinematic
var dropped
var apart
var excepted
var floor_body
var frame = 0
var seen = {}

func _state(state, name):
	if seen.has(name) or state.get_contact_count() == 0:
		return
	seen[name] = [state.get_contact_count(), state.get_contact_local_shape(0), state.get_contact_collider(0) == floor_body, state.get_contact_collider_id(0) == get_instance_id(), state.get_contact_collider_object(0) == self, state.get_contact_impulse(7), state.get_contact_local_normal(0).round()]
	state.get_contact_local_shape(state.get_contact_count())
	state.get_contact_collider(-1)

func _ready():
	space = ps.space_create()
	ps.space_set_active(space, true)
	ps.area_set_param(space, ps.AREA_PARAM_GRAVITY, 9.8)
	ps.area_set_param(space, ps.AREA_PARAM_LINEAR_DAMP, 0.0)
	var box = ps.shape_create(ps.SHAPE_BOX)
	ps.shape_set_data(box, Vector3(50, 1, 50))
	var sphere = ps.shape_create(ps.SHAPE_SPHERE)
	ps.shape_set_data(sphere, 0.5)
	floor_body = ps.body_create(ps.BODY_MODE_STATIC)
	ps.body_attach_object_instance_id(floor_body, get_instance_id())
	ps.body_add_shape(floor_body, box, Transform(Basis(), Vector3(0, -1, 0)))
	ps.body_set_space(floor_body, space)

	faller = _sphere_body(sphere, Vector3(0, 50, 0))
	ps.body_set_param(faller, ps.BODY_PARAM_LINEAR_DAMP, 0.0)
	kinematic = _sphere_body(sphere, Vector3(20, 50, 0))
	ps.body_set_mode(kinematic, ps.BODY_MODE_KINEMATIC)
	dropped = _sphere_body(sphere, Vector3(-10, 0.6, 0))
	ps.body_set_max_contacts_reported(dropped, 4)
	ps.body_set_force_integration_callback(dropped, self, "_state", "dropped")
	apart = _sphere_body(sphere, Vector3(-5, 0.6, 0))
	ps.body_set_collision_layer(apart, 2)
	ps.body_set_collision_mask(apart, 2)
	ps.body_set_max_contacts_reported(apart, 4)
	ps.body_set_force_integration_callback(apart, self, "_state", "apart")
	excepted = _sphere_body(sphere, Vector3(5, 0.6, 0))
	ps.body_add_collision_exception(excepted, floor_body)
	ps.body_set_max_contacts_reported(excepted, 4)
	ps.body_set_force_integration_callback(excepted, self, "_state", "excepted")

func _sphere_body(shape, at):
	var b = ps.body_create()
	ps.body_add_shape(b, shape)
	ps.body_set_state(b, ps.BODY_STATE_TRANSFORM, Transform(Basis(), at))
	ps.body_set_space(b, space)
	return b

func _physics_process(_delta):
	frame += 1
	if frame == 2:
		print("a body's first step after entering a space = ", ps.body_get_state(faller, ps.BODY_STATE_LINEAR_VELOCITY))
		ps.body_set_state(kinematic, ps.BODY_STATE_TRANSFORM, Transform(Basis(), Vector3(21, 50, 0)))
	elif frame == 3:
		var v = ps.body_get_state(faller, ps.BODY_STATE_LINEAR_VELOCITY)
		print("its second step = ", v.y < -0.16 and v.y > -0.17, " ", v.x, " ", v.z)
		print("a kinematic body's first place is taken at once = ", ps.body_get_state(kinematic, ps.BODY_STATE_TRANSFORM).origin, " ", ps.body_get_state(kinematic, ps.BODY_STATE_LINEAR_VELOCITY))
		ps.body_set_state(kinematic, ps.BODY_STATE_TRANSFORM, Transform(Basis(), Vector3(22, 50, 0)))
	elif frame == 4:
		print("a kinematic body moved one unit in a step = ", ps.body_get_state(kinematic, ps.BODY_STATE_LINEAR_VELOCITY).round(), " ", ps.body_get_state(kinematic, ps.BODY_STATE_TRANSFORM).origin)
	elif frame == 40:
		print("contacts on the floor = ", seen.get("dropped"))
		print("layers that do not meet = ", seen.get("apart"), " ", ps.body_get_state(apart, ps.BODY_STATE_TRANSFORM).origin.y < 0)
		print("an exception for the floor = ", seen.get("excepted"), " ", ps.body_get_state(excepted, ps.BODY_STATE_TRANSFORM).origin.y < 0)
		ps.free_rid(space)
		get_tree().quit()
