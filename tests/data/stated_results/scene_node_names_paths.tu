extends Node

# Node names, paths and lookups as a script meets them.
func _ready():
	var parent = Node.new()
	parent.name = "Parent"
	add_child(parent)
	var first = Node.new()
	first.name = "Sprite"
	parent.add_child(first)
	var second = Node.new()
	second.name = "Sprite"
	parent.add_child(second)
	print("a second child named Sprite = ", second.name.begins_with("@Sprite@"))
	var legible = Node.new()
	legible.name = "Sprite"
	parent.add_child(legible, true)
	print("with the legible flag = ", legible.name)
	var at = Node.new()
	at.name = "@A:b"
	print("set_name drops the invalid characters = ", at.name)
	at.free()
	var unnamed_fast = Node.new()
	parent.add_child(unnamed_fast)
	print("an unnamed child = ", unnamed_fast.name.begins_with("@@"))
	var unnamed = Node2D.new()
	parent.add_child(unnamed, true)
	print("an unnamed child, legible = ", unnamed.name)
	for pair in [["Item9", "Item9"], ["Item099", "Item099"], ["Item009", "Item009"]]:
		var taken = Node.new()
		taken.name = pair[0]
		parent.add_child(taken)
		var next = Node.new()
		next.name = pair[1]
		parent.add_child(next, true)
		print("legible ", pair[0], " again = ", next.name)
	var renamed = Node.new()
	parent.add_child(renamed)
	renamed.name = "a.b/c"
	print("set_name a.b/c = ", renamed.name)
	var before = renamed.name
	renamed.name = ".."
	print("set_name .. keeps = ", renamed.name == before)
	parent.move_child(first, parent.get_child_count())
	print("move_child to the count = ", parent.get_child(parent.get_child_count() - 1) == first)
	var removed = parent.get_child(0)
	parent.remove_child(removed)
	print("a removed child = ", removed.get_index(), " ", removed.get_parent())
	removed.free()
	var lone = Node.new()
	print("empty path = ", parent.get_node("") == parent, ", . = ", parent.get_node(".") == parent, ", .. of a parentless node = ", lone.get_node(".."))
	lone.free()
	print("a subname plays no part = ", parent.get_node("Sprite:texture") == first)
	print("/root = ", parent.get_node("/root") == get_tree().root, ", /root/Main/.. = ", parent.get_node("/root/Main/..") == get_tree().root)
	print("has_node of a missing child = ", parent.has_node("Missing"))
	print("get_node of a missing child = ", parent.get_node("Missing"))
	var a = _chain(parent, ["A", "B", "C"])
	var e = _chain(parent, ["A", "D", "E"])
	print("get_path_to = ", a.get_path_to(e), ", to the grandparent = ", a.get_path_to(a.get_parent().get_parent()), ", to itself = ", a.get_path_to(a))
	print("find_node B* = ", parent.get_node("A").find_node("D*", true, false).name, ", case = ", parent.find_node("d", true, false), ", empty mask = ", parent.find_node("", true, false))
	parent.queue_free()

func _chain(p_parent, p_names):
	var node = p_parent
	for name in p_names:
		if node.has_node(name):
			node = node.get_node(name)
			continue
		var child = Node.new()
		child.name = name
		node.add_child(child)
		node = child
	return node
