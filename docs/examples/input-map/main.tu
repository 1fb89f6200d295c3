extends Node

# Sends events as a keyboard, a mouse and a pad would, and says which
# actions each one presses and how hard.

func _key(scancode, pressed, control = false):
	var key = InputEventKey.new()
	key.scancode = scancode
	key.pressed = pressed
	key.control = control
	Input.parse_input_event(key)

func _stick(value):
	var motion = InputEventJoypadMotion.new()
	motion.axis = JOY_AXIS_0
	motion.axis_value = value
	Input.parse_input_event(motion)

func _ready():
	_key(KEY_SPACE, true)
	print("Input map: Space presses jump: ", Input.is_action_pressed("jump"))
	_key(KEY_SPACE, false)

	# Pads are numbered from 0; jump takes the button from any of them.
	var button = InputEventJoypadButton.new()
	button.device = 1
	button.button_index = JOY_BUTTON_0
	button.pressed = true
	print("Input map: the second pad's bottom button presses jump: ", button.is_action_pressed("jump"))

	for value in [0.1, 0.6, 1.0]:
		_stick(value)
		print("Input map: the stick at ", value, " gives steer_right ", Input.get_action_strength("steer_right"))
	_stick(-1.0)
	print("Input map: the stick at -1 gives steer_left ", Input.get_action_strength("steer_left"), " and steer_right ", Input.get_action_strength("steer_right"))
	_stick(0.0)

	_key(KEY_S, true)
	var alone = Input.is_action_pressed("save")
	_key(KEY_S, false)
	_key(KEY_S, true, true)
	print("Input map: S alone presses save: ", alone, "; Ctrl+S: ", Input.is_action_pressed("save"))
	_key(KEY_S, false)

	var click = InputEventMouseButton.new()
	click.button_index = BUTTON_LEFT
	click.pressed = true
	print("Input map: a left click is fire: ", click.is_action_pressed("fire"))

	# The map can change while the game runs: jump moves to Enter alone.
	InputMap.action_erase_events("jump")
	var enter = InputEventKey.new()
	enter.scancode = KEY_ENTER
	InputMap.action_add_event("jump", enter)
	print("Input map: jump now has ", InputMap.get_action_list("jump").size(), " event, Enter (", KEY_ENTER, ")")
