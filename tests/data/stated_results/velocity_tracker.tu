extends Node

# A spatial velocity tracker fed once per physics step.
# The script quits the tree itself.
var frame = 0
var tr = SpatialVelocityTracker.new()

func _ready():
	tr.set_track_physics_step(true)
	tr.reset(Vector3())
	print("after reset = ", tr.get_tracked_linear_velocity())

func _physics_process(_delta):
	frame += 1
	if frame == 1:
		tr.update_position(Vector3(0, 0, 0))
		tr.update_position(Vector3(5, 0, 0))
	elif frame <= 4:
		tr.update_position(Vector3(5 + frame - 1, 0, 0))
	if frame == 4:
		var v = tr.get_tracked_linear_velocity()
		print("one unit a step at 60 steps a second = ", Vector3(stepify(v.x, 0.01), stepify(v.y, 0.01), stepify(v.z, 0.01)))
	if frame == 40:
		print("not updated for more than 0.2 s = ", tr.get_tracked_linear_velocity())
		get_tree().quit()
