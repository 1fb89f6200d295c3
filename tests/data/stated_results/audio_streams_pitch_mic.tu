extends Node

# Random-pitch and microphone streams as a script sets them up.
func _ready():
	var rp = AudioStreamRandomPitch.new()
	print("random pitch = ", rp.random_pitch, " stream ", rp.audio_stream, " length ", rp.get_length())
	for p in [0.5, -3.0, 1.0, 16.0, 40.0, NAN]:
		rp.random_pitch = p
		print("random_pitch ", p, " = ", rp.random_pitch)
	var sample = AudioStreamSample.new()
	sample.mix_rate = 1000
	var data = PoolByteArray()
	data.resize(3000)
	sample.data = data
	sample.resource_name = "step"
	rp.audio_stream = sample
	print("with a sample of 3000 frames at 1000 Hz = ", rp.get_length(), " ", rp.audio_stream == sample)
	var hints = []
	for p in rp.get_property_list():
		if p.name in ["audio_stream", "random_pitch"]:
			hints.append(p.name + " " + p.hint_string + " " + str(p.usage))
	print("properties = ", hints)
	var mic = AudioStreamMicrophone.new()
	print("microphone = ", mic.get_length())
	print("audio input setting = ", ProjectSettings.get_setting("audio/enable_audio_input"))
