extends Node

# Resource preloaders a script fills, and instance placeholders a scene file
# declares, as a script uses them.
func write(path, text):
	var f = File.new()
	f.open(path, File.WRITE)
	f.store_string(text)
	f.close()

# Names come back in the order of their interned identity: printed sorted.
func names(p):
	var out = Array(p.get_resource_list())
	out.sort()
	return out

func named(res):
	return res.resource_name if res else "none"

func res(name):
	var r = Resource.new()
	r.resource_name = name
	return r

func _ready():
	var p = ResourcePreloader.new()
	p.add_resource("sword", res("s1"))
	p.add_resource("sword", res("s2"))
	p.add_resource("sword", res("s3"))
	print("sword three times = ", names(p))
	p.remove_resource("sword 2")
	p.add_resource("sword", res("s4"))
	print("after sword 2 left = ", names(p), " sword 2 is ", named(p.get_resource("sword 2")))
	p.add_resource("sword 2", res("s5"))
	print("adding under sword 2 = ", p.has_resource("sword 2 2"))
	var q = ResourcePreloader.new()
	q.add_resource("b", res("rb"))
	q.add_resource("a", res("ra"))
	var stored = q.get("resources")
	print("resources property = ", stored[0], " ", named(stored[1][0]), " ", named(stored[1][1]))
	q.rename_resource("a", "b")
	print("rename onto a taken name = ", names(q), " b ", named(q.get_resource("b")), " b 2 ", named(q.get_resource("b 2")))
	q.set("resources", [PoolStringArray(["x", "x"]), [res("r1"), res("r2")]])
	print("set with a name twice = ", names(q), " ", named(q.get_resource("x")))
	q.set("resources", [PoolStringArray(["k", "m"]), [5, res("rm")]])
	print("set with a number for a resource = ", names(q))
	q.set("resources", [1, 2, 3])
	print("set with three elements = ", names(q))
	q.add_resource("n", null)
	q.remove_resource("missing")
	q.rename_resource("missing", "other")
	print("get of a missing name = ", q.get_resource("missing"))
	p.free()
	q.free()

	write("user://sub.tscn", "[tu_scene format=2]\n\n[node name=\"Sub\" type=\"Node2D\"]\n")
	write("user://holder.tscn", "[tu_scene load_steps=2 format=2]\n\n[node name=\"Root\" type=\"Node\"]\n\n[node name=\"A\" type=\"Node\" parent=\".\"]\n\n[node name=\"B\" type=\"Node\" parent=\".\"]\n\n[node name=\"P\" parent=\".\" instance_placeholder=\"user://sub.tscn\"]\nposition = Vector2( 1, 2 )\nposition = Vector2( 3, 4 )\nz_index = 5\n")
	var root = load("user://holder.tscn").instance()
	add_child(root)
	var ph = root.get_node("P")
	print("placeholder = ", ph.get_class(), " path ", ph.get_instance_path(), " at ", ph.get_index())
	print("stored values = ", ph.get_stored_values())
	print("stored values with order = ", ph.get_stored_values(true)[".order"])
	print("a stored property reads = ", ph.get("position"))
	var made = ph.create_instance()
	print("create_instance = ", made.get_class(), " at ", made.get_index(), " placeholder at ", ph.get_index(), " name ", made.name, " position ", made.position, " z ", made.z_index)
	var second = root.get_node("P")
	second.replace_by_instance()
	print("replace_by_instance leaves = ", root.get_child_count(), " ", root.get_child(3).get_class(), " at 3 named ", root.get_child(3).name)
	var plain = Node.new()
	print("a new node's filename = [", plain.filename, "]")
	plain.free()
	root.free()
