extends Spatial

# Reads the camera every idle frame: where it is against the wall's face at
# z = 3, and the arm's length once the player has stood still a while.
const WALL_FACE = 3.0

var frames = 0
var still_frames = 0
var farthest = -100.0
var shortest = 100.0

func _process(_delta):
	frames += 1
	var camera = $Player/Arm/Camera
	farthest = max(farthest, camera.global_transform.origin.z)
	shortest = min(shortest, $Player/Arm.get_hit_length())
	if $Player.stopped():
		still_frames += 1
	if still_frames == 10:
		print("arm hit ", stepify($Player/Arm.get_hit_length(), 0.001), " player ", stepify($Player.translation.z, 0.001), " camera ", stepify(camera.global_transform.origin.z, 0.001), " farthest ", stepify(farthest, 0.001), " shortest ", stepify(shortest, 0.001))
		print("server ", PhysicsServer.get_class())
		get_tree().quit()
