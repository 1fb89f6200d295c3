extends Node

# An animated sprite's frame, animation and resource setters, what they
# emit and the frame hint they show.
var events = []

func note(what):
	events.append(what)

func make_frames(count):
	var f = SpriteFrames.new()
	var img = Image.new()
	img.create(15, 9, false, Image.FORMAT_RGBA8)
	for i in count:
		var t = ImageTexture.new()
		t.create_from_image(img)
		f.add_frame("default", t)
	f.set_animation_speed("default", 10)
	return f

func _ready():
	var s = AnimatedSprite.new()
	print("defaults = ", s.animation, " ", s.frame, " ", s.speed_scale, " ", s.centered, " ", s.offset, " ", s.playing, " ", s.flip_h, " ", s.flip_v)
	s.connect("frame_changed", self, "note", ["frame_changed"])
	s.connect("animation_finished", self, "note", ["animation_finished"])
	var f = make_frames(4)
	s.frames = f
	s.frame = 99
	s.frame = 3
	print("frame 99 then 3 = ", s.frame, " ", events)
	events = []
	for p in s.get_property_list():
		if p["name"] == "frame":
			print("frame hint = ", p["hint"], " ", p["hint_string"])
	f.remove_frame("default", 3)
	print("frame after the resource lost one = ", s.frame, " ", events)
	events = []
	s.animation = "default"
	print("same animation keeps frame = ", s.frame)
	f.add_animation("other")
	s.animation = "other"
	print("other animation = ", s.frame, " ", events)
	for p in s.get_property_list():
		if p["name"] == "frame":
			print("frame hint of an empty animation = ", p["hint"], " '", p["hint_string"], "'")
	s.animation = "default"
	s.frame = 2
	s.play("", true)
	print("play backwards keeps = ", s.frame, " ", s.playing, " ", s.is_playing())
	s.stop()
	print("stopped = ", s.frame, " ", s.playing)
	events = []
	s.frames = null
	print("frames cleared = ", s.frame, " ", events)
	s.frame = 2
	print("frame without frames = ", s.frame)
	s.speed_scale = 0.5
	s.speed_scale = -1
	print("negative speed scale = ", s.speed_scale)
	s.free()
