extends Node

# Editing sprite frames: frame positions, missing names, the stored
# animations form and which edits tell the resource changed.

var changes = 0

func on_changed():
	changes += 1

func tex(w):
	var img = Image.new()
	img.create(w, 2, false, Image.FORMAT_RGBA8)
	var t = ImageTexture.new()
	t.create_from_image(img)
	return t

func _ready():
	var a = tex(1)
	var b = tex(2)
	var c = tex(3)
	var f = SpriteFrames.new()
	f.connect("changed", self, "on_changed")
	f.add_animation("default")
	f.add_frame("default", a, 0)
	print("add at 0 on empty = ", f.get_frame_count("default"), " changes ", changes)
	f.add_frame("default", b, 0)
	f.add_frame("default", c, 2)
	f.add_frame("default", a, -4)
	print("order = ", [f.get_frame("default", 0).get_width(), f.get_frame("default", 1).get_width(), f.get_frame("default", 2).get_width(), f.get_frame("default", 3).get_width()], " changes ", changes)
	changes = 0
	f.remove_frame("default", 4)
	print("remove past = ", f.get_frame_count("default"), " changes ", changes)
	f.set_frame("default", 4, c)
	f.set_frame("default", 0, c)
	print("set_frame = ", f.get_frame("default", 0).get_width(), " changes ", changes)
	print("get_frame past = ", f.get_frame("default", 9), " below = ", f.get_frame("default", -1))
	f.set_frame("default", -1, c)
	f.set_animation_speed("nothing", -1)
	f.set_animation_speed("default", -1)
	print("speed kept = ", f.get_animation_speed("default"))
	print("absent getters = ", f.get_animation_speed("x"), " ", f.get_animation_loop("x"), " ", f.get_frame_count("x"), " ", f.get_frame("x", 0))
	f.set_animation_loop("x", true)
	f.add_frame("x", a)
	f.clear("x")
	f.remove_frame("x", 0)
	f.set_frame("x", 0, a)
	f.remove_animation("x")
	changes = 0
	f.clear("default")
	f.clear("default")
	print("clear twice = changes ", changes)
	f.add_animation("walk")
	f.set_animation_speed("walk", 12)
	f.set_animation_loop("walk", false)
	f.add_frame("walk", b)
	changes = 0
	f.rename_animation("walk", "run")
	f.rename_animation("walk", "x")
	f.rename_animation("run", "default")
	print("renamed = ", f.has_animation("walk"), " ", f.get_animation_speed("run"), " ", f.get_animation_loop("run"), " ", f.get_frame_count("run"), " changes ", changes)
	f.clear_all()
	print("clear_all = ", f.get_animation_names(), " changes ", changes)
	f.set("animations", [{"name": "a", "speed": 3, "loop": false, "frames": [b, 7, null]}, {"name": "b", "speed": 1, "frames": []}, 5])
	print("animations set = ", f.get_animation_names(), " ", f.get_frame_count("a"), " ", f.get_frame("a", 1), " ", f.get_animation_speed("a"), " changes ", changes)
	var out = f.get("animations")
	print("animations read = ", out[0].keys(), " ", out[0]["frames"].size(), " ", out[0]["frames"][1])
	f.set("frames", [a, b])
	print("frames read = ", f.get("frames"), " default holds ", f.get_frame_count("default"), " ", f.get_animation_names())
	f.set("animations", [{"name": "neg", "speed": -4, "loop": true, "frames": []}])
	print("negative loaded speed = ", f.get_animation_speed("neg"))
	for p in f.get_property_list():
		if p["name"] == "animations" or p["name"] == "frames":
			print(p["name"], " usage = ", p["usage"])
