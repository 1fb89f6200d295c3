extends Node

# Plays the part of the player: presses Escape at steps 10 and 30, then
# quits at step 40. Its pause_mode is Process too, or it would stop at the
# first press and never make the second.

var steps = 0

func _tap(scancode):
	for pressed in [true, false]:
		var key = InputEventKey.new()
		key.scancode = scancode
		key.pressed = pressed
		Input.parse_input_event(key)

func _physics_process(_delta):
	steps += 1
	if steps == 10 or steps == 30:
		_tap(KEY_ESCAPE)
	elif steps == 40:
		print("Pause: in 40 steps the ball moved in ", $"../Ball".steps, ", to x = ", $"../Ball".position.x)
		get_tree().quit()
