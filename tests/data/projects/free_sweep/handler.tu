extends Node
# A game's handler: frees what the row names (or takes it out of the tree),
# the first time it runs.

func _on(a = null, b = null, c = null, d = null, e = null):
	var victim = Sweep.take(self, a)
	if victim == null:
		return
	if Sweep.removes():
		victim.get_parent().remove_child(victim)
	else:
		victim.free()
