extends Node

# The legacy tree player blending value tracks into a node, stepped by hand.
var target
var atp

func _ramp(track_path, from, to, length = 1.0, loop = false):
	var a = Animation.new()
	a.length = length
	a.loop = loop
	var t = a.add_track(Animation.TYPE_VALUE)
	a.track_set_path(t, track_path)
	a.value_track_set_update_mode(t, Animation.UPDATE_CONTINUOUS)
	a.track_insert_key(t, 0.0, from)
	a.track_insert_key(t, length, to)
	return a

func _player():
	if atp:
		atp.free()
	atp = AnimationTreePlayer.new()
	atp.playback_process_mode = AnimationTreePlayer.ANIMATION_PROCESS_IDLE
	add_child(atp)
	atp.base_path = atp.get_path_to(self)
	return atp

func _ready():
	target = Node2D.new()
	target.name = "T"
	add_child(target)

	_player()
	atp.add_node(AnimationTreePlayer.NODE_ANIMATION, "a")
	atp.animation_node_set_animation("a", _ramp("T:rotation", 0.0, 2.0))
	atp.connect_nodes("a", "out", 0)
	atp.active = true
	atp.advance(0.25)
	print("the first step after activation seeks to 0 = ", stepify(target.rotation, 0.001))
	atp.advance(0.25)
	print("one animation at full weight, stepped on = ", stepify(target.rotation, 0.001))
	atp.advance(5.0)
	print("a non-looping animation stops at its end = ", stepify(target.rotation, 0.001))
	atp.reset()
	atp.advance(0.5)
	print("after reset the step seeks to 0 = ", stepify(target.rotation, 0.001))

	_player()
	atp.add_node(AnimationTreePlayer.NODE_ANIMATION, "low")
	atp.add_node(AnimationTreePlayer.NODE_ANIMATION, "high")
	atp.add_node(AnimationTreePlayer.NODE_BLEND2, "mix")
	atp.animation_node_set_animation("low", _ramp("T:rotation", 2.0, 2.0))
	atp.animation_node_set_animation("high", _ramp("T:rotation", 4.0, 4.0))
	atp.connect_nodes("low", "mix", 0)
	atp.connect_nodes("high", "mix", 1)
	atp.connect_nodes("mix", "out", 0)
	atp.blend2_node_set_amount("mix", 0.5)
	atp.active = true
	atp.advance(0.1)
	print("blend2 at 0.5 = ", stepify(target.rotation, 0.001))

	_player()
	atp.add_node(AnimationTreePlayer.NODE_ANIMATION, "a")
	atp.add_node(AnimationTreePlayer.NODE_TIMESCALE, "slow")
	atp.animation_node_set_animation("a", _ramp("T:rotation", 0.0, 2.0))
	atp.connect_nodes("a", "slow", 0)
	atp.connect_nodes("slow", "out", 0)
	atp.timescale_node_set_scale("slow", 0.5)
	atp.active = true
	atp.advance(0.5)
	atp.advance(0.5)
	print("time scale 0.5 = ", stepify(target.rotation, 0.001))
	atp.timescale_node_set_scale("slow", 0)
	atp.advance(0.5)
	print("time scale 0 freezes = ", stepify(target.rotation, 0.001))

	_player()
	atp.add_node(AnimationTreePlayer.NODE_ANIMATION, "a")
	atp.animation_node_set_animation("a", _ramp("T:rotation", 0.0, 2.0, 1.0, true))
	atp.connect_nodes("a", "out", 0)
	atp.active = true
	atp.advance(0.75)
	atp.advance(0.75)
	atp.advance(0.5)
	print("the first step after activation seeks to 0, a loop then wraps = ", stepify(target.rotation, 0.001))
	atp.free()
