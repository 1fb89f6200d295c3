extends Node

# 3D audio stream players as a script sets them up.
func _ready():
	var p = AudioStreamPlayer3D.new()
	add_child(p)
	print("defaults = ", p.attenuation_model, " ", p.unit_db, " ", p.unit_size, " ", p.max_db, " ", p.pitch_scale, " ", p.playing, " ", p.autoplay, " ", p.stream_paused, " ", p.max_distance, " ", p.out_of_range_mode, " '", p.bus, "' ", p.area_mask)
	print("more defaults = ", p.emission_angle_enabled, " ", p.emission_angle_degrees, " ", p.emission_angle_filter_attenuation_db, " ", p.attenuation_filter_cutoff_hz, " ", p.attenuation_filter_db, " ", p.doppler_tracking)
	print("constants = ", AudioStreamPlayer3D.ATTENUATION_INVERSE_DISTANCE, AudioStreamPlayer3D.ATTENUATION_INVERSE_SQUARE_DISTANCE, AudioStreamPlayer3D.ATTENUATION_LOGARITHMIC, " ", AudioStreamPlayer3D.OUT_OF_RANGE_MIX, AudioStreamPlayer3D.OUT_OF_RANGE_PAUSE, " ", AudioStreamPlayer3D.DOPPLER_TRACKING_DISABLED, AudioStreamPlayer3D.DOPPLER_TRACKING_IDLE_STEP, AudioStreamPlayer3D.DOPPLER_TRACKING_PHYSICS_STEP)
	p.emission_angle_degrees = 90
	var e90 = p.emission_angle_degrees
	p.emission_angle_degrees = 90.5
	p.emission_angle_degrees = -1
	print("emission angle 90, then 90.5 and -1 = ", e90, " ", p.emission_angle_degrees)
	p.max_distance = 0
	var d0 = p.max_distance
	p.max_distance = -1
	print("max distance 0, then -1 = ", d0, " ", p.max_distance)
	p.pitch_scale = 0
	print("pitch 0 = ", p.pitch_scale)
	p.attenuation_model = 3
	p.attenuation_model = -1
	p.attenuation_model = AudioStreamPlayer3D.ATTENUATION_LOGARITHMIC
	print("models 3, -1, then 2 = ", p.attenuation_model)
	p.out_of_range_mode = 2
	p.out_of_range_mode = AudioStreamPlayer3D.OUT_OF_RANGE_PAUSE
	print("range modes 2, then 1 = ", p.out_of_range_mode)
	p.doppler_tracking = 3
	print("doppler 3 = ", p.doppler_tracking)
	p.bus = "Nowhere"
	p.play()
	print("a bus no one has = ", p.bus, " play without a stream ", p.playing)
	print("scale disabled = ", p.is_scale_disabled())
