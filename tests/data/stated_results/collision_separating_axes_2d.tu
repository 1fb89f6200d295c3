extends Node

# Pairs of 2D shapes tested with and without motion through the shapes
# themselves: whether they meet, and the contacts (this shape's point, then
# the other's), rounded to four places.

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

func poly(pts):
	var s = ConvexPolygonShape2D.new()
	s.points = PoolVector2Array(pts)
	return s

func seg(a, b):
	var s = SegmentShape2D.new()
	s.a = a
	s.b = b
	return s

func at(p):
	return Transform2D(0, p)

func r4(arr):
	var out = []
	for v in arr:
		out.append(Vector2(stepify(v.x, 0.0001), stepify(v.y, 0.0001)))
	return out

func show(name, a, ta, ma, b, tb, mb):
	print(name, " = ", a.collide_with_motion(ta, ma, b, tb, mb), " ", r4(a.collide_with_motion_and_get_contacts(ta, ma, b, tb, mb)))

func _ready():
	show("swept circle past a circle below", circle(1), at(Vector2()), Vector2(10, 0), circle(1), at(Vector2(5, 1.5)), Vector2())
	show("swept circle clear of a circle", circle(1), at(Vector2()), Vector2(10, 0), circle(1), at(Vector2(5, 3)), Vector2())
	show("small circle in a corner", circle(0.5), at(Vector2(1.3, 1.3)), Vector2(), rect(Vector2(1, 1)), at(Vector2()), Vector2())
	show("rect and small circle in a corner", rect(Vector2(1, 1)), at(Vector2()), Vector2(), circle(0.5), at(Vector2(1.3, 1.3)), Vector2())
	show("small circle off the corner", circle(0.5), at(Vector2(1.4, 1.4)), Vector2(), rect(Vector2(1, 1)), at(Vector2()), Vector2())
	show("tiny circle sweeping over the top", circle(0.1), at(Vector2(-2, 1.05)), Vector2(4, 0), rect(Vector2(1, 1)), at(Vector2()), Vector2())
	show("circle centre on the rect centre", circle(0.5), at(Vector2()), Vector2(), rect(Vector2(1, 1)), at(Vector2()), Vector2())
	var sq = [Vector2(0, 0), Vector2(1, 0), Vector2(1, 1), Vector2(0, 1)]
	show("squares 1.5 apart", poly(sq), at(Vector2()), Vector2(), poly(sq), at(Vector2(1.5, 0)), Vector2())
	show("squares touching", poly(sq), at(Vector2()), Vector2(), poly(sq), at(Vector2(1, 0)), Vector2())
	show("squares overlapping", poly(sq), at(Vector2()), Vector2(), poly(sq), at(Vector2(0.75, 0.5)), Vector2())
	show("capsule and square beside", capsule(1, 2), at(Vector2()), Vector2(), poly([Vector2(3, -1), Vector2(5, -1), Vector2(5, 1), Vector2(3, 1)]), at(Vector2()), Vector2())
	show("capsule and triangle above", capsule(1, 2), at(Vector2()), Vector2(), poly([Vector2(1, 2), Vector2(3, 2), Vector2(1, 4)]), at(Vector2()), Vector2())
	show("capsule and crossing capsule", capsule(1, 2), at(Vector2()), Vector2(), capsule(1, 2), Transform2D(Vector2(0, 1), Vector2(-1, 0), Vector2(3.5, 0)), Vector2())
	show("thin capsules stacked", capsule(0.5, 2), at(Vector2()), Vector2(), capsule(0.5, 2), at(Vector2(0, 4)), Vector2())
	show("rect and triangle off the corner", rect(Vector2(1, 1)), at(Vector2()), Vector2(), poly([Vector2(1.5, 1.5), Vector2(3, 1.5), Vector2(1.5, 3)]), at(Vector2()), Vector2())
	show("segment beside a capsule", seg(Vector2(3, -1), Vector2(3, 1)), at(Vector2()), Vector2(), capsule(1, 2), at(Vector2()), Vector2())
	show("segment above a rect", seg(Vector2(-1, 2), Vector2(1, 2)), at(Vector2()), Vector2(), rect(Vector2(1, 1)), at(Vector2()), Vector2())
	show("segment diagonal off a rect", seg(Vector2(1.5, 0), Vector2(3, 1.5)), at(Vector2()), Vector2(), rect(Vector2(1, 1)), at(Vector2()), Vector2())
	show("segment falling through a rect", seg(Vector2(-0.5, 3), Vector2(0.5, 3)), at(Vector2()), Vector2(0, -6), rect(Vector2(1, 1)), at(Vector2()), Vector2())
	show("capsule against circle 1.5", circle(1), at(Vector2(1.5, 0)), Vector2(), capsule(1, 2), at(Vector2()), Vector2())
	show("circle above the capsule 4.5", circle(1), at(Vector2(0, 4.5)), Vector2(), capsule(1, 2), at(Vector2()), Vector2())
	show("circle far corner of capsule", circle(1), at(Vector2(1.6, -2.3)), Vector2(), capsule(1, 2), at(Vector2()), Vector2())
	show("circle and rect 1.5", circle(1), at(Vector2(1.5, 0)), Vector2(), rect(Vector2(1, 1)), at(Vector2()), Vector2())
	show("segments crossing", seg(Vector2(-1, -1), Vector2(1, 1)), at(Vector2()), Vector2(), seg(Vector2(-1, 1), Vector2(1, -1)), at(Vector2()), Vector2())
	show("segments on a line apart", seg(Vector2(0, 0), Vector2(1, 0)), at(Vector2()), Vector2(), seg(Vector2(2, 0), Vector2(3, 0)), at(Vector2()), Vector2())
