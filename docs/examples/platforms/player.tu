extends KinematicBody

# The guide's player, still on a rising lift; at step 40 it jumps. It
# prints what it met and quits at step 90.

const JUMP_STEP = 40
const JUMP_SPEED = 8.0

var velocity = Vector3()
var steps = 0
var off_floor = 0
var deepest = 0.0
var jump_velocity = 0.0

func _physics_process(delta):
	steps += 1
	var lift = $"../Lift"
	var snap = Vector3(0, -0.5, 0)
	if steps == JUMP_STEP:
		velocity.y = JUMP_SPEED
		snap = Vector3()
	velocity.y -= 9.8 * delta
	velocity = move_and_slide_with_snap(velocity, snap, Vector3.UP)
	if steps == JUMP_STEP:
		jump_velocity = velocity.y
	elif steps > 2 and steps < JUMP_STEP:
		if not is_on_floor():
			off_floor += 1
		# The lift's script ran before this one: its top is where the
		# step now takes it, against the player's feet.
		var top = lift.translation.y + 0.25
		deepest = max(deepest, top - (translation.y - 0.9))
	if steps == 90:
		print("Platforms: off the lift's floor at ", off_floor, " of ", JUMP_STEP - 3, " steps")
		print("Platforms: the feet sit ", round(deepest / (lift.speed * delta)), " step of the lift's rise into it")
		print("Platforms: after the jump's first step its velocity is ", stepify(jump_velocity, 0.01), " up, the lift's ", lift.speed, " not in it")
		print("Platforms: the coin was collected ", $"../Coin".collected, " time")
		get_tree().quit()
