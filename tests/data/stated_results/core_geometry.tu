extends Node

# Geometry as a script asks it, at the edges: parallel and zero-length
# segments, points on edges, starts inside shapes, empty inputs.
func _ready():
	print("segments crossing = ", Geometry.segment_intersects_segment_2d(Vector2(0, 0), Vector2(2, 2), Vector2(0, 2), Vector2(2, 0)), ", parallel = ", Geometry.segment_intersects_segment_2d(Vector2(0, 0), Vector2(1, 0), Vector2(0, 1), Vector2(1, 1)), ", missing = ", Geometry.segment_intersects_segment_2d(Vector2(0, 0), Vector2(1, 1), Vector2(5, 0), Vector2(6, -1)), ", zero length = ", Geometry.segment_intersects_segment_2d(Vector2(1, 1), Vector2(1, 1), Vector2(0, 2), Vector2(2, 0)))
	print("lines behind their starts = ", Geometry.line_intersects_line_2d(Vector2(2, 0), Vector2(1, 0), Vector2(0, 2), Vector2(0, 1)), ", parallel = ", Geometry.line_intersects_line_2d(Vector2(0, 0), Vector2(1, 0), Vector2(0, 1), Vector2(2, 0)))
	print("segment and circle = ", Geometry.segment_intersects_circle(Vector2(-2, 0), Vector2(2, 0), Vector2(0, 0), 1), ", missing = ", Geometry.segment_intersects_circle(Vector2(-2, 5), Vector2(2, 5), Vector2(0, 0), 1), ", from inside = ", Geometry.segment_intersects_circle(Vector2(0, 0), Vector2(2, 0), Vector2(0, 0), 1), ", short = ", Geometry.segment_intersects_circle(Vector2(-3, 0), Vector2(-2, 0), Vector2(0, 0), 1))
	print("closest points of crossing segments = ", Geometry.get_closest_points_between_segments_2d(Vector2(0, 0), Vector2(2, 2), Vector2(0, 2), Vector2(2, 0)))
	print("closest point on a point segment = ", Geometry.get_closest_point_to_segment(Vector3(5, 5, 5), Vector3(1, 1, 1), Vector3(1, 1, 1)), ", beyond b = ", Geometry.get_closest_point_to_segment(Vector3(5, 0, 0), Vector3(0, 0, 0), Vector3(1, 0, 0)), ", uncapped = ", Geometry.get_closest_point_to_segment_uncapped(Vector3(5, 1, 0), Vector3(0, 0, 0), Vector3(1, 0, 0)))
	print("uv84 normal bits = ", Geometry.get_uv84_normal_bit(Vector3(0, 1, 0)), " ", Geometry.get_uv84_normal_bit(Vector3(0, -1, 0)), " ", Geometry.get_uv84_normal_bit(Vector3(1, 0, 0)), " ", Geometry.get_uv84_normal_bit(Vector3(0, 0, 1)), " ", Geometry.get_uv84_normal_bit(Vector3(0, 0, -1)))
	var a = Vector3(0, 0, 0)
	var b = Vector3(1, 0, 0)
	var c = Vector3(0, 1, 0)
	print("ray away from a triangle = ", Geometry.ray_intersects_triangle(Vector3(0.2, 0.2, 1), Vector3(0, 0, 1), a, b, c), ", parallel = ", Geometry.ray_intersects_triangle(Vector3(0.2, 0.2, 1), Vector3(1, 0, 0), a, b, c), ", segment ending before = ", Geometry.segment_intersects_triangle(Vector3(0.2, 0.2, 2), Vector3(0.2, 0.2, 1), a, b, c))
	print("segment from inside a sphere = ", Geometry.segment_intersects_sphere(Vector3(0, 0, 0), Vector3(5, 0, 0), Vector3(0, 0, 0), 1), ", from outside = ", Geometry.segment_intersects_sphere(Vector3(-5, 0, 0), Vector3(5, 0, 0), Vector3(0, 0, 0), 1))
	print("convex with no planes = ", Geometry.segment_intersects_convex(Vector3(-5, 0, 0), Vector3(5, 0, 0), []))
	print("triangulate a square = ", Geometry.triangulate_polygon(PoolVector2Array([Vector2(0, 0), Vector2(1, 0), Vector2(1, 1), Vector2(0, 1)])).size(), ", two points = ", Geometry.triangulate_polygon(PoolVector2Array([Vector2(0, 0), Vector2(1, 0)])).size())
	print("convex hull = ", Geometry.convex_hull_2d(PoolVector2Array([Vector2(0, 0), Vector2(1, 0), Vector2(2, 0), Vector2(2, 2), Vector2(0, 2), Vector2(1, 1)])))
	print("cylinder planes with 0 sides = ", Geometry.build_cylinder_planes(1, 2, 0).size(), ", capsule = ", Geometry.build_capsule_planes(1, 2, 0, 2).size())
	var atlas = Geometry.make_atlas(PoolVector2Array([Vector2(10.9, 5.2), Vector2(3, 3)]))
	print("atlas size = ", atlas.size, ", points = ", atlas.points.size(), ", of nothing = ", Geometry.make_atlas(PoolVector2Array()))
