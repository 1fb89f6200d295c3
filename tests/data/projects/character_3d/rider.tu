extends KinematicBody

# A still character: only gravity, moved each step as a game moves one. It
# keeps what a test reads of its first 90 moves.
const MOVES = 90

var snap = false
var stop_on_slope = false
var velocity = Vector3()
var moves = 0
var start_x = 0.0
var largest = 0.0
var on_floor = 0

func _ready():
	start_x = global_transform.origin.x

func _physics_process(delta):
	if moves == MOVES:
		return
	var before = global_transform.origin
	velocity.y -= 9.8 * delta
	if snap:
		velocity = move_and_slide_with_snap(velocity, Vector3(0, -0.5, 0), Vector3.UP, stop_on_slope)
	else:
		velocity = move_and_slide(velocity, Vector3.UP, stop_on_slope)
	largest = max(largest, global_transform.origin.distance_to(before))
	if is_on_floor():
		on_floor += 1
	moves += 1

func done():
	return moves == MOVES

func carried():
	return global_transform.origin.x - start_x
