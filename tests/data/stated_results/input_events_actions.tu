extends Node

# Input events and the action map as a script builds and asks them.
func _ready():
	InputMap.add_action("stated_save")
	var bound = InputEventKey.new()
	bound.scancode = KEY_S
	bound.control = true
	InputMap.action_add_event("stated_save", bound)
	var press = InputEventKey.new()
	press.scancode = KEY_S
	press.control = true
	press.shift = true
	press.pressed = true
	var plain = InputEventKey.new()
	plain.scancode = KEY_S
	plain.pressed = true
	var release = InputEventKey.new()
	release.scancode = KEY_S
	print("S with control and shift = ", press.is_action("stated_save"), " ", press.is_action_pressed("stated_save"), " ", press.get_action_strength("stated_save"))
	print("S alone = ", plain.is_action("stated_save"), ", release of S alone = ", release.is_action("stated_save"), " ", release.get_action_strength("stated_save"))
	print("as a shortcut = ", bound.shortcut_match(press), " ", bound.shortcut_match(_key(KEY_S, true, false)))
	var echo = _key(KEY_S, true, false)
	echo.echo = true
	print("an echo = ", echo.is_action("stated_save"), " ", echo.is_action_pressed("stated_save"))
	print("strength of another event = ", _key(KEY_Q, false, false).get_action_strength("stated_save"))
	InputMap.add_action("stated_axis", 0.5)
	var axis = InputEventJoypadMotion.new()
	axis.axis = JOY_AXIS_0
	axis.axis_value = 1.0
	InputMap.action_add_event("stated_axis", axis)
	for value in [0.75, 0.25, -0.9, 1.0]:
		var motion = InputEventJoypadMotion.new()
		motion.axis = JOY_AXIS_0
		motion.axis_value = value
		print("axis ", value, " = ", motion.is_action("stated_axis"), " ", motion.is_action_pressed("stated_axis"), " ", motion.get_action_strength("stated_axis"))
	InputMap.action_add_event("stated_save", bound.duplicate())
	print("the same key twice = ", InputMap.get_action_list("stated_save").size(), ", has an equal event = ", InputMap.action_has_event("stated_save", bound.duplicate()))
	var tab_press = _key(KEY_TAB, false, true)
	print("shift+tab = ", tab_press.is_action("ui_focus_next"), " ", tab_press.is_action("ui_focus_prev"), ", tab = ", _key(KEY_TAB, false, false).is_action("ui_focus_prev"))
	print("mouse button text = ", InputEventMouseButton.new().as_text())
	var action = InputEventAction.new()
	action.action = "ui_accept"
	action.pressed = true
	print("action text = ", action.as_text())
	var named = _key(KEY_A, true, true)
	print("key text = ", named.as_text())
	named.alt = true
	named.meta = true
	print("all four = ", named.as_text(), ", no key = [", _key(0, true, true).as_text(), "]")
	var mask = InputEventMouseMotion.new()
	mask.button_mask = 3
	print("motion mask = ", mask.as_text())
	print("keycode strings = ", OS.get_scancode_string(KEY_A | KEY_MASK_SHIFT | KEY_MASK_CTRL), " ", OS.get_scancode_string(KEY_ESCAPE), " ", OS.get_scancode_string(KEY_MASK_KPAD | KEY_KP_0), " [", OS.get_scancode_string(0), "] ", OS.get_scancode_string(0x61))
	print("find_scancode_from_string = ", OS.find_scancode_from_string("eScApE"), " ", OS.find_scancode_from_string("kp enter"), " ", OS.find_scancode_from_string("Kp_Enter"), " ", OS.find_scancode_from_string("Shift+A"))
	InputMap.erase_action("stated_save")
	InputMap.erase_action("stated_axis")

func _key(p_scancode, p_control, p_shift):
	var key = InputEventKey.new()
	key.scancode = p_scancode
	key.control = p_control
	key.shift = p_shift
	key.pressed = true
	return key
