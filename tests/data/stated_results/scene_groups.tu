extends Node

# Groups as a script joins, lists and calls them.
var seen = []

func _ready():
	var parent = _node("P", self)
	var a = _node("A", parent)
	var a1 = _node("A1", a)
	var b = _node("B", parent)
	for node in [b, a1, parent, a]:
		node.add_to_group("stated")
	a.add_to_group("stated")
	print("members in tree order = ", _names(get_tree().get_nodes_in_group("stated")))
	a.remove_from_group("stated")
	print("joined twice, removed once = ", a.is_in_group("stated"))
	var outside = Node.new()
	outside.add_to_group("stated_outside")
	print("a node outside the tree = ", get_tree().has_group("stated_outside"))
	add_child(outside)
	print("after it enters = ", get_tree().has_group("stated_outside"))
	remove_child(outside)
	print("after its last member leaves = ", get_tree().has_group("stated_outside"))
	outside.free()
	for node in get_tree().get_nodes_in_group("stated"):
		node.connect("renamed", self, "_on_renamed", [node.name])
	get_tree().call_group_flags(SceneTree.GROUP_CALL_REALTIME | SceneTree.GROUP_CALL_REVERSE, "stated", "set_name", "X")
	print("realtime and reverse = ", seen)
	var flags = 2.0
	seen.clear()
	for node in get_tree().get_nodes_in_group("stated"):
		node.disconnect("renamed", self, "_on_renamed")
	get_tree().call_group_flags(flags, "stated", "set_meta", "y", 2)
	print("flags as a float act as realtime = ", parent.get_meta("y"))
	parent.queue_free()

func _on_renamed(p_old):
	seen.append(p_old)

func _node(p_name, p_parent):
	var node = Node.new()
	node.name = p_name
	p_parent.add_child(node)
	return node

func _names(p_nodes):
	var names = []
	for node in p_nodes:
		names.append(node.name)
	return names
