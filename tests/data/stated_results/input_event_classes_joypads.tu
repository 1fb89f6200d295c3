extends Node

# Input event objects a script makes, their fields and flags, and joypads a
# script announces with their controller mapping rows.
func _ready():
	var mb = InputEventMouseButton.new()
	var mg = InputEventMagnifyGesture.new()
	print("new factors = ", mb.factor, " ", mg.factor, " button ", mb.button_index, " position ", mb.position)
	var k = InputEventKey.new()
	k.command = true
	print("command sets control = ", k.control)
	k.control = false
	print("control clears command = ", k.command)
	k.scancode = 65
	print("scancode with no modifier = ", k.get_scancode_with_modifiers())
	k.control = true
	k.shift = true
	print("scancode with control and shift = ", k.get_scancode_with_modifiers() == 65 + KEY_MASK_CTRL + KEY_MASK_SHIFT)
	var m = InputEventJoypadMotion.new()
	for v in [0.5, -0.5, 0.49]:
		m.axis_value = v
		print("joypad motion ", v, " pressed = ", m.is_pressed())
	for name in ["InputEvent", "InputEventWithModifiers", "InputEventMouse", "InputEventGesture"]:
		print("can_instance ", name, " = ", ClassDB.can_instance(name))
	for name in ["InputEventKey", "InputEventMouseButton", "InputEventMouseMotion", "InputEventJoypadMotion", "InputEventJoypadButton", "InputEventScreenTouch", "InputEventScreenDrag", "InputEventMagnifyGesture", "InputEventPanGesture", "InputEventAction", "InputEventMIDI"]:
		print("can_instance ", name, " = ", ClassDB.can_instance(name))
	var e = InputEventKey.new()
	for p in e.get_property_list():
		if p["name"] == "echo":
			print("echo type = ", p["type"])
	e.set("echo", 1)
	print("echo set with 1 = ", e.echo)
	var t = Transform2D(0.5, Vector2(10, 20))
	for ev in [InputEventKey.new(), InputEventJoypadButton.new(), InputEventAction.new(), InputEventMIDI.new()]:
		print("xformed_by keeps ", ev.get_class(), " = ", ev.xformed_by(t) == ev)
	var mm = InputEventMouseMotion.new()
	print("xformed_by copies a mouse motion = ", mm.xformed_by(t) != mm)

	print("axis index of the empty name = ", Input.get_joy_axis_index_from_string(""))
	print("button index of the empty name = ", Input.get_joy_button_index_from_string(""))
	Input.joy_connection_changed(3, true, "A", "")
	print("GUID of a pad named A without one = ", Input.get_joy_guid(3), " name ", Input.get_joy_name(3))
	Input.add_joy_mapping("00112233445566778899aabbccddeeff,First row,a:b0,platform:Linux", false)
	Input.add_joy_mapping("00112233445566778899aabbccddeeff,Second row,a:b1,platform:Linux", false)
	Input.joy_connection_changed(4, true, "Raw name", "00112233445566778899aabbccddeeff")
	print("a pad two rows match = ", Input.get_joy_name(4), " known ", Input.is_joy_known(4))
	print("connected = ", Input.get_connected_joypads())
	Input.joy_connection_changed(3, false, "", "")
	Input.joy_connection_changed(4, false, "", "")
	print("after both leave = ", Input.get_connected_joypads())
	Input.add_joy_mapping("ffeeddccbbaa99887766554433221100", true)
	Input.joy_connection_changed(5, true, "Lone row", "ffeeddccbbaa99887766554433221100")
	print("a row of one piece maps nothing = ", Input.get_joy_name(5), " known ", Input.is_joy_known(5))
