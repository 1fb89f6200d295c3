extends Spatial
# Steps the legacy tree player by hand: its first step seeks the graph to 0,
# then 0.3 s and 0.4 s. Between the two a node that the graph animates is
# freed. Writes the two bone poses as raw floats to user://poses.bin
# (origin x, y, z, then the rotation's x, y, z, w, per bone) and quits.

func _ready():
	var legacy = $Legacy
	legacy.blend2_node_set_amount("mix", 0.25)
	legacy.advance(0)
	legacy.advance(0.3)
	$Prop.free()
	legacy.advance(0.4)
	var f = File.new()
	f.open("user://poses.bin", File.WRITE)
	for bone in range(2):
		var pose = $Skeleton.get_bone_pose(bone)
		var q = pose.basis.get_rotation_quat()
		for v in [pose.origin.x, pose.origin.y, pose.origin.z, q.x, q.y, q.z, q.w]:
			f.store_float(v)
	f.close()
	print("blend amount ", legacy.blend2_node_get_amount("mix"), " nodes ", legacy.get_node_list().size())
	get_tree().quit()
