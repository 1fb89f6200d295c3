extends Node

# Animation trees finding the objects their tracks name, stepped by hand.
var player

func _anim(path, value, type = Animation.TYPE_VALUE):
	var a = Animation.new()
	a.length = 1.0
	var t = a.add_track(type)
	a.track_set_path(t, path)
	if type == Animation.TYPE_VALUE:
		a.value_track_set_update_mode(t, Animation.UPDATE_CONTINUOUS)
		a.track_insert_key(t, 0.0, value)
		a.track_insert_key(t, 1.0, value)
	else:
		a.transform_track_insert_key(t, 0.0, value, Quat(), Vector3(1, 1, 1))
		a.transform_track_insert_key(t, 1.0, value, Quat(), Vector3(1, 1, 1))
	return a

func _tree(anim_name):
	var leaf = AnimationNodeAnimation.new()
	leaf.animation = anim_name
	var tree = AnimationTree.new()
	add_child(tree)
	tree.anim_player = tree.get_path_to(player)
	tree.process_mode = AnimationTree.ANIMATION_PROCESS_MANUAL
	tree.tree_root = leaf
	tree.active = true
	return tree

func _ready():
	player = AnimationPlayer.new()
	add_child(player)
	player.root_node = player.get_path_to(self)

	var mesh_node = MeshInstance.new()
	mesh_node.name = "M"
	var mat = SpatialMaterial.new()
	var mesh = CubeMesh.new()
	mesh.material = mat
	mesh_node.mesh = mesh
	add_child(mesh_node)
	player.add_animation("paint", _anim("M:mesh:material:albedo_color", Color(1, 0, 0)))
	var tree = _tree("paint")
	tree.advance(0.5)
	print("a track ending in a resource's property = ", mat.albedo_color)
	tree.free()
	player.remove_animation("paint")

	var skel = Skeleton.new()
	skel.name = "S"
	skel.add_bone("arm")
	add_child(skel)
	player.add_animation("bone", _anim("S:leg", Vector3(0, 2, 0), Animation.TYPE_TRANSFORM))
	tree = _tree("bone")
	tree.advance(0.5)
	print("a missing bone drives the skeleton itself = ", skel.translation, " ", skel.get_bone_pose(0).origin)
	tree.free()
	player.remove_animation("bone")

	var plain = Node.new()
	plain.name = "P"
	add_child(plain)
	player.add_animation("move", _anim("P", Vector3(1, 1, 1), Animation.TYPE_TRANSFORM))
	player.add_animation("lost", _anim("Nowhere:position", Vector2(1, 1)))
	tree = _tree("move")
	tree.advance(0.5)
	print("a transform track on a plain node and a path to nothing are reported")
	tree.free()
	player.remove_animation("move")
	player.remove_animation("lost")

	var target = Node2D.new()
	target.name = "T"
	add_child(target)
	player.add_animation("slide", _anim("T:position", Vector2(5, 5)))
	tree = _tree("slide")
	tree.advance(0.5)
	remove_child(target)
	target.position = Vector2()
	add_child(target)
	tree.advance(0.5)
	print("a target that left and came back is found again = ", target.position)
	target.free()
	var again = Node2D.new()
	again.name = "T"
	add_child(again)
	tree.advance(0.5)
	print("a freed target is replaced by the new node at its path = ", again.position)
	tree.free()

	player.root_node = NodePath("NoSuchRoot")
	tree = _tree("slide")
	tree.advance(0.5)
	print("a player whose root is missing switches the tree off = ", tree.active)
	tree.free()
