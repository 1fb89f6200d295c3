extends Control
# The callbacks the engine runs on a control's own script; the row's one
# frees its victim.

func fire(which):
	if Sweep.calls(which):
		var victim = Sweep.take(self)
		if victim == null:
			return
		if Sweep.removes():
			victim.get_parent().remove_child(victim)
		else:
			victim.free()

func _gui_input(event):
	fire("_gui_input")

func get_drag_data(position):
	fire("get_drag_data")
	return "dragged"

func can_drop_data(position, data):
	fire("can_drop_data")
	return true

func drop_data(position, data):
	fire("drop_data")

func _notification(what):
	if what == NOTIFICATION_MOUSE_ENTER:
		fire("mouse enter notification")
	elif what == NOTIFICATION_FOCUS_ENTER:
		fire("focus notification")
	elif what == NOTIFICATION_RESIZED:
		fire("resized notification")
	elif what == NOTIFICATION_THEME_CHANGED:
		fire("theme notification")
