extends Node

# Stream generators as a script fills their playbacks, before anything plays
# (a player not playing does not pull frames).
func playback(rate, length):
	var gen = AudioStreamGenerator.new()
	gen.mix_rate = rate
	gen.buffer_length = length
	var player = AudioStreamPlayer.new()
	add_child(player)
	player.stream = gen
	return player.get_stream_playback()

func _ready():
	var gen = AudioStreamGenerator.new()
	print("generator = ", gen.mix_rate, " ", gen.buffer_length, " length ", gen.get_length())
	var hints = []
	for p in gen.get_property_list():
		if p.name in ["mix_rate", "buffer_length"]:
			hints.append(p.name + " " + p.hint_string)
	print("properties = ", hints)
	var pb = playback(44100, 0.5)
	print("a new playback = ", pb.get_class(), " available ", pb.get_frames_available(), " skips ", pb.get_skips())
	var pushed = 0
	while pb.push_frame(Vector2(0.1, -0.1)):
		pushed += 1
	print("pushed until full = ", pushed, " available ", pb.get_frames_available(), " can push 0 ", pb.can_push_buffer(0), " 1 ", pb.can_push_buffer(1), " empty buffer ", pb.push_buffer(PoolVector2Array()))
	pb.clear_buffer()
	print("cleared while stopped = ", pb.get_frames_available())
	var hundred = PoolVector2Array()
	hundred.resize(100)
	var frames = PoolVector2Array()
	frames.resize(32767 - 99)
	print("filled to 99 frames of space = ", pb.push_buffer(frames), " ", pb.get_frames_available())
	print("100 frames into 99 = ", pb.push_buffer(hundred), " ", pb.get_frames_available(), " can push 99 ", pb.can_push_buffer(99), " 100 ", pb.can_push_buffer(100))
	var small = playback(22050, 0.25)
	print("22050 Hz for 0.25 s = ", small.get_frames_available())
	var tiny = playback(20, 0.01)
	print("20 Hz for 0.01 s = ", tiny.get_frames_available(), " push ", tiny.push_frame(Vector2()), " empty buffer ", tiny.push_buffer(PoolVector2Array()))
	var odd = playback(1000, 1.024)
	print("1000 Hz for 1.024 s = ", odd.get_frames_available())
	gen.mix_rate = 0
	gen.buffer_length = -1
	print("stored unchecked = ", gen.mix_rate, " ", gen.buffer_length)
