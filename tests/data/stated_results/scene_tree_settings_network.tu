extends Node

# What a fresh scene tree holds, its stretch of the root, and the network
# master and remote calls of nodes, as a script asks them.
func ping(a):
	pass

func _ready():
	var tree = get_tree()
	print("fresh tree = paused ", tree.paused, " root ", tree.root.name)
	for key in ["debug/shapes/collision/shape_color", "debug/shapes/collision/contact_color", "debug/shapes/navigation/geometry_color", "debug/shapes/navigation/disabled_geometry_color", "debug/shapes/collision/max_contacts_displayed", "rendering/quality/reflections/atlas_size", "rendering/quality/reflections/atlas_subdiv", "rendering/quality/filters/msaa", "rendering/quality/depth/hdr", "rendering/environment/default_environment", "physics/common/enable_object_picking"]:
		print("setting ", key, " = ", ProjectSettings.get_setting(key))
	tree.debug_collisions_hint = true
	tree.debug_navigation_hint = true
	print("debug hints after setting = ", tree.debug_collisions_hint, " ", tree.debug_navigation_hint)
	print("root picking = ", tree.root.physics_object_picking, " msaa ", tree.root.msaa, " hdr ", tree.root.hdr)
	var window = OS.get_window_size()
	tree.set_screen_stretch(SceneTree.STRETCH_MODE_DISABLED, SceneTree.STRETCH_ASPECT_IGNORE, Vector2(), 2)
	print("disabled stretch with shrink 2 = ", tree.root.size == window / 2)
	tree.set_screen_stretch(SceneTree.STRETCH_MODE_DISABLED, SceneTree.STRETCH_ASPECT_IGNORE, Vector2(), 1)

	var n = Node.new()
	var child = Node.new()
	n.add_child(child)
	print("new node master = ", n.get_network_master())
	n.set_network_master(5)
	print("master 5 recursive = ", n.get_network_master(), " ", child.get_network_master())
	n.set_network_master(7, false)
	print("master 7 not recursive = ", n.get_network_master(), " ", child.get_network_master())
	var late = Node.new()
	n.add_child(late)
	print("a child added later = ", late.get_network_master())
	print("is_network_master outside the tree = ", n.is_network_master())
	n.rpc("ping", 1)
	n.rset("name", "x")
	print("multiplayer outside the tree = ", n.get_multiplayer())
	n.free()
	print("multiplayer poll = ", tree.multiplayer_poll)
	print("has_network_peer = ", tree.has_network_peer(), " sender ", tree.get_rpc_sender_id())
