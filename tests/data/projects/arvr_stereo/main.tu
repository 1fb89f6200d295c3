extends Spatial

# The phone-in-a-viewer headset: the mobile VR interface is initialised, so
# it becomes the primary interface, and the root viewport draws through it.
# The origin's camera sits at the interface's eye height, looking at a box
# straight ahead; each eye is drawn into its half of the window through the
# lens distortion. Prints what it set up and quits after the third frame.

var frames = 0

func _ready():
	var vr = ARVRServer.find_interface("Native mobile")
	if vr and vr.initialize():
		get_viewport().arvr = true
		print("primary: ", ARVRServer.get_primary_interface().get_name())
		print("stereo: ", vr.is_stereo())

func _process(delta):
	frames += 1
	if frames == 3:
		print("camera at %.2f" % $Origin/Camera.translation.y)
		get_tree().quit()
