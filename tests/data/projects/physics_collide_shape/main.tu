extends Node
# Each kind of query shape against a static shape of each kind, every target
# alone in a space of its own: the contact pairs collide_shape finds (a
# point on the query shape, then one on the static shape) are printed, one
# line a pair of kinds, and the game quits.

const MAX_PAIRS = 8

var ps = Physics2DServer
var frames = 0

func make_shape(kind):
	var shape
	if kind == "line":
		shape = ps.line_shape_create()
		ps.shape_set_data(shape, [Vector2(0, -1), 0])
	elif kind == "ray":
		shape = ps.ray_shape_create()
		ps.shape_set_data(shape, {"length": 20, "slips_on_slope": false})
	elif kind == "segment":
		shape = ps.segment_shape_create()
		ps.shape_set_data(shape, Rect2(-12, 2, 24, -4))
	elif kind == "circle":
		shape = ps.circle_shape_create()
		ps.shape_set_data(shape, 10)
	elif kind == "rectangle":
		shape = ps.rectangle_shape_create()
		ps.shape_set_data(shape, Vector2(10, 6))
	elif kind == "capsule":
		shape = ps.capsule_shape_create()
		ps.shape_set_data(shape, Vector2(5, 12))
	elif kind == "convex":
		shape = ps.convex_polygon_shape_create()
		var points = PoolVector2Array()
		for i in range(6):
			var angle = PI * 2 * i / 6
			points.push_back(Vector2(cos(angle), sin(angle)) * 10)
		ps.shape_set_data(shape, points)
	elif kind == "concave":
		shape = ps.concave_polygon_shape_create()
		ps.shape_set_data(shape, PoolVector2Array([Vector2(-20, 0), Vector2(-5, 4), Vector2(-5, 4), Vector2(5, -3), Vector2(5, -3), Vector2(20, 2)]))
	return shape

func pair_text(points):
	var text = str(points.size() / 2)
	for i in range(0, points.size(), 2):
		var a = points[i]
		var b = points[i + 1]
		text += " (%.3f, %.3f)-(%.3f, %.3f)" % [a.x, a.y, b.x, b.y]
	return text

func _physics_process(delta):
	frames += 1
	if frames < 2:
		return
	var targets = ["line", "segment", "circle", "rectangle", "capsule", "convex", "concave"]
	var queries = ["ray", "segment", "circle", "rectangle", "capsule", "convex"]
	for target in targets:
		var space = ps.space_create()
		ps.space_set_active(space, true)
		var body = ps.body_create()
		ps.body_set_mode(body, Physics2DServer.BODY_MODE_STATIC)
		ps.body_add_shape(body, make_shape(target))
		ps.body_set_state(body, Physics2DServer.BODY_STATE_TRANSFORM, Transform2D(0, Vector2(100, 50)))
		ps.body_set_space(body, space)
		var state = ps.space_get_direct_state(space)
		for query in queries:
			var params = Physics2DShapeQueryParameters.new()
			params.set_shape_rid(make_shape(query))
			params.set_transform(Transform2D(0.25, Vector2(103, 42)))
			print(query, " ", target, " ", pair_text(state.collide_shape(params, MAX_PAIRS)))
	get_tree().quit()
