extends Node

# 2D shape resources tested against each other, and physics materials, as a
# script uses them.
var changes = 0

func changed():
	changes += 1

func circle(r):
	var s = CircleShape2D.new()
	s.radius = r
	return s

func _ready():
	var a = circle(10)
	var b = circle(10)
	print("null shapes = ", a.collide(Transform2D(), null, Transform2D()), " ", a.collide_and_get_contacts(Transform2D(), null, Transform2D()))
	var far = Transform2D(0, Vector2(30, 0))
	var near = Transform2D(0, Vector2(15, 0))
	print("30 apart = ", a.collide(Transform2D(), b, far), " ", a.collide_and_get_contacts(Transform2D(), b, far))
	var pts = a.collide_and_get_contacts(Transform2D(), b, near)
	var on_a = true
	var on_b = true
	for i in range(0, pts.size(), 2):
		on_a = on_a and abs(pts[i].length() - 10) < 0.01
		on_b = on_b and abs(pts[i + 1].distance_to(Vector2(15, 0)) - 10) < 0.01
	print("15 apart = ", a.collide(Transform2D(), b, near), " ", pts.size() > 0 and pts.size() % 2 == 0, " on each circle ", on_a, " ", on_b)
	print("moving 20 toward = ", a.collide_with_motion(Transform2D(), Vector2(20, 0), b, far, Vector2()), " ", a.collide_with_motion_and_get_contacts(Transform2D(), Vector2(20, 0), b, far, Vector2()).size() > 0)
	var l1 = LineShape2D.new()
	var l2 = LineShape2D.new()
	var r1 = RayShape2D.new()
	var r2 = RayShape2D.new()
	var c1 = ConcavePolygonShape2D.new()
	c1.segments = PoolVector2Array([Vector2(-10, 0), Vector2(10, 0)])
	var c2 = ConcavePolygonShape2D.new()
	c2.segments = PoolVector2Array([Vector2(0, -10), Vector2(0, 10)])
	print("pairs never tested = ", l1.collide(Transform2D(), l2, Transform2D()), " ", l1.collide(Transform2D(), r1, Transform2D()), " ", r1.collide(Transform2D(), r2, Transform2D()), " ", c1.collide(Transform2D(), c2, Transform2D()), " ", c1.collide_and_get_contacts(Transform2D(), c2, Transform2D()))
	a.connect("changed", self, "changed")
	a.custom_solver_bias = 5
	print("custom solver bias = ", a.custom_solver_bias, " emitted ", changes)
	var m = PhysicsMaterial.new()
	print("a new material = ", m.friction, " ", m.bounce, " ", m.rough, " ", m.absorbent)
	m.connect("changed", self, "changed")
	changes = 0
	m.friction = 1
	print("the same friction emits = ", changes)
	m.friction = 0.3
	m.rough = true
	m.bounce = 0.5
	m.absorbent = true
	print("four setters emit = ", changes)
	m.friction = -2
	m.bounce = 7
	print("stored unchecked = ", m.friction, " ", m.bounce)
	print("material extensions = ", ResourceSaver.get_recognized_extensions(m))
