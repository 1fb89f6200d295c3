extends KinematicBody

# Slides along -x at 2.5 units a second for 4 s, then stops.
var moved = 0.0

func _physics_process(delta):
	if moved < 10.0:
		var step = min(2.5 * delta, 10.0 - moved)
		moved += step
		translation.x -= step
