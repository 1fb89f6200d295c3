extends RigidBody
# The body's own force callback frees the row's victim.

func fire(which):
	if Sweep.calls(which):
		var victim = Sweep.take(self)
		if victim == null:
			return
		if Sweep.removes():
			victim.get_parent().remove_child(victim)
		else:
			victim.free()

func _integrate_forces(state):
	fire("_integrate_forces 3D")
