extends Area2D
# Picking runs the area's own input callback; the row's one frees its victim.

func fire(which):
	if Sweep.calls(which):
		var victim = Sweep.take(self)
		if victim == null:
			return
		if Sweep.removes():
			victim.get_parent().remove_child(victim)
		else:
			victim.free()

func _input_event(viewport, event, shape):
	fire("_input_event")

func _physics_process(delta):
	fire("area _physics_process")
