extends Node

# The script quits the tree itself.
# A body's computed inertia as a script brings it up to date: a mass set to
# the one it has, or an inertia of 0, recomputes it from the enabled shapes.
var ps = Physics2DServer

func steps(p_count):
	for i in p_count:
		yield(get_tree(), "physics_frame")

func inertia(p_body):
	return stepify(ps.body_get_param(p_body, ps.BODY_PARAM_INERTIA), 0.0001)

func _ready():
	var space = get_viewport().world_2d.space
	var box = ps.rectangle_shape_create()
	ps.shape_set_data(box, Vector2(1, 1))
	var sets = {"mass 1 again": [ps.BODY_PARAM_MASS, 1.0], "inertia 0": [ps.BODY_PARAM_INERTIA, 0.0]}
	var bodies = {}
	for name in sets:
		var body = ps.body_create()
		ps.body_add_shape(body, box)
		ps.body_add_shape(body, box)
		ps.body_set_space(body, space)
		bodies[name] = body
	yield(steps(2), "completed")
	for name in sets:
		print(name, ": two 2 x 2 boxes = ", inertia(bodies[name]))
		ps.body_set_shape_disabled(bodies[name], 1, true)
	yield(steps(2), "completed")
	for name in sets:
		print(name, ": one of them disabled = ", inertia(bodies[name]))
		ps.body_set_param(bodies[name], sets[name][0], sets[name][1])
	yield(steps(2), "completed")
	for name in sets:
		print(name, ": after the set = ", inertia(bodies[name]), " mass ", ps.body_get_param(bodies[name], ps.BODY_PARAM_MASS))
		ps.free_rid(bodies[name])
	ps.free_rid(box)
	get_tree().quit()
