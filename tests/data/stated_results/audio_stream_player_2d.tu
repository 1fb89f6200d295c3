extends Node

# 2D audio stream players as a script sets them up.
func _ready():
	var p = AudioStreamPlayer2D.new()
	add_child(p)
	print("defaults = ", p.stream, " ", p.volume_db, " ", p.pitch_scale, " ", p.playing, " ", p.autoplay, " ", p.stream_paused, " ", p.max_distance, " ", p.attenuation, " '", p.bus, "' ", p.area_mask, " position ", p.get_playback_position())
	p.pitch_scale = 0
	p.max_distance = 0
	p.max_distance = -5
	print("pitch 0, distances 0 and -5 = ", p.pitch_scale, " ", p.max_distance)
	p.max_distance = 0.5
	p.attenuation = -2
	p.area_mask = 6
	p.volume_db = 30
	print("stored = ", p.max_distance, " ", p.attenuation, " ", p.area_mask, " ", p.volume_db)
	p.play()
	print("play without a stream = ", p.playing)
	p.bus = "Nowhere"
	print("a bus no one has = ", p.bus)
	var hints = []
	for prop in p.get_property_list():
		if prop.name in ["max_distance", "attenuation", "bus", "area_mask", "playing"]:
			hints.append(prop.name + " " + str(prop.hint) + " " + prop.hint_string + " " + str(prop.usage))
	print("properties = ", hints)
