extends Node

# Packed scenes a script packs, loads and instances, their bundles and
# their state queries.
var fired = []

func write(path, text):
	var f = File.new()
	f.open(path, File.WRITE)
	f.store_string(text)
	f.close()

func on_fired():
	fired.append("fired")

func _ready():
	var fresh = PackedScene.new()
	var b = fresh._bundled
	var keys = b.keys()
	keys.sort()
	print("a new bundle = ", keys, " names ", b["names"].size(), " variants ", b["variants"].size(), " nodes ", b["nodes"].size(), " counts ", b["node_count"], " ", b["conn_count"], " version ", b["version"])
	print("a new scene can_instance = ", fresh.can_instance())
	print("instance of no records = ", fresh.instance())
	var bad = b.duplicate()
	bad["version"] = 3
	fresh._bundled = bad
	var no_conns = b.duplicate()
	no_conns.erase("conns")
	fresh._bundled = no_conns
	var unversioned = b.duplicate()
	unversioned.erase("version")
	fresh._bundled = unversioned
	print("a bundle without a version loads = ", fresh._bundled["version"])

	var root = Node2D.new()
	root.name = "Root"
	var child = Node2D.new()
	child.name = "Child"
	root.add_child(child)
	child.owner = root
	var stray = Node.new()
	stray.name = "Stray"
	root.add_child(stray)
	var deep = Node.new()
	deep.name = "Deep"
	stray.add_child(deep)
	deep.owner = root
	child.position = Vector2(3, 4)
	child.add_to_group("kept", true)
	child.add_to_group("dropped")
	child.set_meta("m", 1)
	root.connect("visibility_changed", child, "hide", [], CONNECT_PERSIST | CONNECT_DEFERRED)
	root.connect("draw", child, "show")
	var scene = PackedScene.new()
	print("pack = ", scene.pack(root))
	var s = scene.get_state()
	print("node count (no owner, no descendants) = ", s.get_node_count())
	print("root path = ", s.get_node_path(0), " for parent [", s.get_node_path(0, true), "]")
	print("child path = ", s.get_node_path(1), " for parent ", s.get_node_path(1, true))
	print("types = ", s.get_node_type(0), " ", s.get_node_type(1), " index ", s.get_node_index(1))
	var props = []
	for i in s.get_node_property_count(1):
		props.append(s.get_node_property_name(1, i))
	print("child properties = ", props, " groups ", s.get_node_groups(1))
	print("root properties = ", s.get_node_property_count(0))
	print("property past the count = ", s.get_node_property_value(1, s.get_node_property_count(1)))
	print("connections = ", s.get_connection_count(), " ", s.get_connection_signal(0), " ", s.get_connection_method(0), " flags ", s.get_connection_flags(0))
	print("placeholder of a plain record = [", s.get_node_instance_placeholder(1), "] ", s.is_node_instance_placeholder(1))
	root.free()

	write("user://inst.tscn", "[tu_scene format=2]\n\n[node name=\"Top\" type=\"Node\"]\n\n[node name=\"Same\" type=\"Node\" parent=\".\"]\n\n[node name=\"Same\" type=\"Node\" parent=\".\"]\n\n[node name=\"Virtual\" type=\"CanvasItem\" parent=\".\"]\n\n[node name=\"Gone\" type=\"NoSuchClass\" parent=\".\"]\n\n[node name=\"Lost\" type=\"Node\" parent=\"Gone\"]\n\n[node name=\"Shape\" type=\"Node2D\" parent=\".\"]\n\n[node name=\"Sub\" type=\"CanvasItem\" parent=\"Shape\"]\n\n[connection signal=\"tree_entered\" from=\"Same\" to=\".\" method=\"print_tree\" flags=1]\n")
	var top = load("user://inst.tscn").instance()
	var names = []
	for c in top.get_children():
		names.append("%s:%s" % [c.name, c.get_class()])
	print("instanced children = ", names)
	print("substitute under a Node2D from a text scene = ", top.get_node("Shape").get_child(0).get_class())
	print("filename = ", top.filename)
	var conns = []
	for c in top.get_child(0).get_signal_connection_list("tree_entered"):
		conns.append(c["flags"])
	print("a deferred connection comes back = ", conns)
	top.free()

	# A packed tree whose child's class is then renamed to an abstract one:
	# its parent is a record, so the substitute takes the parent's kind.
	for kind in ["Node2D", "Control", "Spatial", "Node"]:
		var r = ClassDB.instance(kind)
		var c = Timer.new()
		r.add_child(c)
		c.owner = r
		var packed = PackedScene.new()
		packed.pack(r)
		r.free()
		var bundle = packed._bundled
		var table = bundle["names"]
		table.set(Array(table).find("Timer"), "CanvasItem")
		bundle["names"] = table
		packed._bundled = bundle
		var made = packed.instance()
		print("substitute under a ", kind, " = ", made.get_child(0).get_class())
		made.free()
