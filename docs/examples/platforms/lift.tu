extends KinematicBody

# Rises at `speed` units a second, moved in physics steps.

var speed = 3.0

func _physics_process(delta):
	translation.y += speed * delta
