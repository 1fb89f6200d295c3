extends Node

# Animation tree nodes as a script configures them: inputs, filters,
# transitions and one-shots, before any processing.
func _ready():
	var blend = AnimationNodeBlend2.new()
	print("blend2 inputs = ", blend.get_input_count(), " ", blend.get_input_name(0), " ", blend.get_input_name(1))
	blend.add_input("a.b")
	blend.add_input("a/b")
	print("names with dots or slashes = ", blend.get_input_count())
	blend.set_filter_path("Z:x", true)
	blend.set_filter_path("A:y", true)
	blend.set_filter_path("M", true)
	print("filters sorted = ", blend._get_filters())
	blend._set_filters(["Q"])
	print("filters replaced = ", blend._get_filters(), " ", blend.is_path_filtered("A:y"), " ", blend.is_path_filtered("Q"))
	var leaf = AnimationNodeAnimation.new()
	leaf.add_input("x")
	print("a root node takes no inputs = ", leaf.get_input_count())
	print("a new leaf = [", leaf.animation, "]")

	var tr = AnimationNodeTransition.new()
	print("new transition = ", tr.input_count, " ", tr.xfade_time)
	tr.input_count = 3
	print("three inputs = ", tr.get_input_name(0), " ", tr.get_input_name(1), " ", tr.get_input_name(2))
	tr.input_count = 32
	print("32 refused = ", tr.input_count)
	tr.input_count = 31
	print("31 taken = ", tr.input_count)
	tr.input_count = 2
	print("lowered = ", tr.get_input_count())
	tr.set_input_caption(1, "run")
	print("caption = ", tr.get_input_caption(1), " ", tr.get_input_name(1))

	var shot = AnimationNodeOneShot.new()
	print("new one-shot = ", shot.fadein_time, " ", shot.fadeout_time, " ", shot.autorestart, " ", shot.autorestart_delay, " ", shot.autorestart_random_delay, " ", shot.mix_mode, " ", shot.sync)

	var tree = AnimationTree.new()
	print("a tree without a root lists no parameters = ", _params(tree))
	var bt = AnimationNodeBlendTree.new()
	bt.add_node("mix", AnimationNodeBlend2.new())
	tree.tree_root = bt
	print("parameters of a blend tree = ", _params(tree))
	tree.set("parameters/mix/blend_amount", 0.25)
	var bt2 = AnimationNodeBlendTree.new()
	bt2.add_node("mix", AnimationNodeBlend2.new())
	tree.tree_root = bt2
	print("a new root with the same names keeps the values = ", tree.get("parameters/mix/blend_amount"))
	tree.free()

func _params(tree):
	var names = []
	for p in tree.get_property_list():
		if p.name.begins_with("parameters/"):
			names.append(p.name)
	return names
