extends Spatial
# Steps the state machine by hand (the tree's process mode is manual): one
# step of 0.1 s starts it in "idle", then travel("run") and five more steps
# of 0.1 s walk the route idle -> walk -> run. Writes the state after each
# step, one a line, to user://states.txt, and the hip's pose as raw floats
# (origin x, y, z, then the rotation's x, y, z, w) to user://pose.bin, then
# quits.

func _ready():
	var tree = $Tree
	tree.active = true
	var playback = tree.get("parameters/playback")
	var states = File.new()
	states.open("user://states.txt", File.WRITE)
	tree.advance(0.1)
	states.store_line(playback.get_current_node())
	playback.travel("run")
	for i in range(5):
		tree.advance(0.1)
		states.store_line(playback.get_current_node())
	states.close()
	var f = File.new()
	f.open("user://pose.bin", File.WRITE)
	var pose = $Skeleton.get_bone_pose(0)
	var q = pose.basis.get_rotation_quat()
	for v in [pose.origin.x, pose.origin.y, pose.origin.z, q.x, q.y, q.z, q.w]:
		f.store_float(v)
	f.close()
	print("run blend ", tree.get("parameters/run/blend_position"))
	get_tree().quit()
