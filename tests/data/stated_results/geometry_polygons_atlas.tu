extends Node

# Polygon operations, plane sets, atlas packing and triangulation of the
# Geometry singleton, with the orders and indices a script gets back.
func _ready():
	print("crossing segments = ", Geometry.segment_intersects_segment_2d(Vector2(0, 0), Vector2(2, 0), Vector2(1, -1), Vector2(1, 1)))
	print("an end on the line, below = ", Geometry.segment_intersects_segment_2d(Vector2(0, 0), Vector2(2, 0), Vector2(1, 0), Vector2(1, -1)), " above = ", Geometry.segment_intersects_segment_2d(Vector2(0, 0), Vector2(2, 0), Vector2(1, 0), Vector2(1, 1)))
	print("collinear segments = ", Geometry.segment_intersects_segment_2d(Vector2(0, 0), Vector2(2, 0), Vector2(1, 0), Vector2(3, 0)))
	var s = [Vector2(0, 0), Vector2(2, 0)]
	print("closest points = ", Geometry.get_closest_point_to_segment_2d(Vector2(5, 5), s[0], s[1]), " ", Geometry.get_closest_point_to_segment_2d(Vector2(-1, 1), s[0], s[1]), " ", Geometry.get_closest_point_to_segment_2d(Vector2(1, 3), s[0], s[1]))
	var sq = PoolVector3Array([Vector3(-1, -1, 0), Vector3(1, -1, 0), Vector3(1, 1, 0), Vector3(-1, 1, 0)])
	print("square clipped by x = 0 = ", Geometry.clip_polygon(sq, Plane(Vector3(1, 0, 0), 0)))
	print("wholly in front of the plane = ", Geometry.clip_polygon(sq, Plane(Vector3(1, 0, 0), -5)), " wholly behind ", Geometry.clip_polygon(sq, Plane(Vector3(1, 0, 0), 5)))
	print("in its plane = ", Geometry.clip_polygon(sq, Plane(Vector3(0, 0, 1), 0)))
	print("hulls = ", Geometry.convex_hull_2d(PoolVector2Array([Vector2(0, 0), Vector2(1, 0), Vector2(2, 0), Vector2(1, 1)])), " ", Geometry.convex_hull_2d(PoolVector2Array([Vector2(3, 3)])), " ", Geometry.convex_hull_2d(PoolVector2Array([Vector2(2, 0), Vector2(1, 0)])), " ", Geometry.convex_hull_2d(PoolVector2Array()))
	var planes = Geometry.build_box_planes(Vector3(1, 2, 3))
	var pl = []
	for p in planes:
		pl.append(str(p.normal) + " " + str(p.d))
	print("box planes = ", pl)
	var cyl = Geometry.build_cylinder_planes(1, 2, 4, Vector3.AXIS_Y)
	var cn = []
	for p in cyl:
		cn.append(Vector3(stepify(p.normal.x, 0.001), stepify(p.normal.y, 0.001), stepify(p.normal.z, 0.001)))
	print("cylinder planes, 4 sides = ", cn)
	print("one atlas rectangle = ", Geometry.make_atlas(PoolVector2Array([Vector2(100, 50)])))
	print("two squares = ", Geometry.make_atlas(PoolVector2Array([Vector2(64, 64), Vector2(64, 64)])))
	var eight = PoolVector2Array()
	for i in 8:
		eight.append(Vector2(10, 10))
	print("eight squares = ", Geometry.make_atlas(eight))
	print("a big one and three small = ", Geometry.make_atlas(PoolVector2Array([Vector2(30, 20), Vector2(100, 100), Vector2(30, 20), Vector2(30, 20)])))
	print("triangulate counter-clockwise = ", Geometry.triangulate_polygon(PoolVector2Array([Vector2(0, 0), Vector2(1, 0), Vector2(0, 1)])), " clockwise ", Geometry.triangulate_polygon(PoolVector2Array([Vector2(0, 0), Vector2(0, 1), Vector2(1, 0)])))
	print("triangulate a square = ", Geometry.triangulate_polygon(PoolVector2Array([Vector2(0, 0), Vector2(1, 0), Vector2(1, 1), Vector2(0, 1)])))
	print("collinear points = ", Geometry.triangulate_polygon(PoolVector2Array([Vector2(0, 0), Vector2(1, 0), Vector2(2, 0)])))
	print("a point on a side = ", Geometry.triangulate_polygon(PoolVector2Array([Vector2(0, 0), Vector2(1, 0), Vector2(2, 0), Vector2(2, 2), Vector2(0, 2)])))
	print("a bow tie = ", Geometry.triangulate_polygon(PoolVector2Array([Vector2(0, 0), Vector2(1, 1), Vector2(1, 0), Vector2(0, 1)])))
	print("two points = ", Geometry.triangulate_polygon(PoolVector2Array([Vector2(0, 0), Vector2(1, 0)])))
