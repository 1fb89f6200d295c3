extends Node

# Skeleton IK nodes as a script sets them up.
func _ready():
	var skel = Skeleton.new()
	skel.add_bone("Hip")
	skel.add_bone("Knee")
	skel.set_bone_parent(1, 0)
	add_child(skel)
	var ik = SkeletonIK.new()
	skel.add_child(ik)
	print("new ik = [", ik.root_bone, "] [", ik.tip_bone, "] ", ik.interpolation, " ", ik.max_iterations, " ", ik.min_distance, " ", ik.use_magnet, " ", ik.override_tip_basis, " ", ik.target_node)
	for p in ik.get_property_list():
		if p.name == "root_bone" or p.name == "tip_bone":
			print("hint of ", p.name, " = ", p.hint_string)
	var lone = SkeletonIK.new()
	add_child(lone)
	lone.start()
	print("under a plain node = ", lone.is_running())
