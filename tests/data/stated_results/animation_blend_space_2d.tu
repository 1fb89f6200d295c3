extends Node

# Two-dimensional blend spaces as a script edits their points and
# triangles.
func _tri(bs, t):
	return [bs.get_triangle_point(t, 0), bs.get_triangle_point(t, 1), bs.get_triangle_point(t, 2)]

func _ready():
	var bs = AnimationNodeBlendSpace2D.new()
	print("new blend space = ", bs.auto_triangles, " ", bs.min_space, " ", bs.max_space, " ", bs.snap, " ", bs.blend_mode, " ", bs.get_blend_point_count(), " ", bs.get_triangle_count())
	bs.auto_triangles = false
	for p in [Vector2(0, 0), Vector2(1, 0), Vector2(0, 1)]:
		bs.add_blend_point(AnimationNodeAnimation.new(), p)
	bs.add_triangle(2, 0, 1)
	print("a triangle stored in order = ", _tri(bs, 0))
	bs.add_triangle(1, 2, 0)
	print("the same triangle again = ", bs.get_triangle_count())
	bs.add_triangle(0, 1, 5)
	bs.get_triangle_point(3, 0)
	bs._set_triangles(PoolIntArray([0, 1, 2, 0, 1, 2, 1]))
	print("seven integers = ", bs.get_triangle_count())
	bs.add_blend_point(AnimationNodeAnimation.new(), Vector2(1, 1), 1)
	print("a point inserted at 1 = ", _tri(bs, 0))
	bs.add_triangle(0, 2, 3)
	bs.remove_blend_point(0)
	print("point 0 removed = ", bs.get_triangle_count(), " ", bs.get_blend_point_count())
	bs.max_space = Vector2(1, 1)
	bs.min_space = Vector2(5, -5)
	print("min space past max = ", bs.min_space)
	bs.max_space = Vector2(-3, 0)
	print("max space below min = ", bs.max_space)
	bs.get_blend_point_position(9)
	bs.set_blend_point_position(9, Vector2())
	print("point past the list = ", bs.get_blend_point_position(9), " ", bs.get_blend_point_node(9))
