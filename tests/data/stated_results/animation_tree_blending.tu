extends Node

# Animation trees stepped by hand: leaf animations running past their end,
# and blend amounts outside their range (the first step of a tree also
# blends its start, a seek to 0).
var target
var player

func _anim(length, loop, keys):
	var a = Animation.new()
	a.length = length
	a.loop = loop
	var t = a.add_track(Animation.TYPE_VALUE)
	a.track_set_path(t, "T:rotation")
	a.value_track_set_update_mode(t, Animation.UPDATE_CONTINUOUS)
	for k in keys:
		a.track_insert_key(t, k[0], k[1])
	return a

func _tree(root):
	var tree = AnimationTree.new()
	add_child(tree)
	tree.anim_player = tree.get_path_to(player)
	tree.process_mode = AnimationTree.ANIMATION_PROCESS_MANUAL
	tree.tree_root = root
	tree.active = true
	return tree

func _ready():
	target = Node2D.new()
	target.name = "T"
	add_child(target)
	player = AnimationPlayer.new()
	add_child(player)
	player.root_node = player.get_path_to(self)
	player.add_animation("ramp", _anim(2.0, false, [[0.0, 0.0], [2.0, 2.0]]))
	player.add_animation("loop", _anim(2.0, true, [[0.0, 0.0], [2.0, 2.0]]))
	player.add_animation("one", _anim(1.0, false, [[0.0, 1.0], [1.0, 1.0]]))
	player.add_animation("three", _anim(1.0, false, [[0.0, 3.0], [1.0, 3.0]]))

	var leaf = AnimationNodeAnimation.new()
	leaf.animation = "ramp"
	var tree = _tree(leaf)
	tree.advance(1.5)
	print("a ramp at 1.5 = ", stepify(target.rotation, 0.001))
	tree.advance(1.0)
	print("stepped past its end = ", stepify(target.rotation, 0.001))
	tree.advance(1.0)
	print("and again = ", stepify(target.rotation, 0.001))
	tree.free()

	var looping = AnimationNodeAnimation.new()
	looping.animation = "loop"
	tree = _tree(looping)
	tree.advance(1.5)
	tree.advance(1.0)
	print("a loop wraps = ", stepify(target.rotation, 0.001))
	tree.free()

	var bt = AnimationNodeBlendTree.new()
	var a = AnimationNodeAnimation.new()
	a.animation = "one"
	var b = AnimationNodeAnimation.new()
	b.animation = "three"
	bt.add_node("a", a)
	bt.add_node("b", b)
	bt.add_node("mix", AnimationNodeBlend2.new())
	bt.connect_node("mix", 0, "a")
	bt.connect_node("mix", 1, "b")
	bt.connect_node("output", 0, "mix")
	tree = _tree(bt)
	for amount in [0.25, 0.0, 1.0, 1.5, -0.5]:
		tree.set("parameters/mix/blend_amount", amount)
		tree.advance(0.1)
		print("blend amount ", amount, " = ", stepify(target.rotation, 0.001))
	tree.free()
