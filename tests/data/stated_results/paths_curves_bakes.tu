extends Node

# A 2D curve's bake as a script reads it: the points about one interval
# apart, lookups by distance and by nearest point, tessellation, the stored
# form, and bad indices named by the methods that take them.
func _ready():
	var c = Curve2D.new()
	c.add_point(Vector2(0, 0))
	c.add_point(Vector2(12, 0))
	var pts = c.get_baked_points()
	var xs = []
	for p in pts:
		xs.append(stepify(p.x, 0.1))
	print("baked ", xs, " length ", stepify(c.get_baked_length(), 0.1))
	for o in [0.0, 2.5, 7.5, 11.0, 12.0, -3.0]:
		print("at ", o, " linear ", c.interpolate_baked(o).snapped(Vector2(0.1, 0.1)), " cubic ", c.interpolate_baked(o, true).snapped(Vector2(0.1, 0.1)))
	for q in [Vector2(6, 3), Vector2(40, 0), Vector2(-5, 1), Vector2(10, -1)]:
		print("closest to ", q, " ", c.get_closest_point(q).snapped(Vector2(0.1, 0.1)), " offset ", stepify(c.get_closest_offset(q), 0.1))
	c.bake_interval = 4
	print("interval 4 ", c.get_baked_points().size(), " ", stepify(c.get_baked_length(), 0.1))
	var e = Curve2D.new()
	print("empty ", e.get_baked_length(), " ", e.get_baked_points().size(), " ", e.tessellate().size(), " ", e.interpolate_baked(1), " ", e.get_closest_point(Vector2()), " ", e.get_closest_offset(Vector2()))
	e.add_point(Vector2(2, 2))
	print("one point ", e.get_baked_points(), " ", e.interpolate_baked(3), " ", e.get_closest_offset(Vector2(9, 9)), " ", e.tessellate())
	var bent = Curve2D.new()
	bent.add_point(Vector2(0, 0), Vector2(), Vector2(0, 50))
	bent.add_point(Vector2(100, 0), Vector2(0, 50), Vector2())
	print("tessellate bent ", bent.tessellate().size(), " ", bent.tessellate(0).size(), " ", bent.tessellate(5, 90).size(), " ", bent.tessellate(2, 1).size())
	print("stored ", c.get("_data"))
	c.set("_data", {"x": 1})
	c.set("_data", {"points": PoolVector2Array([Vector2(), Vector2(), Vector2(), Vector2()])})
	print("stored refused ", c.get_point_count())
	c.set("_data", {"points": [Vector2(1, 1), Vector2(2, 2), Vector2(3, 3)]})
	print("stored set ", c.get_point_count(), " ", c.get_point_in(0), " ", c.get_point_out(0), " ", c.get_point_position(0))
	print("bad index ", c.get_point_position(4), " ", c.get_point_in(-1))
	c.remove_point(3)
	c.set_point_out(2, Vector2())
	var c3 = Curve3D.new()
	c3.add_point(Vector3())
	print("bad index 3d ", c3.get_point_tilt(2), " ", c3.get_point_out(1), " ", c3.get_point_position(-1))
	c3.set_point_tilt(5, 1.0)
	c3.set_point_in(1, Vector3())
	c3.remove_point(1)
