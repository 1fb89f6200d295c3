extends Spatial
# Steps the animation tree by hand (its process mode is manual): 0.3 s, which
# the first step after switching on also seeks from 0, then 0.4 s. Writes the
# two bone poses as raw floats to user://poses.bin (origin x, y, z, then the
# rotation's x, y, z, w, per bone) and quits.

func _ready():
	var tree = $Tree
	tree.active = true
	tree.advance(0.3)
	tree.advance(0.4)
	var f = File.new()
	f.open("user://poses.bin", File.WRITE)
	for bone in range(2):
		var pose = $Skeleton.get_bone_pose(bone)
		var q = pose.basis.get_rotation_quat()
		for v in [pose.origin.x, pose.origin.y, pose.origin.z, q.x, q.y, q.z, q.w]:
			f.store_float(v)
	f.close()
	print("blend amount ", tree.get("parameters/mix/blend_amount"))
	get_tree().quit()
