extends Node

# Nodes copied, replaced and printed by a script, and what the scene tree
# answers.
func _ready():
	var source = Node2D.new()
	source.name = "Source"
	source.position = Vector2(3, 4)
	add_child(source)
	var child = Node.new()
	child.name = "Child"
	source.add_child(child)
	source.add_to_group("stated_copies")
	var plain = source.duplicate(0)
	print("duplicate(0) = ", plain.name, " ", plain.position, " ", plain.get_child_count(), " ", plain.is_in_group("stated_copies"))
	var full = source.duplicate()
	print("duplicate() = ", full.get_child_count(), " ", full.is_in_group("stated_copies"))
	add_child(plain)
	add_child(full)
	print("groups copied once in the tree = ", plain.is_in_group("stated_copies"), " ", full.is_in_group("stated_copies"))
	var leaf = Node.new()
	leaf.name = "Leaf"
	add_child(leaf)
	leaf.print_tree()
	leaf.print_tree_pretty()
	source.print_tree_pretty()
	leaf.set_display_folded(true)
	print("folded = ", leaf.is_displayed_folded())
	print("root = ", get_tree().root == get_tree().get_root(), ", paused = ", get_tree().paused == get_tree().is_paused())
	print("constants = ", SceneTree.STRETCH_ASPECT_EXPAND, " ", SceneTree.GROUP_CALL_UNIQUE)
	var replaced = Node.new()
	replaced.name = "Old"
	add_child(replaced)
	var index = replaced.get_index()
	var kid = Node.new()
	replaced.add_child(kid)
	var replacement = Node2D.new()
	replaced.replace_by(replacement)
	print("replace_by keeps the index = ", replacement.get_index() == index, ", moves the children = ", replacement.get_child_count(), " ", kid.get_parent() == replacement)
	replaced.free()

