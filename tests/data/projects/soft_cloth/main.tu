extends Spatial

# A square cloth of 6 x 6 points on the default 3D physics server, held up
# by the two corners of its far edge (points 0 and 5) at a height of 2: the
# rest of it swings down under gravity and hangs there. The camera in front
# sees the hanging cloth; the game quits after 2 s (120 physics frames).

var frames = 0

func _physics_process(delta):
	frames += 1
	if frames == 120:
		print("server ", PhysicsServer.get_class())
		get_tree().quit()
