extends RigidBody

# The arrow keys push the ball along the floor.

const PUSH = 8.0

func _ready():
	print("First 3D: the ball drops from ", translation)

func _physics_process(delta):
	var push = Input.get_action_strength("push_right") - Input.get_action_strength("push_left")
	apply_central_impulse(Vector3(push * PUSH * delta, 0, 0))
