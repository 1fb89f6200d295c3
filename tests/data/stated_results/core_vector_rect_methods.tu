extends Node

# Vector, rectangle and box methods at the cases their formulas decide:
# ties of axes, far edges, margins, signs and unguarded divisions.
func _ready():
	for v in [Vector3(1, 1, 0), Vector3(1, 1, 2), Vector3(2, 2, 2), Vector3(0, 1, 1), Vector3(3, 1, 2), Vector3(1, 3, 2), Vector3(1, 2, 2)]:
		print("axes ", v, " min ", v.min_axis(), " max ", v.max_axis())
	var r = Rect2(0, 0, 10, 10)
	print("rect ", r.has_point(Vector2(10, 5)), " ", r.has_point(Vector2(0, 0)), " ", r.encloses(r), " ", r.encloses(Rect2(0, 0, 5, 5)), " ", r.encloses(Rect2(1, 1, 9, 8)), " ", r.intersects(Rect2(10, 0, 5, 5)), " ", r.clip(Rect2(10, 0, 5, 5)), " ", r.clip(Rect2(5, -5, 10, 10)))
	print("grow ", r.grow_margin(0, 2), " ", r.grow_margin(1, 2), " ", r.grow_margin(2, 2), " ", r.grow_margin(3, 2), " ", r.grow_margin(4, 2), " ", r.grow_margin(-1, 2), " ", r.grow(-1), " ", r.grow_individual(1, 2, 3, 4))
	print("merge expand abs ", r.merge(Rect2(-5, 2, 1, 1)), " ", r.expand(Vector2(-3, 20)), " ", Rect2(5, 5, -2, -3).abs(), " ", Rect2(1, 1, 0, 5).has_no_area(), " ", Rect2(1, 1, 2, 3).get_area())
	print("v2 ", Vector2(0, 0).normalized(), " ", Vector2(3, 4).direction_to(Vector2(3, 4)), " ", Vector2(1, 2).tangent(), " ", Vector2(3, 4).clamped(2.5), " ", Vector2(3, 4).clamped(10), " ", Vector2(-0.0, -2).abs(), " ", Vector2(2.5, -2.5).round(), " ", Vector2(1, 0).aspect(), " ", Vector2(7, -7).snapped(Vector2(5, 0)))
	print("v2 more ", Vector2(1, 1).slide(Vector2(0, 1)), " ", Vector2(1, 1).bounce(Vector2(0, 1)), " ", Vector2(1, 1).reflect(Vector2(0, 1)), " ", Vector2(1, 0).cross(Vector2(0, 1)), " ", Vector2(2, 0).project(Vector2(1, 1)), " ", Vector2(1, 0).angle_to_point(Vector2(0, 1)), " ", Vector2(1, 1).is_normalized())
	print("v3 ", Vector3(2, 4, 8).inverse(), " ", Vector3(1, 0, 0).inverse(), " ", Vector3(2.5, -2.5, 0.4).round(), " ", Vector3(0, 0, 0).normalized(), " ", Vector3(1, 2, 3).outer(Vector3(1, 0, 2)), " ", Vector3(1, 2, 3).to_diagonal_matrix(), " ", Vector3(1, 0, 0).angle_to(Vector3(-1, 0, 0)))
	var b = AABB(Vector3(0, 0, 0), Vector3(10, 10, 10))
	print("aabb ", b.has_point(Vector3(10, 5, 5)), " ", b.get_endpoint(5), " ", b.get_endpoint(8), " ", b.get_support(Vector3(1, -1, 0)), " ", b.get_longest_axis_index(), " ", AABB(Vector3(), Vector3(1, 3, 2)).get_shortest_axis(), " ", b.intersects_segment(Vector3(-1, 5, 5), Vector3(11, 5, 5)))
	var p = Plane(0, 1, 0, 2)
	print("plane ", p.intersects_ray(Vector3(0, 0, 0), Vector3(1, 0, 0)), " ", p.intersects_ray(Vector3(0, 0, 0), Vector3(0, 1, 0)), " ", p.has_point(Vector3(0, 2.000001, 0)), " ", p.has_point(Vector3(0, 2.1, 0), 0.2), " ", Plane(0, 0, 0, 5).normalized(), " ", p.distance_to(Vector3(0, 5, 0)), " ", p.is_point_over(Vector3(0, 2, 0)), " ", p.project(Vector3(1, 5, 1)), " ", p.intersects_segment(Vector3(0, 0, 0), Vector3(0, 1, 0)))
