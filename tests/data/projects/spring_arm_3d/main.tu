extends Spatial

# Reads the camera every idle frame: where it is against the wall's face at
# z = 3, and the arm's length once the player has stood still a while.
#
# A while is counted in physics steps, not idle frames: the built-in server
# measures the arm in its step, so however many idle frames a step has (one
# at a forced rate of 60, twelve at 720, a third of one at 20), the length
# read is that of the still player once a step has passed since it stopped.
const WALL_FACE = 3.0
const STILL_STEPS = 10

var reported = false
var farthest = -100.0
var shortest = 100.0

func _process(_delta):
	if reported:
		return
	var camera = $Player/Arm/Camera
	farthest = max(farthest, camera.global_transform.origin.z)
	shortest = min(shortest, $Player/Arm.get_hit_length())
	if $Player.still_steps >= STILL_STEPS:
		reported = true
		print("arm hit ", stepify($Player/Arm.get_hit_length(), 0.001), " player ", stepify($Player.translation.z, 0.001), " camera ", stepify(camera.global_transform.origin.z, 0.001), " farthest ", stepify(farthest, 0.001), " shortest ", stepify(shortest, 0.001))
		print("server ", PhysicsServer.get_class())
		get_tree().quit()
