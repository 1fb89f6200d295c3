extends Area
# 3D picking runs the area's own input callback; the row's one frees its
# victim.

func fire(which):
	if Sweep.calls(which):
		var victim = Sweep.take(self)
		if victim == null:
			return
		if Sweep.removes():
			victim.get_parent().remove_child(victim)
		else:
			victim.free()

func _input_event(camera, event, click_position, click_normal, shape):
	fire("_input_event 3D")
