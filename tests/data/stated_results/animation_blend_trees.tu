extends Node

# Blend trees and one-dimensional blend spaces as a script builds them.
func _ready():
	var tree = AnimationNodeBlendTree.new()
	print("a new tree = ", tree.get_node_position("output"))
	tree.add_node("output", AnimationNodeAnimation.new())
	tree.add_node("a/b", AnimationNodeAnimation.new())
	var first = AnimationNodeAnimation.new()
	tree.add_node("first", first)
	tree.add_node("first", AnimationNodeAnimation.new())
	print("refused names keep the node = ", tree.get_node("first") == first)
	var blend = AnimationNodeBlend2.new()
	tree.add_node("blend", blend)
	tree.connect_node("blend", 0, "first")
	print("connected = ", tree.get_node("blend") == blend)
	var space = AnimationNodeBlendSpace1D.new()
	space.min_space = -1
	space.max_space = 1
	space.min_space = 2
	print("min past max = ", space.min_space)
	space.max_space = -3
	print("max below min = ", space.max_space)
	space.min_space = -1
	space.max_space = 1
	for i in 3:
		space.add_blend_point(AnimationNodeAnimation.new(), float(i))
	var inserted = AnimationNodeAnimation.new()
	space.add_blend_point(inserted, 9, 0)
	print("insert at 0 = ", space.get_blend_point_node(0) == inserted, " ", space.get_blend_point_count())
	space.remove_blend_point(0)
	print("after removing 0 = ", space.get_blend_point_count(), " ", space.get_blend_point_position(0))
