extends KinematicBody2D

# The player: runs on the move actions and jumps from the floor on "jump".
# move_and_slide with infinite inertia shoves the crates (rigid bodies) it
# walks into.

const SPEED = 220.0
const JUMP_SPEED = 680.0
const GRAVITY = 1500.0
const UP = Vector2(0, -1)

var velocity = Vector2()

func _physics_process(delta):
	var run = Input.get_action_strength("move_right") - Input.get_action_strength("move_left")
	velocity.x = run * SPEED
	velocity.y += GRAVITY * delta
	if is_on_floor() and Input.is_action_just_pressed("jump"):
		velocity.y = -JUMP_SPEED
		$Jump.play()
	if run != 0:
		$Sprite.flip_h = run < 0
	velocity = move_and_slide(velocity, UP)
