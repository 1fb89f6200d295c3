extends Node

# Contacts that 2D shape pairs report when a script tests them against
# each other.
func circle(r):
	var s = CircleShape2D.new()
	s.radius = r
	return s

func rect(e):
	var s = RectangleShape2D.new()
	s.extents = e
	return s

func capsule(r, h):
	var s = CapsuleShape2D.new()
	s.radius = r
	s.height = h
	return s

func poly(points):
	var s = ConvexPolygonShape2D.new()
	s.points = PoolVector2Array(points)
	return s

func at(p):
	return Transform2D(0, p)

func rounded(points):
	var out = []
	for p in points:
		out.append(Vector2(stepify(p.x, 0.0001), stepify(p.y, 0.0001)))
	return out

func _ready():
	var c1 = circle(1)
	for pos in [Vector2(1.5, 0), Vector2(2.5, 0), Vector2(2, 0), Vector2(0, 0)]:
		print("circles at ", pos, " = ", c1.collide(Transform2D(), circle(1), at(pos)), " ", c1.collide_and_get_contacts(Transform2D(), circle(1), at(pos)))
	var box = rect(Vector2(1, 1))
	print("rectangle and circle at (1.5, 1.5) = ", rounded(box.collide_and_get_contacts(Transform2D(), circle(1), at(Vector2(1.5, 1.5)))))
	print("rectangle and circle at (2.5, 0) = ", box.collide(Transform2D(), circle(1), at(Vector2(2.5, 0))))
	print("rectangle and circle at (1.5, 0) = ", rounded(box.collide_and_get_contacts(Transform2D(), circle(1), at(Vector2(1.5, 0)))))
	print("rectangle and a small circle at (1.4, 1.4) = ", box.collide(Transform2D(), circle(0.5), at(Vector2(1.4, 1.4))))
	print("circle on the corner = ", rounded(box.collide_and_get_contacts(Transform2D(), circle(0.5), at(Vector2(1, 1)))))
	print("squares at (1.5, 1.5) = ", rounded(box.collide_and_get_contacts(Transform2D(), rect(Vector2(1, 1)), at(Vector2(1.5, 1.5)))))
	var unit = poly([Vector2(0, 0), Vector2(1, 0), Vector2(1, 1), Vector2(0, 1)])
	print("unit squares 1.5 apart = ", unit.collide(Transform2D(), poly([Vector2(0, 0), Vector2(1, 0), Vector2(1, 1), Vector2(0, 1)]), at(Vector2(1.5, 0))))
	var cap = capsule(1, 2)
	print("capsules side by side = ", rounded(cap.collide_and_get_contacts(Transform2D(), capsule(1, 2), at(Vector2(1.5, 0)))))
	print("thin capsules end to end = ", capsule(0.5, 2).collide(Transform2D(), capsule(0.5, 2), at(Vector2(0, 4))))
	print("capsule and circle beside = ", capsule(1, 2).collide(Transform2D(), circle(1), at(Vector2(2.5, 0))), " overlapping ", rounded(capsule(1, 2).collide_and_get_contacts(Transform2D(), circle(1), at(Vector2(1.5, 0)))))
	var line = LineShape2D.new()
	print("a circle dipping below a line = ", rounded(line.collide_and_get_contacts(Transform2D(), circle(1), at(Vector2(0, -0.5)))))
	print("a circle above a line = ", line.collide(Transform2D(), circle(1), at(Vector2(0, -1.5))))
	print("a circle above a line, moving across = ", line.collide_with_motion(Transform2D(), Vector2(), circle(1), at(Vector2(0, -1.5)), Vector2(0, 5)))
	var seg = SegmentShape2D.new()
	seg.a = Vector2(3, -1)
	seg.b = Vector2(3, 1)
	print("a segment beside a capsule = ", seg.collide(Transform2D(), capsule(1, 2), Transform2D()))
	var concave = ConcavePolygonShape2D.new()
	concave.segments = PoolVector2Array([Vector2(0, 0), Vector2(1, 0), Vector2(1, 0), Vector2(1, 1)])
	concave.segments = PoolVector2Array([Vector2(0, 0), Vector2(1, 0), Vector2(2, 2)])
	print("concave segments = ", concave.segments)
	var odd = ConvexPolygonShape2D.new()
	odd.points = PoolVector2Array([Vector2(0, 0), Vector2(1, 0), Vector2(1, 1), Vector2(0, 1)])
	odd.points = PoolVector2Array()
	print("convex points emptied = ", odd.points)
