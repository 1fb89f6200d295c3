extends Node

# Graph edits and colour pickers as a script sets them.
var changes = 0

func _ready():
	var graph = GraphEdit.new()
	add_child(graph)
	print("connect twice = ", graph.connect_node("a", 0, "b", 0), " ", graph.connect_node("a", 0, "b", 0), " ", graph.get_connection_list().size())
	graph.connect_node("a", 1, "b", 0)
	print("another port = ", graph.get_connection_list().size(), ", activity kept out = ", graph.get_connection_list()[0].keys())
	var empty = GraphEdit.new()
	print("an empty graph's list = ", empty.get_connection_list())
	empty.free()
	graph.add_valid_connection_type(1, 2)
	print("valid types = ", graph.is_valid_connection_type(1, 2), " ", graph.is_valid_connection_type(2, 1))
	graph.snap_distance = 5
	graph.snap_distance = 4
	print("snap 4 keeps = ", graph.snap_distance)
	graph.snap_distance = 500
	print("snap 500 = ", graph.snap_distance)
	var picker = ColorPicker.new()
	add_child(picker)
	picker.connect("color_changed", self, "_on_color")
	picker.color = Color(1, 0, 0, 0.5)
	print("set_pick_color does not signal = ", changes)

func _on_color(_color):
	changes += 1
