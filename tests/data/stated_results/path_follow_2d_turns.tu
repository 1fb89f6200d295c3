extends Node

# A path follower on a curve straight down: offsets turned with the
# direction, the end of an open curve, following without rotating, and
# curves changed under a follower.
func r(v):
	return Vector2(stepify(v.x, 0.1), stepify(v.y, 0.1))

func _ready():
	var path = Path2D.new()
	var curve = Curve2D.new()
	curve.add_point(Vector2(0, 0))
	curve.add_point(Vector2(0, 100))
	path.curve = curve
	add_child(path)
	var f = PathFollow2D.new()
	path.add_child(f)
	print("defaults = ", f.offset, " ", f.h_offset, " ", f.v_offset, " ", f.rotate, " ", f.cubic_interp, " ", f.loop, " ", f.lookahead)
	f.h_offset = 3
	f.v_offset = 2
	f.offset = 50
	print("down the curve = ", r(f.position), " rotation ", stepify(f.rotation, 0.0001))
	f.loop = false
	f.offset = 100
	print("at the end of an open curve = ", r(f.position), " rotation ", stepify(f.rotation, 0.0001))
	f.lookahead = 0
	f.offset = 40
	print("a look-ahead of 0 = ", r(f.position), " rotation ", stepify(f.rotation, 0.0001))
	f.lookahead = 4
	f.rotate = false
	f.rotation = 1
	f.offset = 20
	print("without rotating = ", r(f.position), " rotation kept ", f.rotation)
	curve.set_point_position(1, Vector2(100, 0))
	print("the curve changed under it = ", r(f.position))
	f.offset = 20
	print("offset set again = ", r(f.position))
	var c = Curve2D.new()
	c.add_point(Vector2(5, 5))
	path.curve = c
	print("one point rect = ", path._edit_get_rect())
	path.curve = null
	print("no curve rect = ", path._edit_get_rect())
	f.offset = 30
	print("no curve keeps = ", r(f.position))
	path.queue_free()
