extends Node

# Convex and concave 2D polygon shapes: the points they keep, the points
# they push to the physics server, and the clouds and segments refused.

var changes = 0
func changed():
	changes += 1

func data(s):
	return Physics2DServer.shape_get_data(s.get_rid())

func _ready():
	var c = ConvexPolygonShape2D.new()
	print("a new convex polygon = ", c.points, " ", data(c))
	c.points = PoolVector2Array([Vector2(0, 0), Vector2(10, 10), Vector2(10, 0)])
	print("clockwise points = ", c.points, " pushed ", data(c))
	c.points = PoolVector2Array([Vector2(0, 0), Vector2(10, 0), Vector2(10, 10)])
	print("other winding = ", data(c))
	c.set_point_cloud(PoolVector2Array([Vector2(0, 0), Vector2(10, 0), Vector2(0, 10), Vector2(2, 2)]))
	print("point cloud = ", c.points)
	c.set_point_cloud(PoolVector2Array([Vector2(5, 5)]))
	c.set_point_cloud(PoolVector2Array())
	print("clouds refused = ", c.points)
	c.set_point_cloud(PoolVector2Array([Vector2(5, 5), Vector2(1, 9)]))
	print("two points = ", c.points)
	var k = ConcavePolygonShape2D.new()
	print("a new concave polygon = ", k.segments)
	k.segments = PoolVector2Array([Vector2(0, 0), Vector2(10, 0), Vector2(10, 0), Vector2(10, 10)])
	print("segments = ", k.segments)
	k.connect("changed", self, "changed")
	k.segments = PoolVector2Array([Vector2(0, 0), Vector2(10, 0), Vector2(2, 2)])
	print("three points = ", k.segments, " changed ", changes)
	k.segments = PoolVector2Array([Vector2(3, 3), Vector2(3, 3)])
	print("a point segment = ", k.segments)
