extends KinematicBody

# Backs towards the wall behind it at 1 unit a second until it has come 1
# unit; its arm points back at the wall and must keep the camera clear.
var moved = 0.0
# Physics steps since it came to a stop: the steps in which the arm has
# measured it standing where it stays.
var still_steps = 0

func _ready():
	$Arm.add_excluded_object(get_rid())

func _physics_process(delta):
	if moved < 1.0:
		var before = translation.z
		move_and_slide(Vector3(0, 0, 1), Vector3.UP)
		moved += translation.z - before
	else:
		still_steps += 1

func stopped():
	return moved >= 1.0
