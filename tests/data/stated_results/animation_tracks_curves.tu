extends Node

# Animations, curves and gradients as a script builds and samples them.
func _ready():
	var a = Animation.new()
	print("new = ", a.length, " ", a.step, " ", a.loop, " ", a.get_track_count())
	a.length = 0
	print("length 0 = ", a.length)
	a.length = -5
	print("length -5 = ", a.length)
	a.length = 1
	print("add_track = ", a.add_track(Animation.TYPE_VALUE), " ", a.add_track(Animation.TYPE_VALUE), " ", a.add_track(Animation.TYPE_VALUE), " ", a.add_track(Animation.TYPE_VALUE, 99), " ", a.add_track(Animation.TYPE_VALUE, 1))
	print("a new track = ", a.track_get_interpolation_type(0) == Animation.INTERPOLATION_LINEAR, " ", a.track_get_interpolation_loop_wrap(0), " ", a.track_is_enabled(0), " ", a.track_is_imported(0), " [", a.track_get_path(0), "] ", a.track_get_key_count(0), " ", a.value_track_get_update_mode(0) == Animation.UPDATE_CONTINUOUS)
	var b = Animation.new()
	for name in ["A", "B", "C"]:
		var index = b.add_track(Animation.TYPE_VALUE)
		b.track_set_path(index, NodePath(name + ":x"))
	b.track_move_up(0)
	print("move_up(0) = ", _paths(b))
	b.track_swap(0, 2)
	print("swap(0, 2) = ", _paths(b))
	b.track_set_interpolation_type(0, 3)
	print("interpolation type 3 keeps = ", b.track_get_interpolation_type(0))
	var empty = Animation.new()
	empty.add_track(Animation.TYPE_TRANSFORM)
	empty.add_track(Animation.TYPE_BEZIER)
	print("empty tracks = ", empty.track_find_key(0, 0.5), " ", empty.transform_track_interpolate(0, 0.5), " ", empty.bezier_track_interpolate(1, 0.5))
	var v = Animation.new()
	v.length = 1
	v.add_track(Animation.TYPE_TRANSFORM)
	v.transform_track_insert_key(0, 0.25, Vector3(2, 0, 0), Quat(), Vector3(1, 1, 1))
	v.transform_track_insert_key(0, 0.75, Vector3(10, 0, 0), Quat(), Vector3(1, 1, 1))
	print("locations at 0.5, 0.9, 0.1 = ", _x(v, 0.5), " ", _x(v, 0.9), " ", _x(v, 0.1))
	v.loop = true
	print("looped at 0.875, 0.125 = ", _x(v, 0.875), " ", _x(v, 0.125))
	v.track_set_interpolation_loop_wrap(0, false)
	print("looped without wrap = ", _x(v, 0.125), " ", _x(v, 0.875))
	v.track_set_interpolation_loop_wrap(0, true)
	v.track_set_interpolation_type(0, Animation.INTERPOLATION_NEAREST)
	print("looped, nearest, at 0.125 = ", _x(v, 0.125))
	var bezier = Animation.new()
	bezier.add_track(Animation.TYPE_BEZIER)
	bezier.bezier_track_insert_key(0, 0, 0, Vector2(), Vector2())
	bezier.bezier_track_insert_key(0, 1, 1, Vector2(), Vector2())
	print("bezier at 0.5, before, after = ", bezier.bezier_track_interpolate(0, 0.5), " ", bezier.bezier_track_interpolate(0, -1), " ", bezier.bezier_track_interpolate(0, 2))
	var one = Animation.new()
	one.add_track(Animation.TYPE_VALUE)
	one.track_insert_key(0, 1.0, 3.0)
	print("find_key near 1 = ", one.track_find_key(0, 0.999995), " ", one.track_find_key(0, 0.999995, true), " ", one.track_find_key(0, 1.0, true), " ", one.track_find_key(0, 0.5))
	var c = Curve.new()
	print("new curve = ", c.get_point_count(), " ", c.min_value, " ", c.max_value, " ", c.bake_resolution, " ", c.interpolate(0.5), " ", c.interpolate_baked(0.5))
	c.add_point(Vector2(0, 0))
	c.add_point(Vector2(1, 1))
	print("two points = ", c.interpolate(0.5), " ", c.interpolate(-1), " ", c.interpolate(2))
	print("add_point at 0 again = ", c.add_point(Vector2(0, 5)))
	c.remove_point(1)
	c.add_point(Vector2(1.5, 0))
	print("x past 1 stored as = ", c.get_point_position(c.get_point_count() - 1).x)
	c.bake_resolution = 0
	print("bake resolution 0 keeps = ", c.bake_resolution)
	var range_curve = Curve.new()
	range_curve.min_value = 5
	print("min 5 on a new curve = ", range_curve.min_value)
	var g = Gradient.new()
	print("new gradient = ", g.interpolate(0.5), " ", g.interpolate(-1), " ", g.interpolate(2), " ", g.interpolate(1))
	g.remove_point(0)
	print("remove from two stops = ", g.get_point_count())
	print("offset and colour past the stops = ", g.get_offset(7), " ", g.get_color(7))

func _x(p_animation, p_time):
	var result = p_animation.transform_track_interpolate(0, p_time)
	return result[0].x if result.size() else "none"

func _paths(p_animation):
	var paths = []
	for i in p_animation.get_track_count():
		paths.append(str(p_animation.track_get_path(i)))
	return paths
