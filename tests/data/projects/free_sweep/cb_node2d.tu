extends Node2D
# The callbacks the engine runs on a node's own script; the row's one frees
# its victim.

func fire(which):
	if Sweep.calls(which):
		var victim = Sweep.take(self)
		if victim == null:
			return
		if Sweep.removes():
			victim.get_parent().remove_child(victim)
		else:
			victim.free()

func _process(delta):
	fire("_process")

func _physics_process(delta):
	fire("_physics_process")

func _input(event):
	fire("_input")

func _unhandled_input(event):
	fire("_unhandled_input")

func _unhandled_key_input(event):
	fire("_unhandled_key_input")

func _draw():
	fire("_draw")

func _enter_tree():
	fire("_enter_tree")

func _exit_tree():
	fire("_exit_tree")

func _ready():
	fire("_ready")

func _notification(what):
	if what == NOTIFICATION_TRANSFORM_CHANGED:
		fire("transform notification")
	elif what == NOTIFICATION_VISIBILITY_CHANGED:
		fire("visibility notification")
	elif what == NOTIFICATION_MOVED_IN_PARENT:
		fire("moved notification")
