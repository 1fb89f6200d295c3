extends Node

# The script quits the tree itself.
# Bodies of the default 3D server: the velocity a kinematic body gets when
# it is moved, and the sleep a rigid body is allowed after its permission
# to sleep was taken away and given back.
var ps = PhysicsServer
var space
var frame = 0
var moved
var outside
var restless
var rested

func _box_body(mode, at):
	var box = ps.shape_create(ps.SHAPE_BOX)
	ps.shape_set_data(box, Vector3(0.5, 0.5, 0.5))
	var b = ps.body_create(mode)
	ps.body_add_shape(b, box)
	ps.body_set_state(b, ps.BODY_STATE_TRANSFORM, Transform(Basis(), at))
	return b

func _ready():
	space = ps.space_create()
	ps.space_set_active(space, true)
	var floor_box = ps.shape_create(ps.SHAPE_BOX)
	ps.shape_set_data(floor_box, Vector3(50, 0.5, 50))
	var floor_body = ps.body_create(ps.BODY_MODE_STATIC)
	ps.body_add_shape(floor_body, floor_box)
	ps.body_set_state(floor_body, ps.BODY_STATE_TRANSFORM, Transform(Basis(), Vector3(0, -0.5, 0)))
	ps.body_set_space(floor_body, space)
	moved = _box_body(ps.BODY_MODE_KINEMATIC, Vector3(0, 5, 0))
	ps.body_set_space(moved, space)
	outside = _box_body(ps.BODY_MODE_KINEMATIC, Vector3(0, 5, 0))
	restless = _box_body(ps.BODY_MODE_RIGID, Vector3(5, 0.5, 0))
	rested = _box_body(ps.BODY_MODE_RIGID, Vector3(-5, 0.5, 0))
	for b in [restless, rested]:
		ps.body_set_space(b, space)
		ps.body_set_state(b, ps.BODY_STATE_CAN_SLEEP, false)
		ps.body_set_state(b, ps.BODY_STATE_CAN_SLEEP, true)
	ps.body_set_state(outside, ps.BODY_STATE_TRANSFORM, Transform(Basis(), Vector3(2, 5, 0)))
	print("a kinematic body moved in no space: velocity ", ps.body_get_state(outside, ps.BODY_STATE_LINEAR_VELOCITY))

func _physics_process(_delta):
	frame += 1
	match frame:
		3:
			ps.body_set_state(moved, ps.BODY_STATE_TRANSFORM, Transform(Basis(), Vector3(1, 5, 0)))
			var v = ps.body_get_state(moved, ps.BODY_STATE_LINEAR_VELOCITY)
			print("a kinematic body moved by 1 in a space that stepped: velocity %.3f %.3f %.3f" % [v.x, v.y, v.z])
			# Only this one has its mass set anew.
			ps.body_set_param(rested, ps.BODY_PARAM_MASS, 1.0)
		600:
			print("after ten seconds on the floor: permission given back only ", ps.body_get_state(restless, ps.BODY_STATE_SLEEPING), ", and its mass set anew ", ps.body_get_state(rested, ps.BODY_STATE_SLEEPING))
			ps.free_rid(space)
			get_tree().quit()
