extends KinematicBody2D

# Runs on the move actions, jumps from the floor on "jump" with a sound.

const SPEED = 160.0
const JUMP_SPEED = 420.0
const GRAVITY = 1200.0

var velocity = Vector2()

func _ready():
	print("First 2D: the player is at ", position)

func _physics_process(delta):
	velocity.x = (Input.get_action_strength("move_right") - Input.get_action_strength("move_left")) * SPEED
	velocity.y += GRAVITY * delta
	if is_on_floor() and Input.is_action_just_pressed("jump"):
		velocity.y = -JUMP_SPEED
		$Jump.play()
	# The second argument says which way is up, so is_on_floor() knows.
	velocity = move_and_slide(velocity, Vector2(0, -1))
