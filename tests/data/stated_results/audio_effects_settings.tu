extends Node

# Audio bus effects as a script configures them: bands, voices, ranges and
# the property lists they publish.
# The properties an editor shows and a saved resource holds: those listed
# with a usage.
func _names(obj, prefix):
	var names = []
	for p in obj.get_property_list():
		if p.name.begins_with(prefix) and p.usage != 0:
			names.append(p.name)
	return names

func _ready():
	var eq10 = AudioEffectEQ10.new()
	var bands = _names(eq10, "band_db/")
	print("ten bands = ", bands.size(), " ", bands[0], " ", bands[1], " ", eq10.get_band_count())
	var eq6 = AudioEffectEQ6.new()
	eq6.set("band_db/1000_hz", -6.0)
	print("band 1000 Hz of six = ", eq6.get_band_gain_db(3))
	eq6.set_band_gain_db(6, 0)
	eq6.get_band_gain_db(-1)
	print("filters = ", "gain" in _names(AudioEffectHighPassFilter.new(), "gain"), " ", "gain" in _names(AudioEffectNotchFilter.new(), "gain"), " ", AudioEffectLowPassFilter.new().db, " ", AudioEffectFilter.FILTER_24DB)

	var chorus = AudioEffectChorus.new()
	print("new chorus = ", chorus.voice_count, " ", chorus.wet, " ", chorus.dry, " ", chorus.get_voice_delay_ms(0), " ", chorus.get_voice_delay_ms(1))
	chorus.voice_count = 0
	chorus.voice_count = 5
	print("voice count kept = ", chorus.voice_count)
	print("voice 4 = ", chorus.get_voice_rate_hz(4))
	print("voice properties listed = ", _names(chorus, "voice/3/").size(), " ", _names(chorus, "voice/2/").size())
	chorus.voice_count = 4
	print("with four voices = ", _names(chorus, "voice/4/").size())

	var reverb = AudioEffectReverb.new()
	reverb.predelay_feedback = 1.5
	var high = reverb.predelay_feedback
	reverb.predelay_feedback = -1.0
	print("predelay feedback held = ", high, " ", reverb.predelay_feedback)

	var comp = AudioEffectCompressor.new()
	for p in comp.get_property_list():
		if p.name == "sidechain":
			print("sidechain hint = [", p.hint_string, "]")
	print("new compressor = ", comp.threshold, " ", comp.ratio, " ", comp.gain, " ", comp.attack_us, " ", comp.release_ms, " ", comp.mix, " [", comp.sidechain, "]")

	var limiter = AudioEffectLimiter.new()
	limiter.soft_clip_ratio = -50.0
	print("soft clip ratio stored = ", limiter.soft_clip_ratio, " ", limiter.ceiling_db, " ", limiter.threshold_db)

	var pitch = AudioEffectPitchShift.new()
	pitch.pitch_scale = 0.0
	pitch.pitch_scale = -1.0
	print("pitch scale kept = ", pitch.pitch_scale)
	pitch.pitch_scale = 20.0
	print("pitch scale 20 = ", pitch.pitch_scale)

	var spectrum = AudioEffectSpectrumAnalyzer.new()
	var size = spectrum.fft_size
	spectrum.fft_size = 5
	spectrum.fft_size = -1
	print("fft size kept = ", spectrum.fft_size == size, " ", size)

	var record = AudioEffectRecord.new()
	record.set_recording_active(true)
	print("recording on no bus = ", record.is_recording_active(), " ", record.format)
