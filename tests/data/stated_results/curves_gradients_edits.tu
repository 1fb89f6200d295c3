extends Node

# Curves and gradients edited point by point: sorted places, linear tangents,
# bakes, ranges, stored arrays, and when each announces a change.
var ev = []
func _ch(n):
	ev.append(n)
func pts(c):
	var out = []
	for i in range(c.get_point_count()):
		out.append("%s/%s/%s/%s/%s" % [c.get_point_position(i), c.get_point_left_tangent(i), c.get_point_right_tangent(i), c.get_point_left_mode(i), c.get_point_right_mode(i)])
	return out
func _ready():
	var c = Curve.new()
	c.connect("changed", self, "_ch", ["changed"])
	c.connect("range_changed", self, "_ch", ["range"])
	print("add ", c.add_point(Vector2(1.5, 0)), " ", c.add_point(Vector2(-3, 2)), " ", pts(c), " ", ev)
	c.clear_points()
	c.add_point(Vector2(0, 0))
	print("one point equal x ", c.add_point(Vector2(0, 5)))
	c.clear_points()
	c.add_point(Vector2(0, 0))
	c.add_point(Vector2(1, 1))
	print("two points equal x ", c.add_point(Vector2(0, 5)), " ", c.add_point(Vector2(1, 7)), " ", pts(c))
	c.clear_points()
	c.add_point(Vector2(0, 0), 0, 0, Curve.TANGENT_LINEAR, Curve.TANGENT_LINEAR)
	c.add_point(Vector2(1, 2), 0, 0, Curve.TANGENT_LINEAR, Curve.TANGENT_LINEAR)
	c.add_point(Vector2(0.5, 0), 0, 0, Curve.TANGENT_LINEAR, Curve.TANGENT_FREE)
	print("linear auto ", pts(c))
	c.set_point_value(2, 3)
	print("set value auto ", pts(c))
	c.set_point_left_tangent(0, 4)
	print("set tangent mode ", c.get_point_left_mode(0), " ", c.get_point_left_tangent(0))
	ev.clear()
	print("offset ", c.set_point_offset(1, 0.9), " ", pts(c), " ", ev)
	c.remove_point(0)
	print("remove no retangent ", pts(c))
	print("bad index ", c.get_point_position(9), " ", c.get_point_left_tangent(-1), " ", c.get_point_right_mode(5), " ", c.set_point_offset(7, 0.1))
	var d = Curve.new()
	d.add_point(Vector2(0, 0), 0, 1)
	d.add_point(Vector2(1, 1), 1, 0)
	print("interp ", d.interpolate(0.5), " ", d.interpolate(0.25), " ", d.interpolate(0), " ", d.interpolate(1))
	d.set_point_right_tangent(0, 1)
	d.set_point_left_tangent(1, 1)
	print("straight ", d.interpolate(0.25), " ", d.interpolate(0.75))
	d.bake_resolution = 2
	print("baked2 ", d.interpolate_baked(0.25), " ", d.interpolate_baked(0.5), " ", d.interpolate_baked(-1), " ", d.interpolate_baked(5))
	d.bake_resolution = 4
	print("baked4 ", d.interpolate_baked(0.125), " ", d.interpolate_baked(0.6))
	d.bake_resolution = 1
	print("baked1 ", d.interpolate_baked(0.0))
	d.bake_resolution = 0
	d.bake_resolution = 1001
	print("res ", d.bake_resolution)
	ev.clear()
	var e = Curve.new()
	e.connect("changed", self, "_ch", ["changed"])
	e.connect("range_changed", self, "_ch", ["range"])
	e.min_value = 5
	var m1 = e.min_value
	e.max_value = 10
	var m2 = e.max_value
	e.min_value = 0
	e.max_value = -1
	print("range ", m1, " ", m2, " ", e.max_value, " ", ev)
	e.min_value = 3
	e.max_value = 3
	print("range2 ", e.min_value, " ", e.max_value)
	ev.clear()
	e.add_point(Vector2(0, 0))
	e.add_point(Vector2(0.000005, 1))
	e.add_point(Vector2(0.5, 2))
	ev.clear()
	e.clean_dupes()
	print("dupes ", e.get_point_count(), " ", ev)
	ev.clear()
	e.clean_dupes()
	print("no dupes ", ev)
	print("data ", e.get("_data"))
	e.set("_data", [1, 2, 3, 4, 5, 6, 7])
	print("data7 ", e.get_point_count())
	ev.clear()
	e.set("_data", [Vector2(0, 1), 1, 0.5, 0, 1, Vector2(1, 1), 0.0, 0.0, 2, 0])
	print("data mode2 ", e.get_point_count(), " ", ev)
	e.set("_data", [Vector2(0, 1), 1, 0.5, 0, 1, Vector2(1, 1), 0.0, 1, 0, 0])
	print("data right int ", e.get_point_count())
	e.set("_data", [Vector2(0, 1), 1, 0.5, 0, 1, Vector2(0.5, 3), 2.0, 1.0, 1, 0])
	print("data ok ", pts(e), " ", e.get("_data"))
	var g = Gradient.new()
	g.add_point(0.5, Color(1, 0, 0))
	var o2 = g.get_offset(2)
	var s = g.interpolate(0.25)
	print("grad ", o2, " ", s, " ", g.get_offset(1), " ", g.get_offset(2), " ", g.get_offset(7), " ", g.get_color(7))
	g.set_color(6, Color(0, 0, 1))
	print("grow ", g.get_point_count(), " ", g.get_color(4), " ", g.get_offsets().size(), " ", g.get_colors().size())
	var h = Gradient.new()
	h.offsets = PoolRealArray([])
	print("empty ", h.interpolate(0.3), " ", h.get_point_count())
	h.offsets = PoolRealArray([0.7])
	print("one ", h.interpolate(0.1), " ", h.interpolate(0.9))
	h.offsets = PoolRealArray([1, 0])
	h.colors = PoolColorArray([Color(1, 1, 1), Color(0, 0, 0)])
	print("unsorted ", h.interpolate(0.25), " ", h.get_offsets())
	h.remove_point(5)
	h.remove_point(0)
	print("remove ", h.get_point_count())
	var k = Gradient.new()
	k.connect("changed", self, "_ch", ["g"])
	ev.clear()
	k.set_offset(0, 0.5)
	k.interpolate(0.1)
	k.set_colors(PoolColorArray([Color(1, 0, 0)]))
	print("grad ev ", ev, " ", k.get_point_count(), " ", k.get_offsets())
