extends Node

# Segments of the 2D server asked whether they touch rectangles and
# triangles.
# The script quits the tree itself.
var frame = 0
var world2d
var cases = []

func _rect():
	var r = RectangleShape2D.new()
	r.extents = Vector2(1, 1)
	return r

func _triangle():
	var c = ConvexPolygonShape2D.new()
	c.points = PoolVector2Array([Vector2(0, -1), Vector2(1, 1), Vector2(-1, 1)])
	return c

func _segment(a, b):
	var s = SegmentShape2D.new()
	s.a = a
	s.b = b
	return s

func _case(name, shape, at, seg):
	var body = StaticBody2D.new()
	var cs = CollisionShape2D.new()
	cs.shape = shape
	body.add_child(cs)
	body.position = at
	world2d.add_child(body)
	cases.append([name, body, seg, at])

func _ready():
	world2d = Node2D.new()
	add_child(world2d)
	_case("a segment above a rectangle", _rect(), Vector2(0, 0), _segment(Vector2(-1, 2), Vector2(1, 2)))
	_case("the same, ends swapped", _rect(), Vector2(20, 0), _segment(Vector2(1, 2), Vector2(-1, 2)))
	_case("a segment off a corner", _rect(), Vector2(40, 0), _segment(Vector2(1.5, 0), Vector2(3, 1.5)))
	_case("a segment through a rectangle", _rect(), Vector2(60, 0), _segment(Vector2(-2, 0.5), Vector2(2, 0.5)))
	_case("a segment past a triangle's slope", _triangle(), Vector2(80, 0), _segment(Vector2(1, -1), Vector2(2, 0.5)))
	_case("a segment across a triangle", _triangle(), Vector2(100, 0), _segment(Vector2(-2, 0.5), Vector2(2, 0.5)))

func _physics_process(_delta):
	frame += 1
	if frame < 3:
		return
	set_physics_process(false)
	var space = world2d.get_world_2d().direct_space_state
	for c in cases:
		var q = Physics2DShapeQueryParameters.new()
		q.set_shape(c[2])
		q.transform = Transform2D(0, c[3])
		var touching = false
		for h in space.intersect_shape(q):
			if h.collider == c[1]:
				touching = true
		print(c[0], " = ", touching)
	get_tree().quit()
