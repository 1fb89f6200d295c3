extends Node

# Clipped and interpolated 3D cameras, and a 3D visibility enabler's
# settings, as a script sets them up and frames pass.
# The script quits the tree itself.
var frame = 0
var interp
var target
var start_x

func _ready():
	var clip = ClippedCamera.new()
	print("clipped camera = ", clip.process_mode, " ", clip.clip_to_bodies, " ", clip.clip_to_areas)
	clip.process_mode = ClippedCamera.CLIP_PROCESS_IDLE
	print("idle mode = ", clip.process_mode)
	var plain = Node.new()
	clip.add_exception(plain)
	plain.free()
	clip.free()
	var vp = Viewport.new()
	vp.size = Vector2(100, 100)
	vp.own_world = true
	add_child(vp)
	target = Camera.new()
	target.translation = Vector3(100, 0, 0)
	target.fov = 30
	vp.add_child(target)
	interp = InterpolatedCamera.new()
	interp.speed = 1
	interp.fov = 70
	vp.add_child(interp)
	interp.target = interp.get_path_to(target)
	interp.enabled = true
	var en = VisibilityEnabler.new()
	print("3D enabler = ", en.freeze_bodies, " ", en.pause_animations, " ", en.aabb)
	en.free()

func _process(delta):
	frame += 1
	if frame == 1:
		start_x = interp.translation.x
	if frame == 2:
		var moved = interp.translation.x - start_x
		print("one frame at speed 1 = ", stepify(moved / (100 - start_x), 0.0001) == stepify(delta, 0.0001), " fov blended ", interp.fov < 70 and interp.fov > 30)
		interp.enabled = false
		start_x = interp.translation.x
	if frame == 4:
		print("disabled stays = ", interp.translation.x == start_x)
		get_tree().quit()
