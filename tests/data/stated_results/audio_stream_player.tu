extends Node

# Audio stream players as a script sets them up, plays them and swaps
# their streams.
# The script quits the tree itself.
var frame = 0
var events = []
var swapped

func note(what):
	events.append(what)

func sample(seconds):
	var s = AudioStreamSample.new()
	s.mix_rate = 1000
	var data = PoolByteArray()
	data.resize(int(seconds * 1000))
	s.data = data
	return s

func bus_hint(p):
	for prop in p.get_property_list():
		if prop.name == "bus":
			return prop.hint_string
	return "none"

func _ready():
	var p = AudioStreamPlayer.new()
	add_child(p)
	print("defaults = ", p.stream, " ", p.volume_db, " ", p.pitch_scale, " ", p.playing, " ", p.autoplay, " ", p.stream_paused, " ", p.mix_target, " '", p.bus, "' playback ", p.get_stream_playback(), " position ", p.get_playback_position())
	print("constants = ", AudioStreamPlayer.MIX_TARGET_STEREO, AudioStreamPlayer.MIX_TARGET_SURROUND, AudioStreamPlayer.MIX_TARGET_CENTER)
	p.connect("finished", self, "note", ["finished"])
	p.play()
	print("play without a stream = ", p.playing, " ", p.is_playing())
	p.pitch_scale = 0
	p.pitch_scale = -1
	print("pitch 0 and -1 = ", p.pitch_scale)
	p.pitch_scale = 0.5
	p.volume_db = -100
	p.mix_target = 7
	print("stored = ", p.pitch_scale, " ", p.volume_db, " ", p.mix_target)
	p.bus = "Nowhere"
	print("a bus no one has = ", p.bus)
	AudioServer.add_bus()
	AudioServer.set_bus_name(1, "Nowhere")
	print("once it exists = ", p.bus, " hint ", bus_hint(p))
	AudioServer.set_bus_name(1, "Music")
	AudioServer.add_bus()
	print("hint after a rename and a new bus = ", bus_hint(p), " bus ", p.bus)
	AudioServer.set_bus_count(1)
	p.stream = sample(5)
	print("a stream set = ", p.get_stream_playback() != null, " playing ", p.playing)
	p.play(2.5)
	print("played = ", p.playing)
	p.stream = sample(5)
	print("the stream swapped while playing = ", p.playing)
	swapped = p
	p.stream_paused = true
	print("paused = ", p.stream_paused)

func _process(_delta):
	frame += 1
	if frame == 3:
		print("after a frame = ", events)
		swapped.stream = null
		print("the stream cleared = ", swapped.get_stream_playback(), " ", swapped.get_playback_position())
		get_tree().quit()
