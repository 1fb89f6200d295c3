extends Node

# An animation player stepped by hand from a script: positions, ends, the
# queue and the library's names.
var events = []

func _ready():
	var player = AnimationPlayer.new()
	add_child(player)
	player.playback_process_mode = AnimationPlayer.ANIMATION_PROCESS_MANUAL
	player.connect("animation_finished", self, "_on_event", ["finished"])
	player.connect("animation_started", self, "_on_event", ["started"])
	player.connect("animation_changed", self, "_on_changed")
	for name in ["walk", "Idle", "idle", "b"]:
		var animation = Animation.new()
		animation.length = 1.0
		player.add_animation(name, animation)
	print("names sorted by code = ", player.get_animation_list())
	player.play("walk")
	var positions = []
	for i in 3:
		player.advance(0.4)
		positions.append(stepify(player.current_animation_position, 0.001))
	print("forward = ", positions, " ", player.is_playing(), " ", events)
	events.clear()
	player.play_backwards("walk")
	positions = [stepify(player.current_animation_position, 0.001)]
	for i in 3:
		player.advance(0.4)
		positions.append(stepify(player.current_animation_position, 0.001))
	print("backwards = ", positions, " ", events)
	events.clear()
	var looped = player.get_animation("b")
	looped.loop = true
	player.play("b")
	player.advance(0.5)
	player.advance(0.5)
	var at_end = player.current_animation_position
	player.advance(0.5)
	print("a loop lands on its length = ", at_end, " ", player.current_animation_position, " ", player.is_playing())
	player.stop()
	player.play("walk")
	player.queue("idle")
	player.advance(1.5)
	print("queue = ", player.current_animation, " ", events)
	events.clear()
	player.set_blend_time("walk", "idle", 0.5)
	player.set_blend_time("walk", "idle", -1)
	print("blend time -1 keeps = ", player.get_blend_time("walk", "idle"))
	player.set_blend_time("walk", "idle", 0)
	print("blend time 0 removes = ", player.get_blend_time("walk", "idle"))
	var unused = AnimationPlayer.new()
	add_child(unused)
	unused.seek(1.0)

func _on_event(p_name, p_kind):
	events.append([p_kind, p_name])

func _on_changed(p_old, p_new):
	events.append(["changed", p_old, p_new])
