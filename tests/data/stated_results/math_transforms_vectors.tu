extends Node

# 2D and 3D transforms, vectors, planes, quaternions, bases and boxes as a
# script calls them. Values print rounded to four decimals, so that float
# noise does not hide a case.
func n(x):
	var y = stepify(x, 0.0001)
	if y == 0:
		y = 0.0
	return y

func v2(v):
	return "(%s, %s)" % [n(v.x), n(v.y)]

func v3(v):
	return "(%s, %s, %s)" % [n(v.x), n(v.y), n(v.z)]

func t2(t):
	return "x %s y %s o %s" % [v2(t.x), v2(t.y), v2(t.origin)]

func b3(b):
	return "x %s y %s z %s" % [v3(b.x), v3(b.y), v3(b.z)]

func q4(q):
	return "(%s, %s, %s, %s)" % [n(q.x), n(q.y), n(q.z), n(q.w)]

func box(b):
	return "pos %s size %s" % [v3(b.position), v3(b.size)]

func _ready():
	print("Transform2D identity = ", Transform2D())
	print("rotation pi/2 maps (1, 0) = ", v2(Transform2D(PI / 2, Vector2()).xform(Vector2(1, 0))), " rotation ", n(Transform2D(PI / 2, Vector2()).get_rotation()))
	var flip = Transform2D(Vector2(1, 0), Vector2(0, -1), Vector2())
	print("flipped y scale = ", v2(flip.get_scale()), " rotation ", n(flip.get_rotation()))
	var t = Transform2D(Vector2(2, 0), Vector2(0, 4), Vector2(2, 4))
	print("affine_inverse = ", t2(t.affine_inverse()))
	print("inverse keeps the scale = ", t2(t.inverse()))
	var moved = Transform2D(Vector2(1, 0), Vector2(0, 1), Vector2(1, 1))
	print("scaled origin = ", v2(moved.scaled(Vector2(2, 3)).origin))
	print("translated after a turn = ", v2(Transform2D(PI / 2, Vector2()).translated(Vector2(1, 0)).origin))
	print("interpolate 0 to pi/2 at half = ", n(Transform2D().interpolate_with(Transform2D(PI / 2, Vector2()), 0.5).get_rotation()))
	print("interpolate 0 to 0.03 at half = ", n(Transform2D().interpolate_with(Transform2D(0.03, Vector2()), 0.5).get_rotation()))
	var r = Transform2D(0.7, Vector2(3, -2))
	print("xform_inv of xform = ", v2(r.xform_inv(r.xform(Vector2(5, 6)))))
	var rr = Transform2D(PI / 4, Vector2()).xform(Rect2(0, 0, 1, 1))
	print("rect by a 45 degree turn = ", v2(rr.position), " ", v2(rr.size))
	var a = Transform2D(0.3, Vector2(1, 2))
	var b = Transform2D(1.1, Vector2(-3, 0.5))
	print("product applies right first = ", v2((a * b).xform(Vector2(2, 7)) - a.xform(b.xform(Vector2(2, 7)))))

	print("normalized zero = ", Vector3().normalized(), " of (3, 0, 4) = ", v3(Vector3(3, 0, 4).normalized()))
	for v in [Vector3(1, 1, 1), Vector3(1, 1, 2), Vector3(2, 2, 1), Vector3(1, 2, 2)]:
		print("axes of ", v, " = min ", v.min_axis(), " max ", v.max_axis())
	print("(1, 2, 3) < (1, 2, 4) = ", Vector3(1, 2, 3) < Vector3(1, 2, 4), " <= itself ", Vector3(1, 2, 3) <= Vector3(1, 2, 3), " < itself ", Vector3(1, 2, 3) < Vector3(1, 2, 3))
	var c = Vector3(1, 2, 3)
	print("cubic_interpolate ends = ", c.cubic_interpolate(Vector3(4, 5, 6), Vector3(0, 0, 0), Vector3(9, 9, 9), 0), " ", c.cubic_interpolate(Vector3(4, 5, 6), Vector3(0, 0, 0), Vector3(9, 9, 9), 1))
	var p = Plane(Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0))
	print("plane of three points = ", p)
	print("normalized planes = ", Plane(0, 0, 0, 5).normalized(), " ", Plane(0, 0, 2, 4).normalized())
	var z0 = Plane(0, 0, 1, 0)
	print("ray down onto z 0 = ", z0.intersects_ray(Vector3(0, 0, 5), Vector3(0, 0, -1)))
	print("ray up from above z 0 = ", z0.intersects_ray(Vector3(0, 0, 5), Vector3(0, 0, 1)))
	print("ray from on the plane away = ", z0.intersects_ray(Vector3(1, 2, 0), Vector3(0, 0, 1)))
	print("segment across = ", z0.intersects_segment(Vector3(0, 0, 1), Vector3(0, 0, -1)), " short of it ", z0.intersects_segment(Vector3(0, 0, 2), Vector3(0, 0, 1)))
	print("intersect_3 with two parallel = ", z0.intersect_3(Plane(0, 0, 1, 2), Plane(1, 0, 0, 0)))
	print("intersect_3 of three = ", z0.intersect_3(Plane(1, 0, 0, 1), Plane(0, 1, 0, 2)))
	print("vector text = ", Vector3(1.5, -2, 0.25), " plane text = ", Plane(0, 1, 0, 2.5))

	print("Quat identity = ", Quat(), " xform ", Quat().xform(Vector3(1, 2, 3)))
	var q1 = Quat(Vector3(0, 1, 0), 0.4)
	var q2 = Quat(Vector3(1, 0, 0), 1.2)
	print("slerp ends = ", q4(q1.slerp(q2, 0)), " ", q4(q1.slerp(q2, 1)))
	print("slerp to the negated = ", q4(q1.slerp(-q1, 0.3)))
	print("slerp to the far side = ", q4(q1.slerp(Quat(-q2.x, -q2.y, -q2.z, -q2.w), 1)))
	print("slerpni nearly equal = ", q4(q1.slerpni(q1, 1)))
	var zq = Quat()
	zq.set_axis_angle(Vector3(0, 0, 2), PI)
	print("axis angle with a long axis = ", q4(zq))
	print("is_normalized 1.0004 = ", Quat(0, 0, 0, 1.0004).is_normalized(), " 1.001 = ", Quat(0, 0, 0, 1.001).is_normalized())
	var e = Vector3(0.3, -1.2, 2.0)
	var eq = Quat()
	eq.set_euler(e)
	print("quat euler round trip = ", v3(eq.get_euler()))
	var qa = Quat(0, 0, sqrt(0.5), sqrt(0.5))
	var qb = Quat(sqrt(0.5), 0, 0, sqrt(0.5))
	print("quat product = ", v3((qa * qb).xform(Vector3(0, 1, 0))), " ", v3((qa * qb).xform(Vector3(0, 0, 1))))

	print("Basis identity = ", Basis(), " euler ", Basis().get_euler(), " quat ", Basis().get_rotation_quat())
	print("basis euler round trip = ", v3(Basis(e).get_euler()))
	print("basis pure x = ", v3(Basis(Vector3(0.3, 0, 0)).get_euler()))
	print("basis x at pi/2 = ", v3(Basis(Vector3(PI / 2, 0.5, 0.2)).get_euler()))
	print("scale of diag(2, 3, 4) = ", v3(Basis(Vector3(2, 0, 0), Vector3(0, 3, 0), Vector3(0, 0, 4)).get_scale()))
	print("scale of diag(-2, 3, 4) = ", v3(Basis(Vector3(-2, 0, 0), Vector3(0, 3, 0), Vector3(0, 0, 4)).get_scale()))
	print("orthogonal index of identity = ", Basis().get_orthogonal_index(), " of 45 degrees about z = ", Basis(Vector3(0, 0, 1), PI / 4).get_orthogonal_index())
	print("identity text = ", Basis())

	print("Transform identity = ", Transform())
	var ty = Transform(Basis(Vector3(0, 1, 0), PI / 2), Vector3(1, 2, 3))
	print("turned about y maps (1, 0, 0) = ", v3(ty.xform(Vector3(1, 0, 0))))
	print("inverse round trip = ", v3(ty.inverse().xform(ty.xform(Vector3(4, 5, 6)))), " xform_inv ", v3(ty.xform_inv(ty.xform(Vector3(4, 5, 6)))))
	var big = Transform(Basis(Vector3(2, 0, 0), Vector3(0, 2, 0), Vector3(0, 0, 2)), Vector3(2, 4, 6))
	print("inverse of a scaled = ", b3(big.inverse().basis), " affine ", b3(big.affine_inverse().basis), " ", v3(big.affine_inverse().origin))
	print("rotated moves the origin = ", v3(Transform(Basis(), Vector3(1, 0, 0)).rotated(Vector3(0, 1, 0), PI / 2).origin))
	print("translated along own axes = ", v3(Transform(Basis(Vector3(0, 0, 1), PI / 2), Vector3()).translated(Vector3(1, 0, 0)).origin))
	print("looking_at ahead = ", b3(Transform().looking_at(Vector3(0, 0, -1), Vector3(0, 1, 0)).basis))
	print("looking_at +x = ", b3(Transform().looking_at(Vector3(1, 0, 0), Vector3(0, 1, 0)).basis))
	var tb = Transform(Basis(Vector3(3, 0, 0), Vector3(0, 3, 0), Vector3(0, 0, 3)), Vector3(2, 0, 0))
	var ti = Transform().interpolate_with(tb, 0.5)
	print("interpolate to a scaled = ", b3(ti.basis), " ", v3(ti.origin))
	var up = Transform(Basis(), Vector3(0, 2, 0))
	print("plane moved = ", up.xform(Plane(0, 1, 0, 1)), " back ", up.xform_inv(up.xform(Plane(0, 1, 0, 1))))
	var rb = Transform(Basis(Vector3(0, 0, 1), PI / 4), Vector3()).xform(AABB(Vector3(), Vector3(1, 1, 1)))
	print("box by a 45 degree turn = ", box(rb))

	var unit = AABB(Vector3(), Vector3(1, 1, 1))
	print("intersects overlapping = ", unit.intersects(AABB(Vector3(0.5, 0.5, 0.5), Vector3(1, 1, 1))), " touching ", unit.intersects(AABB(Vector3(1, 0, 0), Vector3(1, 1, 1))))
	print("intersection touching = ", box(unit.intersection(AABB(Vector3(1, 0, 0), Vector3(1, 1, 1)))), " apart ", box(unit.intersection(AABB(Vector3(2, 0, 0), Vector3(1, 1, 1)))))
	print("encloses itself = ", unit.encloses(unit), " a corner box ", unit.encloses(AABB(Vector3(), Vector3(0.5, 0.5, 0.5))), " a box on the upper faces ", unit.encloses(AABB(Vector3(0.5, 0.5, 0.5), Vector3(0.5, 0.5, 0.5))))
	print("has_point corner = ", unit.has_point(Vector3(1, 1, 1)), " past it ", unit.has_point(Vector3(1.0001, 0, 0)))
	print("merge with the zero box = ", box(AABB(Vector3(2, 2, 2), Vector3(1, 1, 1)).merge(AABB())))
	print("grow -0.5 = ", box(unit.grow(-0.5)))
	print("segment across = ", unit.intersects_segment(Vector3(-1, 0.5, 0.5), Vector3(2, 0.5, 0.5)), " from inside ", unit.intersects_segment(Vector3(0.5, 0.5, 0.5), Vector3(3, 0.5, 0.5)))
	print("plane x 1 = ", unit.intersects_plane(Plane(1, 0, 0, 1)), " x 0.5 = ", unit.intersects_plane(Plane(1, 0, 0, 0.5)))
	print("support (1, -1, 0) = ", unit.get_support(Vector3(1, -1, 0)))
	print("longest of (2, 2, 1) = ", AABB(Vector3(), Vector3(2, 2, 1)).get_longest_axis_index(), " of (1, 2, 2) = ", AABB(Vector3(), Vector3(1, 2, 2)).get_longest_axis_index(), " shortest of (1, 1, 2) = ", AABB(Vector3(), Vector3(1, 1, 2)).get_shortest_axis_index())
	var flat = AABB(Vector3(), Vector3(1, 0, 1))
	print("flat box area = ", flat.get_area(), " no area ", flat.has_no_area(), " no surface ", flat.has_no_surface())
	print("endpoint 8 = ", unit.get_endpoint(8))
