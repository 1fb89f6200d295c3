extends Node

# The action map as a game binds and asks it: key events that count as the
# same binding, devices of joypad bindings, and default actions.
func key(code, shift = false, pressed = false):
	var k = InputEventKey.new()
	k.scancode = code
	k.shift = shift
	k.pressed = pressed
	return k

func _ready():
	InputMap.add_action("stated_tabs")
	InputMap.action_add_event("stated_tabs", key(KEY_TAB))
	InputMap.action_add_event("stated_tabs", key(KEY_TAB, true))
	InputMap.action_add_event("stated_tabs", key(KEY_TAB))
	print("Tab then Shift+Tab = ", InputMap.get_action_list("stated_tabs").size(), " shift kept ", InputMap.get_action_list("stated_tabs")[0].shift, " has an equal copy ", InputMap.action_has_event("stated_tabs", key(KEY_TAB)))
	var shift_tab = key(KEY_TAB, true, true)
	var tab = key(KEY_TAB, false, true)
	print("Shift+Tab press = next ", shift_tab.is_action("ui_focus_next"), " prev ", shift_tab.is_action("ui_focus_prev"), "; Tab press = next ", tab.is_action("ui_focus_next"), " prev ", tab.is_action("ui_focus_prev"))
	var act = InputEventAction.new()
	act.action = "ui_cancel"
	act.pressed = true
	print("an action event for another action = ", act.is_action("ui_accept"), " ", act.is_action_pressed("ui_accept"), " its own ", act.is_action("ui_cancel"), " ", act.get_action_strength("ui_cancel"))
	InputMap.add_action("stated_pad0")
	var b0 = InputEventJoypadButton.new()
	b0.button_index = 3
	b0.device = 0
	InputMap.action_add_event("stated_pad0", b0)
	InputMap.add_action("stated_padany")
	var bany = InputEventJoypadButton.new()
	bany.button_index = 3
	bany.device = -1
	InputMap.action_add_event("stated_padany", bany)
	var press1 = InputEventJoypadButton.new()
	press1.button_index = 3
	press1.device = 1
	press1.pressed = true
	print("button 3 on pad 1 = bound to pad 0 ", press1.is_action("stated_pad0"), " bound to any ", press1.is_action("stated_padany"))
	var accept = ProjectSettings.get_setting("input/ui_accept")
	var kinds = []
	for e in accept["events"]:
		kinds.append(e.get_class() + ":" + str(e.scancode if e is InputEventKey else e.button_index))
	print("ui_accept = ", accept["deadzone"], " ", kinds)
	var prev = ProjectSettings.get_setting("input/ui_focus_prev")["events"]
	print("ui_focus_prev = ", prev.size(), " ", prev[0].scancode == KEY_TAB, " ", prev[0].shift, " ", prev[0].control, " ", prev[0].alt, " ", prev[0].meta)
	InputMap.load_from_globals()
	InputMap.load_from_globals()
	print("loaded twice = ", InputMap.get_action_list("ui_accept").size(), " ", InputMap.has_action("stated_tabs"))
	InputMap.action_erase_event("ui_cancel", key(KEY_F1))
	InputMap.action_erase_events("ui_cancel")
	print("events erased = ", InputMap.get_action_list("ui_cancel").size())
	InputMap.action_add_event("no_such_action", key(KEY_A))
	print("missing action = ", InputMap.get_action_list("no_such_action"), " ", InputMap.has_action("no_such_action"))
