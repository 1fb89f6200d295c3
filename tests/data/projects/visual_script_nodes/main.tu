extends Node
# Runs the visual script of its child Actor, which calls a method of its
# sibling by path, adds 5 to the sibling's counter, emits "done" with the new
# value, waits 0.1 s, then builds a Vector3, takes it apart and emits the
# parts. This script prints what the signals carry.

func _ready():
	$Actor.connect("done", self, "_on_done")
	$Actor.connect("parts", self, "_on_parts")
	var state = $Actor.run()
	print("waiting ", state.is_valid())
	# The frame after _ready is the only one with -q: let its timers see
	# the 0.1 s pass.
	OS.delay_msec(150)

func _on_done(value):
	print("done ", value)

func _on_parts(x, y, z):
	print("parts ", x, " ", y, " ", z)
