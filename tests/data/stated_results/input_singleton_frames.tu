extends Node

# The Input singleton fed events by a script, over a few frames.
# The script quits the tree itself.

var frame = 0

func _ready():
	print("an action never touched = ", Input.is_action_pressed("ui_accept"), " ", Input.get_action_strength("ui_accept"))
	InputMap.add_action("stated_two_keys")
	for scancode in [KEY_A, KEY_B]:
		var bound = InputEventKey.new()
		bound.scancode = scancode
		InputMap.action_add_event("stated_two_keys", bound)
	Input.parse_input_event(_key(KEY_A, true))
	Input.parse_input_event(_key(KEY_B, true))
	Input.parse_input_event(_key(KEY_A, false))
	print("two keys held, one released = ", Input.is_action_pressed("stated_two_keys"), " ", Input.is_key_pressed(KEY_B))
	Input.parse_input_event(_key(0, true))
	print("a key code of 0 = ", Input.is_key_pressed(0))
	Input.action_press("stated_two_keys")

func _physics_process(_delta):
	frame += 1
	if frame == 1:
		print("just pressed in the first step = ", Input.is_action_just_pressed("stated_two_keys"))
	if frame == 2:
		print("not just pressed in the second = ", Input.is_action_just_pressed("stated_two_keys"))
		Input.action_release("stated_two_keys")
		get_tree().quit()

func _key(p_scancode, p_pressed):
	var key = InputEventKey.new()
	key.scancode = p_scancode
	key.pressed = p_pressed
	return key
