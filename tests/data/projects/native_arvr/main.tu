extends Spatial

# A headset from the project's native library: initialising it makes it the
# primary interface and adds its controller, which is a joypad; the root
# viewport draws through it. Its eyes sit 0.05 real-world units either side
# of the camera, 5 units at the origin's world scale of 100, so the box in
# front of the left eye is out of the right eye's view. The library's script
# moves the controller in the first frame, then presses and releases a
# button and moves an axis; the events arrive here as any joypad's. Quits
# after the eighth frame.

var frames = 0

func _ready():
	var vr = ARVRServer.find_interface("Scripted headset")
	if vr and vr.initialize():
		get_viewport().arvr = true
		print("primary: ", ARVRServer.get_primary_interface().get_name())
		print("pads: ", Input.get_connected_joypads(), " named ", Input.get_joy_name(0))

func _input(ev):
	if ev is InputEventJoypadButton:
		print("pad ", ev.device, " button ", ev.button_index, " pressed ", ev.pressed)
	elif ev is InputEventJoypadMotion:
		print("pad ", ev.device, " axis ", ev.axis, " at ", ev.axis_value)

func _process(delta):
	frames += 1
	if frames == 3:
		print("wand at ", $Origin/Wand.translation)
	if frames == 8:
		get_tree().quit()
