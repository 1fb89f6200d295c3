extends Node

# The script quits the tree itself.
# Frames at a forced 60 frames a second with 60 physics steps a second: each
# frame runs one physics step before its idle step, and both steps last 1/60 s.
var idle_frames = 0
var physics_steps = 0
var steps_in_idle = []
var idle_deltas_ok = true
var physics_deltas_ok = true
var in_physics_seen = []

func _physics_process(delta):
	physics_steps += 1
	if abs(delta - 1.0 / 60.0) > 0.000001:
		physics_deltas_ok = false
	in_physics_seen.append(Engine.is_in_physics_frame())

func _process(delta):
	idle_frames += 1
	steps_in_idle.append(physics_steps)
	if abs(delta - 1.0 / 60.0) > 0.000001:
		idle_deltas_ok = false
	if idle_frames == 10:
		print("physics steps before each idle step = ", steps_in_idle)
		print("idle steps last 1/60 s = ", idle_deltas_ok)
		print("physics steps last 1/60 s = ", physics_deltas_ok)
		print("in physics frame during the step = ", in_physics_seen.count(true) == in_physics_seen.size(), " during the idle step ", Engine.is_in_physics_frame())
		print("iterations per second = ", Engine.iterations_per_second, " jitter fix ", Engine.physics_jitter_fix)
		get_tree().quit()
