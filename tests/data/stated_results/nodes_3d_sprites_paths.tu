extends Node

# Animated 3D sprites, path followers and 3D visibility notifiers as a
# script sets them up.
func frames_of(names, count):
	var sf = SpriteFrames.new()
	var img = Image.new()
	img.create(3, 3, false, Image.FORMAT_RGBA8)
	var tex = ImageTexture.new()
	tex.create_from_image(img)
	for n in names:
		if not sf.has_animation(n):
			sf.add_animation(n)
		for i in count:
			sf.add_frame(n, tex)
	return sf

func _ready():
	var a = AnimatedSprite3D.new()
	a.frames = frames_of(["default", "walk", "idle"], 4)
	var hint = ""
	for p in a.get_property_list():
		if p.name == "animation":
			hint = p.hint_string
	print("animation hint = ", hint)
	a.frame = 99
	var f99 = a.frame
	a.frame = -5
	print("frames 99 and -5 = ", f99, " ", a.frame)
	var changed = []
	a.connect("frame_changed", self, "_changed", [changed])
	a.frame = 3
	a.frame = 3
	print("the same frame again emits = ", changed.size())
	add_child(a)
	a.frame = 2
	changed.clear()
	a.play("walk")
	print("play another animation = ", a.animation, " ", a.frame, " emitted ", changed.size(), " playing ", a.is_playing())
	a.frame = 2
	a.play()
	print("play() keeps = ", a.animation, " ", a.frame)
	a.stop()
	print("stopped = ", a.is_playing())
	a.centered = true
	print("centred 3 x 3 = ", a.get_item_rect())
	a.frames = null
	print("no frames = ", a.frame)
	var path = Path.new()
	var c = Curve3D.new()
	c.add_point(Vector3(0, 0, 0))
	c.add_point(Vector3(10, 0, 0))
	path.curve = c
	add_child(path)
	var pf = PathFollow.new()
	pf.translation = Vector3(0, 7, 0)
	path.add_child(pf)
	print("a new follower = ", pf.translation)
	pf.loop = true
	pf.offset = 12
	print("loop, offset 12 = ", stepify(pf.translation.x, 0.01), " ", pf.offset, " ", stepify(pf.unit_offset, 0.001))
	pf.offset = -3
	print("offset -3 = ", stepify(pf.translation.x, 0.01))
	pf.loop = false
	pf.offset = 12
	print("no loop, offset 12 = ", stepify(pf.translation.x, 0.01))
	pf.rotation_mode = PathFollow.ROTATION_NONE
	pf.h_offset = 1
	pf.v_offset = 2
	pf.offset = 5
	print("no rotation with offsets = ", Vector3(stepify(pf.translation.x, 0.01), pf.translation.y, pf.translation.z))
	var phint = ""
	for p in pf.get_property_list():
		if p.name == "offset":
			phint = p.hint_string
	print("offset hint = ", phint)
	var lone = PathFollow.new()
	lone.unit_offset = 0.5
	print("unit offset without a path = ", lone.unit_offset)
	lone.free()
	var vn = VisibilityNotifier.new()
	print("a 3D notifier = ", vn.aabb, " ", vn.is_on_screen())
	vn.free()

func _changed(list):
	list.append(1)
