extends Node

# Space queries of the default 3D server after a step.
# The script quits the tree itself.
var ps = PhysicsServer
var space
var near
var far
var frame = 0

func _box_body(at):
	var box = ps.shape_create(ps.SHAPE_BOX)
	ps.shape_set_data(box, Vector3(1, 1, 1))
	var b = ps.body_create(ps.BODY_MODE_STATIC)
	ps.body_add_shape(b, box)
	ps.body_set_state(b, ps.BODY_STATE_TRANSFORM, Transform(Basis(), at))
	ps.body_set_space(b, space)
	return b

func _ready():
	space = ps.space_create()
	ps.space_set_active(space, true)
	near = _box_body(Vector3(0, 0, 0))
	far = _box_body(Vector3(0, 0, -10))

func _physics_process(_delta):
	frame += 1
	if frame != 3:
		return
	var st = ps.space_get_direct_state(space)
	var hit = st.intersect_ray(Vector3(0, 0, 10), Vector3(0, 0, -20))
	print("a ray meets the near box = ", hit.rid == near, " ", hit.position.round())
	var past = st.intersect_ray(Vector3(0, 0, 10), Vector3(0, 0, -20), [near])
	print("excluded, it meets the far one = ", past.rid == far, " ", past.position.round())
	print("mask 0 = ", st.intersect_ray(Vector3(0, 0, 10), Vector3(0, 0, -20), [], 0))
	var q = PhysicsShapeQueryParameters.new()
	var sphere = ps.shape_create(ps.SHAPE_SPHERE)
	ps.shape_set_data(sphere, 0.5)
	q.shape_rid = sphere
	q.transform = Transform(Basis(), Vector3(5, 5, 5))
	print("cast with nothing in the way = ", st.cast_motion(q, Vector3(1, 0, 0)))
	q.transform = Transform(Basis(), Vector3(0, 1.2, 0))
	print("shapes met = ", st.intersect_shape(q).size(), " ", st.intersect_shape(q, 0))
	get_tree().quit()
