extends Node

# Scenes packed and saved by a script, and the text the saver writes.
signal ping

func _ready():
	var root = Node2D.new()
	root.name = "Root"
	var owned = Node2D.new()
	owned.name = "Owned"
	owned.position = Vector2(1, 2)
	root.add_child(owned)
	owned.owner = root
	var loose = Node.new()
	loose.name = "Loose"
	root.add_child(loose)
	var below = Node.new()
	below.name = "Below"
	loose.add_child(below)
	below.owner = root
	owned.add_to_group("kept", true)
	owned.add_to_group("dropped")
	owned.add_to_group("kept_too", true)
	owned.set_meta("note", 1)
	root.connect("ready", owned, "hide", [], CONNECT_PERSIST | CONNECT_DEFERRED)
	root.connect("visibility_changed", owned, "show")
	var scene = PackedScene.new()
	print("pack = ", scene.pack(root))
	var state = scene.get_state()
	print("nodes stored = ", state.get_node_count(), ", connections = ", state.get_connection_count(), ", flags = ", state.get_connection_flags(0))
	print("groups of the owned child = ", state.get_node_groups(1))
	print("save = ", ResourceSaver.save("user://stated_scene.tscn", scene))
	print(_read("user://stated_scene.tscn"))
	var resource = Resource.new()
	print("save a plain resource = ", ResourceSaver.save("user://stated_resource.tres", resource))
	print(_read("user://stated_resource.tres"))
	root.free()
	Directory.new().remove("user://stated_scene.tscn")
	Directory.new().remove("user://stated_resource.tres")

func _read(p_path):
	var file = File.new()
	file.open(p_path, File.READ)
	var text = file.get_as_text()
	file.close()
	return text
