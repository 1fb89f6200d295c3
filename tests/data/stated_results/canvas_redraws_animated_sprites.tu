extends Node

# The script quits the tree itself.
# Redraws a script asks for, and animated sprites stepping through their
# frames, at a fixed 60 frames a second.
var events = []
var item
var sprite
var frames_seen = 0

func note(what):
	events.append(what)

func on_draw():
	events.append("draw")
	item.update()

func make_frames(count, fps, loop):
	var f = SpriteFrames.new()
	var img = Image.new()
	img.create(15, 9, false, Image.FORMAT_RGBA8)
	for i in count:
		var t = ImageTexture.new()
		t.create_from_image(img)
		f.add_frame("default", t)
	f.set_animation_speed("default", fps)
	f.set_animation_loop("default", loop)
	return f

func _ready():
	item = Node2D.new()
	item.connect("draw", self, "on_draw")
	item.connect("visibility_changed", self, "note", ["visibility_changed"])
	item.update()
	add_child(item)
	item.update()
	item.update()

	sprite = AnimatedSprite.new()
	sprite.frames = make_frames(4, 10, false)
	sprite.frame = 99
	print("frame 99 of 4 = ", sprite.frame)
	sprite.frame = -5
	print("frame -5 = ", sprite.frame)
	var bare = AnimatedSprite.new()
	bare.frame = 3
	print("frame without frames = ", bare.frame)
	bare.free()
	var centred = AnimatedSprite.new()
	centred.frames = make_frames(1, 5, true)
	centred.speed_scale = -2
	print("a negative speed scale = ", centred.speed_scale)
	centred.free()
	var named = SpriteFrames.new()
	for n in ["walk", "idle", "attack"]:
		named.add_animation(n)
	var holder = AnimatedSprite.new()
	holder.frames = named
	holder.animation = "run"
	for p in holder.get_property_list():
		if p["name"] == "animation":
			print("animation hint = ", p["hint_string"])
	holder.free()
	sprite.connect("frame_changed", self, "note", ["frame_changed"])
	sprite.connect("animation_finished", self, "note", ["animation_finished"])
	add_child(sprite)
	sprite.play()

func _process(delta):
	frames_seen += 1
	if frames_seen == 3:
		print("redraw events after three frames = ", events)
		events = []
	if frames_seen == 40:
		print("sprite at 10 fps over 40 frames = frame ", sprite.frame, " playing ", sprite.playing, " events ", events)
		get_tree().quit()
