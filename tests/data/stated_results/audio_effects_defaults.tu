extends Node

# What new audio bus effects hold, property by property.
func _values(obj, names):
	var out = []
	for n in names:
		out.append(obj.get(n))
	return out

func _ready():
	print("amplify = ", _values(AudioEffectAmplify.new(), ["volume_db"]))
	print("panner = ", _values(AudioEffectPanner.new(), ["pan"]))
	print("stereo enhance = ", _values(AudioEffectStereoEnhance.new(), ["pan_pullout", "time_pullout_ms", "surround"]))
	print("delay = ", _values(AudioEffectDelay.new(), ["dry", "tap1/active", "tap1/delay_ms", "tap1/level_db", "tap1/pan", "tap2/active", "tap2/delay_ms", "tap2/level_db", "tap2/pan", "feedback/active", "feedback/delay_ms", "feedback/level_db", "feedback/lowpass"]))
	print("phaser = ", _values(AudioEffectPhaser.new(), ["range_min_hz", "range_max_hz", "rate_hz", "feedback", "depth"]))
	print("distortion = ", _values(AudioEffectDistortion.new(), ["mode", "pre_gain", "keep_hf_hz", "drive", "post_gain"]))
	var amp = AudioEffectAmplify.new()
	amp.volume_db = 100.0
	var pan = AudioEffectPanner.new()
	pan.pan = -7.0
	print("values outside the hints = ", amp.volume_db, " ", pan.pan)
