extends Node

# The AR/VR server with no interface, positional trackers, the AR/VR nodes
# before any tracker, and an empty Ogg Vorbis stream.
func _ready():
	var s = ARVRServer
	print("fresh server = ", s.world_scale, " ", s.get_interface_count(), " ", s.get_tracker_count(), " ", s.primary_interface, " ", s.get_hmd_transform(), " ", s.get_last_process_usec(), " ", s.get_last_commit_usec(), " ", s.get_last_frame_usec())
	print("interfaces = ", s.get_interfaces(), " ", s.find_interface("Native mobile") != null, " ", s.find_interface("None"))
	var t = ARVRPositionalTracker.new()
	print("new tracker = ", t.get_type(), " ", t.get_name(), " ", t.get_joy_id(), " ", t.get_hand(), " ", t.rumble, " ", t.get_tracks_orientation(), " ", t.get_tracks_position())
	t.rumble = -0.5
	var low = t.rumble
	t.rumble = 0.7
	print("rumble = ", low, " ", t.rumble)
	t.free()
	var mobile = s.find_interface("Native mobile")
	if mobile:
		print("mobile interface = ", mobile.get_name(), " ", mobile.interface_is_initialized, " ", mobile.get_tracking_status(), " ", mobile.eye_height, " ", mobile.iod, " ", mobile.display_width, " ", mobile.display_to_lens, " ", mobile.oversample, " ", mobile.k1, " ", mobile.k2)
		mobile.interface_is_primary = true
		print("primary before initialising = ", mobile.interface_is_primary)
	var controller = ARVRController.new()
	print("new controller = ", controller.get_is_active(), " ", controller.controller_id)
	var anchor = ARVRAnchor.new()
	print("new anchor = ", anchor.get_is_active(), " ", anchor.anchor_id)
	var origin = ARVROrigin.new()
	print("new origin = ", origin.world_scale)
	controller.free()
	anchor.free()
	origin.free()

	var ogg = AudioStreamOGGVorbis.new()
	print("new ogg stream = ", ogg.get_length(), " ", ogg.loop, " ", ogg.loop_offset, " ", ogg.data.size())
	ogg.data = PoolByteArray([1, 2, 3, 4, 5])
	print("bytes that are not Ogg = ", ogg.data.size(), " ", ogg.get_length())
