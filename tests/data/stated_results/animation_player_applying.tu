extends Node

# What an animation player writes to its nodes when it blends, seeks and
# calls methods, stepped by hand with advance().
var calls = []

func hit(a = "none", b = "none", c = "none"):
	calls.append([a, b, c])

func anim(path, values, length = 1.0):
	var a = Animation.new()
	a.length = length
	var t = a.add_track(Animation.TYPE_VALUE)
	a.track_set_path(t, path)
	for k in values:
		a.track_insert_key(t, k[0], k[1])
	return a

func _ready():
	var target = Node2D.new()
	target.name = "Target"
	add_child(target)
	var ap = AnimationPlayer.new()
	add_child(ap)
	ap.add_animation("to10", anim("Target:position:x", [[0.0, 10.0], [1.0, 10.0]]))
	ap.add_animation("to0", anim("Target:position:x", [[0.0, 0.0], [1.0, 0.0]]))
	ap.set_blend_time("to0", "to10", 1.0)
	ap.play("to0")
	ap.advance(0.1)
	ap.play("to10")
	var xs = []
	for i in 4:
		ap.advance(0.25)
		xs.append(target.position.x)
	# Each step weighs the fading animation by the time it had left.
	print("a fade of 1 s in steps of 0.25 s = ", xs)
	var d = Animation.new()
	d.length = 1.0
	var dt = d.add_track(Animation.TYPE_VALUE)
	d.track_set_path(dt, "Target:position:y")
	d.value_track_set_update_mode(dt, Animation.UPDATE_DISCRETE)
	d.track_insert_key(dt, 0.0, 1.0)
	d.track_insert_key(dt, 0.5, 2.0)
	var mt = d.add_track(Animation.TYPE_METHOD)
	d.track_set_path(mt, ".")
	d.track_insert_key(mt, 0.25, {"method": "hit", "args": [1, null, 3]})
	d.track_insert_key(mt, 0.3, {"method": "hit", "args": [1, 2, 3, 4, 5, 6]})
	ap.add_animation("discrete", d)
	ap.play("discrete")
	ap.seek(0.6, true)
	print("a seek applies the discrete key = ", target.position.y, " and calls nothing ", calls)
	ap.seek(0.0, true)
	ap.advance(0.4)
	call_deferred("after_calls")
	var lost = AnimationPlayer.new()
	lost.root_node = NodePath("NoSuchRoot")
	add_child(lost)
	lost.add_animation("to10", anim("Target:position:x", [[0.0, 10.0]]))
	lost.play("to10")
	lost.advance(0.1)
	print("a missing root = ", target.position.x == 10)

func after_calls():
	print("played past the method keys = ", calls)
