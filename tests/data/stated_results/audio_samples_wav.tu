extends Node

# Sample streams a script makes and writes out.
func _ready():
	var empty = AudioStreamSample.new()
	print("an empty sample = ", empty.get_length())
	var sample = AudioStreamSample.new()
	sample.format = AudioStreamSample.FORMAT_8_BITS
	sample.mix_rate = 8000
	sample.data = PoolByteArray([128, 127, 0, 255])
	for path in ["user://stated_a", "user://stated_b.wav", "user://stated_c.WAV"]:
		sample.save_to_wav(path)
	var file = File.new()
	print("files written = ", file.file_exists("user://stated_a.wav"), " ", file.file_exists("user://stated_b.wav"), " ", file.file_exists("user://stated_b.wav.wav"), " ", file.file_exists("user://stated_c.WAV.wav"))
	file.open("user://stated_a.wav", File.READ)
	var bytes = file.get_buffer(file.get_len())
	file.close()
	print("8-bit bytes written = ", bytes[bytes.size() - 4], " ", bytes[bytes.size() - 3], " ", bytes[bytes.size() - 2], " ", bytes[bytes.size() - 1])
	for path in ["user://stated_a.wav", "user://stated_b.wav", "user://stated_c.WAV.wav"]:
		Directory.new().remove(path)
