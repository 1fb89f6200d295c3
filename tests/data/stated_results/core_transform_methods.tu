extends Node

# Transform, basis and quaternion methods at their odd cases: arguments of
# other types, columns against rows, flips and a zero axis.
func _ready():
	var t = Transform2D(PI / 4, Vector2())
	var x = Expression.new()
	x.parse("t.xform(Vector3(1, 2, 3))", ["t"])
	var r3 = x.execute([t], null, false)
	var y = Expression.new()
	y.parse("t.basis_xform(5)", ["t"])
	var r5 = y.execute([t], null, false)
	print("other types ", r3, " ", x.has_execute_failed(), " ", r5, " ", y.has_execute_failed())
	var rr = t.xform(Rect2(0, 0, 2, 2))
	print("rect ", rr.position.snapped(Vector2(0.001, 0.001)), " ", rr.size.snapped(Vector2(0.001, 0.001)))
	var b = Basis(Vector3(1, 2, 3), Vector3(4, 5, 6), Vector3(7, 8, 9))
	print("basis ", b.tdotx(Vector3(1, 0, 0)), " ", b.tdoty(Vector3(1, 0, 0)), " ", b.tdotz(Vector3(1, 0, 0)), " ", b.xform(Vector3(1, 0, 0)), " ", b.xform_inv(Vector3(1, 0, 0)))
	var c = b
	c.x.x += 0.01
	print("approx ", b.is_equal_approx(b), " ", b.is_equal_approx(c), " ", b.is_equal_approx(c, 0.1))
	var q = Quat()
	var ret = q.set_euler(Vector3(0, PI / 2, 0))
	print("set_euler ", ret, " ", stepify(q.y, 0.0001), " ", stepify(q.w, 0.0001))
	q.set_axis_angle(Vector3(), 1.0)
	print("zero axis ", q)
	print("flips ", Transform2D.FLIP_Y.get_scale(), " ", Transform2D.FLIP_X.get_scale(), " ", Transform2D.IDENTITY.get_scale())
	var tr = Transform(Basis(Vector3(0, 1, 0), 0.7), Vector3(1, 2, 3))
	var p = Plane(0, 1, 0, 2)
	var back = tr.xform_inv(tr.xform(p))
	print("plane back ", back.normal.snapped(Vector3(0.001, 0.001, 0.001)), " ", stepify(back.d, 0.001), " zero normal ", tr.xform(Plane(0, 0, 0, 5)))
